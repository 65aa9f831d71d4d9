/*
 * Checks the rectangle HelpWindowPlacement returns for a series of explained windows, on one fixed
 * screen with one wanted and one least size. Each row gives the exact result and whether the two
 * windows stay apart.
 */
#include "shell/helpplacement.h"

#include <QTest>

// The help window goes beside the window it explains, inside the screen.
class TestHelpPlacement : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
};

void TestHelpPlacement::placement_data()
{
    QTest::addColumn<QRect>("explained");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("beside"); // clear of the explained window
    // Screen 0,0 1400x1000; the help window wants 600x700 and takes no less than 300 wide.
    QTest::newRow("room on the right") << QRect(0, 100, 700, 500) << QRect(700, 100, 600, 700) << true;
    QTest::newRow("room on the left only") << QRect(700, 50, 700, 500) << QRect(100, 50, 600, 700) << true;
    QTest::newRow("right first when both have room") << QRect(600, 0, 100, 100) << QRect(700, 0, 600, 700) << true;
    // 350 pixels are free on the left and 1400 - 1000 = 400 on the right. Neither holds 600, so
    // the width shrinks to 400.
    QTest::newRow("narrowed to the wider side") << QRect(350, 0, 650, 400) << QRect(1000, 0, 400, 700) << true;
    QTest::newRow("narrowed on the left") << QRect(450, 0, 850, 400) << QRect(0, 0, 450, 700) << true;
    // From y = 800 a height of 700 would end at 1500, so the top moves up to 1000 - 700 = 300.
    QTest::newRow("kept inside at the bottom") << QRect(0, 800, 500, 150) << QRect(500, 300, 600, 700) << true;
    QTest::newRow("a window filling the screen") << QRect(0, 0, 1400, 1000) << QRect(800, 0, 600, 700) << false;
    // Both sides have 200, under the least width of 300, so it keeps its full width at the right
    // edge, 1400 - 600 = 800, and overlaps.
    QTest::newRow("too little room either side") << QRect(200, 0, 1000, 500) << QRect(800, 0, 600, 700) << false;
}

void TestHelpPlacement::placement()
{
    QFETCH(QRect, explained);
    QFETCH(QRect, expected);
    QFETCH(bool, beside);
    const QRect screen(0, 0, 1400, 1000);
    const QRect got = HelpWindowPlacement(explained, QSize(600, 700), QSize(300, 200), screen);
    QCOMPARE(got, expected);
    QVERIFY(screen.contains(got));
    QCOMPARE(!got.intersects(explained), beside);
}

QTEST_MAIN(TestHelpPlacement)
#include "test_helpplacement.moc"

#include "widgets/appicon.h"
#include "widgets/appstyle.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QTest>
#include <QTransform>

// The program's icon is painted when a size is asked for; every size must show the same drawing.
class TestAppIcon : public QObject {
    Q_OBJECT
private slots:
    void paintsTheSheetAtEverySize_data();
    void paintsTheSheetAtEverySize();
    void offersTheWindowSizes();
    void styleDrawsTheOverflowArrows();
};

void TestAppIcon::paintsTheSheetAtEverySize_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 24, 48, 100, 256})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestAppIcon::paintsTheSheetAtEverySize()
{
    QFETCH(int, size);
    const QIcon icon = applicationIcon();
    const QImage img = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(img.size(), QSize(size, size));
    // The sheet stands on a transparent ground: the corners are clear, the middle is paper.
    QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(img.pixel(size - 1, size - 1)), 0);
    const QRgb middle = img.pixel(size * 17 / 64, size * 48 / 64);
    QCOMPARE(qAlpha(middle), 255);
    QVERIFY2(qGray(middle) > 200, "the sheet is not light");
    // The index lines are drawn in the dark blue ink (blended with the paper at small sizes).
    int ink = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QRgb c = img.pixel(x, y);
            ink += qAlpha(c) == 255 && qBlue(c) > qRed(c) + 25 && qGray(c) < 170;
        }
    QVERIFY2(ink >= size * size / 40, qPrintable(QStringLiteral("%1 ink pixels").arg(ink)));
    // Asked again, the same picture comes back.
    QCOMPARE(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32), img);
}

void TestAppIcon::offersTheWindowSizes()
{
    const QList<QSize> sizes = applicationIcon().availableSizes();
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(sizes.contains(QSize(48, 48)));
}

// The style's overflow arrows are painted, pointing right for a menu bar and down for a column.
void TestAppIcon::styleDrawsTheOverflowArrows()
{
    ApplicationStyle::install();
    QVERIFY(dynamic_cast<ApplicationStyle *>(QApplication::style()));
    const auto drawn = [](QStyle::StandardPixmap which) {
        return QApplication::style()->standardIcon(which).pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage right = drawn(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QImage down = drawn(QStyle::SP_ToolBarVerticalExtensionButton);
    QCOMPARE(right.size(), QSize(16, 16));
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            opaque += qAlpha(right.pixel(x, y)) > 128;
    QVERIFY2(opaque >= 12, qPrintable(QString::number(opaque)));
    // Down is right turned a quarter clockwise.
    QTransform quarter;
    quarter.rotate(90);
    QCOMPARE(right.transformed(quarter), down);
    // Other pictures still come from the desktop's style.
    QVERIFY(!QApplication::style()->standardIcon(QStyle::SP_DialogOkButton).isNull());
}

QTEST_MAIN(TestAppIcon)
#include "test_appicon.moc"

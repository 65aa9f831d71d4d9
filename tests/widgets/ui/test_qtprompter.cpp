/*
 * Tries QtPrompter on live widgets: the placement sums from a table of rectangles, then message
 * and input boxes over a window inside a main window, then the cue that a beep leaves on a widget.
 * A modal box holds up the call that opens it, so a timer started beforehand measures the box and
 * closes it. The tests wait for exposure or focus first, because the window system delivers both
 * later.
 */
#include "widgets/qtprompter.h"

#include <QApplication>
#include <QFrame>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

// The real dialogs: where boxes come up and what a beep shows.
class TestQtPrompter : public QObject {
    Q_OBJECT
private slots:
    void centredOn_data();
    void centredOn();
    void boxesCentreOnTheWindowInsideTheMaster();
    void beepMarksItsPlaceAndSaysWhatItExpects();
    void plainBeepFlashesTheFocus();
};

void TestQtPrompter::centredOn_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("placed");
    const QRect screen(0, 0, 1600, 1000);
    QTest::newRow("middle") << QRect(100, 100, 400, 300) << QSize(200, 100) << screen << QRect(200, 200, 200, 100);
    // Centring puts the left edge at 0, just on the screen's edge, so a box wider than its window
    // may stick out on both sides of it.
    QTest::newRow("box wider than window") << QRect(100, 100, 100, 100) << QSize(300, 50) << screen
                                           << QRect(0, 125, 300, 50);
    // Centred, the box would span 1550 to 1850. The screen ends at 1600, so it moves left to 1600
    // - 300 = 1300, while the top stays at 450.
    QTest::newRow("window off the right") << QRect(1500, 400, 400, 200) << QSize(300, 100) << screen
                                          << QRect(1300, 450, 300, 100);
    // Centring would put the top near -250; it is pushed down to 0, and the left edge of 300 is
    // kept.
    QTest::newRow("window above the top") << QRect(200, -300, 400, 200) << QSize(200, 100) << screen
                                          << QRect(300, 0, 200, 100);
    // The limits are those of the given screen, which starts at 1600, so a left edge of 1800 needs
    // no correction.
    QTest::newRow("second screen") << QRect(1700, 100, 400, 400) << QSize(200, 100) << QRect(1600, 0, 1920, 1080)
                                   << QRect(1800, 250, 200, 100);
    // An empty screen means no limits, so the negative position stands. The odd values come from
    // whole-number halving: the centre of -500 and -401 is -450, and half of the box's 199 from
    // first to last pixel is 99, giving -549.
    QTest::newRow("no screen known") << QRect(-500, -500, 100, 100) << QSize(200, 100) << QRect()
                                     << QRect(-549, -499, 200, 100);
}

void TestQtPrompter::centredOn()
{
    QFETCH(QRect, window);
    QFETCH(QSize, box);
    QFETCH(QRect, screen);
    QFETCH(QRect, placed);
    QCOMPARE(QtPrompter::centredOn(window, box, screen), placed);
}

void TestQtPrompter::boxesCentreOnTheWindowInsideTheMaster()
{
    QMainWindow master;
    auto *area = new QMdiArea;
    master.setCentralWidget(area);
    master.setGeometry(0, 0, 780, 560);
    auto *entry = new QLineEdit;
    QMdiSubWindow *sub = area->addSubWindow(entry);
    master.show();
    QVERIFY(QTest::qWaitForWindowExposed(&master));
    // Small and near the corner, so that its centre lies far from the master's and the two can be
    // told apart below.
    sub->setGeometry(20, 20, 240, 160);
    sub->show();
    master.activateWindow();
    entry->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), entry);
    // The window counted here is the one inside the area, not the top-level window around it.
    QCOMPARE(QtPrompter::showingWindow(), sub);

    QtPrompter prompter(QStringLiteral("Papyrion"));
    const QPoint windowCentre = sub->mapToGlobal(sub->rect().center());
    const QPoint masterCentre = master.frameGeometry().center();
    QPoint boxCentre;
    QString boxText;
    auto closeBox = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        boxCentre = modal->frameGeometry().center();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            boxText = box->text();
        // A message box is a QDialog as well, so one reject() closes either kind, and the prompter
        // reports it as a cancel.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    };
    // Has to be started before message(), which returns only once the box is closed; the box's own
    // event loop fires the timer.
    QTimer::singleShot(100, this, closeBox);
    QCOMPARE(prompter.message(QStringLiteral("Disk full"), PromptIcon::Warning, PromptButtons::OkCancel, QString()),
        PromptAnswer::Cancel);
    QCOMPARE(boxText, QStringLiteral("Disk full"));
    // manhattanLength() adds both distances, so the box may be off by 4 pixels in total, which
    // leaves room for rounding.
    QVERIFY2((boxCentre - windowCentre).manhattanLength() <= 4,
        qPrintable(QStringLiteral("box at %1,%2, window at %3,%4")
                       .arg(boxCentre.x())
                       .arg(boxCentre.y())
                       .arg(windowCentre.x())
                       .arg(windowCentre.y())));
    QVERIFY((boxCentre - masterCentre).manhattanLength() > 40);

    // Input boxes the same.
    master.activateWindow();
    entry->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), entry);
    // Cleared so that the position of the message box cannot pass for that of the input box.
    boxCentre = QPoint();
    QTimer::singleShot(100, this, closeBox);
    // A cancelled box gives nullopt, not the default text "x".
    QCOMPARE(prompter.input(QStringLiteral("Name?"), QString(), QStringLiteral("x")), std::nullopt);
    QVERIFY2((boxCentre - windowCentre).manhattanLength() <= 4,
        qPrintable(QStringLiteral("box at %1,%2").arg(boxCentre.x()).arg(boxCentre.y())));
}

void TestQtPrompter::beepMarksItsPlaceAndSaysWhatItExpects()
{
    QMainWindow window;
    auto *entry = new QLineEdit;
    window.setCentralWidget(entry);
    // The first call to statusBar() creates the bar, which gives the beep a place for its message.
    window.statusBar();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPalette before = entry->palette();

    QtPrompter prompter(QStringLiteral("Papyrion"));
    prompter.beepAt(entry, QStringLiteral("a whole number"));
    auto *flash = entry->findChild<QFrame *>(QStringLiteral("beepCue"));
    QVERIFY(flash);
    QVERIFY(flash->isVisible());
    QCOMPARE(flash->geometry(), entry->rect());
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Expected here: a whole number"));
    QCOMPARE(entry->toolTip(), QStringLiteral("Expected here: a whole number"));
    // The tip comes up after the focus has settled, since a change of focus closes it.
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Expected here: a whole number"));
    // The entry's own colours are left to its window.
    QCOMPARE(entry->palette(), before);
    // A second beep in quick succession keeps one flash.
    prompter.beepAt(entry, QStringLiteral("a whole number"));
    // Counts the children by name: a second flash laid over the first would make this 2.
    QCOMPARE(entry->findChildren<QFrame *>(QStringLiteral("beepCue")).size(), 1);
    // The flash has to be gone from the entry's children, not just hidden. Four times its duration
    // leaves slack on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!entry->findChild<QFrame *>(QStringLiteral("beepCue")), QtPrompter::CueMs * 4);
}

void TestQtPrompter::plainBeepFlashesTheFocus()
{
    QWidget window;
    auto *entry = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    entry->setFocus();
    // beep() is given no widget and goes by the focus, so the focus must have settled before it is
    // called.
    QTRY_COMPARE(QApplication::focusWidget(), entry);
    QtPrompter prompter(QStringLiteral("Papyrion"));
    prompter.beep();
    QVERIFY(entry->findChild<QFrame *>(QStringLiteral("beepCue")));
    // A plain beep has no expectation to tell, so the entry gets the flash but no tip.
    QCOMPARE(entry->toolTip(), QString());
}

QTEST_MAIN(TestQtPrompter)
#include "test_qtprompter.moc"

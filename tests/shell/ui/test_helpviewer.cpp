// The help window: it finds words in the manual, Escape closes it, and it opens beside the
// window it explains.
#include "shell/ui/helpviewer.h"
#include "shell/ui/mdiform1.h"
#include "support/testsupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

namespace {

// The manual is read from the source tree, whose directory the build passes in as a macro. The
// counts and topics tested below therefore follow the text of the manual as it stands there.
const QString manual = QStringLiteral(PAPYRION_SOURCE_DIR "/help/papyrion.html");

// How often the text stands in the manual as the reader sees it, in any case.
int placesOf(const QString &text)
{
    // The viewer must already be open with the manual loaded; the pointer is used without a check.
    // Counting in the browser's plain text gives a number that does not come from the search under
    // test.
    HelpViewer *help = HelpViewer::openViewer();
    return int(help->browser()->toPlainText().count(text, Qt::CaseInsensitive));
}

// The rectangle of a window on the screen. A top-level window reports its frame in screen
// coordinates, but a child window's position is relative to its parent and has to be mapped; an
// MDI child draws its title bar inside its own area, so its size already includes the frame.
QRect globalFrame(const QWidget *w)
{
    return w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace

// The tests reach the help window through HelpViewer's static functions, so a search or a window
// left open by one test could show up in the next. That is why cleanup runs between them.
class TestHelpViewer : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void searchGoesThroughEveryPlace();
    void searchSaysWhatIsNotThere();
    void searchGoesOnFromTheTopicShown();
    void escapeClosesTheWindow_data();
    void escapeClosesTheWindow();
    void contentsGoesBackToTheTop();
    void opensBesideATopLevelWindow_data();
    void opensBesideATopLevelWindow();
    void helpKeyOpensBesideTheChildWindow();
};

// Qt Test calls this after each test and each data row, also after one that failed half-way. The
// search text is cleared before closing, so that no old search is left in the box.
void TestHelpViewer::cleanup()
{
    if (HelpViewer *help = HelpViewer::openViewer()) {
        help->searchBox()->clear();
        help->close();
    }
}

void TestHelpViewer::searchGoesThroughEveryPlace()
{
    HelpViewer *help = HelpViewer::showTopic(manual, QString());
    const int count = placesOf(QStringLiteral("escape"));
    // With fewer than three places the loop over the button below would not run at all.
    QVERIFY(count >= 3);
    QTest::keyClicks(help->searchBox(), QStringLiteral("escape"));
    // The search runs while the word is typed; no Enter is needed to reach the first place.
    QCOMPARE(help->searchStatus()->text(), QStringLiteral("1 of %1").arg(count));
    QCOMPARE(help->browser()->textCursor().selectedText().toLower(), QStringLiteral("escape"));
    // All the places are marked in the text, while the cursor selects only the current one.
    QCOMPARE(help->browser()->extraSelections().size(), count);
    int previous = help->browser()->textCursor().selectionStart();

    // Enter in the box, then the button: each goes on to the next place.
    QTest::keyClick(help->searchBox(), Qt::Key_Return);
    QCOMPARE(help->searchStatus()->text(), QStringLiteral("2 of %1").arg(count));
    // The status alone could count up without moving, so the position in the text is checked too.
    QVERIFY(help->browser()->textCursor().selectionStart() > previous);
    auto *findNext = help->findChild<QPushButton *>(QStringLiteral("HelpFindNext"));
    QVERIFY(findNext);
    // Enter has led to place 2, so the clicks account for places 3 up to the last. With a count of
    // 5 that is three clicks, each further down the text than the one before.
    for (int i = 3; i <= count; ++i) {
        previous = help->browser()->textCursor().selectionStart();
        findNext->click();
        QCOMPARE(help->searchStatus()->text(), QStringLiteral("%1 of %2").arg(i).arg(count));
        QVERIFY(help->browser()->textCursor().selectionStart() > previous);
    }
    // After the last place the search starts again at the top.
    findNext->click();
    QCOMPARE(help->searchStatus()->text(), QStringLiteral("1 of %1").arg(count));

    // Typing on narrows the search where it stands.
    QTest::keyClicks(help->searchBox(), QStringLiteral(" closes"));
    // The wrap has put the search back at its first place, so narrowing it from there lands on the
    // first place of the longer text. From a later place the number could be higher than 1.
    QCOMPARE(help->searchStatus()->text(), QStringLiteral("1 of %1").arg(placesOf(QStringLiteral("escape closes"))));
    QCOMPARE(help->browser()->textCursor().selectedText().toLower(), QStringLiteral("escape closes"));
}

void TestHelpViewer::searchSaysWhatIsNotThere()
{
    HelpViewer *help = HelpViewer::showTopic(manual, QString());
    // A word that does not occur in the manual.
    QTest::keyClicks(help->searchBox(), QStringLiteral("xyzzy"));
    QCOMPARE(help->searchStatus()->text(), QStringLiteral("Not found."));
    QVERIFY(!help->browser()->textCursor().hasSelection());
    QVERIFY(help->browser()->extraSelections().isEmpty());
    // With nothing to go to, findNext reports failure instead of wrapping round.
    QVERIFY(!help->findNext());
    help->searchBox()->clear();
    // Emptying the box takes the message away; an empty search is not one that failed.
    QCOMPARE(help->searchStatus()->text(), QString());
}

// Relies on the manual having the word both before the frmImage topic and after it; otherwise the
// next place would be the first one again.
void TestHelpViewer::searchGoesOnFromTheTopicShown()
{
    HelpViewer *help = HelpViewer::showTopic(manual, QString());
    QTest::keyClicks(help->searchBox(), QStringLiteral("escape"));
    const int count = placesOf(QStringLiteral("escape"));
    QCOMPARE(help->searchStatus()->text(), QStringLiteral("1 of %1").arg(count));
    const int first = help->browser()->textCursor().selectionStart();
    // F1 in another window shows its topic: the place found before is no longer the one shown.
    HelpViewer::showTopic(manual, QStringLiteral("frmImage"));
    QCOMPARE(help->searchStatus()->text(), QString());
    QVERIFY(!help->browser()->textCursor().hasSelection());
    // The text stays in the box and its places stay marked; only the current place and its number
    // are dropped.
    QCOMPARE(help->browser()->extraSelections().size(), count);
    QVERIFY(help->findNext());
    // The search goes on from the topic now shown, so it skips the places above it and neither
    // restarts at the top nor reports place 1.
    QVERIFY(help->browser()->textCursor().selectionStart() > first);
    QVERIFY(help->searchStatus()->text() != QStringLiteral("1 of %1").arg(count));
}

// The rows hold object names, by which the test finds the control that gets the key.
void TestHelpViewer::escapeClosesTheWindow_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("in the text") << "HelpText";
    QTest::newRow("in the search box") << "HelpSearch";
}

void TestHelpViewer::escapeClosesTheWindow()
{
    QFETCH(QString, focus);
    HelpViewer *help = HelpViewer::showTopic(manual, QStringLiteral("Litesearch"));
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QWidget *target = help->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    // The key goes to a control inside the window, not to the window itself, so Escape has to work
    // from whichever of the two has the focus.
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!help->isVisible());
}

void TestHelpViewer::contentsGoesBackToTheTop()
{
    HelpViewer *help = HelpViewer::showTopic(manual, QString());
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QScrollBar *bar = help->browser()->verticalScrollBar();
    // The position for the contents is read rather than taken to be zero.
    const int contents = bar->value();
    HelpViewer::showTopic(manual, QStringLiteral("keys"));
    // The scrolling may come later than the call, so it is waited for. The keys topic must lie
    // below the contents for the position to grow.
    QTRY_VERIFY(bar->value() > contents);
    help->findChild<QPushButton *>(QStringLiteral("HelpContents"))->click();
    QCOMPARE(bar->value(), contents);
}

void TestHelpViewer::opensBesideATopLevelWindow_data()
{
    QTest::addColumn<QRect>("window");
    // The available area leaves out panels and task bars, where the help window should not go
    // either.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A third of the width leaves room for the help window on one side. On a screen 1200 wide
    // starting at 0, the first window covers 0 to 399 and the second 799 to 1198, as right() is
    // 1199.
    QTest::newRow("at the left") << QRect(screen.left(), screen.top(), screen.width() / 3, screen.height() / 2);
    QTest::newRow("at the right") << QRect(screen.right() - screen.width() / 3, screen.top() + 20, screen.width() / 3,
        screen.height() / 2);
}

void TestHelpViewer::opensBesideATopLevelWindow()
{
    QFETCH(QRect, window);
    QWidget explained;
    explained.setObjectName(QStringLiteral("SetupForm"));
    explained.setGeometry(window);
    explained.show();
    QVERIFY(QTest::qWaitForWindowExposed(&explained));
    HelpViewer *help = HelpViewer::showTopic(manual, QStringLiteral("SetupForm"), &explained);
    // Frames are compared below, and a window's frame is known for certain only once the window
    // system has shown it.
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QVERIFY2(!help->frameGeometry().intersects(explained.frameGeometry()),
        qPrintable(QStringLiteral("help %1,%2 %3x%4")
                       .arg(help->frameGeometry().x())
                       .arg(help->frameGeometry().y())
                       .arg(help->width())
                       .arg(help->height())));
    // Standing beside the window must not push the help off the screen.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(help->frameGeometry()));
}

void TestHelpViewer::helpKeyOpensBesideTheChildWindow()
{
    TestHome home;
    // F1 in the master window takes the manual from this setting; the other tests name the file
    // themselves.
    home.state.program.HelpFilePath = manual;
    MDIForm1 master(home.state);
    master.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    master.show();
    QVERIFY(QTest::qWaitForWindowExposed(&master));
    // A child window at the left of the window area, with the focus in one of its entries.
    auto *form = new QWidget;
    // The object name is what the help key turns into a topic, so a plain widget with this name is
    // enough and no real form is needed.
    form->setObjectName(QStringLiteral("Editform"));
    auto *entry = new QLineEdit(form);
    // The sub-window takes over the form, and the window area takes over the sub-window, so
    // neither is deleted here.
    QMdiSubWindow *sub = master.mdiArea()->addSubWindow(form);
    sub->setGeometry(0, 0, master.mdiArea()->width() / 3, master.mdiArea()->height() / 2);
    sub->show();
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_F1);
    HelpViewer *help = HelpViewer::openViewer();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->topic(), QStringLiteral("Editform"));
    QVERIFY(!help->frameGeometry().intersects(globalFrame(sub)));
    // Asked again for the same window, the help window stays where it is.
    const QPoint placed = help->pos();
    help->move(placed + QPoint(10, 10));
    QTest::keyClick(entry, Qt::Key_F1);
    // A place the user has chosen is kept as long as it leaves the explained window uncovered;
    // only an overlap makes the help move again.
    QCOMPARE(help->pos(), placed + QPoint(10, 10));
    // Moved over the window it explains, it is put beside it again.
    help->move(globalFrame(sub).topLeft());
    QTest::keyClick(entry, Qt::Key_F1);
    QVERIFY(!help->frameGeometry().intersects(globalFrame(sub)));
}

QTEST_MAIN(TestHelpViewer)
#include "test_helpviewer.moc"

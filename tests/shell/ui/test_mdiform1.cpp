/*
 * Tests the master window from start-up to exit: what the settings open, the notice when no
 * database is set, the toolbar and menu that run the same actions, and the start area shown while
 * no child window is open. A TestHome holds the state the window works on and records the boxes
 * and exits it causes. Settings are written into the home first, then an MDIForm1 is created on
 * its state, and load applies them. Windows are reached through master.switcher(), where the tests
 * register small functions that note a call; a destination without one has its command disabled.
 */
#include "common/appdirectory.h"
#include "common/settings.h"
#include "demo/demohome.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/startarea.h"
#include "widgets/picturebutton.h"
#include "widgets/windowswitcher.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

// Buttons are found by object name, with i from 0 to 16; for an index without a button the result
// is null.
PictureButton *toolbarButton(const MDIForm1 &master, int i)
{
    return master.findChild<PictureButton *>(QStringLiteral("Thebutton(%1)").arg(i));
}

} // namespace

class TestMdiForm1 : public QObject {
    Q_OBJECT
private slots:
    void startWindowChoice_data();
    void startWindowChoice();
    void noticeComesOnce();
    void startupState();
    void appDirectoryAtRoot();
    void exitWritesInitDirOnlyWhenSet();
    void closingMasterExits();
    void toolbarLayout();
    void hoverTextAndTimer();
    void pressReleasedOutsideKeepsPressedLook();
    void buttonsShareTheMenuActions_data();
    void buttonsShareTheMenuActions();
    void hoverTextOnUnavailableButton();
    void techInfoAndSupport();
    void menusAndSwitching();
    void startAreaOffersTheWayForward();
    void nextStepsButtonsDoWhatTheirKeysDo_data();
    void nextStepsButtonsDoWhatTheirKeysDo();
    void startAreaGivesWayToChildWindows();
    void startAreaMakesTheDemoArchive();
    void demoArchiveThatCannotBeMadeIsSaid();
};

// The rows name a database path without creating a file. In the notice column, true means that the
// notice about the missing database is due after load.
void TestMdiForm1::startWindowChoice_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("notice");
    QTest::newRow("no settings file") << QByteArray() << "" << true;
    QTest::newRow("startup 0") << QByteArray("[Database]\nDatabase=/d/x.db\nTable=Letters\n[Windows]\nStartup=0\n") << "" << false;
    QTest::newRow("startup 1 image") << QByteArray("[Database]\nDatabase=/d/x.db\nTable=Letters\n[Windows]\nStartup=1\n") << "image" << false;
    QTest::newRow("startup 2 query") << QByteArray("[Database]\nDatabase=/d/x.db\nTable=Letters\n[Windows]\nStartup=2\n") << "query" << false;
    QTest::newRow("startup 3 edit") << QByteArray("[Database]\nDatabase=/d/x.db\nTable=Letters\n[Windows]\nStartup=3\n") << "edit" << false;
    // A number beyond the known start windows is accepted quietly and opens nothing.
    QTest::newRow("startup 4 opens nothing") << QByteArray("[Database]\nDatabase=/d/x.db\nTable=Letters\n[Windows]\nStartup=4\n") << "" << false;
    // A path without a table counts as no database: the notice is due, and the start window asked
    // for is not opened.
    QTest::newRow("table empty counts as none") << QByteArray("[Database]\nDatabase=/d/x.db\n[Windows]\nStartup=3\n") << "" << true;
}

void TestMdiForm1::startWindowChoice()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, opened);
    QFETCH(bool, notice);
    TestHome home;
    // For the first row no file is written at all, which is a different case from an empty one.
    if (!ini.isEmpty())
        home.writeIni(ini);
    MDIForm1 master(home.state);
    QStringList shown;
    // The functions are set before load, because load itself opens the start window.
    master.switcher().setShower(MainTarget::DefaultImage, [&] { shown << "image"; });
    master.switcher().setShower(MainTarget::Query, [&] { shown << "query"; });
    master.switcher().setShower(MainTarget::DataEdit, [&] { shown << "edit"; });
    master.load(StartupEnvironment{});
    // Joining the names also catches a second window: edit and query together give "edit,query",
    // which matches no row.
    QCOMPARE(shown.join(","), opened);
    QCOMPARE(home.state.program.NoDatabaseNotice, notice);
}

void TestMdiForm1::noticeComesOnce()
{
    TestHome home;
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    QVERIFY(home.state.database.DatabasePath.isEmpty());
    QVERIFY(home.state.database.TableName.isEmpty());
    // The answer has to be ready before the window is shown, since its first activation brings up
    // the box.
    home.prompter.answer(PromptAnswer::Ok);
    master.show();
    master.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&master));
    // Load only marks the notice as due; the box comes with the activation, so it is waited for.
    QTRY_COMPARE(home.prompter.records().size(), 1);
    const auto r = home.prompter.records().first();
    // The text is compared character for character, double spaces included.
    QCOMPARE(r.text, QStringLiteral("No default database has been selected.  Please select a databse from the File "
                                    "menu or create a new database.  Please review the online help or the tutorial."));
    QCOMPARE(r.icon, PromptIcon::Warning);
    // A second activation brings no second notice.
    master.onActivated();
    // The handler is called directly, so the second activation does not depend on the window
    // system.
    QCOMPARE(home.prompter.records().size(), 1);
}

void TestMdiForm1::startupState()
{
    TestHome home;
    // Each setting here is one that start-up changes or shows: a magnification of 0, a path with
    // blanks around it and a drive substitution.
    home.writeIni("[Windows]\nMagnification=0\n[Database]\nDatabase= /data/letters.db \nTable=Letters\nSubstitution=E:\n");
    MDIForm1 master(home.state);
    StartupEnvironment env;
    // The colour depth is handed in and not asked of the screen, so the result is the same on any
    // machine.
    env.screenColorBits = 8;
    master.load(env);
    const AppState &s = home.state;
    // A stored 0 is no usable magnification and becomes 48.
    QCOMPARE(s.imaging.CurrentMagnification, 48);
    QCOMPARE(s.program.ScreenColorBits, 8);
    QCOMPARE(s.indexing.CommitFormat, QStringLiteral("TIF"));
    // The list holds 15 formats at indexes 0 to 14, so 13 and 14 are its last two. Their positions
    // are checked because they are part of what start-up sets.
    QCOMPARE(s.program.GraphicsFormats.size(), 15);
    QCOMPARE(s.program.GraphicsFormats[13], QStringLiteral("COPY"));
    QCOMPARE(s.program.GraphicsFormats[14], QStringLiteral("TIFF"));
    QCOMPARE(s.imaging.ImageSlotState.size(), 2);
    QCOMPARE(s.imaging.ImageSlotState[1], SlotState::Free);
    // The blanks around the path in the file are gone, here and in the window title below.
    QCOMPARE(s.database.DatabasePath, QStringLiteral("/data/letters.db"));
    QCOMPARE(master.windowTitle(), QStringLiteral("Tabulion Documents 5.2   /data/letters.db"));
    // The substituted drive is shown in the window together with a warning text, so the user can
    // see that it is in effect.
    QCOMPARE(master.findChild<QLabel *>("Diskdrivebox")->text(), QStringLiteral("E:"));
    QCOMPARE(master.findChild<QLabel *>("Diskdrivealert")->text(), QStringLiteral("Disk Drive Substitution in effect"));
    QCOMPARE(master.property("tag").toString(), QStringLiteral("Master"));
}

void TestMdiForm1::appDirectoryAtRoot()
{
    // The result ends in exactly one slash: /opt/papyrion gains one, while the root already is one
    // and stays as it is.
    QCOMPARE(appDirectoryFor(QStringLiteral("/")), QStringLiteral("/"));
    QCOMPARE(appDirectoryFor(QStringLiteral("/opt/papyrion")), QStringLiteral("/opt/papyrion/"));
    // A directory given as second argument wins over the first.
    QCOMPARE(appDirectoryFor(QStringLiteral("/ignored"), QStringLiteral("/home/office/")), QStringLiteral("/home/office/"));
}

void TestMdiForm1::exitWritesInitDirOnlyWhenSet()
{
    TestHome home;
    const QByteArray ini = "[Windows]\nInitDir=/old/scans\n";
    home.writeIni(ini);
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    // Cleared after load, so that the exit finds no directory although the file still has one.
    home.state.preferences.LastImageDirectory.clear();
    // In a test home the exit is only recorded in exitCalls, so the test goes on and can exit a
    // second time.
    master.exitProgram();
    QCOMPARE(home.exitCalls.size(), 1);
    // Compared byte for byte: without a directory to remember, the exit leaves the file untouched
    // and does not blank the old entry.
    QCOMPARE(home.readIni(), ini);

    home.state.preferences.LastImageDirectory = QStringLiteral("/new/scans");
    master.exitProgram();
    QCOMPARE(home.exitCalls.size(), 2);
    QCOMPARE(ReadSetting(home.state, "Windows", "InitDir", {}, 99), QStringLiteral("/new/scans"));
}

void TestMdiForm1::closingMasterExits()
{
    TestHome home;
    // Without a database the notice may appear once the window is shown; accepting boxes that have
    // only OK keeps it from getting in the way.
    home.prompter.acceptOkBoxes();
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    master.show();
    master.close();
    // Comparing the whole list shows that closing exits once, with code 0, and not a second time
    // on the way down.
    QCOMPARE(home.exitCalls, QList<int>{0});
}

void TestMdiForm1::toolbarLayout()
{
    // With 17 buttons 360 wide and 330 high, button i starts at 60 + i * 360, and from button 10
    // on a gap of one more button width is added. Button 9 is at 3300 and button 10 at 4020;
    // button 16 is at 6180, which puts the help text at 6780. The strip is 330 + 60 = 390 high.
    const ToolbarLayout l = layoutToolbar(17, 360, 330);
    QCOMPARE(l.buttonLeft[0], 60);
    QCOMPARE(l.buttonLeft[1], 420);
    QCOMPARE(l.buttonLeft[9], 60 + 9 * 360);
    QCOMPARE(l.buttonLeft[10], 60 + 10 * 360 + 360);
    QCOMPARE(l.buttonLeft[16], 60 + 16 * 360 + 360);
    QCOMPARE(l.stripHeight, 390);
    QCOMPARE(l.helpboxLeft, l.buttonLeft[16] + 600);

    TestHome home;
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    // Hidden buttons keep their place, so the visible ones never shift.
    QVERIFY(toolbarButton(master, 14)->x() > toolbarButton(master, 13)->x());
    // The master is not shown here, so isVisible would be false for each button. isVisibleTo asks
    // whether the button would be seen if the master were.
    QVERIFY(!toolbarButton(master, 4)->isVisibleTo(&master));
    QVERIFY(toolbarButton(master, 16)->isVisibleTo(&master));
    QCOMPARE(toolbarButton(master, 9)->accessibleName(), QStringLiteral("Print Image"));
    // Every button runs an action of the master, found by its name; none shares another's.
    QSet<QAction *> actions;
    for (int i = 0; i < 17; ++i) {
        auto *b = master.findChild<PictureButton *>(QStringLiteral("Thebutton(%1)").arg(i));
        QVERIFY(b && b->action());
        QVERIFY(!b->action()->objectName().isEmpty());
        // Looking the action up by its own name must lead back to the same object; two actions
        // with one name would fail here.
        QCOMPARE(master.action(b->action()->objectName()), b->action());
        actions.insert(b->action());
    }
    // A set keeps an action only once, so two buttons sharing one would leave fewer than 17.
    QCOMPARE(actions.size(), 17);
    // Commands without a window behind them yet stay as usable as before: enabled, hover text.
    QVERIFY(master.action("tbrZoomUp")->isEnabled());
    QVERIFY(toolbarButton(master, 15)->isEnabled());
}

void TestMdiForm1::hoverTextAndTimer()
{
    TestHome home;
    home.prompter.acceptOkBoxes();
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    master.show();
    PictureButton *b = toolbarButton(master, 15);
    QTest::mouseMove(b, QPoint(5, 5));
    // The move is also sent straight to the button, so the hover text does not depend on how the
    // platform delivers the simulated cursor.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &move);
    QCOMPARE(master.helpbox()->text(), QStringLiteral("Zoom +25%"));
    // The text stays for 1440 milliseconds after the move. The test fires the timeout itself and
    // does not wait for it.
    QCOMPARE(master.timer1()->interval(), 1440);
    // The tick clears the text.
    QVERIFY(QMetaObject::invokeMethod(master.timer1(), "timeout", Qt::DirectConnection));
    QVERIFY(master.helpbox()->text().isEmpty());
    // Moving onto the strip's background clears it at once.
    QCoreApplication::sendEvent(b, &move);
    // The text is brought back first; otherwise the clearing by the strip would be tested on an
    // empty box.
    QCOMPARE(master.helpbox()->text(), QStringLiteral("Zoom +25%"));
    QWidget *strip = master.findChild<QWidget *>("Imagetoolbar");
    QMouseEvent stripMove(QEvent::MouseMove, QPointF(2, 2), strip->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &stripMove);
    QVERIFY(master.helpbox()->text().isEmpty());
}

void TestMdiForm1::pressReleasedOutsideKeepsPressedLook()
{
    TestHome home;
    home.prompter.acceptOkBoxes();
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    master.show();
    int shown = 0;
    // The registration also enables the button, and a disabled one would not react to the press.
    master.switcher().setShower(MainTarget::Query, [&] { ++shown; });
    PictureButton *b = toolbarButton(master, 2);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(b->showsPressedPicture());
    // Released outside the button, so this is no click: the command does not run, yet the pressed
    // picture remains.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-50, -50));
    QVERIFY(b->showsPressedPicture());
    QCOMPARE(shown, 0);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
    // The next complete click runs the command once and returns the picture to normal.
    QVERIFY(!b->showsPressedPicture());
    QCOMPARE(shown, 1);
}

void TestMdiForm1::buttonsShareTheMenuActions_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("target");
    // The target is stored as an int, so that the enumeration need not be made known to Qt's type
    // system for the table.
    QTest::newRow("select database") << 0 << "mnuDatabaseSelection" << int(MainTarget::DatabaseSelection);
    QTest::newRow("edit and index") << 1 << "mnuDataEdit" << int(MainTarget::DataEdit);
    QTest::newRow("run query") << 2 << "mnuQuery" << int(MainTarget::Query);
}

void TestMdiForm1::buttonsShareTheMenuActions()
{
    QFETCH(int, button);
    QFETCH(QString, action);
    QFETCH(int, target);
    TestHome home;
    home.prompter.acceptOkBoxes();
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    master.show();
    auto *b = master.findChild<PictureButton *>(QStringLiteral("Thebutton(%1)").arg(button));
    QAction *a = master.action(action);
    QVERIFY(b && a);
    // Button and menu entry hold the same action object, not two that are kept alike, which is why
    // a change to one shows in the other.
    QCOMPARE(b->action(), a);
    QMenu *file = master.menuBar()->actions().first()->menu();
    QVERIFY(file->actions().contains(a));
    // Unregistered, the entry and the button are unavailable together; a click runs nothing.
    QVERIFY(!a->isEnabled());
    QVERIFY(!b->isEnabled());
    int shown = 0;
    master.switcher().setShower(MainTarget(target), [&] { ++shown; });
    // Setting a function for the destination enables the action, and the button follows without
    // being told separately.
    QVERIFY(a->isEnabled());
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(shown, 1);
    a->trigger();
    // Both routes end in the same function: one call from the click, one from the menu entry.
    QCOMPARE(shown, 2);
    a->setEnabled(false);
    QVERIFY(!b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
    // The count stays at 2, so a click on the disabled button ran nothing.
    QCOMPARE(shown, 2);
    a->setVisible(false);
    // isHidden reports the button's own state, whatever its parents show.
    QVERIFY(b->isHidden());
}

void TestMdiForm1::hoverTextOnUnavailableButton()
{
    TestHome home;
    home.prompter.acceptOkBoxes();
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    master.show();
    auto *b = master.findChild<PictureButton *>(QStringLiteral("Thebutton(2)"));
    QVERIFY(!b->isEnabled()); // nothing shows the query window yet
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Qt withholds mouse events from the ordinary handlers of a disabled widget, so the hover text
    // has to be produced another way. It matters most here, where the user wonders what the greyed
    // button would do.
    QCoreApplication::sendEvent(b, &move);
    QCOMPARE(master.helpbox()->text(), QStringLiteral("Run Query"));
}

void TestMdiForm1::techInfoAndSupport()
{
    TestHome home;
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    home.prompter.answer(PromptAnswer::Ok);
    master.showTechInfo();
    // The last record is taken, in case another box came before it.
    const auto r = home.prompter.records().last();
    QCOMPARE(r.title, QStringLiteral("TechInfo"));
    QCOMPARE(r.text, QStringLiteral("Application: Tabulion Documents 5.2  (2-Aug-97)"));
    QCOMPARE(r.icon, PromptIcon::Information);
    QVERIFY(!r.text.contains(u'\n'));

    master.showSupport();
    QWidget *support = nullptr;
    // showSupport returns nothing to hold on to, so its window is searched for among the top-level
    // windows, and only a visible one counts.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Support") && w->isVisible())
            support = w;
    QVERIFY(support);
    QCOMPARE(support->windowTitle(), QStringLiteral("Technical Support"));
    const QString text = support->findChild<QLabel *>("Label1")->text();
    // The label's lines end in carriage return and line feed, and the comparison includes both.
    QVERIFY(text.startsWith(QStringLiteral("For technical support.....\r\n\r\nEmail: ")));
    QVERIFY(text.contains(QStringLiteral("\r\nTelephone: ")));
    support->findChild<QAbstractButton *>("Closebutton")->click();
    QVERIFY(!support->isVisible());
}

void TestMdiForm1::menusAndSwitching()
{
    TestHome home;
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    QStringList titles;
    // Hidden menus are left out, so the list is what the user sees from left to right.
    for (QAction *a : master.menuBar()->actions())
        if (a->isVisible())
            titles << a->text();
    QCOMPARE(titles, (QStringList{"&File", "Set&up", "&Help"}));
    QMenu *file = master.menuBar()->actions().first()->menu();
    QStringList entries;
    // Each entry is written as its text, a bar and its shortcut, and a separator as a single dash.
    // Exit has no shortcut, so its entry ends with the bar.
    for (QAction *a : file->actions())
        if (a->isVisible())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text() + u'|' + a->shortcut().toString());
    // Blanks at the end of some entries belong to their texts and count in the comparison.
    QCOMPARE(entries, (QStringList{"&Database Selection|F9", "Data &Edit and Indexing|F11", "&Query |F8", "&Imaging |F12", "-", "E&xit|"}));
    // An unregistered destination has a disabled entry; registering enables it.
    QVERIFY(!file->actions().at(0)->isEnabled());
    int shown = 0;
    master.switcher().setShower(MainTarget::DatabaseSelection, [&] { ++shown; });
    QVERIFY(file->actions().at(0)->isEnabled());
    file->actions().at(0)->trigger();
    QCOMPARE(shown, 1);
}

void TestMdiForm1::startAreaOffersTheWayForward()
{
    TestHome home;
    MDIForm1 master(home.state);
    int selections = 0;
    master.switcher().setShower(MainTarget::DatabaseSelection, [&] { ++selections; });
    master.load(StartupEnvironment{});
    StartArea *area = master.startArea();
    QVERIFY(area);
    // The master is never shown in this test, so the area is asked for isHidden, its own state;
    // isVisible would be false in either case.
    QVERIFY(!area->isHidden());
    QVERIFY(!area->findChild<QWidget *>(QStringLiteral("StartFirst"))->isHidden());
    // The area has two parts, of which one is hidden at a time: StartFirst without a database and
    // StartNext with one.
    QVERIFY(area->findChild<QWidget *>(QStringLiteral("StartNext"))->isHidden());
    auto *button = area->findChild<QPushButton *>(QStringLiteral("StartDatabaseSelection"));
    QVERIFY(button);
    button->click();
    // The button goes through the switcher like the menu entry, so it reaches the function set
    // above.
    QCOMPARE(selections, 1);
    // The start-up rules' own notice is still due; the area adds to it and asks nothing.
    QVERIFY(home.state.program.NoDatabaseNotice);
    QVERIFY(home.prompter.records().isEmpty());
    // Without a way to make the demo archive in this run, none is offered.
    QVERIFY(!area->findChild<QPushButton *>(QStringLiteral("StartMakeDemo")));

    // A database chosen: the area stays and offers the next steps.
    home.state.database.DatabasePath = home.path(QStringLiteral("letters.db"));
    home.state.database.TableName = QStringLiteral("Letters");
    // The state was changed directly, which the window cannot notice. Setting the caption is the
    // step that makes the start area look at the database again.
    master.setMasterCaption();
    QVERIFY(!area->isHidden());
    QVERIFY(area->findChild<QWidget *>(QStringLiteral("StartFirst"))->isHidden());
    QVERIFY(!area->findChild<QWidget *>(QStringLiteral("StartNext"))->isHidden());
    // The title names the table and only the file name of the database, without its directory.
    QCOMPARE(area->findChild<QLabel *>(QStringLiteral("StartArchiveTitle"))->text(),
        QStringLiteral("Table Letters of letters.db"));
}

void TestMdiForm1::nextStepsButtonsDoWhatTheirKeysDo_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("target");
    // The captions are built from the settings: Letters is the table, and inbox in the next row is
    // the last part of the image directory.
    QTest::newRow("search") << "StartQuery"
                            << "Search Letters (F8)" << int(MainTarget::Query);
    QTest::newRow("open the inbox") << "StartImaging"
                                    << "Open inbox (F12)" << int(MainTarget::ImagingFromMaster);
    QTest::newRow("index") << "StartDataEdit"
                           << "Data Edit and Indexing (F11)" << int(MainTarget::DataEdit);
}

void TestMdiForm1::nextStepsButtonsDoWhatTheirKeysDo()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(int, target);
    TestHome home;
    const QString inbox = home.path(QStringLiteral("archive/inbox"));
    QVERIFY(QDir().mkpath(inbox));
    // Database and image directory both lie inside the test home, so no real path is touched.
    home.writeIni(QStringLiteral("[Database]\nDatabase=%1\nTable=Letters\n[Windows]\nInitDir=%2\n")
                      .arg(home.path(QStringLiteral("archive/letters.db")), inbox)
                      .toUtf8());
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    StartArea *area = master.startArea();
    QVERIFY(area && !area->isHidden());
    auto *b = area->findChild<QPushButton *>(button);
    QVERIFY(b);
    QCOMPARE(b->text(), caption);
    // Nothing registered for the key yet: the button cannot be pressed rather than do nothing.
    QVERIFY(!b->isEnabled());
    QList<int> shown;
    // All three destinations are set, so a button wired to the wrong one shows up as a wrong
    // number and not as silence. Each function copies t, because the loop variable is gone when it
    // is called.
    for (MainTarget t : {MainTarget::Query, MainTarget::ImagingFromMaster, MainTarget::DataEdit})
        master.switcher().setShower(t, [&shown, t] { shown << int(t); });
    QVERIFY(b->isEnabled());
    b->click();
    QCOMPARE(shown, QList<int>{target});
    QVERIFY(home.prompter.records().isEmpty());
}

void TestMdiForm1::startAreaGivesWayToChildWindows()
{
    TestHome home;
    home.writeIni("[Database]\nDatabase=/d/x.db\nTable=Letters\n");
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    master.resize(1000, 700);
    master.show();
    StartArea *area = master.startArea();
    QVERIFY(area && !area->isHidden());

    auto *child = new QWidget;
    QMdiSubWindow *sub = master.mdiArea()->addSubWindow(child);
    sub->show();
    // The area may react only once events are processed, so each change is waited for instead of
    // being checked at once.
    QTRY_VERIFY(area->isHidden());
    // Hidden (as Close Image hides an image window), the child leaves the area empty again.
    sub->hide();
    QTRY_VERIFY(!area->isHidden());
    sub->show();
    QTRY_VERIFY(area->isHidden());
    // Deleting the sub-window deletes the child inside it as well. A window that is destroyed must
    // free the area just as a hidden one does.
    delete sub;
    QTRY_VERIFY(!area->isHidden());
    // The master is shown in this test, so the area must really be on the screen and not merely
    // unhidden.
    QVERIFY(area->isVisible());
}

void TestMdiForm1::startAreaMakesTheDemoArchive()
{
    TestHome home;
    MDIForm1 master(home.state);
    // The maker is set before load. It gets the target directory and returns an empty text for
    // success or the reason for failure. It holds the home by reference, which is sound because
    // the home is declared before the master and outlives it.
    master.setDemoMaker(
        [&home](const QString &directory) {
            const DemoHomeResult made = MakeDemoHome(home.state, directory);
            return made.ok ? QString() : made.error;
        },
        DemoHomeDirectory(home.state));
    master.load(StartupEnvironment{});
    // The first start's notice comes on the first activation, as ever.
    home.prompter.answer(PromptAnswer::Ok);
    master.show();
    master.activateWindow();
    // The notice is dealt with before the button is pressed. It is then the one box on record, and
    // the same count at the end shows that making the archive added none.
    QTRY_COMPARE(home.prompter.records().size(), 1);
    StartArea *area = master.startArea();
    auto *make = area->findChild<QPushButton *>(QStringLiteral("StartMakeDemo"));
    QVERIFY(make && make->isEnabled());
    make->click();
    // The click returns while the work is still going on. Until it ends the button is disabled, so
    // a second run into the same directory cannot be started.
    QVERIFY(area->makingDemo());
    QVERIFY(!make->isEnabled());
    QVERIFY(area->findChild<QLabel *>(QStringLiteral("StartDemoStatus"))->text().contains(home.path("demo")));
    // The window goes on answering while the archive is made.
    QTRY_VERIFY_WITH_TIMEOUT(!area->makingDemo(), 240000);

    const QString database = home.path(QStringLiteral("demo/letters.db"));
    // For a file that does not exist the size is 0, so this checks both that the database is there
    // and that it holds something.
    QVERIFY(QFileInfo(database).size() > 0);
    // The program switches to the new archive by itself: database, table and image directory all
    // point into it.
    QCOMPARE(home.state.database.DatabasePath, database);
    QCOMPARE(home.state.database.TableName, QStringLiteral("Letters"));
    QCOMPARE(home.state.preferences.LastImageDirectory, home.path(QStringLiteral("demo/inbox")));
    // The choice is also written to the settings file, so it lasts beyond this run.
    QCOMPARE(ReadSetting(home.state, "Database", "Database", QString(), PathSettingCapacity), database);
    QVERIFY(master.windowTitle().endsWith(database));
    // A database is now chosen, so the notice is no longer due.
    QVERIFY(!home.state.program.NoDatabaseNotice);
    QCOMPARE(home.prompter.records().size(), 1);
    // The area now leads on from the archive.
    QVERIFY(!area->isHidden());
    QVERIFY(!area->findChild<QWidget *>(QStringLiteral("StartNext"))->isHidden());
    QCOMPARE(area->findChild<QPushButton *>(QStringLiteral("StartQuery"))->text(), QStringLiteral("Search Letters (F8)"));
    QCOMPARE(area->findChild<QPushButton *>(QStringLiteral("StartImaging"))->text(), QStringLiteral("Open inbox (F12)"));
}

void TestMdiForm1::demoArchiveThatCannotBeMadeIsSaid()
{
    TestHome home;
    // A file where the archive's directory would go.
    QFile blocker(home.path(QStringLiteral("demo")));
    // Opening for writing creates the file; an empty one is enough to keep a directory of the same
    // name from being made.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MDIForm1 master(home.state);
    master.setDemoMaker(
        [&home](const QString &directory) {
            const DemoHomeResult made = MakeDemoHome(home.state, directory);
            return made.ok ? QString() : made.error;
        },
        DemoHomeDirectory(home.state));
    master.load(StartupEnvironment{});
    StartArea *area = master.startArea();
    // The window is never shown, so the start notice does not come up. This answer is for the box
    // that reports the failure, and it is the only box expected.
    home.prompter.answer(PromptAnswer::Ok);
    area->findChild<QPushButton *>(QStringLiteral("StartMakeDemo"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!area->makingDemo(), 60000);
    QCOMPARE(home.prompter.records().size(), 1);
    QCOMPARE(home.prompter.records().first().icon, PromptIcon::Warning);
    // The message names the directory, so the user can find what stands in the way.
    QVERIFY2(home.prompter.records().first().text.contains(home.path("demo")),
        qPrintable(home.prompter.records().first().text));
    // A failed attempt leaves no trace: no database is selected, and the settings file, which this
    // home never had, is still empty.
    QVERIFY(home.state.database.DatabasePath.isEmpty());
    QVERIFY(home.readIni().isEmpty());
    // The offer stands for another try.
    QVERIFY(area->findChild<QPushButton *>(QStringLiteral("StartMakeDemo"))->isEnabled());
    // The area still shows its first step, as before the attempt.
    QVERIFY(!area->findChild<QWidget *>(QStringLiteral("StartFirst"))->isHidden());
}

QTEST_MAIN(TestMdiForm1)
#include "test_mdiform1.moc"

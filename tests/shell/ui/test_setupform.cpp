/*
 * Checks the Setup window against a real settings file, and the F1 help against the window that
 * has the focus. The setup tests that check values write an ini file into a temporary home, load
 * it into the application state and open the form with a callback that loads it again. They then
 * compare three places: the form's entries, the file and the preferences in memory. The help tests
 * build a main window and look at the viewer it opens.
 */
#include "common/appstate.h"
#include "common/settings.h"
#include "shell/setupvalues.h"
#include "shell/ui/helpviewer.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/setupform.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

// The Setup window reads the settings file afresh and writes it back on OK; help opens at the
// window in use.
class TestSetupForm : public QObject {
    Q_OBJECT
private slots:
    void openingReReadsTheFile();
    void okWritesEveryKeyAndAppliesAtOnce();
    // Qt Test pairs the two by name: it runs the _data function first, then the test once for each
    // row.
    void cancelAndExitWriteNothing_data();
    void cancelAndExitWriteNothing();
    void startupOutsideTheListShowsNoEntry();
    void reachableFromMasterQueryAndImageWindows();
    void helpKeyOpensTheTopicOfTheWindowInUse_data();
    void helpKeyOpensTheTopicOfTheWindowInUse();
    void missingHelpFileIsSaidInTheHelpWindow();

private:
    // Fixed, so that sizes derived from the screen do not depend on the machine running the test.
    // For a width of 80 %, 19200 gives 15360, and less 60 twips that leaves 15300.
    static constexpr double screenW = 19200, screenH = 14400;
    // Serves both for the first load and as the callback handed to the form, so both use the same
    // screen size.
    static void reload(AppState &s) { LoadSettings(s, screenW, screenH); }
};

void TestSetupForm::openingReReadsTheFile()
{
    TestHome home;
    home.writeIni("[Windows]\nWidth=75\nHeight=62.5\nState=0\nMagnification=50\nStartup=2\n"
                  "MagnificationList=32,48,96\nOptions=Fit\n[Print]\nLeftOffset=0.5\nTopOffset=1\n"
                  "[Database]\nSubstitution=E:\nFixedPath=/scans\n");
    reload(home.state);
    // Changes made during the run give way to the file.
    home.state.preferences.SubstituteDriveSetting = QStringLiteral("Z:");
    // Differs from the 75 in the file, so a form that kept the values in memory would fail the
    // last check.
    home.state.preferences.StartupWidthPercent = 10;
    SetupForm w(home.state, [&] { reload(home.state); });
    QCOMPARE(w.windowTitle(), QStringLiteral("Setup"));
    QCOMPARE(w.pos(), QPoint(0, 0));
    // Pairs of entry number and expected text. Options was written as "Fit" but shows as "fit",
    // because the preferences hold the options in lower case.
    const QList<std::pair<int, QString>> shown{{0, "75"}, {1, "62.5"}, {2, "0"}, {3, "50"}, {9, "32,48,96"},
        {5, "0.5"}, {6, "1"}, {10, "fit"}, {4, "E:"}, {7, "/scans"}};
    for (const auto &[i, text] : shown)
        QVERIFY2(w.entry(i)->text() == text, qPrintable(QStringLiteral("Entry(%1) shows %2").arg(i).arg(w.entry(i)->text())));
    QCOMPARE(w.startupList()->count(), 4);
    QCOMPARE(w.startupList()->itemText(3), QStringLiteral("Editing"));
    // The stored Startup number is the zero-based position in the list.
    QCOMPARE(w.startupList()->currentIndex(), 2);
    QCOMPARE(home.state.preferences.StartupWidthPercent, 75.0);
}

void TestSetupForm::okWritesEveryKeyAndAppliesAtOnce()
{
    TestHome home;
    home.writeIni("[Windows]\nWidth=75\n");
    reload(home.state);
    SetupForm w(home.state, [&] { reload(home.state); });
    // Blanks around the typed text must be gone in the file, while those inside it stay, as in
    // "25, 50,100".
    w.entry(0)->setText(QStringLiteral(" 80 "));
    w.entry(10)->setText(QStringLiteral("  Fit NoSave "));
    w.entry(5)->setText(QStringLiteral(" 1.5"));
    w.entry(6)->setText(QStringLiteral("2 "));
    w.entry(9)->setText(QStringLiteral("25, 50,100"));
    w.entry(4)->setText(QStringLiteral(" F: "));
    w.entry(7)->setText(QStringLiteral("/archive "));
    w.entry(3)->setText(QStringLiteral("abc")); // not checked: stored as typed
    w.startupList()->setCurrentIndex(3);
    w.findChild<QPushButton *>(QStringLiteral("OKButton(0)"))->click();

    const QByteArray ini = home.readIni();
    // State=2 and Height=90 were neither in the file nor typed: OK also writes out the defaults of
    // keys the file lacked.
    for (const char *line : {"Width=80", "Options=Fit NoSave", "LeftOffset=1.5", "TopOffset=2", "MagnificationList=25, 50,100",
             "Substitution=F:", "FixedPath=/archive", "Magnification=abc", "Startup=3", "State=2", "Height=90"})
        QVERIFY2(ini.contains(line), line);
    // The file keeps the case as typed; only the copy in memory is lower case, which is how
    // hasOption is asked.
    QCOMPARE(home.state.preferences.SetupOptions, QStringLiteral("fit nosave"));
    QVERIFY(home.state.preferences.hasOption(QStringLiteral("nosave")));
    QCOMPARE(home.state.preferences.PrintLeftOffset, 1.5);
    QCOMPARE(home.state.preferences.PrintTopOffset, 2.0);
    // New image windows take the new width without a restart: 80 % of the screen less 60 twips.
    QCOMPARE(home.state.preferences.ImageWindowWidth, deriveImageWindowSize(80, screenW, 60));
    // Counted from zero: 25, 50, 100. A missing entry would compare as 0 and fail.
    QCOMPARE(home.state.preferences.MagnificationList[2].value_or(0), 100.0);
}

void TestSetupForm::cancelAndExitWriteNothing_data()
{
    QTest::addColumn<bool>("viaMenu");
    QTest::newRow("Cancel") << false;
    QTest::newRow("File Exit") << true;
}

void TestSetupForm::cancelAndExitWriteNothing()
{
    QFETCH(bool, viaMenu);
    TestHome home;
    home.writeIni("[Windows]\nWidth=75\n[Database]\nSubstitution=E:\n");
    const QByteArray before = home.readIni();
    reload(home.state);
    home.state.preferences.SubstituteDriveSetting = QStringLiteral("Z:");
    // Made on the heap because closing must destroy the form; the QPointer below turns null when
    // that has happened.
    auto *w = new SetupForm(home.state, [&] { reload(home.state); });
    w->show();
    w->entry(0)->setText(QStringLiteral("10"));
    QPointer<SetupForm> alive(w);
    if (viaMenu) {
        QMenu *file = w->findChild<QMenuBar *>()->findChild<QMenu *>(QStringLiteral("mnuFile"));
        // Exit is found by its place as the first entry of the menu, so an entry put before it
        // would be triggered instead.
        file->actions().first()->trigger();
    } else {
        w->findChild<QPushButton *>(QStringLiteral("OKButton(1)"))->click();
    }
    QTRY_VERIFY(!alive);
    // Compares the whole file, so added default keys would fail as well as the typed 10.
    QCOMPARE(home.readIni(), before);
    // The opening still re-read the file.
    QCOMPARE(home.state.preferences.SubstituteDriveSetting, QStringLiteral("E:"));
}

void TestSetupForm::startupOutsideTheListShowsNoEntry()
{
    TestHome home;
    home.writeIni("[Windows]\nStartup=7\n");
    reload(home.state);
    SetupForm w(home.state, [&] { reload(home.state); });
    // The list has positions 0 to 3; 7 selects nothing and is not moved to the nearest entry.
    QCOMPARE(w.startupList()->currentIndex(), -1);
}

void TestSetupForm::reachableFromMasterQueryAndImageWindows()
{
    TestHome home;
    MDIForm1 master(home.state);
    QAction *entry = master.findChild<QAction *>(QStringLiteral("mnuSetupPreferences"));
    QVERIFY(entry && entry->isEnabled());
    QCOMPARE(entry->text(), QStringLiteral("Set&up, Preferences"));
    entry->trigger();
    auto *setup = master.findChild<SetupForm *>();
    QVERIFY(setup && setup->isVisible());
    entry->trigger(); // once only
    QCOMPARE(master.findChildren<SetupForm *>().size(), 1);
    setup->close();
}

void TestSetupForm::helpKeyOpensTheTopicOfTheWindowInUse_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("topic");
    QTest::newRow("a window with a topic") << "Litesearch"
                                           << "Litesearch";
    QTest::newRow("the Setup window") << "SetupForm"
                                      << "SetupForm";
    // Help still opens for such a window, with an empty topic.
    QTest::newRow("a window without one") << "Unknownform"
                                          << "";
}

void TestSetupForm::helpKeyOpensTheTopicOfTheWindowInUse()
{
    QFETCH(QString, window);
    QFETCH(QString, topic);
    TestHome home;
    home.state.program.HelpFilePath = QStringLiteral(PAPYRION_SOURCE_DIR "/help/papyrion.html");
    MDIForm1 master(home.state);
    // A control deep inside the window has the focus; the window's topic is found above it.
    QWidget form;
    // The object name is what the topic is looked up by. The form has no parent, so F1 must work
    // outside the main window's own children too.
    form.setObjectName(window);
    auto *inner = new QWidget(&form);
    auto *entry = new QLineEdit(inner);
    entry->setObjectName(QStringLiteral("Entry(3)"));
    form.show();
    entry->setFocus();
    // Focus arrives only once the window is active, so wait for it before sending the key.
    QTRY_VERIFY(entry->hasFocus());
    QTest::keyClick(entry, Qt::Key_F1);
    HelpViewer *help = HelpViewer::openViewer();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->helpFile(), home.state.program.HelpFilePath);
    QCOMPARE(help->topic(), topic);
    QVERIFY(help->browser()->toPlainText().contains(QLatin1String("Papyrion Help")));
    QVERIFY(entry->text().isEmpty()); // the key went to the help, not into the entry
    // The viewer is reached through a static function, so it is closed here to keep the next row
    // from finding this one.
    help->close();
}

void TestSetupForm::missingHelpFileIsSaidInTheHelpWindow()
{
    TestHome home;
    // Nothing creates this file in the temporary home.
    home.state.program.HelpFilePath = home.path(QStringLiteral("papyrion.hlp"));
    MDIForm1 master(home.state);
    master.showHelp(QStringLiteral("Editform"));
    HelpViewer *help = HelpViewer::openViewer();
    QVERIFY(help);
    QVERIFY2(help->browser()->toPlainText().contains(home.state.program.HelpFilePath), qPrintable(help->browser()->toPlainText()));
    // The message belongs in the viewer alone; no prompt may appear.
    QVERIFY(home.prompter.records().isEmpty());
    help->close();
}

QTEST_MAIN(TestSetupForm)
#include "test_setupform.moc"

// Every window of the program has its topic in the manual: F1 in any of them opens the help at
// that window's own topic, never at the contents for want of one.
#include "data/database.h"
#include "imaging/imagewriter.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/openfile.h"
#include "indexing/ui/editform.h"
#include "shell/startup.h"
#include "shell/ui/helpviewer.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/windowregistry.h"
#include "support/testsupport.h"
#include "widgets/windowswitcher.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>

namespace {

// The manual as it is shipped beside the program.
QString shippedManual()
{
    return QFileInfo(QStringLiteral(PAPYRION_EXE)).dir().filePath(QStringLiteral("papyrion.hlp"));
}

QStringList manualTopics()
{
    QFile f(shippedManual());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return HelpViewer::topicsOf(QString::fromUtf8(f.readAll()));
}

// The windows the user can see: top-level windows and the child windows of the master window.
QList<QWidget *> shownWindows(MDIForm1 &master)
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu *>(w) && !w->inherits("QTipLabel"))
            windows << w;
    for (QMdiSubWindow *sub : master.mdiArea()->subWindowList())
        if (sub->isVisible())
            windows << sub->widget();
    return windows;
}

} // namespace

class TestHelpTopics : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWindowOpensTheHelpAtItsTopic();
    void tutorialIsThere();
};

void TestHelpTopics::initTestCase()
{
    // Printers are looked for when the print window opens; none here.
    qputenv("CUPS_SERVER", "127.0.0.1:9");
    QVERIFY2(!manualTopics().isEmpty(), qPrintable(shippedManual()));
}

void TestHelpTopics::everyWindowOpensTheHelpAtItsTopic()
{
    TestHome home;
    // A two-page letter with its record, so that every window has something to show.
    const QString letter = home.path("letter.tif");
    QCOMPARE(writeLetterPage(letter), QString());
    {
        QImage page(850, 1100, QImage::Format_Mono);
        page.fill(0);
        SaveSettings append;
        append.AppendPage = 1;
        QString error;
        QVERIFY2(SaveFile(page, letter, append, &error), qPrintable(error));
        auto db = Database::CreateDatabase(home.path("letters.db"), "Letters",
            {{"Sender", FieldType::Text, 40, {}}, {"Imagefile", FieldType::Text, 128, {}}});
        auto rs = db->openRecordset("Letters");
        rs->AddNew();
        rs->setValue("Sender", "Miller");
        rs->setValue("Imagefile", letter);
        rs->Update();
    }
    home.writeIni(QStringLiteral("[Database]\nDatabase=%1\nTable=Letters\n[Windows]\nInitDir=%2\n")
                      .arg(home.path("letters.db"), home.dir.path())
                      .toUtf8());
    home.state.program.HelpFilePath = shippedManual();
    home.prompter.acceptOkBoxes();
    MDIForm1 master(home.state);
    RegisterMainWindows(master);
    master.load(StartupEnvironment{});
    master.resize(1200, 900);
    master.show();

    // Every window, opened by its own command.
    QVERIFY(master.switcher().show(MainTarget::DatabaseSelection));
    QVERIFY(master.switcher().show(MainTarget::DatabaseDesign));
    QVERIFY(master.switcher().show(MainTarget::DataEdit));
    auto *edit = master.findChild<Editform *>();
    QVERIFY(edit);
    auto *browse = edit->findChild<QPushButton *>(QStringLiteral("Browsebutton"));
    QVERIFY(browse);
    browse->click();
    QVERIFY(master.switcher().show(MainTarget::Query));
    ImageWindows *images = ImageWindows::of(&master);
    images->LocateImageFile(letter);
    FrmImage *image = images->ActiveImageWindow();
    QVERIFY(image);
    for (const char *command : {"mnuSaveAs", "mnuRenumber", "mnuDiskDrive", "mnuPrint"}) {
        QAction *a = image->action(QLatin1String(command));
        QVERIFY2(a && a->isEnabled(), command);
        a->trigger();
    }
    Openfile::findOrCreate(home.state, &master).show();
    master.showSetup();
    master.showSupport();
    HelpViewer::showTopic(home.state.program.HelpFilePath, QString());

    const QStringList topics = manualTopics();
    QSet<QString> asked;
    for (QWidget *window : shownWindows(master)) {
        const QString name = window->objectName();
        QVERIFY2(!name.isEmpty(), window->metaObject()->className());
        QVERIFY2(topics.contains(name), qPrintable(name + QStringLiteral(" has no topic in the manual")));
        // F1 on the control deepest inside the window, as if it had the focus.
        QWidget *inner = window;
        while (!inner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
            inner = inner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).first();
        QTest::keyClick(inner, Qt::Key_F1);
        HelpViewer *help = HelpViewer::openViewer();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->topic(), name);
        asked << name;
    }
    // The sweep saw every window the program has.
    const QSet<QString> expected{"MDIForm1", "Databaseform", "Designform", "Editform", "Savedirform", "Litesearch", "frmImage",
        "Openfile", "Saveasform", "ArrangePages", "diskform", "frmPrint", "SetupForm",
        "Support", "HelpViewer"};
    QCOMPARE(asked, expected);
    HelpViewer::openViewer()->close();
}

void TestHelpTopics::tutorialIsThere()
{
    // The master window's first-start area and the first-start notice lead to it.
    const QStringList topics = manualTopics();
    for (const char *step : {"tutorial", "tutorial-archive", "tutorial-open", "tutorial-index", "tutorial-commit",
             "tutorial-find", "tutorial-view", "tutorial-print", "keys"})
        QVERIFY2(topics.contains(QLatin1String(step)), step);
}

QTEST_MAIN(TestHelpTopics)
#include "test_helptopics.moc"

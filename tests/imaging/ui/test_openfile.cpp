/*
 * Runs the Openfile and Saveasform windows by calling their slots directly, against the state,
 * temporary folder and scripted prompter of a TestHome. The tests put a folder in
 * preferences.LastImageDirectory before they ask for a window, except the first, which checks what
 * happens without one. Openfile hands its results back through the shared state, ImageFileToOpen
 * and LastImageDirectory, while Saveasform passes the target path to a saver callback. An expected
 * prompt needs its answer queued before the call that raises it, because the prompt is asked
 * inside that call.
 */
#include "common/appdirectory.h"
#include "common/drives.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"
#include "imaging/ui/openfile.h"
#include "imaging/ui/saveasform.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Opening for writing creates an empty file, or empties one that exists, and the destructor closes
// it. Only names matter to the lists. The folder has to exist already, so a test that uses a
// subfolder makes it first.
void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

// The names come back in row order, so comparing them checks the sorting as well as the filter.
QStringList names(FileListBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TestOpenfile : public QObject {
    Q_OBJECT
private slots:
    void firstOpenStartsAtProgramDriveRoot();
    void typedPatternFiltersAndStaysOpen();
    void okWithoutSelection();
    void reopenedWindowListsNewFiles();
    void okHandsBackTypedName();
    void directoryChangeRemembersDirectory();
    void graphicsTypeMatchesJpg();
    void saveAsNameRules();
    void saveAsTargetsAndErrors();
};

void TestOpenfile::firstOpenStartsAtProgramDriveRoot()
{
    TestHome home;
    // Locals are destroyed in reverse order, so the owner goes before home and its state is still
    // there while the owner is torn down.
    QWidget owner;
    Openfile &open = Openfile::findOrCreate(home.state, &owner);
    const QString root = driveOf(home.state.program.AppDirectory, mountedDrives());
    // The window is never shown here: creating it is enough to pick the folder and to store it in
    // the preferences.
    QCOMPARE(open.dirList()->path(), root);
    QCOMPARE(home.state.preferences.LastImageDirectory, root);
    QCOMPARE(open.typeBox()->currentText(), QStringLiteral("All Files(*.*)"));
    QCOMPARE(open.fileBox()->text(), QStringLiteral("*.*"));
    // One window per run: asking again gives the same one.
    QCOMPARE(&Openfile::findOrCreate(home.state, &owner), &open);
}

void TestOpenfile::typedPatternFiltersAndStaysOpen()
{
    TestHome home;
    touch(home.path("a.pcx"));
    touch(home.path("B.PCX"));
    touch(home.path("c.tif"));
    home.state.preferences.LastImageDirectory = home.dir.path();
    QWidget owner;
    Openfile &open = Openfile::findOrCreate(home.state, &owner);
    open.show();
    // B.PCX stands between a.pcx and c.tif, so the order ignores case.
    QCOMPARE(names(open.fileList()), (QStringList{"a.pcx", "B.PCX", "c.tif"}));
    open.fileBox()->setText("*.pcx");
    // A name with a wildcard makes OK a filter, not a choice. *.pcx keeps B.PCX because the match
    // ignores case, and the window stays open without a prompt.
    open.okClicked();
    QCOMPARE(names(open.fileList()), (QStringList{"a.pcx", "B.PCX"}));
    QVERIFY(open.isVisible());
    QVERIFY(home.prompter.records().isEmpty());
}

// Scans keep arriving while the program runs: the kept window lists the folder as it is now,
// with the pattern the user typed last.
void TestOpenfile::reopenedWindowListsNewFiles()
{
    TestHome home;
    touch(home.path("a.tif"));
    touch(home.path("b.pcx"));
    home.state.preferences.LastImageDirectory = home.dir.path();
    QWidget owner;
    Openfile &open = Openfile::findOrCreate(home.state, &owner);
    open.show();
    open.fileBox()->setText("*.tif");
    open.okClicked();
    QCOMPARE(names(open.fileList()), QStringList{"a.tif"});
    open.cancelClicked();
    // The folder changes while the window is hidden, so the list is right only if showing it reads
    // the folder again. a.tif is gone, c.tif is new, and b.pcx is still held back by the pattern
    // *.tif.
    touch(home.path("c.tif"));
    QFile::remove(home.path("a.tif"));
    QVERIFY(QDir(home.dir.path()).mkdir("new folder"));
    open.show();
    QCOMPARE(names(open.fileList()), QStringList{"c.tif"});
    // The entries are compared as plain strings, so the expected path is cleaned to the same form
    // first.
    QVERIFY(open.dirList()->entries().contains(QDir::cleanPath(home.path("new folder"))));
}

void TestOpenfile::okWithoutSelection()
{
    TestHome home;
    home.state.preferences.LastImageDirectory = home.dir.path();
    QWidget owner;
    Openfile &open = Openfile::findOrCreate(home.state, &owner);
    open.show();
    // The name has no wildcard and the empty folder offers nothing to select, so OK can neither
    // filter nor accept it.
    open.fileBox()->setText("report");
    home.prompter.answer(PromptAnswer::Ok);
    open.okClicked();
    QCOMPARE(home.prompter.texts(), QStringList{"Please select a file."});
    QVERIFY(open.isVisible());
    QVERIFY(home.state.imaging.ImageFileToOpen.isEmpty());
}

void TestOpenfile::okHandsBackTypedName()
{
    TestHome home;
    touch(home.path("scan1.tif"));
    touch(home.path("scan2.tif"));
    home.state.preferences.LastImageDirectory = home.dir.path();
    QWidget owner;
    Openfile &open = Openfile::findOrCreate(home.state, &owner);
    open.show();
    // Selecting a row copies its name into the box. The text typed afterwards changes the box but
    // not the row, which the last check of this test relies on.
    open.fileList()->setCurrentRow(open.fileList()->indexOf("scan1.tif"));
    QCOMPARE(open.fileBox()->text(), QStringLiteral("scan1.tif"));
    open.fileBox()->setText("scan2.tif"); // typed text wins over the selected entry
    open.okClicked();
    // The result is the listed folder, one separator and the typed name, so a folder /a gives
    // /a/scan2.tif.
    QCOMPARE(home.state.imaging.ImageFileToOpen, withTrailingSeparator(home.dir.path()) + "scan2.tif");
    QVERIFY(!open.isVisible());
    // Cancel keeps the value.
    open.show();
    open.cancelClicked();
    QCOMPARE(home.state.imaging.ImageFileToOpen, withTrailingSeparator(home.dir.path()) + "scan2.tif");
    // The browsing position survives: the same entry is still selected.
    QCOMPARE(open.fileList()->selectedName(), QStringLiteral("scan1.tif"));
}

void TestOpenfile::directoryChangeRemembersDirectory()
{
    TestHome home;
    QDir(home.dir.path()).mkdir("inbox");
    touch(home.path("inbox/x.tif"));
    home.state.preferences.LastImageDirectory = home.dir.path();
    QWidget owner;
    Openfile &open = Openfile::findOrCreate(home.state, &owner);
    // A plain click shows the directory but does not move the stored one.
    DirListBox *dirs = open.dirList();
    QVERIFY(dirs->clickEntry(home.path("inbox")));
    QCOMPARE(names(open.fileList()), QStringList{"x.tif"});
    QCOMPARE(home.state.preferences.LastImageDirectory, home.dir.path());
    QVERIFY(dirs->openEntry(home.path("inbox")));
    // The stored directory may follow only after openEntry has returned, so the check polls while
    // events are processed. The label is read after that wait.
    QTRY_COMPARE(home.state.preferences.LastImageDirectory, home.path("inbox"));
    QCOMPARE(open.dirLabel()->text(), home.path("inbox"));
}

void TestOpenfile::graphicsTypeMatchesJpg()
{
    TestHome home;
    touch(home.path("photo.JPG"));
    touch(home.path("notes.txt"));
    home.state.preferences.LastImageDirectory = home.dir.path();
    QWidget owner;
    Openfile &open = Openfile::findOrCreate(home.state, &owner);
    open.typeBox()->setCurrentIndex(0);
    // Setting the index in code does not emit the activated signal of a QComboBox, so the choice
    // is also passed on by a direct call.
    open.typeChoice(0);
    // photo.JPG has to match the part "*.jpg " of the type, so the blank after it and the case are
    // ignored when filtering, although the box shows the blank unchanged.
    QCOMPARE(names(open.fileList()), QStringList{"photo.JPG"});
    QCOMPARE(open.fileBox()->text(), QStringLiteral("*.tif;*.gif;*.jpg ;*.bmp;*.pcx;*.dcx;*.wmf;*.eps"));
}

void TestOpenfile::saveAsNameRules()
{
    TestHome home;
    home.state.preferences.LastImageDirectory = home.dir.path();
    Saveasform save(home.state, nullptr);
    save.show();
    QCOMPARE(save.typeList()->currentText(), QStringLiteral("*.tif"));
    QCOMPARE(save.fileNameBox()->text(), QStringLiteral("*.tif"));
    save.fileNameBox()->setText("scan.gif");
    QVERIFY(!save.appendButton()->isVisible());
    // The append button depends on the extension as it is typed: gif hides it, and DCX shows it in
    // upper case too.
    save.fileNameBox()->setText("x.DCX");
    QVERIFY(save.appendButton()->isVisible());
    save.fileNameBox()->setText("scan.tif");
    const int all = save.typeList()->findText("*.*");
    save.typeList()->setCurrentIndex(all);
    save.typeChoice(all);
    // Choosing a type replaces only the extension: scan.tif with *.* becomes scan.*.
    QCOMPARE(save.fileNameBox()->text(), QStringLiteral("scan.*"));
    int calls = 0;
    // The saver only counts its calls. A name whose extension is still a wildcard has to be
    // refused before the saver is reached, so the count stays 0.
    save.setSaver([&](const QString &, bool, QString *) { ++calls; return true; });
    home.prompter.answer(PromptAnswer::Ok);
    save.save(false);
    QCOMPARE(home.prompter.texts(), QStringList{"Please specify the File Format (file extension)."});
    QCOMPARE(calls, 0);
}

void TestOpenfile::saveAsTargetsAndErrors()
{
    TestHome home;
    home.state.preferences.LastImageDirectory = home.dir.path();
    Saveasform save(home.state, nullptr);
    save.show();
    QStringList targets;
    QList<bool> appends;
    bool fail = false;
    // The lambda holds references, so setting fail later changes what the next save does.
    // Returning false with a text in error is how a saver reports failure, and the window prompts
    // with that text.
    save.setSaver([&](const QString &target, bool append, QString *error) {
        targets << target;
        appends << append;
        if (fail)
            *error = QStringLiteral("Cannot write /out/scan.gif: permission denied");
        return !fail;
    });
    save.fileNameBox()->setText("scan.gif");
    save.save(false);
    QVERIFY(!save.isVisible());
    // A save that succeeds hides the window, so it is shown again for the next one. After the
    // failed save it is still open and is used as it stands.
    save.show();
    save.fileNameBox()->setText("/out/scan.gif");
    fail = true;
    home.prompter.answer(PromptAnswer::Ok);
    save.save(false);
    QVERIFY(save.isVisible());
    QCOMPARE(home.prompter.texts(), QStringList{"Cannot write /out/scan.gif: permission denied"});
    fail = false;
    save.fileNameBox()->setText("book.tif");
    save.save(true);
    // A bare name is placed in the last image directory, while a full path such as /out/scan.gif
    // goes to the saver unchanged.
    QCOMPARE(targets, (QStringList{withTrailingSeparator(home.dir.path()) + "scan.gif", "/out/scan.gif", withTrailingSeparator(home.dir.path()) + "book.tif"}));
    QCOMPARE(appends, (QList<bool>{false, false, true}));
    // One text in total means that neither successful save prompted for anything.
    QVERIFY(home.prompter.texts().size() == 1);
}

QTEST_MAIN(TestOpenfile)
#include "test_openfile.moc"

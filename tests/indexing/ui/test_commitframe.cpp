/*
 * Drives the filing of scans through the program's real windows. Each test builds a Fixture with a
 * database, a document directory, a scan in an image window and an entry window linked to it, then
 * presses buttons, keys or menu items and checks files, stored rows, boxes and prompts. A commit
 * writes the scan into the document directory and puts the new path in the entry; an update stores
 * the record. The chained commands do both, and ChainAborted tells whether they stopped early. An
 * answer must be queued on the prompter before the step that asks, and the texts pile up until
 * cleared.
 */
#include "shell/startup.h"
#include "common/settings.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/windowregistry.h"
#include "widgets/windowswitcher.h"
#include "data/database.h"
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/imagewindows.h"
#include "indexing/entryrecordsource.h"
#include "indexing/ui/editform.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QTest>

// Needed for the answer column of multiPageScanIsFiledWhole_data, which stores the enum in test
// rows.
Q_DECLARE_METATYPE(PromptAnswer)

namespace {

// Adds one page of the given size to the file at path. Returns the error text, which is empty when
// the page was written. The tests recognise pages by their width, so the size is what matters, not
// the content.
QString appendLetterPage(const QString &path, QSize size)
{
    QImage page(size, QImage::Format_Mono);
    page.fill(0);
    SaveSettings s;
    s.AppendPage = 1;
    QString error;
    SaveFile(page, path, s, &error);
    return error;
}

// The real program's windows in a home of their own: a letters table, a scan in the inbox
// shown in an image window, the entry window linked to it.
struct Fixture {
    // The destructor deletes the windows in its body, before any member goes, so the home and its
    // state outlive the windows built on them.
    TestHome home;
    QString dbPath;
    QString docs;   // the document directory, in mixed case on purpose
    QString source; // the scan shown in the image window
    // Owned by the fixture and deleted in its destructor. The two pointers below are obtained from
    // it and are not deleted on their own account.
    MDIForm1 *master = nullptr;
    ImageWindows *images = nullptr;
    Editform *form = nullptr;

    // The scan has sourcePages pages, 850, 810, 820, ... pixels wide; the table holds the image
    // file, the sender and extraFields.
    explicit Fixture(int fileType, const QString &destFile = QString(), int sourcePages = 1,
        const QList<FieldDef> &extraFields = {})
    {
        home.state.program.GraphicsFormats = graphicsFormatNames();
        home.prompter.acceptOkBoxes();
        dbPath = home.path("letters.db");
        docs = home.path("Documents");
        QDir().mkpath(docs);
        QDir().mkpath(home.path("inbox"));
        source = home.path("inbox/scan0001.tif");
        // A failed QVERIFY would only return from this constructor and let the test go on with
        // half a fixture, so qFatal ends the run instead.
        if (const QString e = writeLetterPage(source); !e.isEmpty())
            qFatal("cannot write the scan: %s", qPrintable(e));
        // Page 1 is the one just written, 850 wide. With sourcePages 3 the loop adds p = 1 and p =
        // 2, which are 810 and 820 wide.
        for (int p = 1; p < sourcePages; ++p)
            if (const QString e = appendLetterPage(source, QSize(800 + 10 * p, 1100)); !e.isEmpty())
                qFatal("cannot write the scan: %s", qPrintable(e));
        QList<FieldDef> fields{{"Imagefile", FieldType::Text, 200, {}}, {"Sender", FieldType::Text, 40, {}}};
        fields += extraFields;
        Database::CreateDatabase(dbPath, "Letters", fields);
        // A null destFile stands for the document directory. Any other text is written as given,
        // even a single blank, which is how a test gets an entry window without a directory. The
        // settings have to be on disk before the windows are built, since the entry window takes
        // its directory from them.
        home.writeIni(QStringLiteral("[Database]\nDatabase=%1\nTable=Letters\n[EditSetup]\nDestFile=%2\nFileType=%3\n")
                          .arg(dbPath, destFile.isNull() ? docs : destFile)
                          .arg(fileType)
                          .toUtf8());
        master = new MDIForm1(home.state);
        RegisterMainWindows(*master);
        master->load(StartupEnvironment{});
        master->resize(1200, 900);
        master->show();
        QApplication::setActiveWindow(master);
        // Not fatal when the platform refuses activation: the test goes on and its own checks
        // decide.
        if (!QTest::qWaitForWindowActive(master))
            qWarning("the master window did not become active");
        images = ImageWindows::of(master);
        // The scan is opened before the entry window, so there is an image to link to when the
        // form is activated below.
        images->LocateImageFile(source);
        if (!master->switcher().show(MainTarget::DataEdit))
            qFatal("the entry window did not open");
        form = master->findChild<Editform *>();
        form->activate();
        QApplication::processEvents();
    }

    // The sub-windows go first, then the master window. subWindowList() returns a list of its own,
    // so deleting a window does not disturb the loop.
    ~Fixture()
    {
        for (QMdiSubWindow *sub : master->mdiArea()->subWindowList())
            delete sub;
        delete master;
        // The cache is one instance for the whole process, so documents left in it would still be
        // there for the next test.
        DocumentCache::instance().clear();
    }

    // Asked anew at each call, so it gives the image window that is active now and not the one
    // from the start of the test.
    FrmImage *imageWindow() const { return images->ActiveImageWindow(); }
    // Looks the button up by object name and gives null for an unknown one. Confirmbutton(0) is
    // Commit New and Confirmbutton(1) is Commit Append.
    QPushButton *button(const char *name) const { return form->findChild<QPushButton *>(name); }

    // Counts through a connection of its own, so the result is what the table holds and not what
    // the entry window shows.
    int rowCount() const
    {
        auto db = Database::open(dbPath);
        auto rs = db->openRecordset("Letters");
        int n = 0;
        for (; !rs->isEOF(); rs->MoveNext())
            ++n;
        return n;
    }

    // Reads the first record only, so it suits tests that leave one row. An empty table gives an
    // invalid QVariant, which compares as an empty string or zero.
    QVariant stored(const QString &name) const
    {
        auto db = Database::open(dbPath);
        auto rs = db->openRecordset("Letters");
        return rs->isEOF() ? QVariant() : rs->Value(name);
    }

    // Adds a record as another session stored it.
    void addRecord(const QString &imagefile, const QString &sender) const
    {
        auto db = Database::open(dbPath);
        auto rs = db->openRecordset("Letters");
        rs->AddNew();
        rs->setValue("Imagefile", imagefile);
        rs->setValue("Sender", sender);
        rs->Update();
    }

    // The click asks its question before it returns, so the answer is queued first. The warning
    // stays in the prompter's texts, and later checks have to count it or clear it.
    void tickAutoDelete()
    {
        home.prompter.answer(PromptAnswer::Ok);
        form->autodelete()->click();
    }
};

// Gives -1 for a file that cannot be opened, so a comparison fails with a plain number instead of
// a crash.
int pageCount(const QString &path)
{
    QString error;
    auto doc = ImageDocument::open(path, &error);
    return doc ? doc->pageCount() : -1;
}

// The widths of a file's pages, which tell the scan's pages apart.
QList<int> pageWidths(const QString &path)
{
    QString error;
    auto doc = ImageDocument::open(path, &error);
    QList<int> widths;
    // The test of doc in the loop condition makes a file that cannot be opened give an empty list.
    for (int i = 0; doc && i < doc->pageCount(); ++i)
        widths << doc->pageInfo(i).ImageWidth;
    return widths;
}

} // namespace

// There are no init or cleanup slots: each test, and each row of a table, gets a fresh Fixture
// that sets up and clears away everything.
class TestCommitFrame : public QObject {
    Q_OBJECT
private slots:
    void updateAndCommitStoresTheCommittedFile_data();
    void updateAndCommitStoresTheCommittedFile();
    void commitButtonsShowTheTarget();
    void failedCommitStoresAndDeletesNothing_data();
    void failedCommitStoresAndDeletesNothing();
    void updateCommitNextLinksTheNextImage();
    void nextOpensTheNextFileOfTheDirectory_data();
    void nextOpensTheNextFileOfTheDirectory();
    void autoDeleteCaptionAndWarning_data();
    void autoDeleteCaptionAndWarning();
    void incrButton_data();
    void incrButton();
    void incrementImageFile_data();
    void incrementImageFile();
    void missingNameOrDirectoryStopsTheChain();
    void multiPageScanIsFiledWhole_data();
    void multiPageScanIsFiledWhole();
    void invalidValueFilesNothing();
    void failedStoreTakesTheCommitBack_data();
    void failedStoreTakesTheCommitBack();
    void appendAsksWhoseFileItIs();
    void appendToTheShownRecordsOwnFile();
    void incrProposesTheNextFreeName_data();
    void incrProposesTheNextFreeName();
    void nameMovesOnAfterACommit();
};

// The caption is the one after Auto-Del has been ticked, where the row ticks it: Copy turns into
// Move, and Commit New loses its first mnemonic mark.
void TestCommitFrame::updateAndCommitStoresTheCommittedFile_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<bool>("autoDelete");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("caption"); // of Commit New
    QTest::newRow("tif") << 0 << false << ".tif"
                         << "&Commit &New";
    QTest::newRow("gif") << 10 << false << ".gif"
                         << "&Commit &New";
    QTest::newRow("copy") << 13 << false << ".tif"
                          << "&Copy";
    QTest::newRow("move: copy with Auto-Del") << 13 << true << ".tif"
                                              << "&Move";
    QTest::newRow("tif with Auto-Del") << 0 << true << ".tif"
                                       << "Commit &New";
}

void TestCommitFrame::updateAndCommitStoresTheCommittedFile()
{
    QFETCH(int, fileType);
    QFETCH(bool, autoDelete);
    QFETCH(QString, extension);
    QFETCH(QString, caption);
    Fixture fx(fileType);
    // The starting point: the entry names the scan in the inbox. The stored record must name the
    // committed file instead.
    QCOMPARE(fx.form->imagefileEntry()->text(), fx.source);
    if (autoDelete)
        fx.tickAutoDelete();
    QCOMPARE(fx.button("Confirmbutton(0)")->text(), caption);
    fx.form->filenamebox()->setText("LTR00007");
    // Typed and called from the entry itself, as a user would do it. Ctrl+F12 runs the update with
    // the commit.
    fx.form->entry(1)->setFocus();
    QTest::keyClicks(fx.form->entry(1), "Smith");
    QTest::keyClick(fx.form->entry(1), Qt::Key_F12, Qt::ControlModifier);

    const QString target = fx.docs + "/LTR00007" + extension;
    QVERIFY2(QFile::exists(target), qPrintable(target));
    QString error;
    // Existing is not enough: the file must open as an image, and its width of 850 shows that it
    // holds the scan's page.
    auto committed = ImageDocument::open(target, &error);
    QVERIFY2(committed, qPrintable(error));
    QCOMPARE(committed->pageCount(), 1);
    QCOMPARE(committed->pageInfo(0).ImageWidth, 850);
    QCOMPARE(fx.rowCount(), 1);
    // The path stored is the new one, so the commit has to come before the store in the chain.
    QCOMPARE(fx.stored("Imagefile").toString(), target);
    QCOMPARE(fx.stored("Sender").toString(), QStringLiteral("Smith"));
    QCOMPARE(fx.home.state.indexing.ChainAborted, false);
    // The image window keeps showing the scan; its tag and caption name the committed file.
    QCOMPARE(fx.imageWindow()->ImageMan1()->ImagePath(), fx.source);
    QCOMPARE(fx.imageWindow()->ImageMan1()->tag(), target);
    QCOMPARE(fx.imageWindow()->windowTitle(), target);
    // Only Auto-Del removes the scan. The image window goes on naming it, as checked above, even
    // when the file is gone.
    QCOMPARE(QFile::exists(fx.source), !autoDelete);
    // Update Record started a new record.
    QCOMPARE(fx.form->entry(1)->text(), QString());
    // Filing under a free name asks nothing, so the warning from ticking Auto-Del is the only text
    // there may be.
    const QStringList expected = autoDelete ? QStringList{"Auto-Delete is activated.  The source files will be deleted automatically."}
                                            : QStringList{};
    QCOMPARE(fx.home.prompter.texts(), expected);
}

// Files the same scan three times under one name by the buttons alone, so the target grows from
// one page to two and then three.
void TestCommitFrame::commitButtonsShowTheTarget()
{
    Fixture fx(0);
    fx.form->filenamebox()->setText("LTR00007");
    fx.button("Confirmbutton(0)")->click();
    const QString target = fx.docs + "/LTR00007.tif";
    QCOMPARE(fx.form->imagefileEntry()->text(), target);
    QCOMPARE(fx.imageWindow()->windowTitle(), target);
    QCOMPARE(fx.rowCount(), 0); // the record is stored only by Update Record
    // The name moved on; typed again, Commit New onto the file asks to append, and Commit
    // Append asks nothing for a file that is there.
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("LTR00008"));
    fx.form->filenamebox()->setText("LTR00007");
    fx.home.prompter.answer(PromptAnswer::Ok);
    fx.button("Confirmbutton(0)")->click();
    QCOMPARE(fx.home.prompter.texts(), QStringList{"File already exists.  OK to append as a NEW PAGE?"});
    QCOMPARE(pageCount(target), 2);
    fx.form->filenamebox()->setText("LTR00007");
    fx.button("Confirmbutton(1)")->click();
    QCOMPARE(pageCount(target), 3);
    QCOMPARE(fx.home.prompter.texts().size(), 1);
    // A later activation for this image puts the committed path, not the scan, in the entry.
    fx.form->imagefileEntry()->clear();
    // Emptied so that activate() meets the image as a new one and fills the entry again.
    fx.home.state.indexing.LastActivatedImage = QString();
    fx.form->activate();
    QCOMPARE(fx.form->imagefileEntry()->text(), target);
}

void TestCommitFrame::failedCommitStoresAndDeletesNothing_data()
{
    QTest::addColumn<QString>("destFile"); // relative to the home; empty: the documents folder
    QTest::addColumn<bool>("existingTarget");
    QTest::addColumn<QString>("message");
    // The %1 is filled in by the test, because the home's path is not known while the table is
    // built.
    QTest::newRow("missing directory") << "Nowhere" << false << "The directory %1 does not exist.";
    // The fixture creates Documents, and a name that differs only in case must still be refused.
    QTest::newRow("directory named in the wrong case") << "documents" << false << "The directory %1 does not exist.";
    QTest::newRow("append declined") << "" << true << "File already exists.  OK to append as a NEW PAGE?";
}

void TestCommitFrame::failedCommitStoresAndDeletesNothing()
{
    QFETCH(QString, destFile);
    QFETCH(bool, existingTarget);
    QFETCH(QString, message);
    Fixture fx(0);
    // The row's directory lives in the fixture's home, known only once that exists.
    if (!destFile.isEmpty()) {
        // Set in the state and in the box alike, so that both name the same directory when the
        // chain runs.
        fx.home.state.indexing.DocumentDirectory = fx.home.path(destFile);
        fx.form->dirbox()->setText(fx.home.state.indexing.DocumentDirectory);
    }
    const QString target = fx.docs + "/LTR00007.tif";
    if (existingTarget)
        QCOMPARE(writeLetterPage(target, QSize(400, 1100)), QString());
    // Ticked so that a chain that went on after the failed commit would show itself by deleting
    // the scan.
    fx.tickAutoDelete();
    fx.form->filenamebox()->setText("LTR00007");
    fx.form->entry(1)->setText("Smith");
    if (existingTarget)
        fx.home.prompter.answer(PromptAnswer::Cancel);
    fx.form->menuAction("Update &AND Commit")->trigger();

    QCOMPARE(fx.home.state.indexing.ChainAborted, true);
    QCOMPARE(fx.rowCount(), 0);
    QVERIFY(QFile::exists(fx.source));
    QCOMPARE(fx.form->entry(1)->text(), QStringLiteral("Smith"));
    QCOMPARE(fx.form->imagefileEntry()->text(), fx.source);
    // The tag is set by a successful commit, so an empty one shows that the image window was not
    // marked.
    QCOMPARE(fx.imageWindow()->ImageMan1()->tag(), QString());
    // QString::arg prints a warning when the text has no place marker, so the message without one
    // is used as it is.
    const QString expected = message.contains(u'%') ? message.arg(fx.home.state.indexing.DocumentDirectory) : message;
    // Text 0 is the Auto-Delete warning from ticking the box. value() gives an empty string if no
    // second text came, so the comparison fails without a crash.
    QCOMPARE(fx.home.prompter.texts().value(1), expected);
    if (existingTarget)
        QCOMPARE(pageCount(target), 1);
}

void TestCommitFrame::updateCommitNextLinksTheNextImage()
{
    Fixture fx(13);
    const QString next = fx.home.path("inbox/scan0002.tif");
    QCOMPARE(writeLetterPage(next), QString());
    int opened = 0;
    // Replaces the step to the next file by one that opens a known scan and counts its calls. The
    // chain must take that step exactly once.
    fx.images->openNextImageFile = [&] {
        ++opened;
        fx.images->LocateImageFile(next);
    };
    // Dubbing asks a question first, so its answer has to be waiting. The name becomes the scan's
    // base name in capitals: scan0001.tif gives SCAN0001.
    fx.home.prompter.answer(PromptAnswer::Ok);
    fx.form->autodub()->click(); // names the file from the linked scan
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("SCAN0001"));
    fx.form->entry(1)->setText("Jones");
    // Shift added to Ctrl+F12 makes the chain go on to the next image after the update and commit.
    QTest::keyClick(fx.form->entry(1), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);

    QCOMPARE(opened, 1);
    QVERIFY(QFile::exists(fx.docs + "/SCAN0001.tif"));
    QCOMPARE(fx.rowCount(), 1);
    QCOMPARE(fx.stored("Imagefile").toString(), fx.docs + "/SCAN0001.tif");
    // The entry window came back linked to the next scan, its name dubbed from it.
    QCOMPARE(fx.imageWindow()->ImageMan1()->ImagePath(), next);
    QCOMPARE(fx.form->imagefileEntry()->text(), next);
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("SCAN0002"));
    // Opening the next scan goes through the image window, so the entry window has to be the
    // active one again afterwards for typing to continue.
    QCOMPARE(fx.master->mdiArea()->activeSubWindow()->widget(), fx.form);
}

void TestCommitFrame::nextOpensTheNextFileOfTheDirectory_data()
{
    // The command is the menu text with its ampersands, as menuAction looks it up.
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("commits");
    QTest::newRow("update and next") << "&Update + Next" << false;
    QTest::newRow("update, commit and next") << "Update&+Commit+Next" << true;
}

void TestCommitFrame::nextOpensTheNextFileOfTheDirectory()
{
    QFETCH(QString, command);
    QFETCH(bool, commits);
    Fixture fx(13);
    // The program's own file browsing: the scan after the shown one in the inbox's listing.
    const QString next = fx.home.path("inbox/scan0002.tif");
    QCOMPARE(writeLetterPage(next), QString());
    // With a third scan in the directory, a step that went too far or straight to the last file
    // would show up in the path below.
    QCOMPARE(writeLetterPage(fx.home.path("inbox/scan0003.tif")), QString());
    // Only the chain that commits needs a file name, so only then is it dubbed from the scan.
    if (commits) {
        fx.home.prompter.answer(PromptAnswer::Ok);
        fx.form->autodub()->click();
    }
    fx.form->entry(1)->setText("Jones");
    fx.form->menuAction(command)->trigger();

    QCOMPARE(fx.rowCount(), 1);
    QCOMPARE(QFile::exists(fx.docs + "/SCAN0001.tif"), commits);
    QCOMPARE(fx.imageWindow()->ImageMan1()->ImagePath(), next);
    QCOMPARE(fx.imageWindow()->windowTitle(), next);
    QCOMPARE(fx.form->imagefileEntry()->text(), next);
    QCOMPARE(fx.master->mdiArea()->activeSubWindow()->widget(), fx.form);
    // Looks for this one text and does not compare the whole list, because the row that commits
    // has the dubbing question in it too.
    QVERIFY(!fx.home.prompter.texts().contains(QStringLiteral("End of File.")));
}

void TestCommitFrame::autoDeleteCaptionAndWarning_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QString>("unticked");
    QTest::newRow("copy") << 13 << "&Move"
                          << "&Copy";
    // After unticking, the caption keeps the single mnemonic mark it got from ticking; it does not
    // return to the "&Commit &New" of a fresh window.
    QTest::newRow("tif") << 0 << "Commit &New"
                         << "Commit &New";
}

void TestCommitFrame::autoDeleteCaptionAndWarning()
{
    QFETCH(int, fileType);
    QFETCH(QString, ticked);
    QFETCH(QString, unticked);
    Fixture fx(fileType);
    QCheckBox *box = fx.form->autodelete();
    QVERIFY(!box->isChecked());
    fx.tickAutoDelete();
    QVERIFY(box->isChecked());
    // The label is dark red for as long as the box is ticked and black again after unticking.
    QCOMPARE(box->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    QCOMPARE(fx.button("Confirmbutton(0)")->text(), ticked);
    QCOMPARE(fx.home.prompter.records().size(), 1);
    const auto &r = fx.home.prompter.records().first();
    QCOMPARE(r.title, QStringLiteral("Auto-Delete"));
    QCOMPARE(r.icon, PromptIcon::Warning);
    QCOMPARE(r.buttons, PromptButtons::OkCancel);
    // Cancel changes nothing either; unticking asks nothing.
    box->click();
    QCOMPARE(box->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(fx.button("Confirmbutton(0)")->text(), unticked);
    QCOMPARE(fx.home.prompter.records().size(), 1);
    // The question is a warning and not a choice: the box ends up ticked even when it is answered
    // with Cancel.
    fx.home.prompter.answer(PromptAnswer::Cancel);
    box->click();
    QVERIFY(box->isChecked());
    // Auto-Del is not remembered: a new load starts unticked.
    QVERIFY(!fx.home.readIni().contains("Autodel"));
}

void TestCommitFrame::incrButton_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("beeps");
    QTest::newRow("serial") << "LTR00007"
                            << "LTR00008" << 0;
    QTest::newRow("carry") << "LTR00099"
                           << "LTR00100" << 0;
    QTest::newRow("no serial") << "LETTERS"
                               << "LETTERS" << 1;
    QTest::newRow("eight become nine") << "ABCDE999"
                                       << "ABCDE1000" << 0;
    // IncrementFileNameBox leaves a blank box alone, but the button goes on to propose a name. The
    // table is Letters and the directory is empty, so that is LET00001.
    QTest::newRow("blanks: the table's first serial") << "   "
                                                      << "LET00001" << 0;
}

void TestCommitFrame::incrButton()
{
    QFETCH(QString, box);
    QFETCH(QString, after);
    QFETCH(int, beeps);
    Fixture fx(0);
    fx.form->filenamebox()->setText(box);
    fx.button("Nextnumberbox")->click();
    QCOMPARE(fx.form->filenamebox()->text(), after);
    // The remembered name has to follow the box, also where the box did not change, as with
    // LETTERS.
    QCOMPARE(fx.home.state.indexing.RememberedFileName, after);
    QCOMPARE(fx.home.prompter.beeps(), beeps);
}

void TestCommitFrame::incrementImageFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("message");
    QTest::newRow("serial") << "/srv/Docs/LTR00007.tif"
                            << "/srv/Docs/LTR00008.tif"
                            << "";
    QTest::newRow("width kept") << "/srv/Docs/ABC00999.TIF"
                                << "/srv/Docs/ABC01000.TIF"
                                << "";
    QTest::newRow("no serial") << "/srv/Docs/SCANPAGE.TIF"
                               << "/srv/Docs/SCANPAGE.TIF"
                               << "This file name cannot be incremented.";
    // The program goes on after the message, with the entry as it was.
    QTest::newRow("all nines") << "/srv/Docs/ABC99999.TIF"
                               << "/srv/Docs/ABC99999.TIF"
                               << "Please check serial number in file name.";
    QTest::newRow("too short") << "AB12.TIF"
                               << "AB12.TIF"
                               << "";
}

// For a full serial or a path that is too short, IncrementFileName returns an empty path. The
// entry must not take that over but keep its old text.
void TestCommitFrame::incrementImageFile()
{
    QFETCH(QString, path);
    QFETCH(QString, after);
    QFETCH(QString, message);
    Fixture fx(0);
    fx.form->imagefileEntry()->setText(path);
    fx.form->imagefileEntry()->setFocus();
    QTest::keyClick(fx.form->imagefileEntry(), Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(fx.form->imagefileEntry()->text(), after);
    QCOMPARE(fx.home.prompter.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    // A message about the serial must neither end the program nor close the entry window.
    QVERIFY(fx.home.exitCalls.isEmpty());
    QVERIFY(fx.form->isVisible());
}

void TestCommitFrame::missingNameOrDirectoryStopsTheChain()
{
    // A single blank as DestFile counts as given, so the fixture does not put in its own
    // directory, and the box comes up empty.
    Fixture fx(0, QString(" "));
    QCOMPARE(fx.form->dirbox()->text(), QString());
    fx.form->filenamebox()->setText("LTR00007");
    fx.form->entry(1)->setText("Smith");
    fx.form->menuAction("Update &AND Commit")->trigger();
    fx.form->filenamebox()->clear();
    fx.form->menuAction("Update&+Commit+Next")->trigger();
    // The chain uses one text for both cases: first a name without a directory, then neither of
    // the two.
    QCOMPARE(fx.home.prompter.texts(), (QStringList{"Filename is missing", "Filename is missing"}));
    QCOMPARE(fx.rowCount(), 0);
    QVERIFY(QDir(fx.docs).isEmpty());
    // Commit New itself names what is missing.
    fx.home.prompter.clear();
    // The box is still empty from above, so the name is asked for first. Once it is there, the
    // directory is what is lacking.
    fx.button("Confirmbutton(0)")->click();
    fx.form->filenamebox()->setText("LTR00007");
    fx.button("Confirmbutton(0)")->click();
    QCOMPARE(fx.home.prompter.texts(), (QStringList{"Please enter file name.", "Please specify directory."}));
}

void TestCommitFrame::multiPageScanIsFiledWhole_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<PromptAnswer>("answer"); // to the question about the shown page, if one
    QTest::addColumn<QList<int>>("widths");   // of the committed file's pages; empty: none
    QTest::newRow("tif") << 0 << ".tif" << PromptAnswer::Ok << QList<int>{850, 810, 820};
    QTest::newRow("dcx") << 3 << ".dcx" << PromptAnswer::Ok << QList<int>{850, 810, 820};
    QTest::newRow("gif: only the shown page, agreed") << 10 << ".gif" << PromptAnswer::Ok << QList<int>{850};
    // The empty list marks the row in which nothing is filed, and the test takes its early way out
    // on it.
    QTest::newRow("gif: declined") << 10 << ".gif" << PromptAnswer::Cancel << QList<int>{};
}

void TestCommitFrame::multiPageScanIsFiledWhole()
{
    QFETCH(int, fileType);
    QFETCH(QString, extension);
    QFETCH(PromptAnswer, answer);
    QFETCH(QList<int>, widths);
    Fixture fx(fileType, QString(), 3);
    // Only GIF cannot take the three pages, so only there is a question expected and an answer
    // queued.
    const bool asks = extension == u".gif";
    if (asks)
        fx.home.prompter.answer(answer);
    fx.form->filenamebox()->setText("LTR00007");
    fx.form->entry(1)->setText("Smith");
    QTest::keyClick(fx.form->entry(1), Qt::Key_F12, Qt::ControlModifier);

    const QString target = fx.docs + "/LTR00007" + extension;
    QCOMPARE(fx.home.prompter.texts(),
        asks ? QStringList{"scan0001.tif has 3 pages, and a GIF file holds only one.  Only the page shown, page 1, "
                           "will be filed.  OK to file that page alone?"}
             : QStringList{});
    if (widths.isEmpty()) {
        // Declining stops the whole chain: no file, no record, and the typing stays for another
        // try.
        QVERIFY(!QFile::exists(target));
        QCOMPARE(fx.rowCount(), 0);
        QCOMPARE(fx.home.state.indexing.ChainAborted, true);
        QCOMPARE(fx.form->entry(1)->text(), QStringLiteral("Smith"));
        return;
    }
    QCOMPARE(pageWidths(target), widths);
    QCOMPARE(fx.rowCount(), 1);
    QCOMPARE(fx.stored("Imagefile").toString(), target);
}

void TestCommitFrame::invalidValueFilesNothing()
{
    // The extra field becomes entry(2), after the image file and the sender. It holds a whole
    // number, so "12a" cannot be stored in it.
    Fixture fx(0, QString(), 1, {{"Amount", FieldType::Long, 0, {}}});
    const QString caption = fx.imageWindow()->windowTitle();
    fx.form->filenamebox()->setText("LTR00007");
    fx.form->entry(1)->setText("Smith");
    // Typed and the chain called from the entry itself, which it never left.
    fx.form->entry(2)->setFocus();
    QTest::keyClicks(fx.form->entry(2), "12a");
    QTest::keyClick(fx.form->entry(2), Qt::Key_F12, Qt::ControlModifier);

    QCOMPARE(fx.home.prompter.texts(), QStringList{"Incorrect format."});
    QCOMPARE(fx.home.state.indexing.ChainAborted, true);
    // Hidden files are listed too, so a working file left behind under a name with a leading point
    // would be noticed.
    QCOMPARE(QDir(fx.docs).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(fx.rowCount(), 0);
    // The window is as it was: the scan's path in the entry, the image window unmarked, the
    // typing kept, the name still the one to use.
    QCOMPARE(fx.form->imagefileEntry()->text(), fx.source);
    QCOMPARE(fx.imageWindow()->ImageMan1()->tag(), QString());
    QCOMPARE(fx.imageWindow()->windowTitle(), caption);
    QCOMPARE(fx.form->entry(1)->text(), QStringLiteral("Smith"));
    QCOMPARE(fx.form->entry(2)->text(), QStringLiteral("12a"));
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("LTR00007"));

    // Put right, the same command files and stores.
    fx.home.prompter.clear();
    fx.form->entry(2)->setText("12");
    fx.form->menuAction("Update &AND Commit")->trigger();
    QVERIFY(QFile::exists(fx.docs + "/LTR00007.tif"));
    QCOMPARE(fx.rowCount(), 1);
    QCOMPARE(fx.stored("Amount").toInt(), 12);
    QCOMPARE(fx.home.prompter.texts(), QStringList{});
}

void TestCommitFrame::failedStoreTakesTheCommitBack_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<bool>("autoDelete");
    // The rows differ in what has to be undone: a whole new file, or one page at the end of a file
    // that was there before.
    QTest::newRow("new file removed") << false << false;
    QTest::newRow("new file removed, source kept despite Auto-Del") << false << true;
    QTest::newRow("appended page cut off") << true << false;
}

void TestCommitFrame::failedStoreTakesTheCommitBack()
{
    QFETCH(bool, append);
    QFETCH(bool, autoDelete);
    // Senders are unique: a second record of Smith is refused by the table itself, which no
    // check of the values can know before the store.
    Fixture fx(0);
    // The last argument makes the index unique. With Smith stored once already, the insert fails
    // after the file has been written, which is the case to be undone.
    Database::open(fx.dbPath)->createIndex("Letters", "OneLetterEach", {"Sender"}, true);
    fx.addRecord(fx.docs + "/OLD00001.tif", "Smith");
    const QString target = fx.docs + "/LTR00007.tif";
    if (append) {
        QCOMPARE(writeLetterPage(target, QSize(400, 1100)), QString());
        fx.home.prompter.answer(PromptAnswer::Ok); // File already exists.  OK to append as a NEW PAGE?
    }
    if (autoDelete)
        fx.tickAutoDelete();
    // Drops the Auto-Delete warning, so the counts below start with the chain's own texts.
    fx.home.prompter.clear();
    const QString caption = fx.imageWindow()->windowTitle();
    fx.form->filenamebox()->setText("LTR00007");
    fx.form->entry(1)->setText("Smith");
    fx.form->menuAction("Update &AND Commit")->trigger();

    const QStringList texts = fx.home.prompter.texts();
    // Two texts come in each row: the table's error and the notice that the commit was taken back.
    // An append has the question about the existing file before them.
    QCOMPARE(texts.size(), append ? 3 : 2);
    QVERIFY2(texts.at(texts.size() - 2).contains("UNIQUE", Qt::CaseInsensitive), qPrintable(texts.join(u'\n')));
    QCOMPARE(texts.last(), append ? "The record was not stored, so the page added to " + target + " came off again." : "The record was not stored, so " + target + " was removed again.");
    QCOMPARE(fx.home.state.indexing.ChainAborted, true);
    QCOMPARE(fx.rowCount(), 1);
    if (append)
        QCOMPARE(pageWidths(target), QList<int>{400});
    else
        QVERIFY(!QFile::exists(target));
    // Holds with Auto-Del ticked as well: the scan may be deleted only after the record has been
    // stored.
    QVERIFY(QFile::exists(fx.source));
    // The window forgot the commit: a second try uses the same name and the scan again.
    QCOMPARE(fx.form->imagefileEntry()->text(), fx.source);
    QCOMPARE(fx.imageWindow()->ImageMan1()->tag(), QString());
    QCOMPARE(fx.imageWindow()->windowTitle(), caption);
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("LTR00007"));
    QCOMPARE(fx.form->entry(1)->text(), QStringLiteral("Smith"));
}

void TestCommitFrame::appendAsksWhoseFileItIs()
{
    Fixture fx(0);
    const QString target = fx.docs + "/LTR00003.tif";
    QCOMPARE(writeLetterPage(target, QSize(400, 1100)), QString());
    fx.addRecord(target, "City Water Board");
    // The question names the owner by the sender in the record whose image file is the target.
    const QString question = "LTR00003.tif belongs to the record of City Water Board. Append this page to it?";
    fx.form->filenamebox()->setText("LTR00003");
    fx.form->entry(1)->setText("Gas Works");

    // After No the file keeps its one page, and the name stays in the box because nothing was
    // filed under it.
    fx.home.prompter.answer(PromptAnswer::No);
    fx.button("Confirmbutton(1)")->click();
    QCOMPARE(fx.home.prompter.texts(), QStringList{question});
    QCOMPARE(fx.home.prompter.records().first().buttons, PromptButtons::YesNo);
    QCOMPARE(pageWidths(target), QList<int>{400});
    QCOMPARE(fx.form->imagefileEntry()->text(), fx.source);
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("LTR00003"));

    fx.home.prompter.clear();
    fx.home.prompter.answer(PromptAnswer::Yes);
    fx.button("Confirmbutton(1)")->click();
    QCOMPARE(fx.home.prompter.texts(), QStringList{question});
    QCOMPARE(pageWidths(target), (QList<int>{400, 850}));
    QCOMPARE(fx.form->imagefileEntry()->text(), target);

    // Commit New onto it asks the Part's question and then this one.
    fx.home.prompter.clear();
    // The append that went through moved the name on, so it has to be typed again.
    fx.form->filenamebox()->setText("LTR00003");
    // The answers are used in the order queued: Ok for the existing file, then No for the owner.
    // The second one alone is enough to stop the commit, and the file stays at two pages.
    fx.home.prompter.answer(PromptAnswer::Ok);
    fx.home.prompter.answer(PromptAnswer::No);
    fx.button("Confirmbutton(0)")->click();
    QCOMPARE(fx.home.prompter.texts(), (QStringList{"File already exists.  OK to append as a NEW PAGE?", question}));
    QCOMPARE(pageCount(target), 2);
}

void TestCommitFrame::appendToTheShownRecordsOwnFile()
{
    Fixture fx(0);
    const QString target = fx.docs + "/LTR00003.tif";
    QCOMPARE(writeLetterPage(target, QSize(400, 1100)), QString());
    fx.addRecord(target, "City Water Board");
    // The window shows City Water Board's record itself.
    fx.form->dataSource()->setRecordSource("Letters");
    fx.form->dataSource()->refresh();
    // Goes from the new record to the only stored one, so that the window shows the owner of the
    // target file.
    fx.form->lastRecord();
    QCOMPARE(fx.form->entry(1)->text(), QStringLiteral("City Water Board"));
    fx.form->filenamebox()->setText("LTR00003");
    fx.button("Confirmbutton(1)")->click();
    // The page goes to the file of the record being shown, so there is no other owner to ask
    // about.
    QCOMPARE(fx.home.prompter.texts(), QStringList{});
    QCOMPARE(pageWidths(target), (QList<int>{400, 850}));
}

void TestCommitFrame::incrProposesTheNextFreeName_data()
{
    QTest::addColumn<QStringList>("files"); // in the document directory
    QTest::addColumn<QString>("proposed");
    QTest::newRow("none yet: the table's letters") << QStringList{} << "LET00001";
    // The extension makes no difference to the series: the .gif counts like the .tif files, and
    // the highest serial, 3, leads to 4.
    QTest::newRow("after the names there") << QStringList{"LET00003.tif", "LET00001.tif", "LET00002.gif"} << "LET00004";
    // No file has the table's letters, so the series that is there is carried on. readme has no
    // serial and is passed over.
    QTest::newRow("another series") << QStringList{"INV00003.tif", "readme.txt"} << "INV00004";
}

void TestCommitFrame::incrProposesTheNextFreeName()
{
    QFETCH(QStringList, files);
    QFETCH(QString, proposed);
    Fixture fx(0);
    for (const QString &name : files) {
        // Opening for writing creates an empty file, which is enough because only the names are
        // looked at.
        QFile file(fx.docs + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(fx.form->filenamebox()->text(), QString());
    fx.button("Nextnumberbox")->click();
    QCOMPARE(fx.form->filenamebox()->text(), proposed);
    QCOMPARE(fx.home.state.indexing.RememberedFileName, proposed);
    // The records take in beeps as well as messages, so the proposal is made without a sound or a
    // question.
    QCOMPARE(fx.home.prompter.records().size(), 0);
}

void TestCommitFrame::nameMovesOnAfterACommit()
{
    // Scan after scan with Update+Commit+Next: each becomes a file of its own, no question asked.
    Fixture fx(0);
    const QString next = fx.home.path("inbox/scan0002.tif");
    QCOMPARE(writeLetterPage(next, QSize(600, 800)), QString());
    QCOMPARE(writeLetterPage(fx.docs + "/LET00002.tif", QSize(300, 300)), QString()); // filed earlier
    // Opens the same second scan at each call. The first chain files the scan of 850 and brings up
    // the one of 600, which the second chain then files.
    fx.images->openNextImageFile = [&] { fx.images->LocateImageFile(next); };
    fx.button("Nextnumberbox")->click();
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("LET00003"));
    fx.form->entry(1)->setText("Smith");
    QTest::keyClick(fx.form->entry(1), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    // LET00003 has just been filed, so the box already offers the next free name for the scan that
    // came up.
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("LET00004"));
    fx.form->entry(1)->setText("Jones");
    QTest::keyClick(fx.form->entry(1), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);

    QCOMPARE(fx.home.prompter.texts(), QStringList{});
    QCOMPARE(pageWidths(fx.docs + "/LET00003.tif"), QList<int>{850});
    QCOMPARE(pageWidths(fx.docs + "/LET00004.tif"), QList<int>{600});
    QCOMPARE(fx.rowCount(), 2);
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("LET00005"));
    // A Commit New the user makes by hand moves on past the names taken as well.
    QCOMPARE(writeLetterPage(fx.docs + "/LET00006.tif"), QString());
    fx.form->filenamebox()->setText("LET00005");
    fx.button("Confirmbutton(0)")->click();
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("LET00007"));
}

// Real windows need a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(TestCommitFrame)
#include "test_commitframe.moc"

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

namespace {

// The real program's windows in a home of their own: a letters table, a scan in the inbox
// shown in an image window, the entry window linked to it.
struct Fixture {
    TestHome home;
    QString dbPath;
    QString docs;   // the document directory, in mixed case on purpose
    QString source; // the scan shown in the image window
    MDIForm1 *master = nullptr;
    ImageWindows *images = nullptr;
    Editform *form = nullptr;

    explicit Fixture(int fileType, const QString &destFile = QString())
    {
        home.state.GraphicsFormats = graphicsFormatNames();
        home.prompter.acceptOkBoxes();
        dbPath = home.path("letters.db");
        docs = home.path("Documents");
        QDir().mkpath(docs);
        QDir().mkpath(home.path("inbox"));
        source = home.path("inbox/scan0001.tif");
        if (const QString e = writeLetterPage(source); !e.isEmpty())
            qFatal("cannot write the scan: %s", qPrintable(e));
        Database::CreateDatabase(dbPath, "Letters",
                                 {{"Imagefile", FieldType::Text, 200, {}}, {"Sender", FieldType::Text, 40, {}}});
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
        if (!QTest::qWaitForWindowActive(master))
            qWarning("the master window did not become active");
        images = ImageWindows::of(master);
        images->LocateImageFile(source);
        if (!master->switcher().show(MainTarget::DataEdit))
            qFatal("the entry window did not open");
        form = master->findChild<Editform *>();
        form->activate();
        QApplication::processEvents();
    }

    ~Fixture()
    {
        for (QMdiSubWindow *sub : master->mdiArea()->subWindowList())
            delete sub;
        delete master;
        DocumentCache::instance().clear();
    }

    FrmImage *imageWindow() const { return images->ActiveImageWindow(); }
    QPushButton *button(const char *name) const { return form->findChild<QPushButton *>(name); }

    int rowCount() const
    {
        auto db = Database::open(dbPath);
        auto rs = db->openRecordset("Letters");
        int n = 0;
        for (; !rs->isEOF(); rs->MoveNext())
            ++n;
        return n;
    }

    QVariant stored(const QString &name) const
    {
        auto db = Database::open(dbPath);
        auto rs = db->openRecordset("Letters");
        return rs->isEOF() ? QVariant() : rs->Value(name);
    }

    void tickAutoDelete()
    {
        home.prompter.answer(PromptAnswer::Ok);
        form->autodelete()->click();
    }
};

int pageCount(const QString &path)
{
    QString error;
    auto doc = ImageDocument::open(path, &error);
    return doc ? doc->pageCount() : -1;
}

} // namespace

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
};

void TestCommitFrame::updateAndCommitStoresTheCommittedFile_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<bool>("autoDelete");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("caption"); // of Commit New
    QTest::newRow("tif") << 0 << false << ".tif" << "&Commit &New";
    QTest::newRow("gif") << 10 << false << ".gif" << "&Commit &New";
    QTest::newRow("copy") << 13 << false << ".tif" << "&Copy";
    QTest::newRow("move: copy with Auto-Del") << 13 << true << ".tif" << "&Move";
    QTest::newRow("tif with Auto-Del") << 0 << true << ".tif" << "Commit &New";
}

void TestCommitFrame::updateAndCommitStoresTheCommittedFile()
{
    QFETCH(int, fileType);
    QFETCH(bool, autoDelete);
    QFETCH(QString, extension);
    QFETCH(QString, caption);
    Fixture fx(fileType);
    QCOMPARE(fx.form->imagefileEntry()->text(), fx.source);
    if (autoDelete)
        fx.tickAutoDelete();
    QCOMPARE(fx.button("Confirmbutton(0)")->text(), caption);
    fx.form->filenamebox()->setText("LTR00007");
    fx.form->entry(1)->setFocus();
    QTest::keyClicks(fx.form->entry(1), "Smith");
    QTest::keyClick(fx.form->entry(1), Qt::Key_F12, Qt::ControlModifier);

    const QString target = fx.docs + "/LTR00007" + extension;
    QVERIFY2(QFile::exists(target), qPrintable(target));
    QString error;
    auto committed = ImageDocument::open(target, &error);
    QVERIFY2(committed, qPrintable(error));
    QCOMPARE(committed->pageCount(), 1);
    QCOMPARE(committed->pageInfo(0).ImageWidth, 850);
    QCOMPARE(fx.rowCount(), 1);
    QCOMPARE(fx.stored("Imagefile").toString(), target);
    QCOMPARE(fx.stored("Sender").toString(), QStringLiteral("Smith"));
    QCOMPARE(fx.home.state.ChainAborted, 0);
    // The image window keeps showing the scan; its tag and caption name the committed file.
    QCOMPARE(fx.imageWindow()->ImageMan1()->ImagePath(), fx.source);
    QCOMPARE(fx.imageWindow()->ImageMan1()->tag(), target);
    QCOMPARE(fx.imageWindow()->windowTitle(), target);
    QCOMPARE(QFile::exists(fx.source), !autoDelete);
    // Update Record started a new record.
    QCOMPARE(fx.form->entry(1)->text(), QString());
    const QStringList expected = autoDelete ? QStringList{"Auto-Delete is activated.  The source files will be deleted automatically."}
                                            : QStringList{};
    QCOMPARE(fx.home.prompter.texts(), expected);
}

void TestCommitFrame::commitButtonsShowTheTarget()
{
    Fixture fx(0);
    fx.form->filenamebox()->setText("LTR00007");
    fx.button("Confirmbutton(0)")->click();
    const QString target = fx.docs + "/LTR00007.tif";
    QCOMPARE(fx.form->imagefileEntry()->text(), target);
    QCOMPARE(fx.imageWindow()->windowTitle(), target);
    QCOMPARE(fx.rowCount(), 0); // the record is stored only by Update Record
    // Commit New onto the file asks to append; Commit Append asks nothing for a file that is there.
    fx.home.prompter.answer(PromptAnswer::Ok);
    fx.button("Confirmbutton(0)")->click();
    QCOMPARE(fx.home.prompter.texts(), QStringList{"File already exists.  OK to append as a NEW PAGE?"});
    QCOMPARE(pageCount(target), 2);
    fx.button("Confirmbutton(1)")->click();
    QCOMPARE(pageCount(target), 3);
    QCOMPARE(fx.home.prompter.texts().size(), 1);
    // A later activation for this image puts the committed path, not the scan, in the entry.
    fx.form->imagefileEntry()->clear();
    fx.home.state.LastActivatedImage.clear();
    fx.form->activate();
    QCOMPARE(fx.form->imagefileEntry()->text(), target);
}

void TestCommitFrame::failedCommitStoresAndDeletesNothing_data()
{
    QTest::addColumn<QString>("destFile"); // relative to the home; empty: the documents folder
    QTest::addColumn<bool>("existingTarget");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing directory") << "Nowhere" << false << "The directory %1 does not exist.";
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
        fx.home.state.DocumentDirectory = fx.home.path(destFile);
        fx.form->dirbox()->setText(fx.home.state.DocumentDirectory);
    }
    const QString target = fx.docs + "/LTR00007.tif";
    if (existingTarget)
        QCOMPARE(writeLetterPage(target, QSize(400, 1100)), QString());
    fx.tickAutoDelete();
    fx.form->filenamebox()->setText("LTR00007");
    fx.form->entry(1)->setText("Smith");
    if (existingTarget)
        fx.home.prompter.answer(PromptAnswer::Cancel);
    fx.form->menuAction("Update &AND Commit")->trigger();

    QCOMPARE(fx.home.state.ChainAborted, 1);
    QCOMPARE(fx.rowCount(), 0);
    QVERIFY(QFile::exists(fx.source));
    QCOMPARE(fx.form->entry(1)->text(), QStringLiteral("Smith"));
    QCOMPARE(fx.form->imagefileEntry()->text(), fx.source);
    QCOMPARE(fx.imageWindow()->ImageMan1()->tag(), QString());
    const QString expected = message.contains(u'%') ? message.arg(fx.home.state.DocumentDirectory) : message;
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
    fx.images->openNextImageFile = [&] {
        ++opened;
        fx.images->LocateImageFile(next);
    };
    fx.home.prompter.answer(PromptAnswer::Ok);
    fx.form->autodub()->click(); // names the file from the linked scan
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("SCAN0001"));
    fx.form->entry(1)->setText("Jones");
    QTest::keyClick(fx.form->entry(1), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);

    QCOMPARE(opened, 1);
    QVERIFY(QFile::exists(fx.docs + "/SCAN0001.tif"));
    QCOMPARE(fx.rowCount(), 1);
    QCOMPARE(fx.stored("Imagefile").toString(), fx.docs + "/SCAN0001.tif");
    // The entry window came back linked to the next scan, its name dubbed from it.
    QCOMPARE(fx.imageWindow()->ImageMan1()->ImagePath(), next);
    QCOMPARE(fx.form->imagefileEntry()->text(), next);
    QCOMPARE(fx.form->filenamebox()->text(), QStringLiteral("SCAN0002"));
    QCOMPARE(fx.master->mdiArea()->activeSubWindow()->widget(), fx.form);
}

void TestCommitFrame::nextOpensTheNextFileOfTheDirectory_data()
{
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
    QCOMPARE(writeLetterPage(fx.home.path("inbox/scan0003.tif")), QString());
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
    QVERIFY(!fx.home.prompter.texts().contains(QStringLiteral("End of File.")));
}

void TestCommitFrame::autoDeleteCaptionAndWarning_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QString>("unticked");
    QTest::newRow("copy") << 13 << "&Move" << "&Copy";
    QTest::newRow("tif") << 0 << "Commit &New" << "Commit &New";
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
    QTest::newRow("serial") << "LTR00007" << "LTR00008" << 0;
    QTest::newRow("carry") << "LTR00099" << "LTR00100" << 0;
    QTest::newRow("no serial") << "LETTERS" << "LETTERS" << 1;
    QTest::newRow("blanks") << "   " << "   " << 0;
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
    QCOMPARE(fx.home.state.RememberedFileName, after);
    QCOMPARE(fx.home.prompter.beeps(), beeps);
}

void TestCommitFrame::incrementImageFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("message");
    QTest::newRow("serial") << "/srv/Docs/LTR00007.tif" << "/srv/Docs/LTR00008.tif" << "";
    QTest::newRow("width kept") << "/srv/Docs/ABC00999.TIF" << "/srv/Docs/ABC01000.TIF" << "";
    QTest::newRow("no serial") << "/srv/Docs/SCANPAGE.TIF" << "/srv/Docs/SCANPAGE.TIF"
                               << "This file name cannot be incremented.";
    // The program goes on after the message, with the entry as it was.
    QTest::newRow("all nines") << "/srv/Docs/ABC99999.TIF" << "/srv/Docs/ABC99999.TIF"
                               << "Please check serial number in file name.";
    QTest::newRow("too short") << "AB12.TIF" << "AB12.TIF" << "";
}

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
    QVERIFY(fx.home.exitCalls.isEmpty());
    QVERIFY(fx.form->isVisible());
}

void TestCommitFrame::missingNameOrDirectoryStopsTheChain()
{
    Fixture fx(0, QString(" "));
    QCOMPARE(fx.form->dirbox()->text(), QString());
    fx.form->filenamebox()->setText("LTR00007");
    fx.form->entry(1)->setText("Smith");
    fx.form->menuAction("Update &AND Commit")->trigger();
    fx.form->filenamebox()->clear();
    fx.form->menuAction("Update&+Commit+Next")->trigger();
    QCOMPARE(fx.home.prompter.texts(), (QStringList{"Filename is missing", "Filename is missing"}));
    QCOMPARE(fx.rowCount(), 0);
    QVERIFY(QDir(fx.docs).isEmpty());
    // Commit New itself names what is missing.
    fx.home.prompter.clear();
    fx.button("Confirmbutton(0)")->click();
    fx.form->filenamebox()->setText("LTR00007");
    fx.button("Confirmbutton(0)")->click();
    QCOMPARE(fx.home.prompter.texts(), (QStringList{"Please enter file name.", "Please specify directory."}));
}

QTEST_MAIN(TestCommitFrame)
#include "test_commitframe.moc"

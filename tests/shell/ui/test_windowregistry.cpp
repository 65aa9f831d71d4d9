/*
 * Drives the master window with the registrations made by RegisterMainWindows and checks what
 * passes between the windows. Each test prepares its files in a test home, registers the windows,
 * loads and shows the master, then acts through the switcher, menu entries or ImageWindows.
 * Results are read back from the widgets, from the shared state or from the files written. The ini
 * file, where a test needs one, has to be written before load().
 */
#include "shell/startup.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/windowregistry.h"
#include "widgets/windowswitcher.h"
#include "data/database.h"
#include "imaging/imagewriter.h"
#include "imaging/imagedocument.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/saveasform.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/imagewindows.h"
#include "indexing/ui/editform.h"
#include "widgets/picturebutton.h"
#include "support/testsupport.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTest>

// The main windows reach each other through the registrations of the real program.
class TestWindowRegistry : public QObject {
    Q_OBJECT
private slots:
    void entryWindowShowsRecordImageAndLinksShownImage();
    void saveImageAsWritesTheActiveView();
    void toolbarFollowsImageWindows();
};

// Follows an image path both ways: from a record into an image window, then from a newly shown
// image back into the entry window.
void TestWindowRegistry::entryWindowShowsRecordImageAndLinksShownImage()
{
    TestHome home;
    // The apostrophe, here and in Sender, would expose a step that mishandles quotes in a value or
    // path.
    const QString stored = home.path("O'Neil letter.tif");
    const QString inbox = home.path("inbox scan.tif");
    QCOMPARE(writeLetterPage(stored), QString());
    QCOMPARE(writeLetterPage(inbox), QString());
    {
        // The enclosing block ends the lifetimes of recordset and database before the master loads
        // the same file.
        auto db = Database::CreateDatabase(home.path("letters.db"), "Letters",
            {{"Sender", FieldType::Text, 40, {}}, {"Imagefile", FieldType::Text, 128, {}}});
        auto rs = db->openRecordset("Letters");
        rs->AddNew();
        rs->setValue("Sender", "O'Neil");
        rs->setValue("Imagefile", stored);
        rs->Update();
    }
    home.writeIni(QStringLiteral("[Database]\nDatabase=%1\nTable=Letters\n").arg(home.path("letters.db")).toUtf8());

    MDIForm1 master(home.state);
    RegisterMainWindows(master);
    master.load(StartupEnvironment{});
    master.resize(1200, 900);
    master.show();

    // F11, then F12 in the entry window: the record's image opens in an image window.
    QVERIFY(master.switcher().show(MainTarget::DataEdit));
    Editform *form = master.findChild<Editform *>();
    QVERIFY(form);
    // The window starts on an empty entry, so a single nextRecord() lands on the one record of the
    // table.
    QTRY_COMPARE(form->imagefileEntry()->text(), QString());
    form->nextRecord();
    QCOMPARE(form->imagefileEntry()->text(), stored);
    QAction *imaging = nullptr;
    for (QMenu *menu : form->childMenus())
        for (QAction *a : menu->actions())
            if (a->text() == QLatin1String("&Imaging"))
                imaging = a;
    QVERIFY(imaging);
    QVERIFY(imaging->isEnabled());
    imaging->trigger();
    ImageWindows *images = ImageWindows::of(&master);
    QVERIFY(images->ActiveImageWindow());
    QCOMPARE(images->ActiveImageWindow()->ImageMan1()->ImagePath(), stored);
    // The path is also kept in the shared state, not just in the view.
    QCOMPARE(home.state.imaging.CurrentImageFile, stored);

    // Another image shown, then the entry window again: no record has it, so a new record
    // starts with the path in its Imagefile entry.
    images->LocateImageFile(inbox);
    QCOMPARE(images->ActiveImageWindow()->ImageMan1()->ImagePath(), inbox);
    QVERIFY(master.switcher().show(MainTarget::DataEdit));
    form->activate();
    QCOMPARE(form->imagefileEntry()->text(), inbox);
    // An empty list means that no prompt was recorded along the way.
    QVERIFY(home.prompter.records().isEmpty());
}

// Saves the shown image twice through the same form: first to a new file in another format, then
// as an extra page of its own source.
void TestWindowRegistry::saveImageAsWritesTheActiveView()
{
    TestHome home;
    const QString source = home.path("scan.tif");
    QCOMPARE(writeLetterPage(source), QString());
    // The home folder is both InitDir and the folder of the source, and the bare names typed below
    // are expected to end up there.
    home.writeIni(QStringLiteral("[Windows]\nInitDir=%1\n").arg(home.dir.path()).toUtf8());
    home.prompter.acceptOkBoxes();
    MDIForm1 master(home.state);
    RegisterMainWindows(master);
    master.load(StartupEnvironment{});
    master.show();
    ImageWindows *images = ImageWindows::of(&master);
    images->LocateImageFile(source);
    FrmImage *window = images->ActiveImageWindow();
    QVERIFY(window);
    QAction *saveAs = window->action("mnuSaveAs");
    QVERIFY(saveAs && saveAs->isEnabled());
    saveAs->trigger();
    auto *form = master.findChild<Saveasform *>();
    QVERIFY(form && form->isVisible());
    form->fileNameBox()->setText("copy.pcx");
    form->save(false);
    QVERIFY(!form->isVisible());
    // The first save hid the form, so it is shown again for the second.
    form->show();
    form->fileNameBox()->setText("scan.tif");
    form->save(true); // a second page appended to the shown file itself
    QString error;
    auto copy = ImageDocument::open(home.path("copy.pcx"), &error);
    QVERIFY2(copy, qPrintable(error));
    // The copy has to keep the 850 pixel width of the letter page; pages are counted from 0.
    QCOMPARE(copy->pageInfo(0).ImageWidth, 850);
    auto book = ImageDocument::open(source, &error);
    QVERIFY2(book, qPrintable(error));
    // One page from writeLetterPage() plus the appended one makes two.
    QCOMPARE(book->pageCount(), 2);
    QVERIFY(home.prompter.records().isEmpty());
}

// Compares button visibility as the active window changes between no file, a two-page file and a
// one-page file.
void TestWindowRegistry::toolbarFollowsImageWindows()
{
    TestHome home;
    const QString letter = home.path("letter.tif");
    QCOMPARE(writeLetterPage(letter), QString());
    const QString book = home.path("book.tif");
    QCOMPARE(writeLetterPage(book), QString());
    {
        // Gives book.tif a second page, as the page buttons 10 to 13 are expected only for a file
        // with several pages.
        QImage page(850, 1100, QImage::Format_Mono);
        page.fill(0);
        SaveSettings append;
        append.AppendPage = 1;
        QString error;
        QVERIFY2(SaveFile(page, book, append, &error), qPrintable(error));
    }
    home.prompter.acceptOkBoxes();
    MDIForm1 master(home.state);
    RegisterMainWindows(master);
    master.load(StartupEnvironment{});
    master.show();
    // Writes one sign per button, + for shown and - for hidden. isHidden() reads the button's own
    // flag, so the result doesn't depend on its parents being visible.
    auto shown = [&master](int first, int last) {
        QString pattern;
        for (int i = first; i <= last; ++i)
            pattern += master.findChild<PictureButton *>(QStringLiteral("Thebutton(%1)").arg(i))->isHidden() ? u'-' : u'+';
        return pattern;
    };
    // Before any image window, buttons 0 to 3 and 14 to 16 are up, while the ten from 4 to 13 are
    // hidden.
    QCOMPARE(shown(0, 16), QStringLiteral("++++----------+++"));
    ImageWindows *images = ImageWindows::of(&master);
    images->OpenNewImageWindow();
    // An empty image window is enough for buttons 4 to 9; the page buttons still wait for a file.
    QCOMPARE(shown(4, 9), QStringLiteral("++++++"));
    QCOMPARE(shown(10, 13), QStringLiteral("----"));
    QVERIFY(master.action("tbrOpenNewImage")->isVisible());
    images->LocateImageFile(book);
    QCOMPARE(shown(10, 13), QStringLiteral("++++"));
    QVERIFY(master.action("tbrFirstPage")->isVisible());
    FrmImage *bookWindow = images->ActiveImageWindow();
    images->OpenNewImageWindow();
    images->LocateImageFile(letter);
    // The one-page letter is now in front, so the page buttons go although the book is still open.
    QCOMPARE(shown(10, 13), QStringLiteral("----"));
    // Activating the window of the two-page file brings the page buttons back.
    master.mdiArea()->setActiveSubWindow(static_cast<QMdiSubWindow *>(bookWindow->frame()));
    QCOMPARE(shown(10, 13), QStringLiteral("++++"));
    // Closing every image window leaves the image commands up, as they were.
    for (FrmImage *w : images->openWindows())
        w->frame()->close();
    QCOMPARE(shown(4, 9), QStringLiteral("++++++"));
}

QTEST_MAIN(TestWindowRegistry)
#include "test_windowregistry.moc"

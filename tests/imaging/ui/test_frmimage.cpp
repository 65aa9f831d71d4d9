#include "shell/ui/mdiform1.h"
#include "widgets/picturebutton.h"
#include "widgets/windowswitcher.h"
#include "imaging/documentcache.h"
#include "imaging/imagingfixtures.h"
#include "imaging/imagewindowrules.h"
#include "imaging/testcodecs.h"
#include "imaging/pagecache.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/imagedocument.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/saveasform.h"
#include "imaging/ui/saveimageas.h"
#include "support/imagingwindows.h"
#include "support/testsupport.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// One master window with the image windows of a test home.
struct Imaging : ImagingWindows {
    PictureButton *toolbarButton(int i) const
    {
        return master.findChild<PictureButton *>(QStringLiteral("Thebutton(%1)").arg(i));
    }
    bool pageButtonsVisible() const
    {
        for (int i = 10; i <= 13; ++i)
            if (toolbarButton(i)->isHidden())
                return false;
        return true;
    }
    // A G4 file of `pages` pages at the given resolution.
    QString tiff(const QString &name, int pages = 1, double rx = 300, double ry = 300, QSize size = QSize(400, 300))
    {
        QList<fixtures::TiffPage> list;
        for (int i = 0; i < pages; ++i) {
            fixtures::TiffPage p;
            p.image = fixtures::bilevelPage(size.width(), size.height(), i);
            p.resX = rx;
            p.resY = ry;
            list << p;
        }
        const QString path = home.path(name);
        fixtures::writeTiff(path, list);
        return path;
    }
};

} // namespace

class TestFrmImage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void slowOpenFinishesWhenOutlinesArrive();
    void firstWindowAndToolbar();
    void openingAndPageCountSignals();
    void closedSlotIsReused();
    void defaultWindowHasItsOwnSlot();
    void cancelledOpenLeavesEmptyWindow();
    void closedWindowComesBackForTheNextFile_data();
    void closedWindowComesBackForTheNextFile();
    void closingBringsTheNextWindowForward();
    void pageStatusAndCaption_data();
    void pageStatusAndCaption();
    void pageMoves();
    void locateShownFileOnlyBringsForward();
    void locateWithAllMinimisedMakesNewWindow();
    void insertDiskRetryCancel();
    void aspectCorrection_data();
    void aspectCorrection();
    void colourReduction_data();
    void colourReduction();
    void creationSizes();
    void unreadableFileShowsReason_data();
    void unreadableFileShowsReason();
    void activationFollowsWindow();
    void clearScreen();
    void fileMenuRules();
    void providedCommands_data();
    void providedCommands();
    void saveAsWritesTheActiveWindow();
    void exitAndPrintall();
    void printallTellsWherePagesWent_data();
    void printallTellsWherePagesWent();
    void menuCaptionsAndShortcuts();
    void busyThenShown();
    void scaleToGrayOnTwoColourPages();
    void selectionReportsImagePixels();
    void switchingKeys();
};

void TestFrmImage::init()
{
    DocumentCache::instance().clear();
    PageCache::instance().clear();
}

void TestFrmImage::firstWindowAndToolbar()
{
    Imaging im;
    for (int i = 4; i <= 13; ++i)
        QVERIFY(im.toolbarButton(i)->isHidden());
    im.images->OpenNewImageWindow();
    FrmImage *w = im.active();
    QVERIFY(w);
    QCOMPARE(w->objectName(), QStringLiteral("frmImage"));
    QCOMPARE(w->tag(), QStringLiteral("1"));
    QCOMPARE(w->windowTitle(), QStringLiteral("New"));
    QCOMPARE(w->ImageMan1()->objectName(), QStringLiteral("ImageMan1"));
    QCOMPARE(w->ImageMan2()->objectName(), QStringLiteral("ImageMan2"));
    QVERIFY(w->ImageMan2()->isHidden());
    QCOMPARE(w->Pagelist()->objectName(), QStringLiteral("Pagelist"));
    QCOMPARE(im.home.state.imaging.ImageSlotState.size(), 2);
    QCOMPARE(im.view()->ZoomPercent(), 48.0);
    // Buttons 4 to 9 come with the first image window; the page buttons wait for pages.
    for (int i = 4; i <= 9; ++i)
        QVERIFY(!im.toolbarButton(i)->isHidden());
    QVERIFY(!im.pageButtonsVisible());
    // The view fills the window.
    QCOMPARE(w->ImageMan1()->geometry(), w->rect());
}

void TestFrmImage::openingAndPageCountSignals()
{
    Imaging im;
    QSignalSpy opened(im.images, &ImageWindows::imageWindowOpened);
    QSignalSpy pages(im.images, &ImageWindows::pageCountChanged);
    im.images->OpenNewImageWindow();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.last().at(0).value<FrmImage *>(), im.active());
    QCOMPARE(pages.last().at(0).toInt(), 0);
    im.load(im.tiff("three.tif", 3));
    QCOMPARE(pages.last().at(0).toInt(), 3);
    QVERIFY(ImageWindows::hasPageMoves(3));
    QVERIFY(!ImageWindows::hasPageMoves(1));
    // The default window opens once; showing it while it is up only brings it forward.
    im.images->ShowDefaultImageWindow();
    QCOMPARE(opened.size(), 2);
    QCOMPARE(pages.last().at(0).toInt(), 0);
    im.images->ShowDefaultImageWindow();
    QCOMPARE(opened.size(), 2);
    // A closed window shown again counts as opened.
    FrmImage *def = im.active();
    def->frame()->close();
    im.images->ShowDefaultImageWindow();
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened.last().at(0).value<FrmImage *>(), def);
}

void TestFrmImage::closedSlotIsReused()
{
    Imaging im;
    QList<FrmImage *> windows;
    for (int i = 0; i < 3; ++i) {
        im.images->OpenNewImageWindow();
        windows << im.active();
    }
    QCOMPARE(windows[1]->tag(), QStringLiteral("2"));
    QCOMPARE(im.home.state.imaging.ImageSlotState, (QVector<SlotState>{SlotState::InUse, SlotState::InUse, SlotState::InUse, SlotState::InUse}));
    im.load(im.tiff("b.tif"));
    windows[1]->frame()->close();
    QCOMPARE(im.home.state.imaging.ImageSlotState[2], SlotState::Free);
    QCOMPARE(im.images->openWindows().size(), 2);
    im.images->OpenNewImageWindow();
    QCOMPARE(im.active(), windows[1]);
    QCOMPARE(im.active()->tag(), QStringLiteral("2"));
    QCOMPARE(im.home.state.imaging.ImageSlotState.size(), 4);
    // The reused window starts empty.
    QCOMPARE(im.active()->windowTitle(), QStringLiteral("New"));
    QVERIFY(im.view()->ImagePath().isEmpty());
}

void TestFrmImage::defaultWindowHasItsOwnSlot()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    FrmImage *first = im.active();
    const QString a = im.tiff("a.tif");
    im.load(a);
    FrmImage *def = im.images->ShowDefaultImageWindow();
    QVERIFY(def != first);
    QCOMPARE(im.active(), def);
    QCOMPARE(def->tag(), QStringLiteral("2"));
    // Closing the default window frees its own slot, never slot 1.
    def->frame()->close();
    QCOMPARE(im.home.state.imaging.ImageSlotState[1], SlotState::InUse);
    QCOMPARE(im.home.state.imaging.ImageSlotState[2], SlotState::Free);
    im.images->OpenNewImageWindow();
    QVERIFY(im.active() != first);
    QCOMPARE(im.active()->tag(), QStringLiteral("2"));
    QCOMPARE(first->ImageMan1()->ImagePath(), a);
    // Showing the default window again brings it back with a slot of its own.
    im.images->ShowDefaultImageWindow();
    QCOMPARE(im.active(), def);
    QCOMPARE(def->tag(), QStringLiteral("3"));
    // The switcher shows it for the start window and the toolbar.
    def->frame()->close();
    im.master.switcher().setShower(MainTarget::DefaultImage, [&] { im.images->ShowDefaultImageWindow(); });
    QVERIFY(im.master.switcher().show(MainTarget::DefaultImage));
    QVERIFY(!def->frame()->isHidden());
}

void TestFrmImage::cancelledOpenLeavesEmptyWindow()
{
    Imaging im;
    const QString a = im.tiff("a.tif");
    int opened = 0;
    im.images->runOpenWindow = [&] { ++opened; }; // Cancel leaves ImageFileToOpen empty
    im.images->NewImageWindow();
    QCOMPARE(opened, 1);
    QVERIFY(im.view()->ImagePath().isEmpty());
    QCOMPARE(im.active()->windowTitle(), QString());
    QVERIFY(im.home.state.imaging.ImageFileToOpen.isEmpty());
    QVERIFY(im.view()->failureText().isEmpty());
    // Choosing a file in the Open window loads it through the same command.
    im.images->runOpenWindow = [&] { im.home.state.imaging.ImageFileToOpen = a; };
    im.active()->action(QStringLiteral("mnuOpenFile"))->trigger();
    QCOMPARE(im.view()->ImagePath(), a);
    QCOMPARE(im.active()->windowTitle(), a);
    QCOMPARE(im.home.state.imaging.LastImageFile, a);
    QVERIFY(im.home.state.imaging.ImageFileToOpen.isEmpty());
}

void TestFrmImage::pageStatusAndCaption_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("buttons");
    QTest::newRow("one page") << 1 << "" << false;
    QTest::newRow("five pages") << 5 << " Page 1 of 5" << true;
}

void TestFrmImage::pageStatusAndCaption()
{
    QFETCH(int, pages);
    QFETCH(QString, status);
    QFETCH(bool, buttons);
    Imaging im;
    im.images->OpenNewImageWindow();
    const QString path = im.tiff("doc.tif", pages);
    im.load(path);
    QCOMPARE(im.home.state.imaging.PageStatusText, status);
    QCOMPARE(im.active()->windowTitle(), path + status);
    QCOMPARE(im.pageButtonsVisible(), buttons);
    QCOMPARE(im.home.state.imaging.CurrentImageFile, path);
    QCOMPARE(im.view()->PageCount(), pages);
    QVERIFY(im.view()->tag().isEmpty());
}

void TestFrmImage::pageMoves()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    const QString path = im.tiff("five.tif", 5);
    im.load(path);
    FrmImage *w = im.active();
    QTest::keyClick(w->ImageMan1(), Qt::Key_PageDown);
    QCOMPARE(im.view()->CurrentPage(), 1);
    QCOMPARE(w->windowTitle(), path + " Page 2 of 5");
    // The page entries follow the page shown, so their keys work before the View menu opened.
    QVERIFY(w->action(QStringLiteral("mnuLastPage"))->isEnabled());
    w->action(QStringLiteral("mnuLastPage"))->trigger();
    QCOMPARE(w->windowTitle(), path + " Page 5 of 5");
    // Past the last page the page stays; the steps still run.
    QTest::keyClick(w->ImageMan1(), Qt::Key_PageDown);
    QCOMPARE(im.view()->CurrentPage(), 4);
    QCOMPARE(w->windowTitle(), path + " Page 5 of 5");
    QVERIFY(!w->action(QStringLiteral("mnuNextPage"))->isEnabled());
    QVERIFY(w->action(QStringLiteral("mnuPrevPage"))->isEnabled());
    // A rotation mark sends the next page move back to the file first.
    im.view()->setTag(path + "page1");
    QTest::keyClick(w->ImageMan1(), Qt::Key_PageDown);
    QCOMPARE(im.view()->CurrentPage(), 2);
    QVERIFY(im.view()->tag().isEmpty());
    QCOMPARE(w->windowTitle(), path + " Page 3 of 5");
    QTest::keyClick(w->ImageMan1(), Qt::Key_PageUp);
    QCOMPARE(w->windowTitle(), path + " Page 2 of 5");
    // Page Up and Down on a one-page file browse the directory instead.
    im.load(im.tiff("one.tif"));
    QStringList browsed;
    im.images->openNextImageFile = [&] { browsed << "next"; };
    im.images->openPriorImageFile = [&] { browsed << "prior"; };
    QTest::keyClick(w->ImageMan1(), Qt::Key_PageDown);
    QTest::keyClick(w->ImageMan1(), Qt::Key_PageUp);
    QCOMPARE(browsed, (QStringList{"next", "prior"}));
    for (const char *n : {"mnuNextPage", "mnuPrevPage", "mnuFirstPage", "mnuLastPage", "mnuSelectPage"})
        QVERIFY2(!w->action(QLatin1String(n))->isEnabled(), n);
}

void TestFrmImage::locateShownFileOnlyBringsForward()
{
    Imaging im;
    const QString path = im.tiff("three.tif", 3);
    im.images->LocateImageFile(path);
    QCOMPARE(im.active()->tag(), QStringLiteral("1"));
    QCOMPARE(im.active()->windowTitle(), path + " Page 1 of 3");
    QCOMPARE(im.home.state.imaging.LastImageFile, path);
    im.view()->setCurrentPage(1);
    im.active()->setWindowTitle(QStringLiteral("left alone"));
    im.images->LocateImageFile(path);
    QCOMPARE(im.view()->CurrentPage(), 1);
    QCOMPARE(im.active()->windowTitle(), QStringLiteral("left alone"));
    QCOMPARE(im.images->openWindows().size(), 1);
    // FixedPath goes in front of the stored name.
    const QString other = im.tiff("other.tif");
    im.home.state.preferences.FixedPath = im.home.dir.path() + "/";
    im.images->LocateImageFile(QStringLiteral("other.tif"));
    QCOMPARE(im.view()->ImagePath(), other);
    QCOMPARE(im.active()->windowTitle(), other);
    QCOMPARE(im.images->openWindows().size(), 1);
}

void TestFrmImage::locateWithAllMinimisedMakesNewWindow()
{
    Imaging im;
    const QString path = im.tiff("a.tif");
    im.images->LocateImageFile(path);
    FrmImage *first = im.active();
    static_cast<QMdiSubWindow *>(first->frame())->showMinimized();
    im.images->LocateImageFile(path);
    QVERIFY(im.active() != first);
    QCOMPARE(im.active()->tag(), QStringLiteral("2"));
    QCOMPARE(im.view()->ImagePath(), path);
    QVERIFY(!im.active()->frame()->isMinimized());
}

void TestFrmImage::insertDiskRetryCancel()
{
    Imaging im;
    const QString missing = im.home.path("gone.tif");
    im.home.prompter.answer(PromptAnswer::Retry);
    im.home.prompter.answer(PromptAnswer::Cancel);
    im.images->LocateImageFile(missing);
    QCOMPARE(im.home.prompter.records().size(), 2);
    for (const auto &r : im.home.prompter.records()) {
        QCOMPARE(r.title, QStringLiteral("Insert Disk"));
        QCOMPARE(r.text, missing + " file not found. ");
        QCOMPARE(r.buttons, PromptButtons::RetryCancel);
        QCOMPARE(r.icon, PromptIcon::Warning);
    }
    // Cancel changes nothing further: no caption, no last file.
    QCOMPARE(im.active()->windowTitle(), QStringLiteral("New"));
    QVERIFY(im.home.state.imaging.LastImageFile.isEmpty());
    QCOMPARE(im.home.prompter.pendingAnswers(), 0);
    // Read from a substitute volume, a name stored with a drive letter is found.
    im.home.prompter.clear();
    const QString real = im.tiff("gone.tif");
    const QString stored = "x:" + QString(real).replace(u'/', u'\\');
    im.home.state.preferences.SubstituteDrive = QStringLiteral("/");
    im.images->LocateImageFile(stored);
    QCOMPARE(im.home.prompter.records().size(), 0);
    QCOMPARE(im.view()->ImagePath(), real);
}

void TestFrmImage::aspectCorrection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("rx");
    QTest::addColumn<double>("ry");
    QTest::addColumn<double>("aspect");
    QTest::newRow("fax page") << "fax.tif" << 204.0 << 98.0 << 98.0 / 204.0;
    // The rule goes by the file's name: the same page named as PCX keeps its proportion.
    QTest::newRow("same page as PCX") << "fax.pcx" << 204.0 << 98.0 << 1.0;
    QTest::newRow("square pixels") << "scan.tif" << 300.0 << 300.0 << 1.0;
}

void TestFrmImage::aspectCorrection()
{
    QFETCH(QString, name);
    QFETCH(double, rx);
    QFETCH(double, ry);
    QFETCH(double, aspect);
    Imaging im;
    im.images->OpenNewImageWindow();
    im.load(im.tiff(name, 1, rx, ry, QSize(1728, 1100)));
    QVERIFY2(qAbs(im.view()->AspectCorrection() - aspect) < 1e-6, qPrintable(QString::number(im.view()->AspectCorrection())));
    // Shown true to scale: rows drawn rx/ry times as high as columns are wide.
    const ViewGeometry g = im.view()->geometryNow();
    QVERIFY(qAbs(g.scaleY / g.scaleX - 1.0 / aspect) < 1e-6);
    // A later load starts from an uncorrected view again.
    im.load(im.tiff("plain.tif"));
    QCOMPARE(im.view()->AspectCorrection(), 1.0);
}

void TestFrmImage::colourReduction_data()
{
    QTest::addColumn<int>("screenBits");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("reduced");
    QTest::newRow("8-bit two-colour") << 8 << "mono" << true;
    QTest::newRow("8-bit true colour") << 8 << "rgb" << true;
    QTest::newRow("8-bit 256 greys") << 8 << "gray" << false;
    QTest::newRow("24-bit two-colour") << 24 << "mono" << false;
    QTest::newRow("24-bit true colour") << 24 << "rgb" << false;
}

void TestFrmImage::colourReduction()
{
    QFETCH(int, screenBits);
    QFETCH(QString, kind);
    QFETCH(bool, reduced);
    Imaging im;
    im.home.state.program.ScreenColorBits = screenBits;
    im.images->OpenNewImageWindow();
    QString path;
    if (kind == "mono") {
        path = im.tiff("m.tif");
    } else {
        QImage img(64, 48, kind == "gray" ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, kind == "gray" ? qRgb(x * 4, x * 4, x * 4) : qRgb(x * 4, y * 5, (x * y) % 256));
        path = im.home.path(kind + ".png");
        QVERIFY(img.save(path));
    }
    im.load(path);
    QTRY_VERIFY(!im.view()->isBusy());
    QCOMPARE(im.view()->colorsReduced(), reduced);
    if (reduced && kind == "rgb")
        QCOMPARE(im.view()->ColorCount(), qint64(256));
}

void TestFrmImage::creationSizes()
{
    Imaging im;
    im.home.writeIni("[Database]\nDatabase=/d/x.db\nTable=Letters\n[Windows]\nWidth=2\nHeight=70\n");
    im.master.load(StartupEnvironment{});
    QCOMPARE(im.home.state.preferences.ImageWindowWidth, 2);
    im.images->OpenNewImageWindow();
    QVERIFY(im.active()->frame()->isMaximized());
    im.images->OpenNewImageWindow();
    QVERIFY(im.active()->frame()->isMaximized());
    // Set Window Size remembers the active window's size for the rest of the run.
    static_cast<QMdiSubWindow *>(im.active()->frame())->showNormal();
    im.active()->frame()->resize(500, 350);
    im.active()->action(QStringLiteral("mnuSetSize"))->trigger();
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    QCOMPARE(im.home.state.preferences.ImageWindowWidth, qRound(500 * 1440 / dpi));
    QCOMPARE(im.home.state.preferences.ImageWindowHeight, qRound(350 * 1440 / dpi));
    im.images->OpenNewImageWindow();
    QWidget *f = im.active()->frame();
    QVERIFY(!f->isMaximized());
    QVERIFY(!f->isMinimized());
    QCOMPARE(f->size(), QSize(500, 350));
    // A state code of 1 opens minimised.
    im.home.state.preferences.ImageWindowWidth = 7000;
    im.home.state.preferences.ImageWindowHeight = 1;
    im.images->OpenNewImageWindow();
    QVERIFY(im.active()->frame()->isMinimized());
}

void TestFrmImage::unreadableFileShowsReason_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("corrupt") << QByteArray("II*\0garbage that is no directory", 32);
    QTest::newRow("unsupported") << QByteArray("just some text, not an image\n");
}

void TestFrmImage::unreadableFileShowsReason()
{
    QFETCH(QByteArray, content);
    Imaging im;
    im.images->OpenNewImageWindow();
    const QString path = im.home.path("bad.tif");
    if (!content.isEmpty())
        QVERIFY(fixtures::writeBytes(path, content));
    im.load(path);
    // No box (the scripted prompter fails the test on one); the view names the file and why.
    QCOMPARE(im.home.prompter.records().size(), 0);
    QVERIFY(!im.view()->failureText().isEmpty());
    QVERIFY(im.view()->ImagePath().isEmpty());
    QCOMPARE(im.active()->windowTitle(), path);
    QVERIFY(im.home.state.imaging.CurrentImageFile.isEmpty());
    const QImage shot = im.view()->viewport()->grab().toImage();
    QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::white));
    // The next file loads as usual.
    const QString good = im.tiff("good.tif");
    im.load(good);
    QVERIFY(im.view()->failureText().isEmpty());
    QCOMPARE(im.view()->ImagePath(), good);
}

void TestFrmImage::activationFollowsWindow()
{
    Imaging im;
    const QString a = im.tiff("a.tif"), b = im.tiff("b.tif", 2);
    im.images->OpenNewImageWindow();
    FrmImage *wa = im.active();
    im.load(a);
    im.images->OpenNewImageWindow();
    FrmImage *wb = im.active();
    im.load(b);
    QCOMPARE(im.home.state.imaging.CurrentImageFile, b);
    QVERIFY(im.pageButtonsVisible());
    im.master.mdiArea()->setActiveSubWindow(static_cast<QMdiSubWindow *>(wa->frame()));
    QCOMPARE(im.active(), wa);
    QCOMPARE(im.home.state.imaging.ActiveImageWindow.data(), static_cast<QObject *>(wa));
    QCOMPARE(im.home.state.imaging.CurrentImageFile, a);
    QVERIFY(!im.pageButtonsVisible());
    // The active child's menus take the master's place in the menu bar.
    QCOMPARE(im.master.menuBar()->actions().size(), wa->childMenus().size());
    QCOMPARE(im.master.menuBar()->actions().first()->menu(), wa->childMenus().first());
    // A closed window stays the active one until another is activated, but locating an
    // image never loads it into that closed window.
    wa->frame()->close();
    QCOMPARE(im.active(), wa);
    im.images->LocateImageFile(a);
    QCOMPARE(im.active(), wb);
    QCOMPARE(wb->ImageMan1()->ImagePath(), a);
}

void TestFrmImage::clearScreen()
{
    Imaging im;
    for (int i = 0; i < 3; ++i) {
        im.images->OpenNewImageWindow();
        im.load(im.tiff(QStringLiteral("f%1.tif").arg(i)));
    }
    im.images->ShowDefaultImageWindow();
    QCOMPARE(im.images->openWindows().size(), 4);
    im.active()->action(QStringLiteral("mnuClearScreen"))->trigger();
    QCOMPARE(im.images->openWindows().size(), 1);
    QCOMPARE(im.images->openWindows().first(), im.active());
    QCOMPARE(im.active()->tag(), QStringLiteral("1"));
    QVERIFY(im.view()->ImagePath().isEmpty());
    QCOMPARE(im.home.state.imaging.ImageSlotState.mid(1), (QVector<SlotState>{SlotState::InUse, SlotState::Free, SlotState::Free, SlotState::Free}));
}

// Close Image leaves the closed window the active image window while no other image window
// comes forward (none is left, or the entry window is in front); a file loaded after it (Open,
// the toolbar's next file) shows in a window on the screen, never in the closed one.
void TestFrmImage::closedWindowComesBackForTheNextFile_data()
{
    QTest::addColumn<bool>("defaultWindow");
    QTest::addColumn<bool>("otherChildInFront");
    QTest::newRow("default window") << true << false;
    QTest::newRow("window of a slot") << false << false;
    QTest::newRow("window of a slot, another child in front") << false << true;
}

void TestFrmImage::closedWindowComesBackForTheNextFile()
{
    QFETCH(bool, defaultWindow);
    QFETCH(bool, otherChildInFront);
    Imaging im;
    const QString first = im.tiff(QStringLiteral("first.tif"));
    const QString second = im.tiff(QStringLiteral("second.tif"), 3);
    QString chosen;
    im.images->runOpenWindow = [&] { im.home.state.imaging.ImageFileToOpen = chosen; };
    if (defaultWindow)
        im.images->ShowDefaultImageWindow();
    else
        im.images->OpenNewImageWindow();
    FrmImage *closed = im.active();
    im.load(first);
    closed->action(QStringLiteral("mnuCloseImage"))->trigger();
    QVERIFY(closed->frame()->isHidden());
    QMdiSubWindow *entry = nullptr;
    if (otherChildInFront) {
        auto *form = new QWidget;
        form->setWindowTitle(QStringLiteral("Data Edit and Indexing"));
        entry = im.master.mdiArea()->addSubWindow(form);
        entry->show();
        im.master.mdiArea()->setActiveSubWindow(entry);
    }
    QCoreApplication::processEvents();
    QCOMPARE(im.active(), closed);

    // Cancelled in the Open window: nothing to show, nothing comes back.
    chosen.clear();
    im.images->OpenImageFile();
    QVERIFY(closed->frame()->isHidden());
    QVERIFY(im.images->openWindows().isEmpty());

    chosen = second;
    im.images->OpenImageFile();
    FrmImage *shown = im.active();
    QVERIFY(shown);
    QVERIFY(!shown->frame()->isHidden());
    QCOMPARE(im.images->openWindows(), QList<FrmImage *>{shown});
    QCOMPARE(shown->ImageMan1()->ImagePath(), second);
    QCOMPARE(shown->windowTitle(), second + QStringLiteral(" Page 1 of 3"));
    QCOMPARE(im.home.state.imaging.CurrentImageFile, second);
    QCOMPARE(im.master.mdiArea()->activeSubWindow(), shown->frame());
    // The slot the window holds is in use again.
    QCOMPARE(im.home.state.imaging.ImageSlotState.value(shown->slot()), SlotState::InUse);
    QVERIFY(!entry || !entry->isHidden());
}

// Close Image hands the menu bar and its keys to the window in front, or to the master when
// no window is left, so that Del and Ctrl+O never act on a window nobody sees.
void TestFrmImage::closingBringsTheNextWindowForward()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    FrmImage *back = im.active();
    im.load(im.tiff(QStringLiteral("back.tif")));
    im.images->OpenNewImageWindow();
    FrmImage *front = im.active();
    im.load(im.tiff(QStringLiteral("front.tif")));
    QMdiArea *mdi = im.master.mdiArea();
    auto menuBarOf = [&] {
        QList<QMenu *> menus;
        for (QAction *a : im.master.menuBar()->actions())
            menus << a->menu();
        return menus;
    };
    QCOMPARE(menuBarOf(), front->childMenus());

    front->action(QStringLiteral("mnuCloseImage"))->trigger();
    QTRY_COMPARE(mdi->activeSubWindow(), back->frame());
    QCOMPARE(im.active(), back);
    QCOMPARE(im.home.state.imaging.CurrentImageFile, back->ImageMan1()->ImagePath());
    QCOMPARE(menuBarOf(), back->childMenus());

    back->action(QStringLiteral("mnuCloseImage"))->trigger();
    QTRY_VERIFY(!mdi->activeSubWindow());
    // The master's own menus, with F12 to open an image.
    QAction *imaging = im.master.action(QStringLiteral("mnuImaging"));
    QVERIFY(imaging);
    // The master takes its menus back on the area's news, which arrives queued.
    auto onTheBar = [&] {
        for (QMenu *m : menuBarOf())
            if (m && m->actions().contains(imaging))
                return true;
        return false;
    };
    QTRY_VERIFY(onTheBar());
}

void TestFrmImage::fileMenuRules()
{
    Imaging im;
    int saved = 0;
    im.images->setCommand(QStringLiteral("mnuSaveAs"), [&](FrmImage &) { ++saved; });
    im.images->setCommand(QStringLiteral("mnuRenumber"), [](FrmImage &) {});
    im.images->OpenNewImageWindow();
    FrmImage *w = im.active();
    QAction *save = w->action(QStringLiteral("mnuSaveAs"));
    QAction *renumber = w->action(QStringLiteral("mnuRenumber"));
    QVERIFY(save->isEnabled());
    im.home.state.preferences.SetupOptions = QStringLiteral("fit nosave");
    w->fileMenuOpening();
    QVERIFY(!save->isEnabled());
    QVERIFY(!renumber->isEnabled());
    im.home.state.preferences.SetupOptions.clear();
    // With one page Renumber keeps its state; with two or more it is enabled.
    im.load(im.tiff("one.tif"));
    w->fileMenuOpening();
    QVERIFY(save->isEnabled());
    QVERIFY(!renumber->isEnabled());
    im.load(im.tiff("two.tif", 2));
    w->fileMenuOpening();
    QVERIFY(renumber->isEnabled());
    save->trigger();
    QCOMPARE(saved, 1);
    // An entry whose command is not there stays disabled.
    QVERIFY(!w->action(QStringLiteral("mnuPrint"))->isEnabled());
}

void TestFrmImage::providedCommands_data()
{
    QTest::addColumn<QString>("name");
    // Copy and Paste are the window's own entries (test_clipboardedit).
    for (const char *n : {"mnuSaveAs", "mnuPrint", "mnuOpenPrior", "mnuQueryNext", "mnuQueryPrior", "mnuDiskDrive",
             "mnuRenumber"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

void TestFrmImage::providedCommands()
{
    QFETCH(QString, name);
    Imaging im;
    im.images->OpenNewImageWindow();
    FrmImage *bare = im.active();
    QVERIFY(!bare->action(name)->isEnabled());

    QList<FrmImage *> ranFor;
    im.images->setCommand(name, [&](FrmImage &w) { ranFor << &w; });
    bare->action(name)->trigger(); // still disabled: the window looked its entries up when made
    QVERIFY(ranFor.isEmpty());
    im.images->OpenNewImageWindow();
    FrmImage *provided = im.active();
    QVERIFY(provided != bare);
    QVERIFY(provided->action(name)->isEnabled());
    provided->action(name)->trigger();
    QCOMPARE(ranFor, QList<FrmImage *>{provided});

    // Commands belong to one run's image windows, never to those of another master.
    Imaging other;
    other.images->OpenNewImageWindow();
    QVERIFY(!other.active()->action(name)->isEnabled());
    other.active()->action(name)->trigger();
    QCOMPARE(ranFor.size(), 1);
}

void TestFrmImage::saveAsWritesTheActiveWindow()
{
    Imaging im;
    im.home.prompter.acceptOkBoxes();
    im.home.state.preferences.LastImageDirectory = im.home.dir.path();
    auto *saveAs = new SaveImageAs(*im.images);
    im.images->setCommand(QStringLiteral("mnuSaveAs"), [saveAs](FrmImage &) { saveAs->show(); });

    // Without an image window there is nothing to write.
    saveAs->show();
    Saveasform *form = saveAs->form();
    QVERIFY(form && form->isVisible());
    QCOMPARE(form->parentWidget(), static_cast<QWidget *>(&im.master));
    form->fileNameBox()->setText(QStringLiteral("none.tif"));
    form->save(false);
    QCOMPARE(im.home.prompter.texts(), QStringList{"There is no image to save."});
    QVERIFY(!QFile::exists(im.home.path("none.tif")));
    form->hide();

    im.images->OpenNewImageWindow();
    FrmImage *wide = im.active();
    im.load(im.tiff("wide.tif", 1, 300, 300, QSize(400, 300)));
    im.images->OpenNewImageWindow();
    im.load(im.tiff("narrow.tif", 1, 300, 300, QSize(200, 120)));
    // Opened from the narrow image's window, saved after the wide one became active.
    im.active()->action(QStringLiteral("mnuSaveAs"))->trigger();
    QCOMPARE(saveAs->form(), form);
    QVERIFY(form->isVisible());
    im.master.mdiArea()->setActiveSubWindow(static_cast<QMdiSubWindow *>(wide->frame()));
    QCOMPARE(im.active(), wide);
    form->fileNameBox()->setText(QStringLiteral("copy.tif"));
    form->save(false);
    QVERIFY(!form->isVisible());
    QString error;
    auto copy = ImageDocument::open(im.home.path("copy.tif"), &error);
    QVERIFY2(copy, qPrintable(error));
    QCOMPARE(copy->pageInfo(0).ImageWidth, 400);
    QCOMPARE(im.home.prompter.texts().size(), 1);
}

void TestFrmImage::exitAndPrintall()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    im.home.prompter.answer(PromptAnswer::Ok);
    im.active()->action(QStringLiteral("mnuPrintall"))->trigger();
    // The companion is the executable printall; the warning names the file it looked for.
    QCOMPARE(im.home.prompter.texts(), QStringList{im.home.state.program.AppDirectory + "printall  file not found."});
    im.home.state.preferences.LastImageDirectory = QStringLiteral("/srv/scans");
    im.active()->action(QStringLiteral("mnuExit"))->trigger();
    QCOMPARE(im.home.exitCalls, QList<int>{0});
    QVERIFY(im.home.readIni().contains("InitDir=/srv/scans"));
}

// The "Printall.exe" entry runs the companion on its own; when it ends, the master's status
// strip says where the pages went, as the companion reported it, and a failure says why.
void TestFrmImage::printallTellsWherePagesWent_data()
{
    QTest::addColumn<QString>("companion");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("warning");
    // A companion that chose a name of its own for the PDF: that name is the one shown.
    QTest::newRow("reports its own file")
        << "echo 'printall: reading the pages' >&2\necho '1 pages to /elsewhere/letter (2).pdf'\n"
        << true
        << "Printall.exe: 1 pages to /elsewhere/letter (2).pdf"
        << "";
    QTest::newRow("fails with a reason") << "echo \"printall: $1: cannot read\" >&2\nexit 1\n"
                                         << false
                                         << "Printall.exe: nothing printed"
                                         << "Printall.exe could not print @FILE@.  @FILE@: cannot read";
    QTest::newRow("dies") << "kill -9 $$\n"
                          << false << "Printall.exe: nothing printed"
                          << "Printall.exe could not print @FILE@.  It stopped unexpectedly.";
    // The program's own companion, with no printer to reach: a PDF beside the image.
    QTest::newRow("real companion") << "CUPS_SERVER=127.0.0.1:9 exec @PRINTALL@ \"$@\"\n"
                                    << true << "@PDF@"
                                    << "";
}

void TestFrmImage::printallTellsWherePagesWent()
{
    QFETCH(QString, companion);
    QFETCH(bool, printed);
    QFETCH(QString, status);
    QFETCH(QString, warning);
    Imaging im;
    QTemporaryDir documents;
    const QString letter = documents.filePath(QStringLiteral("letter.tif"));
    QCOMPARE(writeLetterPage(letter), QString());
    const QString printall = QFileInfo(QStringLiteral(PAPYRION_EXE)).dir().filePath(QStringLiteral("printall"));
    companion.replace(QStringLiteral("@PRINTALL@"), u'\'' + printall + u'\'');
    {
        QFile script(im.home.state.program.AppDirectory + QStringLiteral("printall"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + companion.toUtf8());
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    im.images->OpenNewImageWindow();
    im.load(letter);
    if (!warning.isEmpty())
        im.home.prompter.answer(PromptAnswer::Ok);
    QLabel *strip = im.master.findChild<QLabel *>(QStringLiteral("Commentbox"));
    QVERIFY(strip);
    im.active()->action(QStringLiteral("mnuPrintall"))->trigger();
    // While it runs, the strip says so.
    QCOMPARE(strip->toolTip(), QStringLiteral("Printall.exe: printing ") + letter + QStringLiteral(" ..."));
    QTRY_VERIFY_WITH_TIMEOUT(!strip->toolTip().endsWith(QStringLiteral(" ...")), 60000);
    if (status == QLatin1String("@PDF@")) {
        // Whatever name the companion chose, it is a file that is there, and the one named.
        const QStringList pdfs = QDir(documents.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QCOMPARE(pdfs.size(), 1);
        QVERIFY2(strip->toolTip().startsWith(QStringLiteral("Printall.exe: ")), qPrintable(strip->toolTip()));
        QVERIFY2(strip->toolTip().endsWith(documents.filePath(pdfs.first())), qPrintable(strip->toolTip()));
    } else {
        QCOMPARE(strip->toolTip(), status);
    }
    QVERIFY(!strip->text().isEmpty());
    warning.replace(QStringLiteral("@FILE@"), letter);
    QCOMPARE(im.home.prompter.texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
    if (!warning.isEmpty())
        QCOMPARE(im.home.prompter.records().first().icon, PromptIcon::Warning);
    QCOMPARE(printed, warning.isEmpty());
}

void TestFrmImage::menuCaptionsAndShortcuts()
{
    Imaging im;
    im.home.state.preferences.MagnificationList = {32.0, 48.0, 96.0};
    im.home.state.imaging.CurrentMagnification = 32;
    im.images->OpenNewImageWindow();
    FrmImage *w = im.active();
    QStringList menus;
    for (QMenu *m : w->childMenus())
        menus << m->title();
    QCOMPARE(menus, (QStringList{"&File", "&Edit", "&View", "Set&up", "&Window", "&Help"}));
    struct Entry {
        const char *name, *caption;
        QKeySequence key;
    };
    const Entry entries[] = {
        {"mnuOpenFile", "&Open Image File", QKeySequence("Ctrl+O")},
        {"mnuNewWindow", "&New Image Window", QKeySequence("Ctrl+Ins")},
        {"mnuOpenNext", "Open - Next Image File ", QKeySequence("F5")},
        {"mnuOpenPrior", "Open - Prior Image File", QKeySequence("F4")},
        {"mnuQueryNext", "Open - Next Image (Query) ", QKeySequence("Shift+F5")},
        {"mnuQueryPrior", "Open - Prior Image (Query)", QKeySequence("Shift+F4")},
        {"mnuCloseImage", "&Close Image", QKeySequence("Del")},
        {"mnuSaveAs", "&Save Image As", QKeySequence("Ctrl+S")},
        {"mnuPrint", "&Print Image", QKeySequence("Ctrl+P")},
        {"mnuPrintall", "Printall.exe", QKeySequence()},
        {"mnuRenumber", "Renumber/Delete Pages", QKeySequence()},
        {"mnuDiskDrive", "&Disk Drive Substitution", QKeySequence()},
        {"mnuDatabaseSelection", "D&atabase Selection", QKeySequence("F9")},
        {"mnuQuery", "&Query", QKeySequence("F8")},
        {"mnuDataEdit", "Data &Edit and Indexing ", QKeySequence("F11")},
        {"mnuExit", "E&xit", QKeySequence()},
        {"mnuCopy", "&Copy", QKeySequence("Ctrl+C")},
        {"mnuPaste", "&Paste", QKeySequence("Ctrl+V")},
        {"mnuBlankout", "&Blankout", QKeySequence("Ctrl+B")},
        {"mnuCustomize", "&Customize", QKeySequence()},
        {"mnuFit", "&Fit in Window", QKeySequence("Ctrl+F")},
        {"mnuZoom", "&Zoom", QKeySequence("Ctrl+Z")},
        {"mnuAutoZoom", "A&utoZoom", QKeySequence("F6")},
        {"mnuInvert", "&Invert", QKeySequence()},
        {"mnuRotate90", "&90 Degrees", QKeySequence()},
        {"mnuRotate180", "&180 Degrees", QKeySequence("Ctrl+R")},
        {"mnuRotate270", "&270 Degrees", QKeySequence()},
        {"mnuStretch", "&Stretch to Window", QKeySequence()},
        {"mnuNextPage", "&Next Page", QKeySequence("Ctrl+N")},
        {"mnuPrevPage", "Pre&vious Page", QKeySequence()},
        {"mnuFirstPage", "&First Page", QKeySequence()},
        {"mnuLastPage", "&Last Page", QKeySequence()},
        {"mnuSelectPage", "Select &Page", QKeySequence("F3")},
        {"mnuSetSize", "Set Window Si&ze", QKeySequence("F7")},
        {"mnuInfo", "Info", QKeySequence()},
        {"mnuSetupPreferences", "Set&up, Preferences", QKeySequence()},
        {"mnuCascade", "&Cascade", QKeySequence()},
        {"mnuTile", "&Tile", QKeySequence()},
        {"mnuArrange", "&Arrange Icons", QKeySequence()},
        {"mnuClearScreen", "&Clear Screen", QKeySequence()},
        {"mnuOnlineHelp", "Online &Help ", QKeySequence()},
    };
    for (const Entry &e : entries) {
        QAction *a = w->action(QLatin1String(e.name));
        QVERIFY2(a, e.name);
        QCOMPARE(a->text(), QLatin1String(e.caption));
        QCOMPARE(a->shortcut(), e.key);
    }
    QVERIFY(!w->action("mnuBlankout")->isVisible());
    QVERIFY(!w->action("mnuStretch")->isVisible());
    QCOMPARE(w->action("mnuRotate")->text(), QStringLiteral("&Rotate"));
    // Magnification entries from the list, the current one checked.
    QStringList zoom;
    QStringList checked;
    for (QAction *a : w->magnificationEntries()) {
        zoom << a->text();
        if (a->isChecked())
            checked << a->text();
    }
    QCOMPARE(zoom, (QStringList{"32%", "48%", "96%"}));
    QCOMPARE(checked, QStringList{"32%"});
    // Choosing one sets the magnification for later loads.
    w->magnificationEntries()[2]->trigger();
    QCOMPARE(im.home.state.imaging.CurrentMagnification, 96);
    QCOMPARE(im.view()->ZoomPercent(), 96.0);
    w->action("mnuFit")->trigger();
    QCOMPARE(im.view()->FitMode(), 1);
    QVERIFY(im.home.state.imaging.FitToWindow);
    // The Window menu lists the open windows.
    QMenu *windowMenu = w->childMenus()[4];
    emit windowMenu->aboutToShow();
    QStringList listed;
    for (QAction *a : windowMenu->actions())
        if (a->property("windowListEntry").toBool())
            listed << a->text();
    QCOMPARE(listed, QStringList{"&1 New"});
}

void TestFrmImage::busyThenShown()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    const QString path = im.tiff("big.tif", 3, 300, 300, QSize(2550, 3300));
    QSignalSpy shown(im.view(), &ImageView::pageShown);
    im.load(path);
    // The decode runs on a worker; until its result comes back the page shows as busy.
    QTRY_VERIFY(!im.view()->isBusy());
    QVERIFY(!im.view()->shownImage().isNull());
    QVERIFY(shown.count() >= 1);
    // Not the page after the one shown: that one is decoded ahead and may be ready already.
    im.view()->setCurrentPage(2);
    QVERIFY(im.view()->isBusy());
    QVERIFY(im.view()->shownImage().isNull());
    im.view()->viewport()->grab(); // painting a busy page must not wait for it
    QTRY_VERIFY(!im.view()->isBusy());
    QCOMPARE(im.view()->shownImage().size(), QSize(2550, 3300));
    // A page decoded before shows at once.
    im.view()->setCurrentPage(0);
    QVERIFY(!im.view()->isBusy());
}

void TestFrmImage::scaleToGrayOnTwoColourPages()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    im.home.state.imaging.FitToWindow = true;
    im.load(im.tiff("text.tif", 1, 300, 300, QSize(2550, 3300)));
    QTRY_VERIFY(!im.view()->isBusy());
    auto greys = [&] {
        const QImage shot = im.view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const ViewGeometry g = im.view()->geometryNow();
        int n = 0;
        for (int y = g.origin.y() + 2; y < g.origin.y() + g.displaySize.height() - 2; ++y)
            for (int x = g.origin.x() + 2; x < g.origin.x() + g.displaySize.width() - 2; ++x) {
                const int v = qGray(shot.pixel(x, y));
                if (v > 30 && v < 225)
                    ++n;
            }
        return n;
    };
    im.view()->setScalingMethod(3);
    im.view()->Display();
    QVERIFY(greys() > 1000);
    im.view()->setScalingMethod(0);
    im.view()->Display();
    QCOMPARE(greys(), 0);
}

void TestFrmImage::selectionReportsImagePixels()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    im.home.state.imaging.CurrentMagnification = 50;
    im.load(im.tiff("sel.tif", 1, 300, 300, QSize(2550, 3300)));
    QTRY_VERIFY(!im.view()->isBusy());
    ImageView *v = im.view();
    QSignalSpy finished(v, &ImageView::SelectionFinished);
    QSignalSpy clicks(v, &ImageView::ViewClick);
    QSignalSpy downs(v, &ImageView::ViewMouseDown);
    QWidget *vp = v->viewport();
    // Without a selection armed a click is a click.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 30));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(downs.last().at(1).toInt(), 1); // shift
    QCOMPARE(finished.count(), 0);
    // The window reduces the zoom on a press with a modifier; the mapping below is at 50%.
    v->setZoomPercent(50);
    v->Display();
    v->setSelectionEnabled(true);
    v->setViewPointer(2);
    QCOMPARE(vp->cursor().shape(), Qt::CrossCursor);
    v->setScrollX(100);
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(vp, QPoint(60, 45));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(110, 70));
    QCOMPARE(finished.count(), 1);
    const QList<QVariant> r = finished.first();
    // At 50% view pixel x is image pixel 2 * (x + scroll).
    QCOMPARE(r.at(0).toInt(), 220);
    QCOMPARE(r.at(1).toInt(), 40);
    QCOMPARE(r.at(2).toInt(), 420);
    QCOMPARE(r.at(3).toInt(), 140);
    QCOMPARE(clicks.count(), 1);
    v->setViewPointer(11);
    QCOMPARE(vp->cursor().shape(), Qt::WaitCursor);
    v->setViewPointer(0);
    QCOMPARE(vp->cursor().shape(), Qt::ArrowCursor);
    // Arrow keys scroll by 50 screen pixels, never below 0.
    v->setScrollX(0);
    QTest::keyClick(v, Qt::Key_Right);
    QCOMPARE(v->ScrollX(), 50);
    QTest::keyClick(v, Qt::Key_Left);
    QCOMPARE(v->ScrollX(), 0);
    QTest::keyClick(v, Qt::Key_Left);
    QCOMPARE(v->ScrollX(), 0);
    // The region goes to the clipboard as a picture.
    v->setRegion(0, 0, 99, 49);
    QVERIFY(v->CopyRegion());
    ImageView *overlay = im.active()->ImageMan2();
    QVERIFY(overlay->PasteClipboard());
    QCOMPARE(overlay->shownImage().size(), QSize(100, 50));
}

void TestFrmImage::switchingKeys()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    FrmImage *w = im.active();
    QVERIFY(!w->action("mnuQuery")->isEnabled());
    QStringList shown;
    im.master.switcher().setShower(MainTarget::Query, [&] { shown << "query"; });
    im.master.switcher().setShower(MainTarget::DataEdit, [&] { shown << "edit"; });
    im.master.switcher().setShower(MainTarget::DatabaseSelection, [&] { shown << "db"; });
    QVERIFY(w->action("mnuQuery")->isEnabled());
    w->action("mnuQuery")->trigger();
    w->action("mnuDataEdit")->trigger();
    w->action("mnuDatabaseSelection")->trigger();
    QCOMPARE(shown, (QStringList{"query", "edit", "db"}));
    // "&Close Image" hides a visible magnifier first, then closes the window.
    w->ImageMan2()->show();
    w->action("mnuCloseImage")->trigger();
    QVERIFY(w->ImageMan2()->isHidden());
    QVERIFY(!w->frame()->isHidden());
    w->action("mnuCloseImage")->trigger();
    QVERIFY(w->frame()->isHidden());
    QCOMPARE(im.home.state.imaging.ImageSlotState[1], SlotState::Free);
}

// A file whose outlines take long does not hold the window: the load returns with the view
// saying it is loading, and its last steps (page status, caption) run when the outlines arrive.
void TestFrmImage::slowOpenFinishesWhenOutlinesArrive()
{
    Imaging im;
    const QString quick = im.tiff(QStringLiteral("quick.tif"), 2);
    const QString slow = im.tiff(QStringLiteral("slow.tif"), 3);
    im.images->ShowDefaultImageWindow();
    fixtures::CodecRules rules;
    rules.only = QStringLiteral("slow");
    rules.holdOpen = true;
    fixtures::HeldCodecs codecs(rules);

    im.load(quick);
    QCOMPARE(im.active()->windowTitle(), quick + MakePageStatusText(0, 2));

    im.load(slow);
    QVERIFY(codecs.atOpen.arrivals(1));
    QVERIFY(im.view()->isOpening());
    QCOMPARE(im.active()->windowTitle(), slow);
    QCOMPARE(im.home.state.imaging.LastImageFile, quick);

    codecs.atOpen.open();
    QTRY_COMPARE(im.active()->windowTitle(), slow + MakePageStatusText(0, 3));
    QCOMPARE(im.view()->PageCount(), 3);
    QCOMPARE(im.home.state.imaging.LastImageFile, slow);
    QCOMPARE(im.home.state.imaging.CurrentImageFile, slow);
}

QTEST_MAIN(TestFrmImage)
#include "test_frmimage.moc"

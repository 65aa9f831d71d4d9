/*
 * Drives the view commands of the image windows: magnification, fit and stretch, the magnifier
 * overlay, rotation, inversion, and zooming by mouse, keys and wheel. A test usually writes a
 * TIFF, loads it into the active window, triggers a menu action or sends an input event, then
 * reads the view and home.state.imaging. The magnifier works in two steps: the menu action arms it
 * through PendingImageAction, and selectionFinished then uses the rectangle and stores it in
 * LastSelection. Zooming by mouse, keys or wheel changes the view only, while the magnification
 * menu also writes CurrentMagnification.
 */
#include "shell/ui/mdiform1.h"
#include "common/twips.h"
#include "imaging/documentcache.h"
#include "imaging/imagingfixtures.h"
#include "imaging/pagecache.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/imageview.h"
#include "support/imagingwindows.h"
#include "support/testsupport.h"
#include "widgets/screentwips.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

// Test fixture on top of ImagingWindows, which supplies the home folder, the windows and access to
// the active view, its overlay and the menu actions. It adds writing TIFF files, loading with a
// wait, and opening the View menu. Each test makes its own, so settings do not carry over.
struct Imaging : ImagingWindows {
    // A G4 file of the given pages, each with its own size, at 300 dpi.
    QString tiff(const QString &name, const QList<QSize> &sizes, double res = 300)
    {
        QList<fixtures::TiffPage> list;
        for (int i = 0; i < sizes.size(); ++i) {
            fixtures::TiffPage p;
            p.image = fixtures::bilevelPage(sizes[i].width(), sizes[i].height(), i);
            p.resX = p.resY = res;
            list << p;
        }
        const QString path = home.path(name);
        fixtures::writeTiff(path, list);
        return path;
    }
    // Loads and waits until the page is shown.
    void load(const QString &path)
    {
        // The qualified name calls the base version; without it this function would call itself.
        // The wait then processes events until the view is idle, so tests can read the page at
        // once.
        ImagingWindows::load(path);
        QTRY_VERIFY(!view()->isBusy());
    }
    // A window showing a letter-sized page at 300 dpi.
    void openLetter()
    {
        // The new window becomes the active one and receives the page. 2550 by 3300 pixels at 300
        // dpi are 8.5 by 11 inches.
        images->OpenNewImageWindow();
        load(tiff(QStringLiteral("letter.tif"), {QSize(2550, 3300)}));
    }
    // Calls the handler for the opening menu without popping up a menu. Enabled states, and the
    // check mark of the stretch entry, are read after this call.
    void openViewMenu() { active()->viewMenuOpening(); }
};

// Fills the ten slots from the front and leaves the rest without a value, so three values give a
// menu of three entries. The list must not hold more than ten values, since the index is not
// checked.
std::array<std::optional<double>, 10> magnifications(std::initializer_list<double> values)
{
    std::array<std::optional<double>, 10> l{};
    size_t i = 0;
    for (double v : values)
        l[i++] = v;
    return l;
}

} // namespace

class TestViewCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void magnificationEntries_data();
    void magnificationEntries();
    void chooseCustomizeFitStretch();
    void viewMenuEnablingByKind();
    void magnifierSelection();
    void magnifierInFitModeAndFailure();
    void autoZoom();
    void mouseRules();
    void rotateInvertInfo();
    void zoomKeysAndWheel();
    void smallerNextPageShowsItsTopLeft();
};

// Qt Test runs this before each test function and data row. Both caches are shared by the whole
// process, so they are emptied to keep pages loaded by one test out of the next.
void TestViewCommands::init()
{
    DocumentCache::instance().clear();
    PageCache::instance().clear();
}

void TestViewCommands::magnificationEntries_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("magnification");
    QTest::addColumn<QStringList>("checked"); // captions, one per entry, "*" in front when checked
    QTest::newRow("32 of 32,48,96") << "" << 32 << QStringList{"*32%", "48%", "96%"};
    QTest::newRow("96 of 32,48,96") << "" << 96 << QStringList{"32%", "48%", "*96%"};
    // With the fit option nothing is checked, although 32 is both current and in the list.
    QTest::newRow("fit: none checked") << "fit" << 32 << QStringList{"32%", "48%", "96%"};
    // Only an exact match is checked: 50 does not fall to its neighbour 48.
    QTest::newRow("not in the list") << "" << 50 << QStringList{"32%", "48%", "96%"};
}

void TestViewCommands::magnificationEntries()
{
    QFETCH(QString, options);
    QFETCH(int, magnification);
    QFETCH(QStringList, checked);
    Imaging im;
    // The list, the options and the current value are set before the window is opened, so its menu
    // starts from them.
    im.home.state.preferences.MagnificationList = magnifications({32, 48, 96});
    im.home.state.preferences.SetupOptions = options;
    im.home.state.imaging.CurrentMagnification = magnification;
    im.images->OpenNewImageWindow();
    QStringList seen;
    for (QAction *a : im.active()->magnificationEntries())
        seen << (a->isChecked() ? QStringLiteral("*") : QString()) + a->text();
    QCOMPARE(seen, checked);
}

void TestViewCommands::chooseCustomizeFitStretch()
{
    Imaging im;
    AppState &s = im.home.state;
    s.preferences.MagnificationList = magnifications({32, 48, 96});
    s.imaging.CurrentMagnification = 32;
    im.openLetter();
    // The same action pointers are used to the end of the test, so changing the magnification must
    // update the entries and not replace them.
    const QList<QAction *> entries = im.active()->magnificationEntries();
    QAction *customize = im.action("mnuCustomize");
    QAction *fit = im.action("mnuFit");

    entries[2]->trigger();
    QCOMPARE(s.imaging.CurrentMagnification, 96);
    QCOMPARE(im.view()->ZoomPercent(), 96.0);
    QVERIFY(!entries[0]->isChecked() && entries[2]->isChecked());

    // Cancel and words change nothing.
    im.home.prompter.answerInput(std::nullopt);
    customize->trigger();
    im.home.prompter.answerInput(QStringLiteral("much"));
    customize->trigger();
    QCOMPARE(s.imaging.CurrentMagnification, 96);
    QVERIFY(entries[2]->isChecked());
    QCOMPARE(customize->text(), QStringLiteral("&Customize"));
    // Two input boxes have been shown by now, and the first record is the cancelled one.
    const ScriptedPrompter::Record ask = im.home.prompter.records().first();
    QCOMPARE(ask.kind, ScriptedPrompter::Record::Input);
    QCOMPARE(ask.text, QStringLiteral("Enter magnification."));
    QCOMPARE(ask.title, QStringLiteral("Customize"));

    // 150 is not in the list, so no list entry may stay checked. The customize entry carries the
    // check mark and shows the value in its caption.
    im.home.prompter.answerInput(QStringLiteral("150"));
    customize->trigger();
    QCOMPARE(s.imaging.CurrentMagnification, 150);
    QCOMPARE(im.view()->ZoomPercent(), 150.0);
    QCOMPARE(customize->text(), QStringLiteral("&Customize (150)"));
    QVERIFY(customize->isChecked());
    for (QAction *a : entries)
        QVERIFY(!a->isChecked());

    // Beyond 16 bits the magnification stays, but the entry is chosen all the same.
    fit->trigger();
    QVERIFY(s.imaging.FitToWindow);
    QVERIFY(!customize->isChecked());
    // Fit is switched on beforehand so that leaving it can be seen. The number 70000 is not taken
    // and 150 stays, yet fit mode ends as it does after an accepted number.
    im.home.prompter.answerInput(QStringLiteral("70000"));
    customize->trigger();
    QCOMPARE(s.imaging.CurrentMagnification, 150);
    QCOMPARE(customize->text(), QStringLiteral("&Customize (150)"));
    QVERIFY(!s.imaging.FitToWindow);
    QCOMPARE(im.view()->FitMode(), 0);
    QVERIFY(!fit->isChecked());

    fit->trigger();
    // In these checks FitMode is 0 for a fixed magnification, 1 for fit and 2 for stretch.
    QCOMPARE(im.view()->FitMode(), 1);
    QVERIFY(fit->isChecked());
    // The hidden stretch entry changes the mode only; the menu shows it when it opens.
    im.action("mnuStretch")->trigger();
    // FitToWindow stays true in stretch mode as well, so the flag alone does not tell the two
    // modes apart.
    QVERIFY(s.imaging.FitToWindow);
    QCOMPARE(im.view()->FitMode(), 2);
    im.openViewMenu();
    QVERIFY(!fit->isChecked());
    QVERIFY(im.action("mnuStretch")->isChecked());
}

void TestViewCommands::viewMenuEnablingByKind()
{
    Imaging im;
    im.openLetter();
    // The entries are enabled or disabled when the menu opens, so the handler has to run after
    // each load and before the checks.
    im.openViewMenu();
    for (const char *n : {"mnuZoom", "mnuRotate", "mnuInvert"})
        QVERIFY2(im.action(n)->isEnabled(), n);
    // A drawing cannot be magnified, rotated or inverted.
    const QString eps = im.home.path(QStringLiteral("drawing.eps"));
    // The file consists of header comments with a bounding box of 200 by 100 and draws nothing,
    // which is enough for it to load as a drawing.
    QVERIFY(fixtures::writeBytes(eps, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n%%EndComments\n"));
    im.home.state.imaging.ImageFileToOpen = eps;
    // The path is handed over in ImageFileToOpen, and the drawing replaces the letter page in the
    // same window.
    im.images->LoadImageIntoWindow();
    QCOMPARE(im.view()->ImageKind(), 1);
    im.openViewMenu();
    for (const char *n : {"mnuZoom", "mnuRotate", "mnuInvert"})
        QVERIFY2(!im.action(n)->isEnabled(), n);
}

void TestViewCommands::magnifierSelection()
{
    Imaging im;
    AppState &s = im.home.state;
    s.imaging.CurrentMagnification = 48;
    im.openLetter();
    ImageView *v = im.view();
    QAction *zoom = im.action("mnuZoom");
    zoom->trigger();
    // Arming sets three things together: the pending action, selection in the view and the
    // selection pointer. The steps below check that they are also reset together.
    QCOMPARE(s.imaging.PendingImageAction, ImageAction::Zoom);
    QVERIFY(v->SelectionEnabled());
    QCOMPARE(v->ViewPointer(), 2);
    QVERIFY(zoom->isChecked());

    // A click draws a band of nothing: the magnifier stays armed.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
    QVERIFY(v->SelectionEnabled());
    QVERIFY(im.overlay()->isHidden());
    QCOMPARE(s.imaging.PendingImageAction, ImageAction::Zoom);

    // Five pixels wide is enough when the band is tall.
    im.active()->selectionFinished(300, 400, 305, 700);
    QVERIFY(im.overlay()->isVisible());
    QCOMPARE(im.overlay()->size(), QSize(int(v->width() * 0.9), int(v->height() * 0.9)));
    // Both edges belong to the selection: 305 - 300 + 1 = 6 and 700 - 400 + 1 = 301. The overlay
    // takes nine tenths of the view in each direction, cut to whole pixels.
    QCOMPARE(im.overlay()->shownImage().size(), QSize(6, 301));
    QCOMPARE(im.overlay()->ZoomPercent(), 72.0); // 1.5 x 48
    QVERIFY(im.overlay()->OverlayOption);
    QCOMPARE(s.imaging.LastSelection, (std::array<float, 4>{300, 400, 305, 700}));
    QVERIFY(!v->SelectionEnabled());
    QCOMPARE(v->ViewPointer(), 0);
    // The magnifier enlarges only in the overlay; the page below keeps its 48%.
    QCOMPARE(v->ZoomPercent(), 48.0);
    im.openViewMenu();
    QVERIFY(zoom->isChecked());

    // Zoom again hides the magnifier and clears the pending action.
    zoom->trigger();
    QVERIFY(im.overlay()->isHidden());
    QVERIFY(!zoom->isChecked());
    QCOMPARE(s.imaging.PendingImageAction, ImageAction::None);

    // Armed and given up without a selection.
    zoom->trigger();
    zoom->trigger();
    QVERIFY(!v->SelectionEnabled());
    QCOMPARE(v->ViewPointer(), 0);
    QCOMPARE(s.imaging.PendingImageAction, ImageAction::None);
    QVERIFY(im.overlay()->isHidden());

    // A selection with nothing pending only gives the view back.
    im.active()->selectionFinished(0, 0, 100, 100);
    QVERIFY(im.overlay()->isHidden());
    QCOMPARE(s.imaging.LastSelection, (std::array<float, 4>{0, 0, 100, 100}));

    // A copy selection puts the rectangle on the clipboard and gives the view back.
    s.imaging.PendingImageAction = ImageAction::Copy;
    v->setSelectionEnabled(true);
    v->setViewPointer(2);
    // Edges count here too: 10 to 59 are 50 pixels across and 10 to 29 are 20 down.
    im.active()->selectionFinished(10, 10, 59, 29);
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(50, 20));
    QCOMPARE(s.imaging.PendingImageAction, ImageAction::None);
    QVERIFY(!v->SelectionEnabled());
    QCOMPARE(v->ViewPointer(), 0);
    QVERIFY(im.overlay()->isHidden());
}

void TestViewCommands::magnifierInFitModeAndFailure()
{
    Imaging im;
    AppState &s = im.home.state;
    // The option has to be set before the window is opened, because the new window takes its mode
    // from it.
    s.preferences.SetupOptions = QStringLiteral("fit");
    im.openLetter();
    QCOMPARE(im.view()->FitMode(), 1);
    im.action("mnuZoom")->trigger();
    im.active()->selectionFinished(100, 100, 400, 300);
    // A fitted 300 dpi page is magnified from its natural size on this screen.
    QCOMPARE(im.overlay()->ZoomPercent(), screenDpi() / 300 * 100 * 1.25);

    // With nothing to copy the selection says why and gives the view back.
    im.images->OpenNewImageWindow();
    im.action("mnuZoom")->trigger();
    im.home.prompter.acceptOkBoxes();
    im.active()->selectionFinished(0, 0, 50, 50);
    // Failure resets the pointer and selection mode just as success does, so the empty window is
    // not left armed.
    QCOMPARE(im.home.prompter.texts(), QStringList{QStringLiteral("No image to copy. (Select Sub)")});
    QCOMPARE(im.home.prompter.records().first().icon, PromptIcon::Warning);
    QVERIFY(im.overlay()->isHidden());
    QCOMPARE(im.view()->ViewPointer(), 0);
    QVERIFY(!im.view()->SelectionEnabled());
}

void TestViewCommands::autoZoom()
{
    Imaging im;
    AppState &s = im.home.state;
    im.openLetter();
    // The overlay is limited by the size of the view, so the window is maximized and the test
    // waits for the new width before it measures anything.
    im.active()->frame()->showMaximized();
    QTRY_VERIFY(im.view()->width() > 600);
    // Nothing has been selected yet.
    im.action("mnuAutoZoom")->trigger();
    QVERIFY(im.overlay()->isHidden());

    // Auto zoom works from the stored rectangle, without arming the magnifier or making a new
    // selection.
    s.imaging.LastSelection = {300, 600, 450, 675};
    im.overlay()->setZoomPercent(100);
    im.action("mnuAutoZoom")->trigger();
    QVERIFY(im.overlay()->isVisible());
    // 150 x 75 pixels at 300 dpi printed twice as large: 1440 x 720 twips.
    const double dpi = screenDpi();
    QCOMPARE(im.overlay()->geometry(),
        QRect(0, 0, twips::toPixels(1440, dpi), twips::toPixels(720, dpi)));
    // The image has one pixel more each way than the 150 by 75 used for the printed size, because
    // the copy includes both edges.
    QCOMPARE(im.overlay()->shownImage().size(), QSize(151, 76));
    QCOMPARE(im.overlay()->ZoomPercent(), 100.0);

    // Larger than the view: 95% by 90% of it.
    s.imaging.LastSelection = {0, 0, 2500, 3000};
    im.action("mnuAutoZoom")->trigger();
    // The share is taken in twips and then turned back into pixels. Multiplying the pixel size
    // directly could round differently by one.
    QCOMPARE(im.overlay()->size(), QSize(twips::toPixels(twips::fromPixels(im.view()->width(), dpi) * 0.95, dpi), twips::toPixels(twips::fromPixels(im.view()->height(), dpi) * 0.9, dpi)));
}

void TestViewCommands::mouseRules()
{
    Imaging im;
    AppState &s = im.home.state;
    s.imaging.CurrentMagnification = 48;
    im.openLetter();
    ImageView *v = im.view();
    QWidget *vp = v->viewport();
    QList<double> seen;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(100, 100));
        seen << v->ZoomPercent();
    }
    // Each double click rounds the current value to a whole number and multiplies it by 1.25. 48,
    // 60 and 75 are whole already; 93.75 becomes 94, which gives 117.5.
    QCOMPARE(seen, (QList<double>{60, 75, 93.75, 117.5}));
    QCOMPARE(s.imaging.CurrentMagnification, 48);
    // A modifier and a press reduce by 0.8, without the whole-number reading.
    QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
    // 117.5 * 0.8 is 94 exactly. Rounded to 118 first, it would be 94.4.
    QCOMPARE(v->ZoomPercent(), 94.0);

    // The overlay: a press enlarges, with a modifier it reduces; a click on the view hides it.
    im.action("mnuZoom")->trigger();
    im.active()->selectionFinished(0, 0, 200, 200);
    ImageView *o = im.overlay();
    QVERIFY(o->isVisible());
    // The overlay starts at 1.5 * 48 = 72. A press gives 72 * 1.25 = 90, and a press with Ctrl
    // gives 90 * 0.8 = 72 again.
    QCOMPARE(o->ZoomPercent(), 72.0);
    QTest::mousePress(o->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(o->ZoomPercent(), 90.0);
    QTest::mousePress(o->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    QCOMPARE(o->ZoomPercent(), 72.0);
    QVERIFY(o->isVisible());
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(v->width() - 30, v->height() - 30));
    QVERIFY(o->isHidden());

    // An empty window does not zoom.
    im.images->OpenNewImageWindow();
    const double before = im.view()->ZoomPercent();
    // The zoom is compared with its value just before the double click, so the test does not
    // depend on what an empty window starts with.
    QTest::mouseDClick(im.view()->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(im.view()->ZoomPercent(), before);
}

void TestViewCommands::rotateInvertInfo()
{
    Imaging im;
    AppState &s = im.home.state;
    s.imaging.CurrentMagnification = 48;
    s.preferences.ScaleMethod = 3;
    im.images->OpenNewImageWindow();
    const QString path = im.tiff(QStringLiteral("two.tif"), {QSize(2550, 3300), QSize(400, 300)});
    im.load(path);
    ImageView *v = im.view();
    // The view is moved away from 48 so that the effect of rotating shows: it returns to
    // CurrentMagnification.
    v->setZoomPercent(80);
    im.action("mnuRotate90")->trigger();
    // The tag joins the path and the page number counted from zero, and rotating leaves it as it
    // is.
    QCOMPARE(v->tag(), path + QStringLiteral("page0"));
    QCOMPARE(v->ZoomPercent(), 48.0);
    QCOMPARE(v->ImageWidth(), 3300);
    QCOMPARE(v->ImageHeight(), 2550);
    // A turn of 270 degrees after one of 90 completes the circle, so the width is 2550 again. The
    // half turn that follows keeps the size, which the info lines below depend on.
    im.action("mnuRotate270")->trigger();
    QCOMPARE(v->ImageWidth(), 2550);
    im.action("mnuRotate180")->trigger();
    QCOMPARE(im.action("mnuRotate180")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    // The pixel is read after the rotations and just before inverting, so only the inversion lies
    // between the two readings. A gray of 0 becomes 255 and the reverse.
    const QRgb before = v->shownImage().pixel(0, 0);
    im.action("mnuInvert")->trigger();
    QCOMPARE(qGray(v->shownImage().pixel(0, 0)), 255 - qGray(before));

    im.home.prompter.acceptOkBoxes();
    im.action("mnuInfo")->trigger();
    const ScriptedPrompter::Record info = im.home.prompter.records().last();
    QCOMPARE(info.icon, PromptIcon::None);
    QCOMPARE(info.title, QString());
    QCOMPARE(info.buttons, PromptButtons::Ok);
    // The info text separates its lines with a carriage return and a line feed, so splitting at
    // the line feed alone would leave a stray character on each line.
    const QStringList lines = info.text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines[0], QStringLiteral("Image Height =  3300"));
    QCOMPARE(lines[1], QStringLiteral("Image Width =  2550"));
    QCOMPARE(lines[2], QStringLiteral("Horizontal Resolution =  300"));
    QCOMPARE(lines[4], QStringLiteral("Colors =  2"));
    // This line repeats the ScaleMethod preference set at the start of the test.
    QCOMPARE(lines[6], QStringLiteral("Scale Method =  3"));
    QCOMPARE(lines[7], QStringLiteral("Unsquash Setting =  1"));
}

void TestViewCommands::zoomKeysAndWheel()
{
    Imaging im;
    AppState &s = im.home.state;
    s.imaging.CurrentMagnification = 48;
    im.openLetter();
    ImageView *v = im.view();
    v->setFocus();
    // The keys use the same steps as the mouse: 48 * 1.25 = 60, then 60 * 0.8 = 48.
    // CurrentMagnification is not written.
    QTest::keyClick(v, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(v->ZoomPercent(), 60.0);
    QTest::keyClick(v, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(v->ZoomPercent(), 48.0);
    QCOMPARE(s.imaging.CurrentMagnification, 48);
    QTest::keyClick(v, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(v->FitMode(), 1);
    // Unlike the zoom keys, Ctrl+0 also changes the shared state, as the Fit entry of the menu
    // does.
    QVERIFY(s.imaging.FitToWindow);
    // From a fitted page the zoom starts at the size the page has on screen.
    const double fitted = v->shownPercent();
    QTest::keyClick(v, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(v->FitMode(), 0);
    QCOMPARE(v->ZoomPercent(), std::nearbyint(fitted) * 1.25);

    // Ctrl and the wheel zoom around the pointer: the image point under it stays there.
    v->setZoomPercent(48);
    // The page is displayed at 48% before the offsets are set, so 200 and 300 refer to that size.
    v->Display();
    v->setScrollX(200);
    v->setScrollY(300);
    const QPointF pointer(150, 120);
    // The image point is worked out from the geometry and offsets in force now. The same pointer
    // position is converted again after the zoom, and the two results must agree to within two
    // image pixels, which leaves room for rounding.
    const QPointF under = v->geometryNow().viewToImage(pointer, v->ScrollX(), v->ScrollY());
    // An angle of 120 is one notch of a usual mouse wheel, and a positive value means turning it
    // away from the user.
    QWheelEvent up(pointer, v->viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(v->viewport(), &up);
    QCOMPARE(v->ZoomPercent(), 60.0);
    const QPointF after = v->geometryNow().viewToImage(pointer, v->ScrollX(), v->ScrollY());
    QVERIFY2(std::abs(after.x() - under.x()) < 2 && std::abs(after.y() - under.y()) < 2,
        qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(under.x()).arg(under.y()).arg(after.x()).arg(after.y())));
    // Without Ctrl the wheel scrolls.
    const int y = v->ScrollY();
    // The same notch the other way and without Ctrl: the zoom stays at 60 and the vertical offset
    // grows.
    QWheelEvent down(pointer, v->viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(v->viewport(), &down);
    QCOMPARE(v->ZoomPercent(), 60.0);
    QVERIFY(v->ScrollY() > y);

    // The magnifier zooms under the wheel too; an empty window does not.
    im.action("mnuZoom")->trigger();
    im.active()->selectionFinished(0, 0, 300, 200);
    ImageView *o = im.overlay();
    // The overlay starts from its own magnification, not from the 60% that the view has reached.
    const double magnified = o->ZoomPercent();
    QWheelEvent onOverlay(QPointF(20, 20), o->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(o->viewport(), &onOverlay);
    QCOMPARE(o->ZoomPercent(), std::nearbyint(magnified) * 1.25);
    im.images->OpenNewImageWindow();
    const double empty = im.view()->ZoomPercent();
    // The same event object is sent again. Its position is relative to the receiving viewport, so
    // it fits the new window too.
    QCoreApplication::sendEvent(im.view()->viewport(), &up);
    QCOMPARE(im.view()->ZoomPercent(), empty);
}

void TestViewCommands::smallerNextPageShowsItsTopLeft()
{
    Imaging im;
    AppState &s = im.home.state;
    s.imaging.CurrentMagnification = 100;
    im.images->OpenNewImageWindow();
    const QString big = im.tiff(QStringLiteral("big.tif"), {QSize(2550, 3300), QSize(1500, 1200)});
    const QString small = im.tiff(QStringLiteral("small.tif"), {QSize(700, 600)});
    im.load(big);
    ImageView *v = im.view();
    // The value lies far beyond the page, so the view stops at its largest offset. The check that
    // follows makes sure the view really is scrolled a long way, or the test would prove nothing.
    v->setScrollX(1e6);
    v->setScrollY(1e6);
    QVERIFY(v->ScrollX() > 1000);
    // The next page is smaller than where the view was scrolled to, yet larger than the view.
    im.active()->movePage(1);
    QTRY_VERIFY(!v->isBusy());
    // Geometry, image and offsets are read anew on each call, so the same lambda serves after both
    // page changes. An empty rectangle means that no part of the page is in sight.
    auto showsPage = [v] {
        const ViewGeometry g = v->geometryNow();
        return !g.visibleImageRect(v->shownImage().size(), v->viewport()->size(), v->ScrollX(), v->ScrollY()).isEmpty();
    };
    // The visible part is tested apart from the offsets: an offset kept from the larger page could
    // leave the view blank.
    QVERIFY(showsPage());
    QCOMPARE(v->ScrollX(), 0);
    QCOMPARE(v->ScrollY(), 0);
    im.active()->movePage(0);
    QTRY_VERIFY(!v->isBusy());
    // Scrolled to the end once more, because the first part left the offsets at 0. This time the
    // smaller page comes from another file loaded into the same view.
    v->setScrollX(1e6);
    v->setScrollY(1e6);
    im.load(small);
    QVERIFY(showsPage());
    QCOMPARE(v->ScrollX(), 0);
    QCOMPARE(v->ScrollY(), 0);
}

QTEST_MAIN(TestViewCommands)
#include "test_viewcommands.moc"

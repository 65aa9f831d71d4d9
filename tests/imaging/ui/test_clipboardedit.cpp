#include "shell/ui/mdiform1.h"
#include "imaging/imagingfixtures.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/imageview.h"
#include "support/imagingwindows.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

// The Edit menu of an image window and moving the magnifier by drag and drop.
class TestClipboardEdit : public QObject {
    Q_OBJECT
private slots:
    void copySelection();
    void copyDisabledOnDrawing();
    void paste_data();
    void paste();
    void blankout();
    void dragOverlay();
    void dragGivenUpAndClick();
};

namespace {

struct Imaging : ImagingWindows {
    // A window at 100% showing a page of `pages` pages of random-ish content.
    void open(int pages = 1)
    {
        home.state.imaging.CurrentMagnification = 100;
        QList<fixtures::TiffPage> list;
        for (int i = 0; i < pages; ++i) {
            fixtures::TiffPage p;
            p.image = fixtures::bilevelPage(800, 600, i);
            p.resX = p.resY = 200;
            list << p;
        }
        const QString path = home.path(QStringLiteral("page.tif"));
        fixtures::writeTiff(path, list);
        images->OpenNewImageWindow();
        home.state.imaging.ImageFileToOpen = path;
        images->LoadImageIntoWindow();
        QTRY_VERIFY(!view()->isBusy());
        QCOMPARE(view()->ZoomPercent(), 100.0);
        QCOMPARE(view()->ScrollX(), 0);
        QCOMPARE(view()->ScrollY(), 0);
    }
    // A rubber band from a to b on the view, at 100% and unscrolled, so in page pixels.
    void band(QPoint a, QPoint b)
    {
        QWidget *vp = view()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, a);
        QTest::mouseMove(vp, b);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
    }
    bool armed() const
    {
        return view()->SelectionEnabled() && view()->ViewPointer() == 2 && view()->viewport()->cursor().shape() == Qt::CrossCursor;
    }
};

// The application hands drag events on only while the desktop's drag loop runs; a test gives
// them to the window's handlers itself.
bool deliver(QWidget *w, QEvent *e)
{
    static_cast<QObject *>(w)->event(e);
    return e->isAccepted();
}

} // namespace

void TestClipboardEdit::copySelection()
{
    Imaging im;
    im.open();
    AppState &s = im.home.state;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    s.imaging.LastSelection = {1, 2, 3, 4};
    QAction *copy = im.action("mnuCopy");
    QCOMPARE(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    copy->trigger();
    QCOMPARE(s.imaging.PendingImageAction, ImageAction::Copy);
    QVERIFY(im.armed());

    // 3 x 4 pixels is a click: nothing copied, nothing stored, still armed.
    im.band(QPoint(100, 100), QPoint(103, 104));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());
    QCOMPARE(s.imaging.LastSelection, (std::array<float, 4>{1, 2, 3, 4}));
    QVERIFY(im.armed());
    QCOMPARE(s.imaging.PendingImageAction, ImageAction::Copy);

    // 100 x 50: the page's pixels of that rectangle go to the clipboard and the selection ends.
    im.band(QPoint(100, 100), QPoint(200, 150));
    QCOMPARE(s.imaging.LastSelection, (std::array<float, 4>{100, 100, 200, 150}));
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage expected = im.view()->shownImage().copy(QRect(QPoint(100, 100), QPoint(200, 150)));
    QCOMPARE(copied.size(), expected.size());
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(s.imaging.PendingImageAction, ImageAction::None);
    QVERIFY(!im.view()->SelectionEnabled());
    QCOMPARE(im.view()->ViewPointer(), 0);
    QCOMPARE(im.view()->viewport()->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(im.overlay()->isHidden());
}

void TestClipboardEdit::copyDisabledOnDrawing()
{
    Imaging im;
    im.open();
    QAction *copy = im.action("mnuCopy");
    im.active()->updateEditEntries();
    QVERIFY(copy->isEnabled());
    const QString eps = im.home.path(QStringLiteral("drawing.eps"));
    QVERIFY(fixtures::writeBytes(eps, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n%%EndComments\n"));
    im.home.state.imaging.ImageFileToOpen = eps;
    im.images->LoadImageIntoWindow();
    QTRY_COMPARE(im.view()->ImageKind(), 1);
    // Following the page shown, before the menu opens: Ctrl+C cannot arm a selection either.
    QTRY_VERIFY(!copy->isEnabled());
    im.active()->armCopy();
    QVERIFY(!im.view()->SelectionEnabled());
    QCOMPARE(im.home.state.imaging.PendingImageAction, ImageAction::None);
    // Paste stays open on a drawing: it replaces what is shown.
    QVERIFY(im.action("mnuPaste")->isEnabled());
}

void TestClipboardEdit::paste_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("picture") << true;
    QTest::newRow("text only") << false;
}

void TestClipboardEdit::paste()
{
    QFETCH(bool, picture);
    Imaging im;
    im.open(3);
    AppState &s = im.home.state;
    const QString file = s.imaging.CurrentImageFile;
    QCOMPARE(s.imaging.PageStatusText, QStringLiteral(" Page 1 of 3"));
    const QString caption = im.active()->windowTitle();
    const QImage page = im.view()->shownImage();
    s.imaging.CurrentMagnification = 150;

    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    if (picture)
        QGuiApplication::clipboard()->setImage(red);
    else
        QGuiApplication::clipboard()->setText(QStringLiteral("only words"));
    QAction *paste = im.action("mnuPaste");
    QCOMPARE(paste->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    paste->trigger();

    if (picture) {
        QCOMPARE(im.active()->windowTitle(), QStringLiteral("Clipboard"));
        QCOMPARE(im.view()->ZoomPercent(), 150.0);
        QCOMPARE(im.view()->shownImage().convertToFormat(QImage::Format_RGB32), red);
    } else {
        QCOMPARE(im.active()->windowTitle(), caption);
        QCOMPARE(im.view()->ZoomPercent(), 100.0);
        QCOMPARE(im.view()->shownImage(), page);
    }
    // The file and its page status belong to the file, pasted over or not.
    QCOMPARE(s.imaging.CurrentImageFile, file);
    QCOMPARE(s.imaging.PageStatusText, QStringLiteral(" Page 1 of 3"));
    QCOMPARE(im.view()->ImagePath(), file);
}

void TestClipboardEdit::blankout()
{
    Imaging im;
    im.open();
    AppState &s = im.home.state;
    QAction *blank = im.action("mnuBlankout");
    QVERIFY(!blank->isVisible());
    QCOMPARE(blank->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    const QImage page = im.view()->shownImage();
    // The key works though the entry is hidden.
    im.active()->activateWindow();
    im.view()->setFocus();
    blank->trigger();
    QCOMPARE(s.imaging.PendingImageAction, ImageAction::Blankout);
    QVERIFY(im.armed());
    im.band(QPoint(10, 10), QPoint(300, 200));
    QCOMPARE(s.imaging.PendingImageAction, ImageAction::None);
    QVERIFY(!im.view()->SelectionEnabled());
    QCOMPARE(im.view()->ViewPointer(), 0);
    QCOMPARE(im.view()->shownImage(), page);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

void TestClipboardEdit::dragOverlay()
{
    Imaging im;
    im.open();
    FrmImage *w = im.active();
    ImageView *o = im.overlay();
    QWidget *vp = im.view()->viewport();
    o->setGeometry(50, 40, 300, 200);
    o->show();
    o->setZoomPercent(100);
    const QPoint overlayInVp = o->pos();
    // Grabbed 20 pixels from the overlay's left edge, 15 from its top.
    const QPoint grab(20, 15);
    const QPoint pressInOverlayVp = o->viewport()->mapFrom(o, grab);

    int offsetXInDrag = -1;
    int offsetYInDrag = -1;
    int drags = 0;
    w->runDrag = [&](QDrag &drag) {
        ++drags;
        offsetXInDrag = w->DragOffsetX;
        offsetYInDrag = w->DragOffsetY;
        const QMimeData *data = drag.mimeData();
        // Dragged over itself further on: the grab point stays.
        const QPoint overOverlay = vp->mapTo(w, overlayInVp + QPoint(60, 50));
        QDragMoveEvent over(overOverlay, Qt::MoveAction, data, Qt::LeftButton, {});
        QVERIFY(deliver(w, &over));
        QCOMPARE(w->DragOffsetX, 20);
        QCOMPARE(w->DragOffsetY, 15);
        // Let go on the view at x = 500.
        QDropEvent drop(vp->mapTo(w, QPoint(500, 300)), Qt::MoveAction, data, Qt::LeftButton, {});
        QVERIFY(deliver(w, &drop));
    };
    QTest::mousePress(o->viewport(), Qt::LeftButton, {}, pressInOverlayVp);
    // The press zooms at once, as a click on the magnifier does.
    QCOMPARE(o->ZoomPercent(), 125.0);
    QTest::mouseMove(o->viewport(), pressInOverlayVp + QPoint(QApplication::startDragDistance() + 2, 0));
    QCOMPARE(drags, 1);
    QCOMPARE(offsetXInDrag, 20);
    QCOMPARE(offsetYInDrag, 15);
    QCOMPARE(o->pos(), QPoint(480, 285));
    QCOMPARE(w->DragOffsetX, 0);
    QCOMPARE(w->DragOffsetY, 0);
    // It was a drag, not a zoom.
    QCOMPARE(o->ZoomPercent(), 100.0);

    // Dropped on itself, 30 right and 10 up of where it was grabbed.
    w->runDrag = [&](QDrag &drag) {
        QDropEvent drop(vp->mapTo(w, o->pos() + QPoint(50, 5)), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
        QVERIFY(deliver(w, &drop));
    };
    QTest::mousePress(o->viewport(), Qt::LeftButton, {}, pressInOverlayVp);
    QTest::mouseMove(o->viewport(), pressInOverlayVp + QPoint(0, QApplication::startDragDistance() + 2));
    QCOMPARE(o->pos(), QPoint(510, 275));

    // A drop with no drag-over before it: the corner goes to the drop point.
    w->overlayDropped(OverlayDropTarget::View, QPointF(500, 300));
    QCOMPARE(o->pos(), QPoint(500, 300));

    // Another drag (files from a file manager) is none of the overlay's business.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    QDropEvent other(vp->mapTo(w, QPoint(100, 100)), Qt::CopyAction, &text, Qt::LeftButton, {});
    QVERIFY(!deliver(w, &other));
    QCOMPARE(o->pos(), QPoint(500, 300));
}

void TestClipboardEdit::dragGivenUpAndClick()
{
    Imaging im;
    im.open();
    FrmImage *w = im.active();
    ImageView *o = im.overlay();
    o->setGeometry(50, 40, 300, 200);
    o->show();
    o->setZoomPercent(100);
    // Given up (Escape): nothing moves, and the grab point is not left for the next drag.
    int drags = 0;
    w->runDrag = [&](QDrag &) { ++drags; };
    QTest::mousePress(o->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(o->viewport(), QPoint(30 + QApplication::startDragDistance() + 2, 30));
    QTest::mouseRelease(o->viewport(), Qt::LeftButton, {}, QPoint(30 + QApplication::startDragDistance() + 2, 30));
    QCOMPARE(drags, 1);
    QCOMPARE(o->pos(), QPoint(50, 40));
    QCOMPARE(w->DragOffsetX, 0);
    QCOMPARE(w->DragOffsetY, 0);
    QVERIFY(o->isVisible());
    // A press that stays within the drag distance is a click: it zooms and starts no drag.
    QTest::mousePress(o->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(o->viewport(), QPoint(31, 31));
    QTest::mouseRelease(o->viewport(), Qt::LeftButton, {}, QPoint(31, 31));
    QCOMPARE(drags, 1);
    QCOMPARE(o->ZoomPercent(), 125.0);
}

QTEST_MAIN(TestClipboardEdit)
#include "test_clipboardedit.moc"

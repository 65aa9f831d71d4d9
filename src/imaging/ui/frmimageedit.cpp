// The Edit menu of an image window (copy a rectangle to the clipboard, paste the clipboard's
// picture, the blank-out selection) and moving the magnifier overlay by drag and drop.

#include "imaging/ui/frmimage.h"

#include "common/appstate.h"
#include "imaging/log.h"
#include "imaging/overlaydrag.h"
#include "imaging/ui/imageview.h"
#include "widgets/commandtable.h"

#include <QAction>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

namespace {

const QString overlayFormat = QStringLiteral("application/x-papyrion-magnifier");

// The dragged overlay names its window, so that a drag never moves another window's overlay
// and other drags (files from a file manager) pass on to the file drops.
class OverlayDragData : public QMimeData {
public:
    explicit OverlayDragData(FrmImage *w)
        : window(w)
    {
        setData(overlayFormat, QByteArray());
    }
    QPointer<FrmImage> window;
};

} // namespace

void FrmImage::connectEditOperations()
{
    connect(m_view, &ImageView::pageShown, this, &FrmImage::updateEditEntries);
    connect(m_view, &ImageView::imagePathLoaded, this, &FrmImage::updateEditEntries);

    m_overlay->Draggable = true;
    connect(m_overlay, &ImageView::DragStarting, this, &FrmImage::startOverlayDrag);
    setAcceptDrops(true);
}

void FrmImage::updateEditEntries()
{
    m_commands->refresh({QStringLiteral("mnuCopy")});
}

void FrmImage::armCopy()
{
    // Ctrl+C can arrive before the menu was opened on the page shown now.
    updateEditEntries();
    if (!action(QStringLiteral("mnuCopy"))->isEnabled())
        return;
    m_state.imaging.PendingImageAction = ImageAction::Copy;
    m_view->setSelectionEnabled(true);
    m_view->setViewPointer(2);
}

void FrmImage::armBlankout()
{
    m_state.imaging.PendingImageAction = ImageAction::Blankout;
    m_view->setSelectionEnabled(true);
    m_view->setViewPointer(2);
}

void FrmImage::pasteClipboard()
{
    if (!m_view->PasteClipboard()) {
        // Text on the clipboard, or nothing: the window stays as it was.
        qCInfo(lcImaging) << "Paste:" << m_view->ErrString();
        return;
    }
    m_view->setZoomPercent(m_state.imaging.CurrentMagnification);
    m_view->setScalingMethod(m_state.preferences.ScaleMethod);
    m_view->Display();
    QCoreApplication::processEvents();
    setWindowTitle(QStringLiteral("Clipboard"));
}

void FrmImage::startOverlayDrag(QPoint pressInViewport)
{
    // The press zoomed the overlay; it was the start of a drag instead.
    if (m_overlayZoomBeforePress > 0) {
        m_overlay->setZoomPercent(m_overlayZoomBeforePress);
        m_overlay->Display();
    }
    const QPoint grab = m_overlay->viewport()->mapTo(m_overlay, pressInViewport);
    // The drag loop reports its first position only once the pointer has moved on; the grab
    // point is where the press was.
    overlayDraggedOver(QPointF(grab));

    auto *drag = new QDrag(m_overlay);
    drag->setMimeData(new OverlayDragData(this));
    drag->setPixmap(m_overlay->grab());
    drag->setHotSpot(grab);
    if (runDrag)
        runDrag(*drag);
    else
        drag->exec(Qt::MoveAction);
    drag->deleteLater();
    // A drag given up (Escape, or let go outside the window) must not leave its grab point to
    // the next one.
    DragOffsetX = 0;
    DragOffsetY = 0;
}

void FrmImage::overlayDraggedOver(QPointF posInOverlay)
{
    NoteOverlayDragOver(DragOffsetX, DragOffsetY, posInOverlay);
}

void FrmImage::overlayDropped(OverlayDropTarget target, QPointF pos)
{
    m_overlay->move(OverlayPositionAfterDrop(target, m_overlay->pos(), pos, DragOffsetX, DragOffsetY));
    DragOffsetX = 0;
    DragOffsetY = 0;
}

bool FrmImage::overlayDragAt(const QDropEvent *e, OverlayDropTarget *target, QPointF *pos) const
{
    const auto *drag = dynamic_cast<const OverlayDragData *>(e->mimeData());
    if (!drag || drag->window != this)
        return false;
    const QPointF inViewport = m_view->viewport()->mapFrom(this, e->position());
    if (m_overlay->isVisible() && QRectF(m_overlay->geometry()).contains(inViewport)) {
        *target = OverlayDropTarget::Overlay;
        *pos = inViewport - QPointF(m_overlay->pos());
    } else {
        // The view fills the window; what little background shows counts in the same pixels.
        *target = OverlayDropTarget::View;
        *pos = inViewport;
    }
    return true;
}

void FrmImage::dragEnterEvent(QDragEnterEvent *e)
{
    dragMoveEvent(e);
}

void FrmImage::dragMoveEvent(QDragMoveEvent *e)
{
    OverlayDropTarget target;
    QPointF pos;
    if (!overlayDragAt(e, &target, &pos)) {
        e->ignore();
        return;
    }
    if (target == OverlayDropTarget::Overlay)
        overlayDraggedOver(pos);
    e->setDropAction(Qt::MoveAction);
    e->accept();
}

void FrmImage::dropEvent(QDropEvent *e)
{
    OverlayDropTarget target;
    QPointF pos;
    if (!overlayDragAt(e, &target, &pos)) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::MoveAction);
    e->accept();
    overlayDropped(target, pos);
}

// The view operations of an image window: magnification, the magnifier overlay, AutoZoom,
// rotation, inversion, Info, and what the mouse and the zoom keys do on the view.

#include "imaging/ui/frmimage.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/twips.h"
#include "imaging/log.h"
#include "imaging/viewgeometry.h"
#include "imaging/viewoperations.h"
#include "imaging/ui/imageview.h"
#include "widgets/screentwips.h"

#include <QAction>
#include <QCoreApplication>
#include <QShortcut>

#include <cmath>

void FrmImage::connectViewOperations()
{
    // The view reports a click only for a left release that ended neither a selection nor an
    // overlay drag. The release that finishes a magnifier selection therefore does not hide the
    // overlay it has just brought up.
    connect(m_view, &ImageView::ViewClick, m_overlay, &QWidget::hide);
    connect(m_view, &ImageView::ViewDoubleClick, this, [this] {
        if (m_view->ImagePath().isEmpty())
            return;
        m_view->setZoomPercent(SteppedZoom(m_view->ZoomPercent(), ZoomInFactor));
        m_view->setScalingMethod(m_state.preferences.ScaleMethod);
        m_view->Display();
    });
    // A plain press is left alone here because it may begin a selection, a click or a double
    // click. Only a press with a modifier key held zooms out.
    connect(m_view, &ImageView::ViewMouseDown, this, [this](int, int modifiers, int, int) {
        if (modifiers == 0 || m_view->ImagePath().isEmpty())
            return;
        m_view->setZoomPercent(m_view->ZoomPercent() * ZoomOutFactor);
        m_view->setScalingMethod(m_state.preferences.ScaleMethod);
        m_view->Display();
    });
    connect(m_view, &ImageView::SelectionFinished, this, &FrmImage::selectionFinished);
    // A press on the magnifier zooms at once, in without a modifier and out with one. The old
    // percentage has to be stored before the change, because startOverlayDrag puts it back when
    // the press turns into a drag.
    connect(m_overlay, &ImageView::ViewMouseDown, this, [this](int, int modifiers, int, int) {
        m_overlayZoomBeforePress = m_overlay->ZoomPercent();
        m_overlay->setZoomPercent(m_overlay->ZoomPercent() * (modifiers != 0 ? ZoomOutFactor : ZoomInFactor));
        m_overlay->Display();
    });

    // Keys every viewer has, beside the menu's own: they act while this window has the focus.
    auto key = [this](const QKeySequence &seq, auto slot) {
        auto *s = new QShortcut(seq, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoomByKey(ZoomInFactor); });
    // On many keyboards plus is Shift with the equals key, so this lets Ctrl with that key zoom in
    // without Shift.
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoomByKey(ZoomInFactor); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoomByKey(ZoomOutFactor); });
    key(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { fitInWindow(); });
}

// Input can fail in two ways. Text that is not numeric returns before anything is touched. A
// number out of range keeps the current magnification, but the window still switches to the
// Customize entry and to zoom mode.
void FrmImage::customizeMagnification()
{
    const std::optional<QString> answer = m_state.prompter->input(
        QStringLiteral("Enter magnification."), QStringLiteral("Customize"),
        QString::number(m_view->ZoomPercent(), 'g', 10));
    const CustomMagnification typed = ParseCustomMagnification(answer.value_or(QString()));
    if (!typed.numeric)
        return;
    for (QAction *a : std::as_const(m_zoomEntries))
        a->setChecked(false);
    action(QStringLiteral("mnuFit"))->setChecked(false);
    QAction *customize = action(QStringLiteral("mnuCustomize"));
    customize->setChecked(true);
    // The view shows its stored percentage as it stands only in this mode; in a fit mode the scale
    // comes from the geometry instead.
    m_view->setFitMode(ViewGeometry::Zoom);
    if (typed.value)
        m_state.imaging.CurrentMagnification = *typed.value;
    else
        qCInfo(lcImaging) << "magnification" << *answer << "is out of range; it stays"
                          << m_state.imaging.CurrentMagnification;
    customize->setText(QStringLiteral("&Customize (%1)").arg(m_state.imaging.CurrentMagnification));
    m_view->setZoomPercent(m_state.imaging.CurrentMagnification);
    m_view->setScalingMethod(m_state.preferences.ScaleMethod);
    m_view->Display();
    m_state.imaging.FitToWindow = false;
}

// Switches off when the overlay shows or any selection is armed, whichever action armed it.
// Switching on only arms the selection: the overlay appears later, in selectionFinished, once a
// rectangle has been drawn.
void FrmImage::toggleMagnifier()
{
    QAction *zoom = action(QStringLiteral("mnuZoom"));
    if (m_overlay->isVisible() || m_view->SelectionEnabled()) {
        m_state.imaging.PendingImageAction = ImageAction::None;
        m_view->setSelectionEnabled(false);
        m_view->setViewPointer(0);
        m_overlay->hide();
        zoom->setChecked(false);
        return;
    }
    m_state.imaging.PendingImageAction = ImageAction::Zoom;
    m_view->setSelectionEnabled(true);
    m_view->setViewPointer(2);
    zoom->setChecked(true);
}

// Unlike toggleMagnifier this goes by the pointer, leaves the menu entry's check mark alone and
// refuses a drawing. The tests are ordered so that an overlay or an armed cross pointer can be
// dismissed whatever kind of image is shown.
void FrmImage::toggleZoomSelection()
{
    auto disarm = [this] {
        m_state.imaging.PendingImageAction = ImageAction::None;
        m_view->setSelectionEnabled(false);
        m_view->setViewPointer(0);
    };
    if (m_overlay->isVisible()) {
        disarm();
        m_overlay->hide();
        return;
    }
    if (m_view->ViewPointer() == 2) {
        disarm();
        return;
    }
    // A drawing has no pixels to magnify.
    if (m_view->ImageKind() == 1)
        return;
    m_state.imaging.PendingImageAction = ImageAction::Zoom;
    m_view->setSelectionEnabled(true);
    m_view->setViewPointer(2);
}

// The corners arrive in page pixels, ordered and clamped by the view, with right and bottom
// belonging to the selection.
void FrmImage::selectionFinished(int left, int top, int right, int bottom)
{
    if (IsSelectionTooSmall(left, top, right, bottom))
        return; // a click: the selection stays armed
    auto fail = [this](const QString &error) {
        m_state.prompter->warning(error + QStringLiteral(" (Select Sub)"));
        // The view is given back so that it does not keep the hourglass and the armed band.
        m_state.imaging.PendingImageAction = ImageAction::None;
        m_view->setSelectionEnabled(false);
        m_view->setViewPointer(0);
    };
    // 11 is the wait cursor. Each way out below this line has to set the pointer back to 0, which
    // is why errors go through fail.
    m_view->setViewPointer(11);
    m_view->setRegion(left, top, right, bottom);
    // Remembered before the action runs, so that autoZoom can copy the same rectangle again
    // without a new selection.
    m_state.imaging.LastSelection = {float(left), float(top), float(right), float(bottom)};
    if (m_state.imaging.PendingImageAction == ImageAction::Copy) {
        if (!m_view->CopyRegion())
            return fail(m_view->ErrString());
    } else if (m_state.imaging.PendingImageAction == ImageAction::Zoom) {
        // The overlay covers 90 percent of the view with a margin of 5 percent: in a view of 1000
        // by 800 it sits at 50, 40 and measures 900 by 720.
        m_overlay->setGeometry(int(m_view->width() * 0.05), int(m_view->height() * 0.05),
            int(m_view->width() * 0.9), int(m_view->height() * 0.9));
        QCoreApplication::processEvents();
        // The clipboard carries the piece from the page to the overlay, so it holds the selected
        // piece afterwards.
        if (!m_view->CopyRegion())
            return fail(m_view->ErrString());
        if (!m_overlay->PasteClipboard())
            return fail(m_overlay->ErrString());
        m_overlay->setZoomPercent(MagnifierZoomPercent(m_view->FitMode(), m_state.imaging.CurrentMagnification,
            m_view->ResolutionX(), screenDpi()));
        m_view->setScalingMethod(m_state.preferences.ScaleMethod);
        m_overlay->setScalingMethod(m_state.preferences.ScaleMethod);
        m_overlay->OverlayOption = true;
        m_overlay->Display();
        m_overlay->show();
        m_overlay->raise();
        // This branch returns before the common ending, so it disarms the selection and resets the
        // pointer itself.
        m_view->setSelectionEnabled(false);
        m_view->setViewPointer(0);
        QCoreApplication::processEvents();
        // The band is a widget of its own and already gone; the page keeps its rotation and
        // inversion, which a reload of the file would drop.
        m_view->Display();
        return;
    }
    m_state.imaging.PendingImageAction = ImageAction::None;
    m_view->setSelectionEnabled(false);
    m_view->setViewPointer(0);
}

// Magnifies the last selection once more, without arming anything. The overlay is placed at the
// top left with a size worked out from the selection, the page's resolution and the view's size.
void FrmImage::autoZoom()
{
    const std::array<float, 4> s = m_state.imaging.LastSelection;
    if (IsSelectionTooSmall(s[0], s[1], s[2], s[3]))
        return;
    m_view->setRegion(int(s[0]), int(s[1]), int(s[2]), int(s[3]));
    // If the copy fails the paste is not tried, so an older picture on the clipboard does not end
    // up in the overlay.
    if (!m_view->CopyRegion() || !m_overlay->PasteClipboard()) {
        qCInfo(lcImaging) << "AutoZoom stops:" << m_view->ErrString() << m_overlay->ErrString();
        return;
    }
    const double dpi = screenDpi();
    // A twip is 1/1440 inch: at 96 dpi a view 960 pixels wide is 10 inches, or 14400 twips. The
    // result is turned back into pixels with the same dpi.
    const QSizeF viewTwips(twips::fromPixels(m_view->width(), dpi), twips::fromPixels(m_view->height(), dpi));
    const std::optional<QSizeF> size = AutoZoomOverlayTwips(s, m_view->ResolutionX(), viewTwips);
    if (!size) {
        qCInfo(lcImaging) << "AutoZoom stops: the page has no horizontal resolution";
        return;
    }
    m_overlay->setGeometry(0, 0, twips::toPixels(size->width(), dpi), twips::toPixels(size->height(), dpi));
    m_overlay->Display();
    m_overlay->show();
    m_overlay->raise();
}

void FrmImage::invertImage()
{
    if (!m_view->Invert())
        qCInfo(lcImaging) << "Invert:" << m_view->ErrString();
    m_view->Display();
}

void FrmImage::rotateImage(int degrees)
{
    // The rotation is not written to the file: the mark lets the next page move reload it.
    if (!m_view->ImagePath().isEmpty())
        m_view->setTag(RotationTag(m_view->ImagePath(), m_view->CurrentPage()));
    if (!m_view->Rotate(Qt::black, degrees))
        qCInfo(lcImaging) << "Rotate:" << m_view->ErrString();
    m_view->setZoomPercent(m_state.imaging.CurrentMagnification);
    m_view->setScalingMethod(m_state.preferences.ScaleMethod);
    m_view->Display();
}

// The view's values follow the edits. A page of 1700 by 2200 turned by 90 degrees is reported as
// 2200 wide and 1700 high.
void FrmImage::showInfo()
{
    ImageInfoValues v;
    v.height = m_view->ImageHeight();
    v.width = m_view->ImageWidth();
    v.resolutionX = m_view->ResolutionX();
    v.resolutionY = m_view->ResolutionY();
    v.colors = m_view->ColorCount();
    v.palette = m_view->PaletteInfo();
    v.scaleMethod = m_state.preferences.ScaleMethod;
    v.unsquash = m_view->AspectCorrection();
    m_state.prompter->plain(ImageInfoText(v));
}

// While the magnifier is visible the keys belong to it and the page keeps its zoom.
void FrmImage::zoomByKey(double factor)
{
    if (m_overlay->isVisible()) {
        m_overlay->setZoomPercent(SteppedZoom(m_overlay->ZoomPercent(), factor));
        m_overlay->Display();
        return;
    }
    if (m_view->ImagePath().isEmpty())
        return;
    m_view->setScalingMethod(m_state.preferences.ScaleMethod);
    // zoomAround leaves any fit mode and repaints by itself, so no Display call follows.
    m_view->zoomAround(QPointF(m_view->viewport()->rect().center()), factor);
}

/*
 * Shows one page of an image file, or a picture from the clipboard, with zoom, scrolling, edits
 * and a selection band. An opened document arrives in adoptOpened; requestPage then takes the page
 * from the cache or starts a decode that ends in decodeFinished. The pixels go from m_source
 * through the edit list to m_shown, and renderVisible scales the visible part for paintEvent.
 * Openings and decodes finish later than they are asked for, so their results are compared with
 * the present state before they are used.
 */
#include "imaging/ui/imageview.h"
#include "imaging/pagedrawing.h"

#include "imaging/imagewriter.h"

#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imageops.h"
#include "imaging/log.h"
#include "imaging/pagecache.h"
#include "imaging/viewoperations.h"
#include "imaging/viewrender.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QSemaphore>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Counts by storage format, not by the colours really used. An indexed image with 16 palette
// entries or fewer counts as 16 colours, one with 17 as 256, and formats not named here as
// 16777216.
qint64 colorsOf(const QImage &img)
{
    switch (img.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 2;
    case QImage::Format_Indexed8:
        return img.colorCount() <= 16 ? 16 : 256;
    case QImage::Format_Grayscale8:
        return 256;
    default:
        return 16777216;
    }
}

double dpiOf(int dotsPerMeter)
{
    return dotsPerMeter > 0 ? std::round(dotsPerMeter * 0.0254) : 0;
}

} // namespace

ImageView::ImageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    // Grey around the page, so that a fitted white page shows where it ends.
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Base, QColor(0x80, 0x80, 0x80));
    viewport()->setPalette(pal);
    viewport()->setMouseTracking(false);
    horizontalScrollBar()->setSingleStep(50);
    verticalScrollBar()->setSingleStep(50);
    // As a child of the viewport the band shares the coordinates of the mouse events, and hiding
    // it uncovers the page without a new rendering.
    m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_band->hide();
}

ImageView::~ImageView()
{
    // The workers only touch the shared document and cache; let them finish without us.
    if (m_watcher)
        m_watcher->disconnect(this);
    if (m_openWatcher)
        m_openWatcher->disconnect(this);
}

// Drops the file and everything derived from it. Zoom, fit mode, pointer, region and tag are kept,
// so the next file opens with the view settings of the last one.
void ImageView::unload()
{
    m_path.clear();
    m_failedPath.clear();
    m_doc.reset();
    m_page = 0;
    m_source = QImage();
    m_shown = QImage();
    m_pasted = false;
    m_edits.clear();
    m_failure.clear();
    m_aspect = 1;
    m_wantedPage = -1;
    m_opening = false;
    // The finished opening holds its document; let the document go with the file.
    if (m_openWatcher)
        m_openWatcher->setFuture(QFuture<OpenResult>());
    // openFinished compares this number with the one noted when its opening began, which makes any
    // earlier opening void.
    ++m_generation;
    m_rendered = QImage();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

// Returns once the outlines are known, not the pixels: true may come back while the first page is
// still being decoded. An empty path just unloads and counts as success.
bool ImageView::setImagePath(const QString &path)
{
    setImagePathAsync(path);
    if (path.isEmpty())
        return true;
    if (m_opening)
        waitForOutlines();
    return m_doc != nullptr;
}

// When the cache can answer at once the result is adopted before this returns, so imagePathLoaded
// may be emitted inside the call. Otherwise m_opening stays set until openFinished or a waiting
// caller adopts the result.
void ImageView::setImagePathAsync(const QString &path)
{
    unload();
    m_error.clear();
    if (path.isEmpty()) {
        viewport()->update();
        return;
    }
    m_path = path;
    // The same path set again is a reload: the cache reads a file changed on disk afresh.
    const QFuture<OpenResult> opening = DocumentCache::instance().openAsync(path);
    if (opening.isFinished()) {
        adoptOpened(opening.result());
        return;
    }
    if (!m_openWatcher) {
        m_openWatcher = new QFutureWatcher<OpenResult>(this);
        connect(m_openWatcher, &QFutureWatcherBase::finished, this, &ImageView::openFinished);
    }
    // Both values are set before the watcher gets the future, because openFinished judges by them
    // whether the result still counts.
    m_opening = true;
    m_openGeneration = m_generation;
    m_openWatcher->setFuture(opening);
    updatePointer();
    viewport()->update();
}

// Waits at most msec for the outlines. Pending means that the loading notice has been painted and
// the result will come through openFinished. If the file arrives in time it is adopted here, which
// clears m_opening, so the watcher's own signal finds nothing left to do.
ImageView::OpenState ImageView::openFile(const QString &path, int msec)
{
    setImagePathAsync(path);
    if (path.isEmpty())
        return OpenState::Loaded;
    if (m_opening) {
        if (!openArrivesWithin(msec)) {
            viewport()->repaint();
            return OpenState::Pending;
        }
        adoptOpened(m_openWatcher->future().result());
    }
    return m_doc ? OpenState::Loaded : OpenState::Failed;
}

void ImageView::openFinished()
{
    // An unload or a later load since then has replaced this one. The future's own state is
    // asked as well, so that a signal left over from a replaced future can never block here.
    if (!m_opening || m_openGeneration != m_generation || !m_openWatcher->future().isFinished())
        return;
    adoptOpened(m_openWatcher->result());
}

// A document without pages is treated like a failed opening. On failure the name moves to
// m_failedPath, so that paintEvent can still print it while m_path is empty. On success the page
// is requested before the signal, so for a cached page pageShown is emitted ahead of
// imagePathLoaded.
void ImageView::adoptOpened(const OpenResult &r)
{
    m_opening = false;
    if (!r.document || r.document->pageCount() < 1) {
        const QString reason = r.error.isEmpty() ? QStringLiteral("The file holds no page.") : r.error;
        qCInfo(lcImaging) << "cannot show" << m_path << "-" << reason;
        m_failedPath = m_path;
        m_path.clear();
        showFailure(reason);
        updatePointer();
        emit imagePathLoaded(false);
        return;
    }
    m_doc = r.document;
    requestPage();
    emit imagePathLoaded(true);
}

void ImageView::waitForOutlines()
{
    // The caller goes on with the outlines at once, so this blocks instead of running the event
    // loop: events run here (queued calls, a box from another window) could re-enter the window
    // halfway through its load. A file slow to open still says that it is loading.
    if (!openArrivesWithin(LoadingNoticeMs))
        viewport()->repaint();
    // The watcher still reports this future later; by then adoptOpened has cleared m_opening and
    // openFinished returns at once.
    QFuture<OpenResult> opening = m_openWatcher->future();
    opening.waitForFinished();
    adoptOpened(opening.result());
}

// Waits for a future with a time limit by letting its continuation release a semaphore. The launch
// is synchronous, so the continuation needs no event loop in this blocked thread. The semaphore is
// shared because after a timeout the continuation can still run when this method has long
// returned.
bool ImageView::openArrivesWithin(int msec)
{
    QFuture<OpenResult> opening = m_openWatcher->future();
    auto done = std::make_shared<QSemaphore>();
    opening.then(QtFuture::Launch::Sync, [done](QFuture<OpenResult>) { done->release(); });
    return done->tryAcquire(1, msec);
}

// m_error is the last error text of any operation, while m_failure marks the view itself as
// failed: paintEvent prints it and isBusy stops reporting work.
void ImageView::showFailure(const QString &reason)
{
    m_error = reason;
    m_failure = reason;
    viewport()->update();
}

int ImageView::PageCount() const
{
    if (m_pasted)
        return 1;
    return m_doc ? m_doc->pageCount() : 0;
}

// Pages count from 0, while the error text counts from 1. The file is checked for changes first,
// since its page count may be different now. Asking for the page already shown keeps it, unless it
// was edited or pasted over: then the edits are dropped and the file's own page is requested
// again.
bool ImageView::setCurrentPage(int page)
{
    reopenChangedFile();
    if (!m_doc || page < 0 || page >= m_doc->pageCount()) {
        m_error = QStringLiteral("Page %1 is not in the image.").arg(page + 1);
        return false;
    }
    m_error.clear();
    if (page == m_page && !m_pasted && m_edits.isEmpty() && (!m_shown.isNull() || isBusy()))
        return true;
    m_page = page;
    m_pasted = false;
    m_edits.clear();
    m_source = QImage();
    m_shown = QImage();
    m_rendered = QImage();
    // Another page starts at its top left, whatever part of the last one was in view.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    requestPage();
    return true;
}

// Returns true when the file had changed, even if reading it again failed, so callers must test
// m_doc afterwards. The page index is held within the new count: index 7 in a file that now has 5
// pages becomes 4.
bool ImageView::reopenChangedFile()
{
    // A file rewritten, appended to or replaced by another program since it was opened: the old
    // outlines point at the wrong places, so the file is read again and the page kept where the
    // file still has it.
    if (!m_doc || m_pasted || !m_doc->isStale())
        return false;
    qCInfo(lcImaging) << m_path << "changed on disk; reading it again";
    QString error;
    std::shared_ptr<ImageDocument> doc = DocumentCache::instance().open(m_path, &error);
    m_source = QImage();
    m_shown = QImage();
    m_rendered = QImage();
    if (!doc || doc->pageCount() < 1) {
        m_doc.reset();
        m_failedPath = m_path;
        showFailure(error.isEmpty() ? QStringLiteral("The file holds no page.") : error);
        return true;
    }
    m_doc = std::move(doc);
    m_page = qBound(0, m_page, m_doc->pageCount() - 1);
    return true;
}

void ImageView::requestPage()
{
    if (!m_doc)
        return;
    // Reading a changed file again can leave no document, hence the second test.
    reopenChangedFile();
    if (!m_doc)
        return;
    // A page already decoded (by this window or another one on the file) shows at once.
    const QImage cached = PageCache::instance().find(m_doc->id(), m_page);
    if (!cached.isNull()) {
        m_wantedPage = -1;
        m_source = cached;
        applyEdits();
        updateScrollBars();
        viewport()->update();
        emit pageShown();
        prefetchFollowingPage();
        return;
    }
    // The view runs one decode at a time. If the user leaves page 2 for 3, 4 and 5 while 2 is
    // being decoded, nothing new starts; when 2 is done decodeFinished finds it stale and requests
    // page 5.
    if (m_watcher && m_watcher->isRunning()) {
        if (m_decodingDoc == m_doc->id() && m_decodingPage == m_page)
            m_wantedPage = -1;
        else
            m_wantedPage = m_page;
    } else {
        startDecode(m_page);
    }
    updatePointer();
    updateScrollBars();
    viewport()->update();
}

void ImageView::startDecode(int page)
{
    if (!m_watcher) {
        m_watcher = new QFutureWatcher<PageResult>(this);
        connect(m_watcher, &QFutureWatcherBase::finished, this, &ImageView::decodeFinished);
    }
    // The result names its page but not its document, so the document's id is noted here for
    // decodeFinished to compare.
    m_wantedPage = -1;
    m_decodingPage = page;
    m_decodingDoc = m_doc->id();
    m_watcher->setFuture(m_doc->pageAsync(page));
}

// A result is taken only if the document and page are still the current ones, no pixels have
// arrived another way and no picture was pasted. pageShown is emitted for an unreadable page as
// well, so listeners hear of both outcomes.
void ImageView::decodeFinished()
{
    const PageResult r = m_watcher->result();
    const quint64 doneDoc = m_decodingDoc;
    m_decodingPage = -1;
    m_decodingDoc = 0;
    if (m_doc && doneDoc == m_doc->id() && r.page == m_page && m_source.isNull() && !m_pasted) {
        if (r.image.isNull()) {
            const QString reason = r.error.isEmpty() ? QStringLiteral("The page cannot be read.") : r.error;
            qCWarning(lcImaging) << "page" << r.page + 1 << "of" << m_path << "cannot be shown:" << reason;
            showFailure(reason);
        } else {
            m_source = r.image;
            applyEdits();
        }
        updatePointer();
        updateScrollBars();
        viewport()->update();
        emit pageShown();
        prefetchFollowingPage();
        return;
    }
    // The result is stale: decode the page that is wanted now, if it still has to be.
    if (m_doc && m_source.isNull() && !m_pasted)
        requestPage();
    else
        updatePointer();
}

void ImageView::prefetchFollowingPage()
{
    // Paging forward is what users do most: the page after the one shown is decoded while
    // they read, so the next Page Down finds it ready. It starts once the shown page is drawn,
    // so that on a small machine its decode does not hold up that drawing.
    if (!m_doc || m_pasted)
        return;
    // The timer holds the document weakly, so a waiting prefetch does not keep a closed file in
    // memory. If the user has moved to another page or file by the time it fires, nothing is
    // fetched.
    QTimer::singleShot(0, this, [this, doc = std::weak_ptr<ImageDocument>(m_doc), page = m_page] {
        const std::shared_ptr<ImageDocument> d = doc.lock();
        if (d && d == m_doc && page == m_page && !m_pasted)
            d->prefetch(page + 1);
    });
}

// Busy means that pixels are still expected, from an opening or a decode. A recorded failure ends
// it, as otherwise the busy pointer would stay for good.
bool ImageView::isBusy() const
{
    return (m_doc || m_opening) && !m_pasted && m_source.isNull() && m_failure.isEmpty();
}

// Starts from the untouched m_source each time and replays the edits in the order they were made.
// Edits requested before the page was decoded thus take effect when it arrives. Without edits
// m_shown simply shares the pixels of m_source.
void ImageView::applyEdits()
{
    QImage img = m_source;
    for (Edit e : m_edits) {
        switch (e) {
        case Edit::Rotate90:
            img = RotatePage(img, 90);
            break;
        case Edit::Rotate180:
            img = RotatePage(img, 180);
            break;
        case Edit::Rotate270:
            img = RotatePage(img, 270);
            break;
        case Edit::Invert:
            img = InvertPage(img);
            break;
        case Edit::Reduce:
            img = ReduceToColors(img, 256);
            break;
        }
    }
    m_shown = img;
    m_rendered = QImage();
}

PageInfo ImageView::pageOutline(int page) const
{
    return m_doc ? m_doc->pageInfo(page) : PageInfo();
}

// Begins with the file's outline and corrects it by what the shown pixels tell. A pasted picture
// has no outline, so its values come from the picture itself.
PageInfo ImageView::shownInfo() const
{
    PageInfo info;
    if (m_doc && !m_pasted)
        info = m_doc->pageInfo(m_page);
    if (!m_shown.isNull()) {
        // A quarter turn is recognised by its size: an outline of 1700 by 2200 with a shown width
        // of 2200 means that the sides, and with them the two resolutions, change places. A square
        // page gives no such sign and keeps its outline.
        const bool swapped = m_shown.width() != info.ImageWidth && m_shown.width() == info.ImageHeight
            && info.ImageWidth != info.ImageHeight;
        if (m_pasted) {
            info.ImageWidth = m_shown.width();
            info.ImageHeight = m_shown.height();
            info.ResolutionX = dpiOf(m_shown.dotsPerMeterX());
            info.ResolutionY = dpiOf(m_shown.dotsPerMeterY());
            info.ColorCount = colorsOf(m_shown);
            info.PaletteInfo = m_shown.colorCount();
        } else if (swapped) {
            std::swap(info.ImageWidth, info.ImageHeight);
            std::swap(info.ResolutionX, info.ResolutionY);
        }
        if (m_edits.contains(Edit::Reduce)) {
            info.ColorCount = colorsOf(m_shown);
            info.PaletteInfo = m_shown.colorCount();
        }
    }
    return info;
}

int ImageView::ImageWidth() const { return shownInfo().ImageWidth; }
int ImageView::ImageHeight() const { return shownInfo().ImageHeight; }
double ImageView::ResolutionX() const { return shownInfo().ResolutionX; }
double ImageView::ResolutionY() const { return shownInfo().ResolutionY; }
qint64 ImageView::ColorCount() const { return shownInfo().ColorCount; }
int ImageView::PaletteInfo() const { return shownInfo().PaletteInfo; }
int ImageView::ImageKind() const { return shownInfo().ImageKind; }

// Until the page is decoded the outline supplies the size, so the scroll bars and the loading
// panel already fit the page.
QSize ImageView::pageSize() const
{
    if (!m_shown.isNull())
        return m_shown.size();
    const PageInfo info = shownInfo();
    return QSize(info.ImageWidth, info.ImageHeight);
}

// Zero, negative, infinite and NaN values are ignored and the old zoom stays. Nothing is repainted
// until Display is called.
void ImageView::setZoomPercent(double percent)
{
    if (percent > 0 && std::isfinite(percent))
        m_zoom = percent;
}

ViewGeometry ImageView::geometryNow() const
{
    return ViewGeometry::compute(pageSize(), m_zoom, m_fitMode, m_aspect, viewport()->size());
}

// In a fit mode the stored zoom is not what the user sees, so the percentage is taken from the
// horizontal scale: 0.42 gives 42.
double ImageView::shownPercent() const
{
    if (m_fitMode == ViewGeometry::Zoom)
        return m_zoom;
    return geometryNow().scaleX * 100;
}

// Zooms so that the page point under viewPoint stays where it is. It begins from the percentage
// really shown, so leaving a fit mode does not jump to an old zoom value.
void ImageView::zoomAround(QPointF viewPoint, double factor)
{
    const ViewGeometry before = geometryNow();
    const double percent = SteppedZoom(shownPercent(), factor);
    if (!(percent > 0))
        return;
    m_fitMode = ViewGeometry::Zoom;
    setZoomPercent(percent);
    const ViewGeometry after = geometryNow();
    // Both new offsets are worked out from the old scroll values before the ranges change, since a
    // smaller range would clip those values. The ranges then have to be updated before setValue,
    // which clips to them: with an old maximum of 400, an offset of 900 would end at 400.
    const int x = ScrollKeepingPoint(ScrollX(), viewPoint.x(), before.origin.x(), after.origin.x(), before.scaleX,
        after.scaleX);
    const int y = ScrollKeepingPoint(ScrollY(), viewPoint.y(), before.origin.y(), after.origin.y(), before.scaleY,
        after.scaleY);
    updateScrollBars();
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    Display();
}

int ImageView::ScrollX() const { return horizontalScrollBar()->value(); }
int ImageView::ScrollY() const { return verticalScrollBar()->value(); }

void ImageView::setScrollX(int x)
{
    // setValue clips to the current range, so the range is brought up to date with the zoom and
    // page first.
    updateScrollBars();
    horizontalScrollBar()->setValue(x);
}

void ImageView::setScrollY(int y)
{
    updateScrollBars();
    verticalScrollBar()->setValue(y);
}

void ImageView::updateScrollBars()
{
    const ViewGeometry g = geometryNow();
    horizontalScrollBar()->setRange(0, g.maxScrollX);
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    verticalScrollBar()->setRange(0, g.maxScrollY);
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
}

// Switching off in the middle of a drag also gives up the band, and no SelectionFinished follows
// for it.
void ImageView::setSelectionEnabled(bool on)
{
    m_selectionEnabled = on;
    if (!on) {
        m_dragging = false;
        m_band->hide();
    }
}

void ImageView::setViewPointer(int pointer)
{
    m_viewPointer = pointer;
    updatePointer();
}

// 2 is the cross for an armed selection and 11 the hourglass; both win over the loading state. Any
// other value gives the arrow, or the busy arrow while pixels are awaited.
void ImageView::updatePointer()
{
    switch (m_viewPointer) {
    case 2:
        viewport()->setCursor(Qt::CrossCursor);
        break;
    case 11:
        viewport()->setCursor(Qt::WaitCursor);
        break;
    default:
        if (isBusy())
            viewport()->setCursor(Qt::BusyCursor);
        else
            viewport()->setCursor(Qt::ArrowCursor);
        break;
    }
}

void ImageView::setRegion(int left, int top, int right, int bottom)
{
    RegionLeft = left;
    RegionTop = top;
    RegionRight = right;
    RegionBottom = bottom;
}

// Makes earlier setter calls visible. It only schedules the painting, so several calls in a row
// cost one repaint.
void ImageView::Display()
{
    updateScrollBars();
    updatePointer();
    viewport()->update();
}

bool ImageView::CopyRegion()
{
    if (m_shown.isNull()) {
        m_error = QStringLiteral("No image to copy.");
        return false;
    }
    // A QRect built from two points includes both corners: 10 to 19 is 10 pixels wide.
    const QRect region(QPoint(RegionLeft, RegionTop), QPoint(RegionRight, RegionBottom));
    QImage part = CopyPageRegion(m_shown, region);
    if (part.format() == QImage::Format_Mono || part.format() == QImage::Format_MonoLSB)
        part = part.convertToFormat(QImage::Format_RGB32);
    QGuiApplication::clipboard()->setImage(part);
    return true;
}

// The picture takes the place of the page while the document stays open behind it. m_pasted keeps
// a decode that ends later from overwriting it, and setCurrentPage brings the file's page back. A
// failed paste leaves the view unchanged apart from the error text.
bool ImageView::PasteClipboard()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage()) {
        m_error = QStringLiteral("The clipboard holds no picture.");
        return false;
    }
    const QImage img = qvariant_cast<QImage>(mime->imageData());
    if (img.isNull()) {
        m_error = QStringLiteral("The clipboard holds no picture.");
        return false;
    }
    ++m_generation;
    m_pasted = true;
    m_edits.clear();
    m_failure.clear();
    m_source = img;
    m_shown = img;
    m_rendered = QImage();
    updateScrollBars();
    viewport()->update();
    return true;
}

bool ImageView::Rotate(const QColor &, int degrees)
{
    Edit e;
    // Brings negative and large angles into 0 to 359: -90 becomes 270 and 450 becomes 90. 0 and
    // angles between the quarter turns are refused.
    switch (((degrees % 360) + 360) % 360) {
    case 90:
        e = Edit::Rotate90;
        break;
    case 180:
        e = Edit::Rotate180;
        break;
    case 270:
        e = Edit::Rotate270;
        break;
    default:
        m_error = QStringLiteral("Rotation by %1 degrees is not supported.").arg(degrees);
        return false;
    }
    if (!m_doc && !m_pasted && !m_opening) {
        m_error = QStringLiteral("No image to rotate.");
        return false;
    }
    // The edit is noted even while the file is still opening or decoding; applyEdits replays it
    // once there are pixels.
    m_edits.append(e);
    if (!m_source.isNull())
        applyEdits();
    return true;
}

bool ImageView::Invert()
{
    if (!m_doc && !m_pasted && !m_opening) {
        m_error = QStringLiteral("No image to invert.");
        return false;
    }
    m_edits.append(Edit::Invert);
    if (!m_source.isNull())
        applyEdits();
    return true;
}

bool ImageView::ReduceColors(bool, bool, int colors)
{
    if (!m_doc && !m_pasted && !m_opening) {
        m_error = QStringLiteral("No image to reduce.");
        return false;
    }
    if (colors != 256) {
        m_error = QStringLiteral("Only a reduction to 256 colours is supported.");
        return false;
    }
    // The reduction is listed once and keeps its place among the edits, so asking for it again
    // changes nothing.
    if (!m_edits.contains(Edit::Reduce))
        m_edits.append(Edit::Reduce);
    if (!m_source.isNull())
        applyEdits();
    return true;
}

// Printing and saving need the pixels at once, so a page not yet decoded is decoded here and the
// caller waits. A background decode of the same page that ends later finds m_source filled and
// leaves it alone. An image still being opened is refused, because its page is not known yet.
QImage ImageView::shownImageNow()
{
    if (m_opening) {
        m_error = QStringLiteral("The image is still being opened.");
        return {};
    }
    if (m_shown.isNull() && m_doc) {
        reopenChangedFile();
    }
    // Reading the changed file again may have dropped the document, so it is tested once more.
    if (m_shown.isNull() && m_doc) {
        QString error;
        m_source = m_doc->page(m_page, &error);
        if (m_source.isNull()) {
            m_error = error;
            return {};
        }
        applyEdits();
        viewport()->update();
    }
    return m_shown;
}

bool ImageView::PrintPage(QPainter &painter, const QRectF &rect)
{
    const QImage img = shownImageNow();
    if (img.isNull()) {
        // With a document or an opening at hand, shownImageNow has already given the more exact
        // reason, and that text is kept.
        if (!m_doc && !m_opening)
            m_error = QStringLiteral("No image to print.");
        return false;
    }
    DrawPageOnDevice(painter, img, rect);
    return true;
}

bool ImageView::SaveFile(const QString &target)
{
    const QImage img = shownImageNow();
    if (img.isNull()) {
        if (!m_doc && !m_opening)
            m_error = QStringLiteral("No image to save.");
        return false;
    }
    SaveSettings settings;
    settings.SaveOptions = SaveOptions;
    settings.SaveSettingA = SaveSettingA;
    settings.SaveSettingB = SaveSettingB;
    settings.AppendPage = AppendPage;
    // The right and bottom edges are inclusive, so equal corners still name one pixel. Corners in
    // the wrong order pass no region on.
    if (RegionRight >= RegionLeft && RegionBottom >= RegionTop)
        settings.Region = QRect(QPoint(RegionLeft, RegionTop), QPoint(RegionRight, RegionBottom));
    QString error;
    // The leading colons pick the free function; without them the name would mean this method.
    if (!::SaveFile(img, target, settings, &error)) {
        m_error = error;
        return false;
    }
    return true;
}

bool ImageView::PrintPage(QPaintDevice *device, const QRectF &rect)
{
    if (!device) {
        m_error = QStringLiteral("No print device.");
        return false;
    }
    // The painter is local, so drawing on the device ends when this method returns.
    QPainter painter(device);
    if (!painter.isActive()) {
        m_error = QStringLiteral("The print device cannot be drawn on.");
        return false;
    }
    return PrintPage(painter, rect);
}

void ImageView::setTag(const QString &text)
{
    m_tag = text;
    setProperty("tag", text);
}

// Returns the visible part of the page at its final size and writes its place, in logical pixels,
// to at. When nothing is visible it returns a null image and leaves at untouched.
QImage ImageView::renderVisible(const ViewGeometry &g, QPointF *at)
{
    const QSize page = m_shown.size();
    const QRect src = g.visibleImageRect(page, viewport()->size(), ScrollX(), ScrollY());
    if (src.isEmpty())
        return QImage();
    // Sizes and scroll offsets stay in logical pixels; the drawing itself is made in the
    // screen's real pixels, so that a high-density screen shows the scan's detail instead of
    // every logical pixel doubled.
    const double ratio = viewport()->devicePixelRatioF();
    const QRectF t = g.imageToView(QRectF(src), ScrollX(), ScrollY());
    // The edges are rounded, not the size, so that the picture starts and ends on whole device
    // pixels. At a ratio of 1.5, edges at 10 and 110.5 become 15 and 166, which makes it 151
    // pixels wide, drawn at logical 10.
    const QPoint deviceTopLeft(int(std::lround(t.left() * ratio)), int(std::lround(t.top() * ratio)));
    const QPoint deviceBottomRight(int(std::lround(t.right() * ratio)), int(std::lround(t.bottom() * ratio)));
    const QSize pixels(deviceBottomRight.x() - deviceTopLeft.x(), deviceBottomRight.y() - deviceTopLeft.y());
    if (pixels.isEmpty())
        return QImage();
    *at = QPointF(deviceTopLeft) / ratio;
    // Everything that affects the result is compared, so a repaint with nothing changed reuses the
    // last rendering. cacheKey tells one image from another without comparing pixels.
    if (m_rendered.isNull() || m_renderedKey != m_shown.cacheKey() || m_renderedSource != src
        || m_renderedTarget != pixels || m_renderedMethod != m_scalingMethod || m_renderedRatio != ratio) {
        m_rendered = RenderPageAreaAtRatio(m_shown, src, QSizeF(pixels) / ratio, ratio, m_scalingMethod);
        m_renderedKey = m_shown.cacheKey();
        m_renderedSource = src;
        m_renderedTarget = pixels;
        m_renderedMethod = m_scalingMethod;
        m_renderedRatio = ratio;
    }
    return m_rendered;
}

void ImageView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    if (!m_failure.isEmpty()) {
        // A file that cannot be shown says so in place of the image, without a box, so that
        // browsing through a directory goes on.
        p.fillRect(area, Qt::white);
        p.setPen(Qt::black);
        const QString name = QFileInfo(m_path.isEmpty() ? m_failedPath : m_path).fileName();
        p.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
            name + QStringLiteral("\n\n") + m_failure);
        return;
    }
    if (m_shown.isNull()) {
        if (m_opening) {
            // No outline yet: the whole view stands for the page.
            paintLoading(p, QRectF(area), QStringLiteral("Loading %1 ...").arg(QFileInfo(m_path).fileName()));
        } else if (isBusy()) {
            // The outline is known by now, so the light panel stands just where the page will
            // appear.
            const ViewGeometry g = geometryNow();
            const QRectF pageRect = g.imageToView(QRectF(QPointF(0, 0), QSizeF(pageSize())), ScrollX(), ScrollY());
            paintLoading(p, pageRect, QStringLiteral("Loading page %1 ...").arg(m_page + 1));
        }
        return;
    }
    const ViewGeometry g = geometryNow();
    QPointF at;
    const QImage img = renderVisible(g, &at);
    if (!img.isNull())
        p.drawImage(at, img);
}

void ImageView::paintLoading(QPainter &p, const QRectF &pageRect, const QString &text)
{
    const QRect area = viewport()->rect();
    if (!pageRect.isEmpty())
        p.fillRect(pageRect.intersected(QRectF(area)), QColor(0xf0, 0xf0, 0xf0));
    p.setPen(Qt::darkGray);
    p.drawText(area, Qt::AlignCenter, text);
}

void ImageView::resizeEvent(QResizeEvent *e)
{
    // A fit mode takes its scale from the viewport's size, so the scroll ranges have to be worked
    // out again after each resize.
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void ImageView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void ImageView::mousePressEvent(QMouseEvent *e)
{
    m_pressPos = e->position().toPoint();
    m_dragging = false;
    m_dragAsked = false;
    if (m_selectionEnabled && e->button() == Qt::LeftButton) {
        m_dragging = true;
        m_band->setGeometry(QRect(m_pressPos, QSize()));
        m_band->show();
    }
    // Shifting by 25 bits turns Qt's modifier flags into small numbers: Shift 1, Ctrl 2, Alt 4,
    // added up when held together. The signal is sent even when the press starts a selection band.
    emit ViewMouseDown(int(e->button()), int(e->modifiers() >> 25), m_pressPos.x(), m_pressPos.y());
}

void ImageView::mouseMoveEvent(QMouseEvent *e)
{
    if (m_dragging) {
        // Normalized, because a drag up or to the left would otherwise give a rectangle of
        // negative size.
        m_band->setGeometry(QRect(m_pressPos, e->position().toPoint()).normalized());
        return;
    }
    // The pointer must travel the platform's drag distance first, so a slightly shaky click stays
    // a click. m_dragAsked limits this to one request for each press.
    if (Draggable && !m_dragAsked && (e->buttons() & Qt::LeftButton) && (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragAsked = true;
        emit DragStarting(m_pressPos);
    }
}

// One release ends one of three things: a selection, an overlay drag or a click. The early returns
// keep the first two from also being reported as a click.
void ImageView::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_dragging) {
        m_dragging = false;
        m_band->hide();
        const ViewGeometry g = geometryNow();
        const QPointF a = g.viewToImage(QPointF(m_pressPos), ScrollX(), ScrollY());
        const QPointF b = g.viewToImage(e->position(), ScrollX(), ScrollY());
        const QSize page = pageSize();
        // Holds a corner within the page, even when the drag ended outside it: on a page 1700
        // wide, 1712.4 becomes 1699 and -3.2 becomes 0. The inner max keeps the upper limit from
        // going below 0 on an empty page.
        auto clampX = [&](double x) { return std::clamp(int(std::floor(x)), 0, std::max(0, page.width() - 1)); };
        auto clampY = [&](double y) { return std::clamp(int(std::floor(y)), 0, std::max(0, page.height() - 1)); };
        const int left = clampX(std::min(a.x(), b.x()));
        const int right = clampX(std::max(a.x(), b.x()));
        const int top = clampY(std::min(a.y(), b.y()));
        const int bottom = clampY(std::max(a.y(), b.y()));
        emit SelectionFinished(left, top, right, bottom);
        return;
    }
    if (m_dragAsked) {
        m_dragAsked = false;
        return;
    }
    if (e->button() == Qt::LeftButton && viewport()->rect().contains(e->position().toPoint()))
        emit ViewClick();
}

void ImageView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit ViewDoubleClick();
}

void ImageView::wheelEvent(QWheelEvent *e)
{
    if (!(e->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    // Ctrl and the wheel zoom around the pointer, one zoom step per notch.
    const int notches = e->angleDelta().y() / 120;
    // A page or a pasted picture (the magnifier's) can be zoomed; an empty view cannot.
    if (notches == 0 || m_shown.isNull()) {
        e->accept();
        return;
    }
    const double factor = notches > 0 ? ZoomInFactor : ZoomOutFactor;
    for (int i = 0; i < std::abs(notches); ++i)
        zoomAround(e->position(), factor);
    e->accept();
}

void ImageView::keyPressEvent(QKeyEvent *e)
{
    // The window decides what keys do; the view only reports them.
    emit ViewKeyDown(e->key(), int(e->modifiers() >> 25));
    // The key is accepted and not handed to the base class, so arrow and page keys do not scroll
    // the view on their own.
    e->accept();
}

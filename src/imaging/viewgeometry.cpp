/*
 * Turns a page size, zoom, fit mode and aspect correction into one scale per axis, then derives
 * the display size, scroll limits and centring origin from them. The mapping methods use the
 * scales and origin that compute stored, while the scroll offsets come from the caller and are not
 * limited here. visibleImageRect maps two view corners with viewToImage and clips the result to
 * the page.
 */
#include "imaging/viewgeometry.h"

#include <algorithm>
#include <cmath>

namespace {
// Zoom percent is bounded so that a typed or repeated zoom cannot ask for a page of
// billions of screen pixels.
constexpr double minScale = 0.005;
constexpr double maxScale = 64.0;
} // namespace

ViewGeometry ViewGeometry::compute(QSize page, double zoomPercent, int fitMode, double aspect, QSize viewport)
{
    ViewGeometry g;
    if (page.isEmpty())
        return g;
    if (!(aspect > 0) || !std::isfinite(aspect))
        aspect = 1;
    const double w = page.width();
    const double h = page.height();
    const double vw = std::max(1, viewport.width());
    const double vh = std::max(1, viewport.height());
    switch (fitMode) {
    case FitInWindow: {
        // Rows are drawn at k / aspect, so the height is weighed as h / aspect. A 1000 x 1000 page
        // with aspect 0.5 in an 800 x 600 view gives min(0.8, 0.3) = 0.3, hence scales 0.3 and 0.6
        // and a 300 x 600 display.
        const double k = std::min(vw / w, vh / (h / aspect));
        g.scaleX = k;
        g.scaleY = k / aspect;
        break;
    }
    case Stretch:
        g.scaleX = vw / w;
        g.scaleY = vh / h;
        break;
    default:
        g.scaleX = (zoomPercent > 0 ? zoomPercent : 100) / 100.0;
        g.scaleY = g.scaleX / aspect;
        break;
    }
    // The lower bound also keeps viewToImage from dividing by zero.
    g.scaleX = std::clamp(g.scaleX, minScale, maxScale);
    g.scaleY = std::clamp(g.scaleY, minScale, maxScale);
    g.displaySize = QSize(std::max(1, int(std::lround(w * g.scaleX))), std::max(1, int(std::lround(h * g.scaleY))));
    g.maxScrollX = std::max(0, g.displaySize.width() - int(vw));
    g.maxScrollY = std::max(0, g.displaySize.height() - int(vh));
    // A page smaller than the view sits in its middle.
    g.origin = QPoint(std::max(0, (int(vw) - g.displaySize.width()) / 2),
        std::max(0, (int(vh) - g.displaySize.height()) / 2));
    return g;
}

QPointF ViewGeometry::viewToImage(QPointF p, int scrollX, int scrollY) const
{
    return QPointF((p.x() + scrollX - origin.x()) / scaleX, (p.y() + scrollY - origin.y()) / scaleY);
}

QRectF ViewGeometry::imageToView(const QRectF &r, int scrollX, int scrollY) const
{
    return QRectF(r.x() * scaleX + origin.x() - scrollX, r.y() * scaleY + origin.y() - scrollY,
        r.width() * scaleX, r.height() * scaleY);
}

QRect ViewGeometry::visibleImageRect(QSize page, QSize viewport, int scrollX, int scrollY) const
{
    const QPointF a = viewToImage(QPointF(0, 0), scrollX, scrollY);
    const QPointF b = viewToImage(QPointF(viewport.width(), viewport.height()), scrollX, scrollY);
    // Rounding outwards keeps image pixels that are only partly in view.
    const int left = std::max(0, int(std::floor(a.x())));
    const int top = std::max(0, int(std::floor(a.y())));
    const int right = std::min(page.width(), int(std::ceil(b.x())));
    const int bottom = std::min(page.height(), int(std::ceil(b.y())));
    if (right <= left || bottom <= top)
        return QRect();
    return QRect(left, top, right - left, bottom - top);
}

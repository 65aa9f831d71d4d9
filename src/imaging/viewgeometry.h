#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>

// Where a page lands in a view: the view's zoom, fit mode and aspect correction turned into
// screen scales, the scrollable extent and the mapping between view and image pixels.
//
// ZoomPercent 100 shows one image pixel per screen pixel. AspectCorrection is the horizontal
// scale divided by the vertical one: a fax page of 204 x 98 dpi loads with 98 / 204, so its
// rows are drawn about twice as high as its columns are wide and the page looks true to scale.
struct ViewGeometry {
    enum FitModeValue { Zoom = 0,
        FitInWindow = 1,
        Stretch = 2 };

    double scaleX = 1;
    double scaleY = 1;
    QSize displaySize; // the whole page on screen, in screen pixels
    QPoint origin;     // where the page's top-left corner lies when not scrolled
    int maxScrollX = 0;
    int maxScrollY = 0;

    static ViewGeometry compute(QSize page, double zoomPercent, int fitMode, double aspect, QSize viewport);

    // View pixel (with the given scroll offsets) to image pixel, not clipped to the page.
    QPointF viewToImage(QPointF viewPoint, int scrollX, int scrollY) const;
    // Image pixel rectangle to its rectangle in the view.
    QRectF imageToView(const QRectF &imageRect, int scrollX, int scrollY) const;
    // Integer image rectangle that covers what the viewport shows; empty when nothing shows.
    QRect visibleImageRect(QSize page, QSize viewport, int scrollX, int scrollY) const;
};

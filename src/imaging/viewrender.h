#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>

// The scaling methods a view offers (ScalingMethod, from the ScaleMethod setting):
//   0  fastest: every page scaled by nearest pixel;
//   1  colour and grey pages smoothed, two-colour pages by nearest pixel;
//   2  two-colour pages scaled to grey, other pages by nearest pixel;
//   3  two-colour pages scaled to grey, other pages smoothed (the default and the best look).
// Scaling to grey averages the black and white pixels under each screen pixel, so that a
// 300 dpi page reduced to a window keeps thin strokes as grey instead of dropping them.
// Any other value is taken as 3.
enum ScalingMethodValue { ScaleNearest = 0,
    ScaleSmoothColour = 1,
    ScaleGrayOnly = 2,
    ScaleBest = 3 };

bool UsesScaleToGray(int scalingMethod, const QImage &page);

// The part source of a page drawn at the size target with the given scaling method.
QImage RenderPageArea(const QImage &page, const QRect &source, QSize target, int scalingMethod);

// The same for a screen of the given device pixel ratio: target is in logical pixels, the
// result holds the screen's real pixels (target times the ratio) and carries the ratio, so a
// page on a high-density screen is scaled once, to its final pixels, and stays sharp.
QImage RenderPageAreaAtRatio(const QImage &page, const QRect &source, QSizeF target, double devicePixelRatio,
    int scalingMethod);

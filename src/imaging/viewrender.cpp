#include "imaging/viewrender.h"

#include "imaging/imageops.h"

#include <algorithm>
#include <cmath>

namespace {

bool isTwoColour(const QImage &img)
{
    return img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB;
}

int normalised(int method)
{
    return method >= ScaleNearest && method <= ScaleBest ? method : ScaleBest;
}

} // namespace

bool UsesScaleToGray(int scalingMethod, const QImage &page)
{
    const int m = normalised(scalingMethod);
    return isTwoColour(page) && (m == ScaleGrayOnly || m == ScaleBest);
}

QImage RenderPageArea(const QImage &page, const QRect &source, QSize target, int scalingMethod)
{
    const QRect src = source.intersected(page.rect());
    if (src.isEmpty() || target.isEmpty())
        return QImage();
    const QImage part = src == page.rect() ? page : page.copy(src);
    if (part.size() == target)
        return part;
    const int m = normalised(scalingMethod);
    if (isTwoColour(part)) {
        const bool reduces = target.width() < part.width() || target.height() < part.height();
        if (!UsesScaleToGray(m, part) || !reduces)
            // Enlarged two-colour pages stay sharp-edged: there is nothing to average.
            return part.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // A page with unequal resolutions may shrink along one axis and grow along the other:
        // average where it shrinks, then repeat pixels where it grows.
        const QSize reduced(std::min(target.width(), part.width()), std::min(target.height(), part.height()));
        QImage gray = ScaleToGray(part, reduced);
        if (reduced != target)
            gray = gray.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        return gray;
    }
    const bool smooth = m == ScaleSmoothColour || m == ScaleBest;
    return part.scaled(target, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
}

QImage RenderPageAreaAtRatio(const QImage &page, const QRect &source, QSizeF target, double devicePixelRatio,
    int scalingMethod)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const QSize pixels(int(std::lround(target.width() * ratio)), int(std::lround(target.height() * ratio)));
    QImage img = RenderPageArea(page, source, pixels, scalingMethod);
    if (!img.isNull()) {
        // The page itself comes back when no scaling is needed; the ratio goes on a copy's header.
        img.setDevicePixelRatio(ratio);
    }
    return img;
}

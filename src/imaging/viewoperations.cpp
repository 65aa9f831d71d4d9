/*
 * Works out zoom, selection and magnifier values and the texts that go with them, from the
 * arguments alone and without stored state, so the functions can be called in any order.
 * MagnificationEntryCount limits the search for the checked entry, IsSelectionTooSmall guards the
 * overlay size, and SignedNumberText formats the numbers of the information text.
 */
#include "imaging/viewoperations.h"

#include <cmath>
#include <limits>

double SteppedZoom(double currentPercent, double factor)
{
    return std::nearbyint(currentPercent) * factor;
}

bool IsSelectionTooSmall(double left, double top, double right, double bottom)
{
    // Both sides must be short, so a band of 200 x 3 is still a selection. The differences are
    // signed: left and top must be the smaller coordinates.
    return right - left < 10 && bottom - top < 10;
}

int MagnificationEntryCount(const std::array<std::optional<double>, 10> &list)
{
    // Position 0 counts even when it is empty, which is why CheckedMagnificationEntry tests an
    // entry before reading it.
    int n = 1;
    while (n < int(list.size()) && list[size_t(n)])
        ++n;
    return n;
}

int CheckedMagnificationEntry(const std::array<std::optional<double>, 10> &list, int currentMagnification,
    bool fitToWindow)
{
    if (fitToWindow)
        return -1;
    const int n = MagnificationEntryCount(list);
    for (int i = 0; i < n; ++i)
        if (list[size_t(i)] && *list[size_t(i)] == currentMagnification)
            return i;
    return -1;
}

CustomMagnification ParseCustomMagnification(const QString &answer)
{
    CustomMagnification r;
    bool ok = false;
    const double v = answer.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return r;
    r.numeric = true;
    // Rounding comes before the range test, so 0.6 is accepted as 1 and 0.4 is refused as 0.
    const double rounded = std::nearbyint(v);
    // A magnification of nothing or less cannot show a page; such an answer is treated like one
    // beyond the 16-bit range and leaves the magnification as it was.
    if (rounded >= 1 && rounded <= std::numeric_limits<qint16>::max())
        r.value = int(rounded);
    return r;
}

double MagnifierZoomPercent(int fitMode, int currentMagnification, double resolutionX, double screenPixelsPerInch)
{
    if (fitMode != 1)
        return 1.5 * currentMagnification;
    // A 200 dpi page on a 96 pixel per inch screen gives 48, and 60 after the final factor. The
    // test for less than 2 also keeps a zero resolution out of the division.
    const double z = resolutionX < 2 ? currentMagnification * 1.5 : screenPixelsPerInch / resolutionX * 100;
    return z * 1.25;
}

std::optional<QSizeF> AutoZoomOverlayTwips(const std::array<float, 4> &s, double resolutionX, QSizeF viewTwips)
{
    const double left = s[0], top = s[1], right = s[2], bottom = s[3];
    if (IsSelectionTooSmall(left, top, right, bottom))
        return std::nullopt;
    const double r = resolutionX;
    if (r == 0)
        return std::nullopt;
    // Pixels divided by resolution are inches of 1440 twips, then doubled: 200 pixels at 200 dpi
    // make 2880.
    double w = (right - left) / r * 1440 * 2;
    double h = (bottom - top) / r * 1440 * 2;
    if (r > 499) {
        w *= 10;
        h *= 10;
    }
    // One side too large replaces both, so the selection's proportions are not kept.
    if (w > viewTwips.width() - 720 || h > viewTwips.height()) {
        w = viewTwips.width() * 0.95;
        h = viewTwips.height() * 0.9;
    }
    return QSizeF(w, h);
}

QString SignedNumberText(double value)
{
    const QString digits = QString::number(value, 'g', 10);
    return value < 0 ? digits : QLatin1Char(' ') + digits;
}

QString ImageInfoText(const ImageInfoValues &v)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Image Height = ") + SignedNumberText(double(v.height)) + crlf
        + QStringLiteral("Image Width = ") + SignedNumberText(double(v.width)) + crlf
        + QStringLiteral("Horizontal Resolution = ") + SignedNumberText(v.resolutionX) + crlf
        + QStringLiteral("Vertical Resolution = ") + SignedNumberText(v.resolutionY) + crlf
        + QStringLiteral("Colors = ") + SignedNumberText(double(v.colors)) + crlf
        + QStringLiteral("Palette = ") + SignedNumberText(double(v.palette)) + crlf
        + QStringLiteral("Scale Method = ") + SignedNumberText(v.scaleMethod) + crlf
        + QStringLiteral("Unsquash Setting = ") + SignedNumberText(v.unsquash) + crlf;
}

QString RotationTag(const QString &imagePath, int currentPage)
{
    return imagePath + QStringLiteral("page") + QString::number(currentPage);
}

int ScrollKeepingPoint(int scroll, double pointerInView, int oldOrigin, int newOrigin, double oldScale,
    double newScale)
{
    if (!(oldScale > 0) || !(newScale > 0))
        return scroll;
    // With scroll 100, pointer 50, both origins 0 and a scale going from 1 to 2, the image point
    // is 150 and the new scroll 250. The result is not limited to the scroll range and can be
    // negative.
    const double imagePoint = (pointerInView + scroll - oldOrigin) / oldScale;
    return int(std::lround(imagePoint * newScale + newOrigin - pointerInView));
}

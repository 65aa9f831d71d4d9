#include "printing/printgeometry.h"

#include "common/numbertext.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Offsets are whole twips in a 16-bit value, as the printer's coordinates were; a larger offset
// is refused rather than wrapped onto another place of the paper.
std::optional<int> offsetTwips(const QString &text, int unit)
{
    const double v = numbertext::roundHalfEven(numbertext::leadingNumber(text) * unit);
    if (v > std::numeric_limits<qint16>::max() || v < std::numeric_limits<qint16>::min())
        return std::nullopt;
    return int(v);
}

std::optional<double> percent(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = QLocale::system().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

std::optional<PrintGeometry> ComputePrintGeometry(const PrintGeometryInput &in, QString *error)
{
    PrintGeometry g;
    g.W = in.twipsPerPixel * in.imageWidth;
    g.H = in.twipsPerPixel * in.imageHeight;
    const auto c = offsetTwips(in.offsetXText, in.offsetUnitTwips);
    const auto d = offsetTwips(in.offsetYText, in.offsetUnitTwips);
    if (!c || !d) {
        *error = QStringLiteral("Overflow");
        return std::nullopt;
    }
    g.c = *c;
    g.d = *d;
    // A page whose dots are not square prints true to scale: its height grows by the proportion
    // of the resolutions. A resolution the file leaves out (0) gives nothing to correct by.
    const double aspect = in.resolutionX != in.resolutionY && in.resolutionX > 0 && in.resolutionY > 0
        ? in.resolutionX / in.resolutionY
        : 1.0;
    if (in.scaleToFit) {
        if (g.W <= 0 || g.H <= 0) {
            *error = QStringLiteral("The page has no size.");
            return std::nullopt;
        }
        // Fitted with its corrected height, so that a fax page of 204 x 98 dpi still fits.
        const double r = std::min((in.printableWidth - g.c) / g.W, (in.printableHeight - g.d) / (g.H * aspect));
        if (r <= 0) {
            *error = QStringLiteral("The offsets leave no room on the paper.");
            return std::nullopt;
        }
        g.w = r * g.W;
        g.h = r * g.H;
    } else {
        const auto s = percent(in.scaleText);
        if (!s) {
            *error = QStringLiteral("Type mismatch");
            return std::nullopt;
        }
        g.w = g.W * *s / 100.0;
        g.h = g.H * *s / 100.0;
    }
    const double bottom = aspect * g.h + g.d;
    g.rect = QRectF(QPointF(g.c, g.d), QPointF(g.w + g.c, bottom));
    return g;
}

QRectF TwipsToDevice(const QRectF &r, double dpiX, double dpiY)
{
    const double sx = dpiX / 1440.0;
    const double sy = dpiY / 1440.0;
    return QRectF(QPointF(r.left() * sx, r.top() * sy), QPointF(r.right() * sx, r.bottom() * sy));
}

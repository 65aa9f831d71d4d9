/*
 * Makes new pages from decoded ones: two-colour, scaled, turned, inverted, palette-reduced or
 * cropped, with no state kept between calls. Scaling meets in ScaleToGray: ScaleToHeight and
 * PageThumbnail only work out a target size, and ScaleToGray then picks monoToGray or Qt's smooth
 * scaling. ToBlackOnWhiteMono lets TwoColourPage find the ink first and applies a threshold only
 * if the result is still not Format_Mono. A null page comes back null.
 */
#include "imaging/imageops.h"

#include <QPainter>
#include <QTransform>
#include <QtEndian>
#include <QVector>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

QImage TwoColourPage(const QImage &page)
{
    if (page.isNull() || page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB)
        return page;
    QImage rgb = page;
    if (page.hasAlphaChannel()) {
        // Transparent pixels show the paper.
        rgb = QImage(page.size(), QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QPainter p(&rgb);
        p.drawImage(0, 0, page);
    } else if (page.format() != QImage::Format_RGB32) {
        rgb = page.convertToFormat(QImage::Format_RGB32);
    }
    QRgb colours[2] = {};
    int found = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // The top byte of an RGB32 pixel carries no colour, so it is forced to one value;
            // otherwise equal colours could compare as different.
            const QRgb c = line[x] | 0xFF000000u;
            if (found > 0 && c == colours[0])
                continue;
            if (found > 1 && c == colours[1])
                continue;
            if (found == 2)
                return page; // a third colour: not a two-colour picture
            colours[found++] = c;
        }
    }
    // A page of one colour gives no clue whether it is ink or paper, so it is left alone.
    if (found < 2)
        return page;
    // The darker colour is the ink whatever the two are; equal brightness keeps the first as paper.
    const QRgb ink = qGray(colours[0]) < qGray(colours[1]) ? colours[0] : colours[1];
    QImage mono(rgb.size(), QImage::Format_Mono);
    if (mono.isNull())
        return page;
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // A new QImage holds undefined pixels. Everything starts as paper, and the loop below sets
    // only the ink bits.
    mono.fill(0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *out = mono.scanLine(y);
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in byte
        // 1.
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] | 0xFF000000u) == ink)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    mono.setDotsPerMeterX(page.dotsPerMeterX());
    mono.setDotsPerMeterY(page.dotsPerMeterY());
    return mono;
}

QImage ToBlackOnWhiteMono(const QImage &image)
{
    if (image.isNull())
        return image;
    // Two colours that are not black and white (or are both light) would come out blank from a
    // threshold; the darker of them is the ink.
    QImage mono = image.format() == QImage::Format_Mono ? image : TwoColourPage(image);
    // This also takes MonoLSB pages, which TwoColourPage returns as they are, and brings them to
    // the bit order of Format_Mono.
    if (mono.format() != QImage::Format_Mono)
        mono = mono.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    const QRgb c0 = mono.colorCount() > 0 ? mono.color(0) : qRgb(255, 255, 255);
    const QRgb c1 = mono.colorCount() > 1 ? mono.color(1) : qRgb(0, 0, 0);
    // The old palette must be compared before it is replaced below. With index 0 black and 1
    // white, a black pixel is a 0 bit, and flipping makes it the 1 that the new palette shows as
    // black.
    if (qGray(c1) > qGray(c0)) {
        // The set bits are the light colour: flip the bits so that 1 means ink.
        mono.invertPixels();
    }
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return mono;
}

namespace {

// Area averaging from 1-bit rows: every source pixel belongs to exactly one target pixel, so
// the ink bits are counted per target cell by walking only the set bits of each row.
QImage monoToGray(const QImage &src, QSize target)
{
    const int sw = src.width(), sh = src.height();
    const int dw = target.width(), dh = target.height();
    QImage dst(dw, dh, QImage::Format_Grayscale8);
    if (dst.isNull())
        return {};
    const bool inkIsOne = src.colorCount() < 2 || qGray(src.color(1)) <= qGray(src.color(0));
    QVector<quint16> xmap(sw + 64);
    QVector<int> colWidth(dw, 0);
    // Ten columns onto four give cells 0,0,0,1,1,2,2,2,3,3, so the widths are 3, 2, 3 and 2. No
    // width is zero as long as the target is not wider than the source, which ScaleToGray ensures.
    for (int x = 0; x < sw; ++x) {
        const int dx = int(qint64(x) * dw / sw);
        xmap[x] = quint16(dx);
        ++colWidth[dx];
    }
    QVector<quint32> acc(dw, 0);
    const int words = (sw + 63) / 64;
    const int rowBytes = (sw + 7) / 8;
    QVector<quint64> rowBuf(words, 0);
    int sy = 0;
    for (int dy = 0; dy < dh; ++dy) {
        // Each band ends where the next begins, so no row is skipped or counted twice: ten rows
        // onto four give bands of 2, 3, 2 and 3.
        const int syEnd = int(qint64(dy + 1) * sh / dh);
        const int rows = syEnd - sy;
        std::fill(acc.begin(), acc.end(), 0);
        for (; sy < syEnd; ++sy) {
            const uchar *line = src.constScanLine(sy);
            // The copy allows whole 64-bit words to be read without running past the end of the
            // row.
            std::memcpy(rowBuf.data(), line, size_t(rowBytes));
            if (rowBytes % 8)
                std::memset(reinterpret_cast<uchar *>(rowBuf.data()) + rowBytes, 0, size_t(words * 8 - rowBytes));
            for (int w = 0; w < words; ++w) {
                // Mono rows are most-significant bit first; byte-swap so bit 63 is the leftmost pixel.
                quint64 v = qFromBigEndian(rowBuf[w]);
                if (!inkIsOne)
                    v = ~v;
                // Padding bits must not count as ink, and the inversion above may have set them,
                // so the mask comes after it. For 70 columns the last word keeps its top 6 bits. A
                // full last word is skipped because a shift by 64 is undefined.
                if (w == words - 1 && sw % 64)
                    v &= ~quint64(0) << (64 - sw % 64);
                // One turn for each ink pixel: the count of leading zeros is its column within the
                // word, and that bit is then cleared.
                while (v) {
                    const int lead = std::countl_zero(v);
                    ++acc[xmap[w * 64 + lead]];
                    v &= ~(quint64(1) << (63 - lead));
                }
            }
        }
        uchar *out = dst.scanLine(dy);
        for (int dx = 0; dx < dw; ++dx) {
            // Ink share turned into grey, rounded: 2 ink pixels in a 3 by 2 cell give 255 - (510 +
            // 3) / 6 = 170.
            const quint32 area = quint32(colWidth[dx]) * quint32(qMax(rows, 1));
            out[dx] = area ? uchar(255 - (acc[dx] * 255 + area / 2) / area) : 255;
        }
    }
    return dst;
}

} // namespace

QImage ScaleToGray(const QImage &page, QSize target)
{
    if (page.isNull() || target.isEmpty())
        return page;
    if (page.format() == QImage::Format_Mono && target.width() <= page.width() && target.height() <= page.height()) {
        QImage gray = monoToGray(page, target);
        // Fewer pixels over the same paper: the resolution shrinks with the size, so the printed
        // dimensions hold.
        gray.setDotsPerMeterX(page.dotsPerMeterX() * target.width() / page.width());
        gray.setDotsPerMeterY(page.dotsPerMeterY() * target.height() / page.height());
        return gray;
    }
    return page.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ScaleToHeight(const QImage &page, int height)
{
    if (page.isNull() || height <= 0)
        return page;
    // The lower bound keeps a very narrow page from rounding to no width at all.
    const int width = qMax(1, int(qRound64(double(page.width()) * height / page.height())));
    return ScaleToGray(page, QSize(width, height));
}

QImage PageThumbnail(const QImage &page, double resolutionX, double resolutionY, QSize box)
{
    if (page.isNull() || box.isEmpty())
        return QImage();
    const double width = page.width();
    double height = page.height();
    // Height is restated in horizontal pixels: 1700 x 1100 at 200 x 100 dpi counts as 1700 x 2200,
    // so a 170 x 110 box takes the scale 0.05 and gives 85 x 110. An unknown resolution leaves the
    // pixels square.
    if (resolutionX > 0 && resolutionY > 0)
        height *= resolutionX / resolutionY;
    const double scale = std::min(box.width() / width, box.height() / height);
    const QSize target(std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
    return ScaleToGray(page, target);
}

QImage RotatePage(const QImage &page, int degrees)
{
    if (page.isNull() || (degrees != 90 && degrees != 180 && degrees != 270))
        return page;
    QImage out = page.transformed(QTransform().rotate(degrees));
    // A quarter turn swaps the axes, and their resolutions must follow or the page would print
    // distorted.
    if (degrees != 180) {
        out.setDotsPerMeterX(page.dotsPerMeterY());
        out.setDotsPerMeterY(page.dotsPerMeterX());
    }
    return out;
}

QImage InvertPage(const QImage &page)
{
    QImage out = page;
    out.invertPixels();
    return out;
}

QImage ReduceToColors(const QImage &page, int colors)
{
    if (page.isNull() || page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB)
        return page;
    if (page.format() == QImage::Format_Indexed8 && page.colorCount() <= colors)
        return page;
    // 256 palette entries hold each grey level exactly, so no dithering is needed.
    if (page.format() == QImage::Format_Grayscale8 && colors >= 256) {
        QImage out = page.convertToFormat(QImage::Format_Indexed8);
        return out;
    }
    return page.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither);
}

QImage CopyPageRegion(const QImage &page, const QRect &region)
{
    if (page.isNull())
        return page;
    const QRect r = region.normalized().intersected(page.rect());
    // A region wholly outside the page is empty after clipping and gives the whole page too.
    if (!region.isValid() || r.isEmpty())
        return page;
    return page.copy(r);
}

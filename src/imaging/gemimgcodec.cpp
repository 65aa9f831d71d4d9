/*
 * Reads GEM raster data into a QImage and writes a page back as a single plane. Both reading entry
 * points parse the header through the same checks, so outline and page agree. Decoding expands one
 * row's planes into a scratch buffer, then emits it as often as its repeat count asks. Encoding
 * first reduces the page to black and white, then merges equal rows and run-length codes what
 * remains.
 */
#include "imaging/gemimgcodec.h"

#include "imaging/imagelimits.h"
#include "imaging/imageops.h"

#include <QVector>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

int be16(const uchar *p) { return p[0] << 8 | p[1]; }

struct Header {
    int headerWords, planes, patternLength, micronsX, micronsY, width, height;
    // XIMG: the header carries a palette of 1 << planes RGB entries (0 to 1000 each), indexed by
    // the value the planes give a pixel with plane 0 as its lowest bit.
    QVector<QRgb> palette;
    // 24 planes are not bit planes: each line is one run-length coded row of RGB bytes.
    bool trueColour() const { return planes == 24; }
    // Bytes that one coded line expands to. A width of 20 gives 3 bytes per plane, 60 for plain
    // RGB, and 96 for XIMG RGB, padded to 32 pixels.
    qsizetype lineBytes() const
    {
        if (!trueColour())
            return (qsizetype(width) + 7) / 8;
        // XIMG rows are padded to whole 16-pixel words, as the planes' lines are.
        return (ximg ? (qsizetype(width) + 15) / 16 * 16 : qsizetype(width)) * 3;
    }
    int linesPerRow() const { return trueColour() ? 1 : planes; }
    bool ximg = false;
};

bool parseHeader(const uchar *d, qint64 size, Header *h, QString *error)
{
    if (!d || size < 16) {
        *error = QStringLiteral("The file is too short to be a GEM image.");
        return false;
    }
    *h = Header{be16(d + 2), be16(d + 4), be16(d + 6), be16(d + 8), be16(d + 10), be16(d + 12), be16(d + 14), {}};
    // After this test the whole declared header lies inside the data, so the palette code needs to
    // compare only with headerWords. It also keeps planes above 0, without which maxLevel would be
    // a zero divisor in DecodeGemImg.
    if (be16(d) > 3 || h->headerWords < 8 || qint64(h->headerWords) * 2 > size || h->planes < 1
        || (h->planes > 8 && h->planes != 24) || h->patternLength < 1 || h->patternLength > 8) {
        *error = QStringLiteral("The GEM image header is damaged.");
        return false;
    }
    if (const char *why = ImageLimits::check(h->width, h->height, h->planes > 1 ? 32 : 1); *why) {
        *error = QString::fromLatin1(why);
        return false;
    }
    h->ximg = h->headerWords >= 11 && std::memcmp(d + 16, "XIMG", 4) == 0 && be16(d + 20) == 0;
    if (h->ximg && h->planes <= 8) {
        const int entries = 1 << h->planes;
        // A header too short for its full palette is no error: the palette stays empty and the
        // page falls back to grey, or to black on white. Sixteen entries need 22 + 96 = 118 bytes.
        if (qint64(h->headerWords) * 2 >= 22 + 6 * entries) {
            // Scales 0 to 1000 onto 0 to 255 with rounding, so 500 gives 128; larger values are
            // clamped.
            auto level = [](int v) { return qBound(0, (v * 255 + 500) / 1000, 255); };
            h->palette.resize(entries);
            for (int i = 0; i < entries; ++i) {
                const uchar *e = d + 22 + 6 * i;
                h->palette[i] = qRgb(level(be16(e)), level(be16(e + 2)), level(be16(e + 4)));
            }
        }
    }
    return true;
}

double micronsToDpi(int microns) { return microns > 0 ? qRound(25400.0 / microns * 10) / 10.0 : 0; }

} // namespace

bool ReadGemImgHeader(const uchar *data, qint64 size, PageInfo *info, QString *error)
{
    Header h;
    if (!parseHeader(data, size, &h, error))
        return false;
    info->ImageWidth = h.width;
    info->ImageHeight = h.height;
    info->ResolutionX = micronsToDpi(h.micronsX);
    info->ResolutionY = micronsToDpi(h.micronsY);
    info->BitsPerPixel = h.planes;
    if (h.trueColour()) {
        info->ColorCount = 16777216;
        info->PaletteInfo = 0;
    } else if (!h.palette.isEmpty()) {
        // With a palette the count is rounded up to 2, 16 or 256: 3 planes report 16 here, but 8
        // without a palette. PaletteInfo keeps the real number of entries.
        info->ColorCount = h.planes == 1 ? 2 : h.planes <= 4 ? 16
                                                             : 256;
        info->PaletteInfo = int(h.palette.size());
    } else {
        info->ColorCount = qint64(1) << h.planes;
        info->PaletteInfo = 0;
    }
    info->ImageKind = 0;
    return true;
}

QImage DecodeGemImg(const uchar *d, qint64 size, QString *error)
{
    Header h;
    if (!parseHeader(d, size, &h, error))
        return {};
    const int bytesPerLine = int(h.lineBytes());
    const int lines = h.linesPerRow();
    // A one-plane palette names its ink: the darker entry, whichever index it has.
    const bool inkIsZero = h.planes == 1 && h.palette.size() == 2 && qGray(h.palette[0]) < qGray(h.palette[1]);
    QImage img;
    if (h.planes == 1) {
        img = QImage(h.width, h.height, QImage::Format_Mono);
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    } else if (h.trueColour()) {
        img = QImage(h.width, h.height, QImage::Format_RGB32);
    } else if (!h.palette.isEmpty()) {
        img = QImage(h.width, h.height, QImage::Format_Indexed8);
        img.setColorTable(h.palette);
    } else {
        img = QImage(h.width, h.height, QImage::Format_Grayscale8);
    }
    if (img.isNull()) {
        *error = QStringLiteral("Not enough memory for the page.");
        return {};
    }
    // Holds one row of all planes and is reused; the loop fills each line to its end, so nothing
    // of the previous row shows through.
    QByteArray planeData(qsizetype(bytesPerLine) * lines, 0);
    auto *planes = reinterpret_cast<uchar *>(planeData.data());
    qint64 pos = qint64(h.headerWords) * 2;
    const QString cutOff = QStringLiteral("The GEM image is cut off.");
    int y = 0;
    while (y < h.height) {
        int repeat = 1;
        // A vertical repeat stands before the first plane's line and covers all planes of the row.
        // Inside a line the same bytes would be read as run codes. A count of 0 is taken as 1, so
        // that y still advances.
        if (pos + 4 <= size && d[pos] == 0 && d[pos + 1] == 0 && d[pos + 2] == 0xFF) {
            repeat = qMax(1, int(d[pos + 3]));
            pos += 4;
        }
        for (int p = 0; p < lines; ++p) {
            uchar *line = planes + qsizetype(p) * bytesPerLine;
            int x = 0;
            // Runs do not carry over into the next line: one that is too long is clipped, yet pos
            // moves past all its bytes so that the next code is read from the right place. Data
            // that ends early fails the whole page.
            while (x < bytesPerLine) {
                if (pos >= size) {
                    *error = cutOff;
                    return {};
                }
                const uchar b = d[pos++];
                if (b == 0) {
                    if (pos >= size) {
                        *error = cutOff;
                        return {};
                    }
                    const int count = d[pos++];
                    if (pos + h.patternLength > size) {
                        *error = cutOff;
                        return {};
                    }
                    // Repeats the pattern count times. With a pattern length of 2, the bytes 00 03
                    // AA 55 fill six bytes.
                    for (int i = 0; i < count && x < bytesPerLine; ++i)
                        for (int k = 0; k < h.patternLength && x < bytesPerLine; ++k)
                            line[x++] = d[pos + k];
                    pos += h.patternLength;
                } else if (b == 0x80) {
                    if (pos >= size) {
                        *error = cutOff;
                        return {};
                    }
                    const int count = d[pos++];
                    if (pos + count > size) {
                        *error = cutOff;
                        return {};
                    }
                    const int take = qMin(count, bytesPerLine - x);
                    std::memcpy(line + x, d + pos, size_t(take));
                    x += take;
                    pos += count;
                } else {
                    // Bit 7 gives the fill and the low seven bits the length in bytes: 0x83 sets
                    // 24 pixels, 0x03 clears 24. The length cannot be 0 here, as 0x00 and 0x80 are
                    // handled above, so x always advances.
                    const uchar fill = (b & 0x80) ? 0xFF : 0x00;
                    const int take = qMin(int(b & 0x7F), bytesPerLine - x);
                    std::memset(line + x, fill, size_t(take));
                    x += take;
                }
            }
        }
        for (int r = 0; r < repeat && y < h.height; ++r, ++y) {
            uchar *out = img.scanLine(y);
            if (h.planes == 1) {
                std::memcpy(out, planes, size_t(bytesPerLine));
                // Index 1 is black in the colour table, so the bits are flipped when entry 0 is
                // the darker one.
                if (inkIsZero)
                    for (int i = 0; i < bytesPerLine; ++i)
                        out[i] = uchar(~out[i]);
            } else if (h.trueColour()) {
                auto *rgb = reinterpret_cast<QRgb *>(out);
                for (int x = 0; x < h.width; ++x)
                    rgb[x] = qRgb(planes[3 * x], planes[3 * x + 1], planes[3 * x + 2]);
            } else {
                const int maxLevel = (1 << h.planes) - 1;
                for (int x = 0; x < h.width; ++x) {
                    int v = 0;
                    // Pixel 10 sits in byte 1 of each plane's line and is shifted down by 5.
                    for (int p = 0; p < h.planes; ++p)
                        v |= ((planes[qsizetype(p) * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p;
                    // Without a palette 0 is white and maxLevel is black: with two planes, a value
                    // of 1 gives 255 - 85 = 170.
                    out[x] = h.palette.isEmpty() ? uchar(255 - v * 255 / maxLevel) : uchar(v);
                }
            }
        }
    }
    if (h.micronsX > 0)
        img.setDotsPerMeterX(qRound(1e6 / h.micronsX));
    if (h.micronsY > 0)
        img.setDotsPerMeterY(qRound(1e6 / h.micronsY));
    return img;
}

namespace {

void putBe16(QByteArray &out, int v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

// Codes n bytes as solid runs and literals, without pattern runs. No code it writes starts with
// 0x00, so a line cannot be mistaken for the vertical repeat that DecodeGemImg looks for at the
// start of a row.
void encodeLine(QByteArray &out, const uchar *line, int n)
{
    int x = 0;
    while (x < n) {
        const uchar b = line[x];
        if (b == 0x00 || b == 0xFF) {
            int run = 1;
            // The length has seven bits, so 200 white bytes become runs of 127 and 73.
            while (x + run < n && line[x + run] == b && run < 127)
                ++run;
            // A lone solid byte gets its own code only at the end of the line; elsewhere it joins
            // the literal, which saves starting a new one after it.
            if (run >= 2 || x + 1 == n) {
                out.append(char(b == 0xFF ? 0x80 | run : run));
                x += run;
                continue;
            }
        }
        // Literal bytes until the next run of at least two solid bytes.
        int len = 0;
        while (x + len < n && len < 255) {
            const uchar c = line[x + len];
            if ((c == 0 || c == 0xFF) && x + len + 1 < n && line[x + len + 1] == c)
                break;
            ++len;
        }
        if (len == 0)
            len = 1;
        out.append(char(0x80));
        out.append(char(len));
        out.append(reinterpret_cast<const char *>(line + x), len);
        x += len;
    }
}

// Grey and colour pages as dots: error diffusion (Floyd and Steinberg) keeps shades and pictures
// recognisable, where a cut at half brightness would lose everything lighter or darker than it.
QImage ditheredMono(const QImage &page)
{
    const int w = page.width(), h = page.height();
    QImage mono(w, h, QImage::Format_Mono);
    if (mono.isNull())
        return mono;
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    mono.setDotsPerMeterX(page.dotsPerMeterX());
    mono.setDotsPerMeterY(page.dotsPerMeterY());
    // Errors of this row and the next, with a spare cell at either end.
    QVector<int> here(w + 2, 0), next(w + 2, 0);
    QVector<int> grey(w);
    for (int y = 0; y < h; ++y) {
        if (page.format() == QImage::Format_Grayscale8) {
            const uchar *src = page.constScanLine(y);
            for (int x = 0; x < w; ++x)
                grey[x] = src[x];
        } else {
            // One row at a time in a known layout; transparent pixels show the white paper.
            const QImage row = page.copy(0, y, w, 1).convertToFormat(QImage::Format_ARGB32);
            const auto *src = reinterpret_cast<const QRgb *>(row.constScanLine(0));
            for (int x = 0; x < w; ++x) {
                const int a = qAlpha(src[x]);
                // Blends over white: alpha 0 gives 255 whatever the colour.
                grey[x] = (qGray(src[x]) * a + 255 * (255 - a)) / 255;
            }
        }
        uchar *out = mono.scanLine(y);
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < w; ++x) {
            // Errors are summed in sixteenths and divided only on use. Pixel x has its cell at x +
            // 1, so spreading to both neighbours stays in bounds at the edges. A grey of 100 turns
            // black with an error of 100, which makes its right neighbour 700 / 16 = 43 lighter.
            const int want = grey[x] + here[x + 1] / 16;
            const int got = want < 128 ? 0 : 255;
            if (got == 0)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
            const int err = want - got;
            here[x + 2] += err * 7;
            next[x] += err * 3;
            next[x + 1] += err * 5;
            next[x + 2] += err;
        }
        std::swap(here, next);
    }
    return mono;
}

} // namespace

QByteArray EncodeGemImg(const QImage &page)
{
    // Two-colour pages and pictures of exactly two colours keep their ink as it is.
    QImage mono = page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB ? page : TwoColourPage(page);
    mono = mono.format() == QImage::Format_Mono || mono.format() == QImage::Format_MonoLSB ? ToBlackOnWhiteMono(mono)
                                                                                           : ditheredMono(page);
    const int w = mono.width(), h = mono.height();
    const int bytesPerLine = (w + 7) / 8;
    // Keeps the value above 0 and within 16 bits. 11811 dots per metre (300 dpi) give 85 microns,
    // which is also the fallback for a page without a resolution.
    auto microns = [](int dotsPerMeter) { return dotsPerMeter > 0 ? qBound(1, qRound(1e6 / dotsPerMeter), 65535) : 85; };
    QByteArray out;
    // Eight header words leave no room for a palette, so the reader takes set bits as black. The
    // pattern length of 1 is there because parseHeader refuses 0.
    putBe16(out, 1);
    putBe16(out, 8);
    putBe16(out, 1);
    putBe16(out, 1);
    putBe16(out, microns(mono.dotsPerMeterX()));
    putBe16(out, microns(mono.dotsPerMeterY()));
    putBe16(out, w);
    putBe16(out, h);
    QByteArray line(bytesPerLine, 0);
    int y = 0;
    while (y < h) {
        std::memcpy(line.data(), mono.constScanLine(y), size_t(bytesPerLine));
        // Clears the padding past the width so that stray bits do not break up white runs. A width
        // of 20 uses four bits of the last byte, giving the mask 0xF0.
        if (w % 8)
            line[bytesPerLine - 1] = char(uchar(line[bytesPerLine - 1]) & uchar(0xFF << (8 - w % 8)));
        int repeat = 1;
        // The count must fit one byte, so 600 equal rows are written as 255, 255 and 90.
        while (y + repeat < h && repeat < 255) {
            const uchar *next = mono.constScanLine(y + repeat);
            // The last partial byte is left out here and compared under the mask below, because
            // the next row's padding has not been cleared.
            if (std::memcmp(next, line.constData(), size_t(bytesPerLine - (w % 8 ? 1 : 0))) != 0)
                break;
            if (w % 8 && (next[bytesPerLine - 1] & uchar(0xFF << (8 - w % 8))) != uchar(line[bytesPerLine - 1]))
                break;
            ++repeat;
        }
        if (repeat > 1) {
            out.append("\0\0\xFF", 3);
            out.append(char(repeat));
        }
        encodeLine(out, reinterpret_cast<const uchar *>(line.constData()), bytesPerLine);
        y += repeat;
    }
    return out;
}

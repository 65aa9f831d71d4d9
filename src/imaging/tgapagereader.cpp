/*
 * Reads a TGA image from memory, either as a PageInfo outline or as a full QImage. Both ways go
 * through parseHeader, which turns away the kinds not handled and works out where the colour map
 * and the pixels begin, so the code after it relies on the ranges checked there. DecodeTga first
 * fills a buffer with one stored row, from plain bytes or run-length packets, and then places its
 * pixels, so that direction, depth and colour map are dealt with once for both codings.
 */
#include "imaging/tgapagereader.h"

#include "imaging/imagelimits.h"
#include "imaging/log.h"

#include <cstring>

namespace {

struct TgaHeader {
    int idLength, mapType, type, mapFirst, mapLength, mapBits, width, height, depth, descriptor;
    qint64 mapOffset, pixelOffset;
    // Run-length types are the plain ones plus 8, so the low three bits name the kind: 9 and 1 are
    // both colour-mapped.
    bool colourMapped() const { return (type & 7) == 1; }
    bool grey() const { return (type & 7) == 3; }
    bool runLength() const { return type & 8; }
    int alphaBits() const { return descriptor & 0x0F; }
};

int le16(const uchar *p) { return p[0] | p[1] << 8; }

bool parseHeader(const uchar *d, qint64 size, TgaHeader *h, QString *error)
{
    if (!d || size < 18) {
        *error = QStringLiteral("The file is too short to be a TGA image.");
        return false;
    }
    *h = TgaHeader{d[0], d[1], d[2], le16(d + 3), le16(d + 5), d[7], le16(d + 12), le16(d + 14), d[16], d[17], 0, 0};
    if (h->type == 32 || h->type == 33) {
        *error = QStringLiteral("The file is a Huffman-coded TGA, a kind of TGA the engine does not read.");
        return false;
    }
    const int kind = h->type & 7;
    // Lets through 1 to 3 and 9 to 11. Type 8 passes the second test and is caught by its kind of
    // 0.
    if (h->type == 0 || (h->type & ~8) > 3 || kind == 0) {
        *error = QStringLiteral("The TGA file holds no image or is damaged.");
        return false;
    }
    bool ok = true;
    if (h->colourMapped())
        ok = h->mapType == 1 && (h->depth == 8 || h->depth == 16) && h->mapLength > 0;
    else if (h->grey())
        ok = h->depth == 8 || h->depth == 16;
    else
        ok = h->depth == 15 || h->depth == 16 || h->depth == 24 || h->depth == 32;
    // Grey and full-colour files may carry a map as well. Its entry size must be known even then,
    // since the map has to be skipped to reach the pixels.
    if (ok && h->mapType == 1)
        ok = h->mapBits == 15 || h->mapBits == 16 || h->mapBits == 24 || h->mapBits == 32;
    if (!ok || h->mapType > 1) {
        *error = QStringLiteral("The TGA header is damaged or names a kind of TGA the engine does not read.");
        return false;
    }
    h->mapOffset = 18 + h->idLength;
    // Entry bits are rounded up to bytes, so 15 bits take two. With an id of 10 bytes and 256
    // entries of 24 bits the map is at 28 and the pixels at 796.
    h->pixelOffset = h->mapOffset + (h->mapType == 1 ? qint64(h->mapLength) * ((h->mapBits + 7) / 8) : 0);
    // DecodeTga reads the map entries without a further length test and depends on this one.
    if (h->pixelOffset > size) {
        *error = QStringLiteral("Unable to read the TGA image: its colour map is cut off.");
        return false;
    }
    if (const char *why = ImageLimits::check(h->width, h->height, 32); *why) {
        *error = QString::fromLatin1(why);
        return false;
    }
    return true;
}

// One stored pixel or map entry of 15, 16, 24 or 32 bits, little-endian BGR(A).
QRgb direct(const uchar *p, int bits, bool alpha)
{
    if (bits <= 16) {
        const int v = p[0] | p[1] << 8;
        // Repeats the top bits at the bottom so that the full range is reached: 31 becomes 255 and
        // 16 becomes 132.
        auto five = [](int c) { return (c << 3) | (c >> 2); };
        // The top bit counts as alpha only in 16-bit values of a file that declares alpha bits;
        // when clear, the pixel is fully transparent.
        return qRgba(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31), alpha && bits == 16 && !(v & 0x8000) ? 0 : 255);
    }
    return qRgba(p[2], p[1], p[0], bits == 32 && alpha ? p[3] : 255);
}

// The weights add up to 1000, so the result runs from 0 to 255000.
int luminance(QRgb c) { return qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114; }

} // namespace

bool ReadTgaHeader(const uchar *data, qint64 size, PageInfo *info, QString *error)
{
    TgaHeader h;
    if (!parseHeader(data, size, &h, error))
        return false;
    info->ImageWidth = h.width;
    info->ImageHeight = h.height;
    info->ResolutionX = info->ResolutionY = 0;
    info->ImageKind = 0;
    if (h.colourMapped()) {
        // Rounded up to the next usual palette size: a map of 20 entries is reported as 256
        // colours.
        info->ColorCount = h.mapLength <= 2 ? 2 : h.mapLength <= 16 ? 16
            : h.mapLength <= 256                                    ? 256
                                                                    : 16777216;
        info->PaletteInfo = qMin(h.mapLength, 256);
        // DecodeTga returns maps of one or two entries as a one-bit image, whatever the stored
        // depth.
        info->BitsPerPixel = h.mapLength <= 2 ? 1 : h.depth;
    } else {
        info->ColorCount = h.grey() ? 256 : 16777216;
        info->PaletteInfo = 0;
        info->BitsPerPixel = h.depth;
    }
    return true;
}

QImage DecodeTga(const uchar *d, qint64 size, QString *error)
{
    TgaHeader h;
    if (!parseHeader(d, size, &h, error))
        return {};
    const bool alpha = h.alphaBits() > 0;
    QVector<QRgb> map;
    if (h.colourMapped()) {
        const int entryBytes = (h.mapBits + 7) / 8;
        map.resize(h.mapLength);
        for (int i = 0; i < h.mapLength; ++i)
            map[i] = direct(d + h.mapOffset + qint64(i) * entryBytes, h.mapBits, alpha);
    }
    const bool mono = h.colourMapped() && h.mapLength <= 2;
    // The map entry drawn black on a two-colour page: the darker one, whatever the two colours are.
    int ink = -1;
    // If both entries are equally bright, entry 0 is the ink. A map of one entry is ink only when
    // darker than level 128; otherwise ink stays -1 and the page is left white.
    if (mono)
        ink = h.mapLength == 2 ? (luminance(map[1]) < luminance(map[0]) ? 1 : 0) : (luminance(map[0]) < 128000 ? 0 : -1);
    // Grey pixels of 8 bits have no room for alpha, whatever the descriptor says; those of 16 bits
    // have it in their second byte.
    const bool withAlpha = alpha && !mono && !(h.grey() && h.depth == 8);
    QImage img(h.width, h.height,
        mono            ? QImage::Format_Mono
            : withAlpha ? QImage::Format_ARGB32
            : h.grey()  ? QImage::Format_Grayscale8
                        : QImage::Format_RGB32);
    if (img.isNull()) {
        *error = QStringLiteral("Not enough memory for the page.");
        return {};
    }
    if (mono) {
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // Starts the page white, so the loop only has to set the ink pixels.
        img.fill(0);
    }
    const int pixelBytes = (h.depth + 7) / 8;
    const qint64 rowBytes = qint64(h.width) * pixelBytes;
    QByteArray rowData(rowBytes, Qt::Uninitialized);
    auto *row = reinterpret_cast<uchar *>(rowData.data());
    qint64 pos = h.pixelOffset;
    // Run-length packets may run on from one row into the next.
    int packetLeft = 0;
    bool packetRepeats = false;
    // Points at the pixel inside the input, so it stays good when a packet goes on into the next
    // row.
    const uchar *repeated = nullptr;
    bool outOfMap = false;
    const bool topDown = h.descriptor & 0x20, rightToLeft = h.descriptor & 0x10;
    const QString cutOff = QStringLiteral("Unable to read the TGA image: its pixel data is cut off.");
    for (int y = 0; y < h.height; ++y) {
        if (!h.runLength()) {
            if (pos + rowBytes > size) {
                *error = cutOff;
                return {};
            }
            std::memcpy(row, d + pos, size_t(rowBytes));
            pos += rowBytes;
        } else {
            for (int x = 0; x < h.width; ++x) {
                if (packetLeft == 0) {
                    if (pos >= size) {
                        *error = cutOff;
                        return {};
                    }
                    const uchar b = d[pos++];
                    packetRepeats = b & 0x80;
                    // The low seven bits hold the count less one: 0x84 repeats the next pixel five
                    // times, and 0x04 is followed by five pixels.
                    packetLeft = (b & 0x7F) + 1;
                    if (packetRepeats) {
                        if (pos + pixelBytes > size) {
                            *error = cutOff;
                            return {};
                        }
                        repeated = d + pos;
                        pos += pixelBytes;
                    }
                }
                if (packetRepeats) {
                    std::memcpy(row + qint64(x) * pixelBytes, repeated, size_t(pixelBytes));
                } else {
                    if (pos + pixelBytes > size) {
                        *error = cutOff;
                        return {};
                    }
                    std::memcpy(row + qint64(x) * pixelBytes, d + pos, size_t(pixelBytes));
                    pos += pixelBytes;
                }
                --packetLeft;
            }
        }
        const int outY = topDown ? y : h.height - 1 - y;
        uchar *out = img.scanLine(outY);
        for (int x = 0; x < h.width; ++x) {
            const uchar *p = row + qint64(x) * pixelBytes;
            const int outX = rightToLeft ? h.width - 1 - x : x;
            if (h.colourMapped()) {
                // Stored values count from mapFirst: with mapFirst at 16, a value of 18 means
                // map[2].
                int index = (pixelBytes == 1 ? p[0] : le16(p)) - h.mapFirst;
                if (index < 0 || index >= map.size()) {
                    outOfMap = true;
                    index = -1;
                }
                if (mono) {
                    // index and ink can both be -1, so comparing them alone would set a pixel that
                    // has no map entry.
                    if (index >= 0 && index == ink)
                        out[outX / 8] |= uchar(0x80 >> (outX % 8));
                } else {
                    reinterpret_cast<QRgb *>(out)[outX] = index < 0 ? qRgb(0, 0, 0) : map[index];
                }
            } else if (h.grey()) {
                if (withAlpha)
                    reinterpret_cast<QRgb *>(out)[outX] = qRgba(p[0], p[0], p[0], p[1]);
                else
                    out[outX] = p[0];
            } else {
                reinterpret_cast<QRgb *>(out)[outX] = direct(p, h.depth, alpha);
            }
        }
    }
    // The flag gathers the whole page into one log line instead of one for each pixel.
    if (outOfMap)
        qCInfo(lcImaging) << "TGA pixels name colours outside the colour map; drawn black";
    return img;
}

/*
 * Recognises bitmap headers by the size in their first field and rebuilds unusual bitmaps in a
 * fresh buffer. NormalizeBmp copies the header into a zeroed block, settles width, height, depth
 * and compression, then walks a position past masks and palette to the pixels. Each length is
 * checked against the input before its bytes are read, and the output is written only once all
 * checks have passed. Core-header and plain files leave early, before most of these checks.
 */
#include "imaging/bmpheader.h"

#include "imaging/imagelimits.h"

#include <QtEndian>
#include <cstring>

namespace {

// These four do no bounds checks: callers must first make sure the bytes exist.
quint32 u32(const uchar *p) { return qFromLittleEndian<quint32>(p); }
quint16 u16(const uchar *p) { return qFromLittleEndian<quint16>(p); }
void put32(QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }
void put16(QByteArray &b, qsizetype at, quint16 v) { qToLittleEndian(v, b.data() + at); }

constexpr quint32 FileHeader = 14;
constexpr quint32 CoreHeader = 12; // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr quint32 InfoHeader = 40;
constexpr quint32 V4Header = 108;
constexpr quint32 BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiJpeg = 4, BiPng = 5, BiAlphaBitfields = 6;

// The range from 16 to 64 takes in OS/2 2.x headers cut short, as well as the 40-, 52- and 56-byte
// ones.
bool knownHeaderSize(quint32 size)
{
    return size == CoreHeader || (size >= 16 && size <= 64) || size == V4Header || size == 124;
}

} // namespace

bool LooksLikeHeaderlessDib(const QByteArray &head)
{
    // Sixteen bytes reach just past the bit count at offset 14, the last field read here.
    if (head.size() < 16)
        return false;
    const auto *d = reinterpret_cast<const uchar *>(head.constData());
    const quint32 size = u32(d);
    if (!knownHeaderSize(size))
        return false;
    // The core header's 16-bit width and height put planes and bit count at 8 and 10 instead of 12
    // and 14.
    if (size == CoreHeader)
        return u16(d + 8) == 1 && u16(d + 10) <= 32;
    return u16(d + 12) == 1 && u16(d + 14) <= 32;
}

QByteArray NormalizeBmp(const QByteArray &data, QString *error)
{
    const auto *d = reinterpret_cast<const uchar *>(data.constData());
    const qint64 n = data.size();
    const bool hasFileHeader = n >= 2 && d[0] == 'B' && d[1] == 'M';
    const quint32 dib = hasFileHeader ? FileHeader : 0;
    if (n < qint64(dib) + 16) {
        *error = QStringLiteral("The bitmap's header is cut off.");
        return {};
    }
    const quint32 hsize = u32(d + dib);
    if (!knownHeaderSize(hsize) || n < qint64(dib) + hsize) {
        *error = QStringLiteral("The bitmap's header is damaged or cut off.");
        return {};
    }
    if (hsize == CoreHeader)
        return data; // the oldest form, which readers take as it is
    // Fields an OS/2 2.x header leaves out count as zero.
    uchar h[64] = {};
    // Longer headers are cut to 64 bytes, which is enough: the last field used, the alpha mask,
    // ends at byte 56.
    std::memcpy(h, d + dib, qMin<quint32>(hsize, sizeof h));
    const qint32 width = qint32(u32(h + 4));
    const qint32 rawHeight = qint32(u32(h + 8));
    const int bits = u16(h + 14);
    const quint32 comp = hsize >= 20 ? u32(h + 16) : BiRgb;
    const quint32 clrUsed = hsize >= 36 ? u32(h + 32) : 0;
    const bool os2 = hsize != InfoHeader && hsize != 52 && hsize != 56 && hsize < V4Header;
    const bool topDown = rawHeight < 0;
    const bool plain = hasFileHeader && !topDown && (hsize == InfoHeader || hsize >= V4Header);
    if (plain)
        return data;

    // Must come before the tests below: in an OS/2 header 3 and 4 mean other compressions than bit
    // fields and JPEG.
    if (os2 && hsize > 16 && (comp == 3 || comp == 4)) {
        *error = comp == 3 ? QStringLiteral("The bitmap is Huffman-compressed (OS/2), a kind the engine does not read.")
                           : QStringLiteral("The bitmap is 24-bit run-length compressed (OS/2), a kind the engine does not read.");
        return {};
    }
    if (comp == BiJpeg || comp == BiPng) {
        *error = QStringLiteral("The bitmap holds an embedded JPEG or PNG picture, a kind the engine does not read.");
        return {};
    }
    if (comp > BiAlphaBitfields || !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        *error = QStringLiteral("The bitmap's pixel layout is damaged or unknown.");
        return {};
    }
    if (topDown && (comp == BiRle8 || comp == BiRle4)) {
        *error = QStringLiteral("The bitmap is damaged: compressed rows cannot be stored top-down.");
        return {};
    }
    // Widened before the sign is turned, since the lowest 32-bit value has no positive counterpart
    // in 32 bits.
    const qint64 height = topDown ? -qint64(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0) {
        *error = QStringLiteral("The bitmap has no width or height.");
        return {};
    }
    // An empty string from the check means the size is accepted.
    if (const char *why = ImageLimits::check(width, height, bits); *why) {
        *error = QString::fromLatin1(why);
        return {};
    }

    // Colour masks: inside a 52/56-byte header, or after a 40-byte one.
    const bool fields = comp == BiBitfields || comp == BiAlphaBitfields;
    quint32 masks[4] = {};
    qint64 pos = qint64(dib) + hsize;
    if (fields) {
        // Masks inside the header are already counted in hsize, so only those that follow a
        // 40-byte header move pos on.
        if (hsize >= 52) {
            for (int i = 0; i < (hsize >= 56 ? 4 : 3); ++i)
                masks[i] = u32(h + 40 + 4 * i);
        } else {
            const int count = comp == BiAlphaBitfields ? 4 : 3;
            if (n < pos + 4 * count) {
                *error = QStringLiteral("The bitmap's colour masks are cut off.");
                return {};
            }
            for (int i = 0; i < count; ++i)
                masks[i] = u32(d + pos + 4 * i);
            pos += 4 * count;
        }
    }
    // A count of zero or one too large for the depth means a full palette: 256 entries at 8 bits.
    quint32 colours = bits <= 8 ? (clrUsed > 0 && clrUsed < (1u << bits) ? clrUsed : (1u << bits)) : 0;
    // A short header may leave out the colour count; the pixels' offset then bounds the palette.
    if (hasFileHeader && colours > 0) {
        const quint32 off = u32(d + 10);
        // With pos at 54 and pixels at 118, for example, there is room for only 16 four-byte
        // entries.
        if (off > pos && off < n && (off - pos) / 4 < colours)
            colours = quint32((off - pos) / 4);
    }
    const qint64 paletteBytes = qint64(colours) * 4;
    if (n < pos + paletteBytes) {
        *error = QStringLiteral("The bitmap's palette is cut off.");
        return {};
    }
    const qint64 palettePos = pos;
    qint64 pixelPos = pos + paletteBytes;
    if (hasFileHeader) {
        const quint32 off = u32(d + 10);
        // An offset that points into the headers or past the end is ignored, and the pixels are
        // taken to follow the palette.
        if (off >= pos && off < n)
            pixelPos = off;
    }
    // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, so 8 words or 32
    // bytes.
    const qint64 stride = (qint64(width) * bits + 31) / 32 * 4;
    const qint64 rleBytes = n - pixelPos;
    const bool rle = comp == BiRle8 || comp == BiRle4;
    // Run-length data has no length that follows from the dimensions, so everything to the end of
    // the input is kept.
    const qint64 pixelBytes = rle ? rleBytes : stride * height;
    if (pixelPos > n || (!rle && n - pixelPos < pixelBytes)) {
        *error = QStringLiteral("The bitmap's pixel data is cut off.");
        return {};
    }

    const bool alpha = fields && masks[3] != 0;
    // Without alpha the three masks lie after a 40-byte header. Their 12 bytes count here, to
    // place palette and pixels, but not in the header size written below.
    const quint32 outHeader = fields ? (alpha ? V4Header : InfoHeader + 12) : InfoHeader;
    const qint64 outOff = FileHeader + outHeader + paletteBytes;
    // Zero filling matters: header fields not set below, such as the rest of a 108-byte header,
    // must read as zero.
    QByteArray out(outOff + pixelBytes, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, quint32(out.size()));
    put32(out, 10, quint32(outOff));
    put32(out, 14, fields && alpha ? V4Header : InfoHeader);
    put32(out, 18, quint32(width));
    put32(out, 22, quint32(height));
    put16(out, 26, 1);
    put16(out, 28, quint16(bits));
    // The alpha variant of bit fields is written as the ordinary one; the 108-byte header carries
    // its fourth mask.
    put32(out, 30, fields ? BiBitfields : comp);
    put32(out, 34, rle ? quint32(pixelBytes) : 0);
    put32(out, 38, hsize >= 28 ? u32(h + 24) : 0);
    put32(out, 42, hsize >= 32 ? u32(h + 28) : 0);
    put32(out, 46, colours);
    if (fields) {
        // Offset 54 suits both layouts, as a 108-byte header keeps its masks where they would
        // follow a 40-byte one.
        for (int i = 0; i < (alpha ? 4 : 3); ++i)
            put32(out, FileHeader + InfoHeader + 4 * i, masks[i]);
        if (alpha)
            put32(out, FileHeader + InfoHeader + 16, 0x73524742); // sRGB
    }
    std::memcpy(out.data() + FileHeader + outHeader, d + palettePos, size_t(paletteBytes));
    char *dst = out.data() + outOff;
    if (topDown) {
        // Turns the rows over: of three, source row 0 lands in row 2. Copying by stride works
        // because run-length data stored top-down was refused earlier.
        for (qint64 y = 0; y < height; ++y)
            std::memcpy(dst + (height - 1 - y) * stride, d + pixelPos + y * stride, size_t(stride));
    } else {
        std::memcpy(dst, d + pixelPos, size_t(pixelBytes));
    }
    return out;
}

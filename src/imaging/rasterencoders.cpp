/*
 * Turns a QImage into the bytes of a PCX, TGA, EPS or GIF file, built up in one QByteArray that is
 * handed back to the caller. Each encoder writes its header first and then goes down the page a
 * row at a time, passing the row to the coder of its format (pcxRle, tgaRle, EpsData or GifLzw),
 * which appends straight to that array. IndexedRows stands in front where TGA or GIF needs palette
 * indices. EpsData and GifLzw carry state over from row to row, so their finish() has to come
 * after the last row and before the encoder appends the closing text or byte.
 */
#include "imaging/rasterencoders.h"

#include "imaging/colourquantizer.h"
#include "imaging/imageops.h"

#include <QVector>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Keeps the low 16 bits only, which is why the encoders turn away sides above 65535 before they
// get here. 300 goes out as 0x2C, 0x01.
void putLe16(QByteArray &out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

bool isMono(const QImage &page) { return page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB; }

QString tooLarge(const char *format, int limit)
{
    return QStringLiteral("The page is too large for a %1 file, which holds at most %2 pixels each way.")
        .arg(QString::fromLatin1(format))
        .arg(limit);
}

// Entry i is grey level i, so an 8-bit grey sample serves unchanged as its own palette index.
QVector<QRgb> greyRamp()
{
    QVector<QRgb> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = qRgb(i, i, i);
    return ramp;
}

// A page as palette indices, one row at a time: two-colour pages (index 1 black), indexed and
// grey pages as they are, other pages through PalettedRows, exactly when they have few colours.
// With transparency asked for, pixels less than half opaque become one transparent entry.
class IndexedRows {
public:
    explicit IndexedRows(const QImage &page, bool transparency = false)
    {
        if (isMono(page)) {
            // row() unpacks Format_Mono only, so both one-bit formats are brought to one form
            // first.
            m_page = ToBlackOnWhiteMono(page);
            m_palette = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
        } else if (page.format() == QImage::Format_Indexed8) {
            m_page = page;
            m_palette = page.colorTable();
            // Without this call m_remap stays false and row() hands out the page's own scan lines.
            if (transparency)
                findTransparentEntries();
        } else if (page.format() == QImage::Format_Grayscale8) {
            m_page = page;
            m_palette = greyRamp();
        } else {
            // m_page stays null on this path; row() goes by m_colour instead.
            m_colour = std::make_unique<PalettedRows>(page);
            if (!m_colour->usable())
                return;
            m_palette = m_colour->palette();
            m_transparent = m_colour->transparentIndex();
            m_usable = true;
        }
        // Covers the kinds held in m_page: a null image there leaves the object unusable.
        if (!m_page.isNull())
            m_usable = true;
        // An indexed image may have no colour table. One white entry keeps the palette from being
        // empty, as its size is written into the file as the map length.
        if (m_palette.isEmpty())
            m_palette = {qRgb(255, 255, 255)};
        m_row.resize(page.width());
    }

    bool usable() const { return m_usable; }
    const QVector<QRgb> &palette() const { return m_palette; }
    int transparentIndex() const { return m_transparent; }
    // Rows in order from the top, each once.
    const uchar *row(int y)
    {
        if (m_colour)
            return m_colour->row(y);
        const int w = m_page.width();
        const uchar *src = m_page.constScanLine(y);
        // m_row is filled anew by each call, so a row returned from here holds only until the next
        // one is asked for.
        auto *out = reinterpret_cast<uchar *>(m_row.data());
        if (m_page.format() == QImage::Format_Mono) {
            // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted right by 5.
            for (int x = 0; x < w; ++x)
                out[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        } else if (m_remap) {
            for (int x = 0; x < w; ++x)
                out[x] = m_remapTo[src[x]];
        } else {
            return src;
        }
        return out;
    }

private:
    // An indexed page's entries less than half opaque all become its first such entry, white.
    void findTransparentEntries()
    {
        // Starts as the identity over all byte values, so that only the merged entries change.
        for (int i = 0; i < 256; ++i)
            m_remapTo[i] = uchar(i);
        // If entries 3 and 7 are both below the threshold, 3 becomes the transparent entry and
        // pixels of index 7 are rewritten to 3 by row(). Entry 7 stays in the palette, so the
        // other indices need not move. A single such entry needs no rewriting, and m_remap stays
        // false.
        for (int i = 0; i < int(m_palette.size()); ++i) {
            if (qAlpha(m_palette[i]) >= TransparentBelowAlpha)
                continue;
            if (m_transparent < 0) {
                m_transparent = i;
                m_palette[i] = qRgb(255, 255, 255);
            } else {
                m_remapTo[i] = uchar(m_transparent);
                m_remap = true;
            }
        }
    }

    // Null when the rows come from m_colour.
    QImage m_page;
    std::unique_ptr<PalettedRows> m_colour;
    bool m_usable = false;
    QVector<QRgb> m_palette;
    // -1 while no entry is transparent.
    int m_transparent = -1;
    bool m_remap = false;
    uchar m_remapTo[256] = {};
    QByteArray m_row;
};

// ---- PCX ----

void pcxRle(QByteArray &out, const uchar *p, int n)
{
    // A count byte has its two top bits set and the count in the other six, hence the limit of 63.
    // A run of 100 bytes of value 5 becomes FF 05 E5 05, that is 63 and then 37.
    for (int i = 0; i < n;) {
        const uchar b = p[i];
        int run = 1;
        while (i + run < n && p[i + run] == b && run < 63)
            ++run;
        // A single byte of 0xC0 or more would be read as a count, so it gets a count of 1 in
        // front: C8 becomes C1 C8.
        if (run > 1 || b >= 0xC0)
            out.append(char(0xC0 | run));
        out.append(char(b));
        i += run;
    }
}

// ---- TGA ----

void tgaRle(QByteArray &out, const uchar *p, int count, int pixelBytes)
{
    // Compares whole pixels, so that a packet never ends in the middle of one.
    auto same = [&](int a, int b) { return std::memcmp(p + qsizetype(a) * pixelBytes, p + qsizetype(b) * pixelBytes, size_t(pixelBytes)) == 0; };
    // The caller passes one row at a time, so no packet crosses from one row into the next.
    for (int i = 0; i < count;) {
        int run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run > 1) {
            // The low seven bits hold the count less one, hence the limit of 128: a run of 5 has
            // the head byte 0x84.
            out.append(char(0x80 | (run - 1)));
            out.append(reinterpret_cast<const char *>(p + qsizetype(i) * pixelBytes), pixelBytes);
            i += run;
            continue;
        }
        // Literal pixels up to the next pair of equal ones.
        int len = 1;
        // For pixels A B C C the packet stops after B, because C equals its right neighbour, and
        // the next turn of the loop codes the pair as a run.
        while (i + len < count && len < 128 && !(i + len + 1 < count && same(i + len, i + len + 1)))
            ++len;
        out.append(char(len - 1));
        out.append(reinterpret_cast<const char *>(p + qsizetype(i) * pixelBytes), qsizetype(len) * pixelBytes);
        i += len;
    }
}

// ---- EPS ----

// PostScript's RunLengthDecode data, then ASCII85, made as the rows come.
class EpsData {
public:
    explicit EpsData(QByteArray &out)
        : m_out(out)
    {
    }

    void row(const uchar *p, int n)
    {
        // Splits the row into runs and literals just as tgaRle does, but over single bytes and
        // with PostScript's length codes.
        for (int i = 0; i < n;) {
            int run = 1;
            while (i + run < n && p[i + run] == p[i] && run < 128)
                ++run;
            if (run > 1) {
                // A run of 5 is written as 252 and the byte. Runs of 2 to 128 give 255 down to
                // 129, and literals give 0 to 127, which leaves 128 free as the end mark.
                put(uchar(257 - run));
                put(p[i]);
                i += run;
                continue;
            }
            int len = 1;
            while (i + len < n && len < 128 && !(i + len + 1 < n && p[i + len] == p[i + len + 1]))
                ++len;
            put(uchar(len - 1));
            for (int k = 0; k < len; ++k)
                put(p[i + k]);
            i += len;
        }
    }

    void finish()
    {
        put(128); // end of the run-length data
        // One to three bytes may be left over. They are padded with zeros to a full group, of
        // which n + 1 characters are written: two bytes give three characters, from which a reader
        // can tell how many were real. The short form z is not used here, since it stands for four
        // bytes.
        if (m_fill > 0) {
            const int n = m_fill;
            while (m_fill < 4)
                m_group[m_fill++] = 0;
            char c[5];
            encode(c);
            m_out.append(c, n + 1);
        }
        // Marks the end of the ASCII85 data, so that the interpreter goes back to reading program
        // text after it.
        m_out.append("~>\n");
    }

private:
    void put(uchar b)
    {
        m_group[m_fill++] = b;
        if (m_fill < 4)
            return;
        m_fill = 0;
        // ASCII85 has the single letter z for four zero bytes.
        if (!m_group[0] && !m_group[1] && !m_group[2] && !m_group[3]) {
            m_out.append('z');
            m_column += 1;
        } else {
            char c[5];
            encode(c);
            m_out.append(c, 5);
            m_column += 5;
        }
        // Looked at only after a whole group, so lines end at 75 to 79 characters and a group is
        // never split.
        if (m_column >= 75) {
            m_out.append('\n');
            m_column = 0;
        }
    }

    void encode(char *c) const
    {
        // The bytes form one 32-bit number, the first byte highest, which is written as five
        // base-85 digits counted from '!'. The last digit comes out of the division first, so the
        // loop runs backwards.
        quint32 v = quint32(m_group[0]) << 24 | quint32(m_group[1]) << 16 | quint32(m_group[2]) << 8 | m_group[3];
        for (int i = 4; i >= 0; --i) {
            c[i] = char('!' + v % 85);
            v /= 85;
        }
    }

    QByteArray &m_out;
    uchar m_group[4] = {};
    // Bytes waiting in m_group. They carry over between rows, as the row ends mean nothing to the
    // coding.
    int m_fill = 0;
    int m_column = 0;
};

// ---- GIF ----

// LZW codes as GIF readers take them: the code width follows the table the reader builds, one
// entry behind the writer's. The codes go into the file in its blocks of 255 bytes as they come,
// so that the coded page is held once, in the file being made.
class GifLzw {
public:
    GifLzw(QByteArray &out, int minCodeSize)
        : m_out(out)
        , m_min(minCodeSize)
        , m_clear(1 << minCodeSize)
        , m_table(4096 * 256, 0)
    {
        m_out.append(char(m_min));
        reset();
        // Has to be set before the clear code goes out, as emitCode() sets the width only after
        // writing a clear.
        m_width = m_min + 1;
        emitCode(m_clear);
    }

    // Lengthens the string matched so far by one pixel. While the table knows the longer string,
    // only m_prefix moves on; otherwise the prefix is written, the longer string gets the next
    // code and the pixel starts a new string. With a minimum code size of 2, three pixels of value
    // 1 give the codes 4 (clear), 1, 6 and 5 (end). k must be below the clear code.
    void pixel(int k)
    {
        if (m_prefix < 0) {
            m_prefix = k;
            return;
        }
        quint32 &slot = m_table[size_t(m_prefix) * 256 + size_t(k)];
        if ((slot >> 16) == m_generation) {
            m_prefix = int(slot & 0xFFFF);
            return;
        }
        emitCode(m_prefix);
        // The last code given to a string is 4094. After that the table is given up: the clear
        // code tells the reader so, and reset() does the same on this side. The current pixel is
        // not lost, as it becomes the new prefix.
        if (m_next < 4095) {
            slot = m_generation << 16 | quint32(m_next++);
        } else {
            emitCode(m_clear);
            reset();
        }
        m_prefix = k;
    }

    void finish()
    {
        // The last string is still pending, unless there was no pixel at all.
        if (m_prefix >= 0)
            emitCode(m_prefix);
        // The code after the clear code ends the data.
        emitCode(m_clear + 1);
        // Up to seven bits may be left; the rest of the byte is zero.
        if (m_bits > 0)
            put(uchar(m_acc & 0xFF));
        flush();
        // A block of length zero closes the chain of blocks.
        m_out.append('\0');
    }

private:
    void reset()
    {
        // Slots of an earlier generation no longer match in pixel(), so the whole table is emptied
        // without touching it.
        ++m_generation;
        // The two codes after the pixel values are clear and end, so strings start behind them.
        m_next = m_clear + 2;
    }

    void emitCode(int code)
    {
        // Codes are packed from the low bits up. At most 7 bits are left from before and a code
        // has at most 12, so the 32 bits are enough.
        m_acc |= quint32(code) << m_bits;
        m_bits += m_width;
        while (m_bits >= 8) {
            put(uchar(m_acc & 0xFF));
            m_acc >>= 8;
            m_bits -= 8;
        }
        // The reader's side: a clear starts again; any other code but the first after a clear
        // adds an entry, and the width grows when the next entry needs another bit.
        if (code == m_clear) {
            // The clear code itself was still written at the old width; only the codes after it
            // are narrow again.
            m_width = m_min + 1;
            m_readerNext = m_clear + 2;
            m_readerFirst = true;
            return;
        }
        if (!m_readerFirst && m_readerNext < 4096)
            ++m_readerNext;
        m_readerFirst = false;
        // With a minimum size of 2 the width starts at 3 and the reader's next entry at 6. The
        // first code adds nothing, the second makes it 7 and the third 8, so the fourth code is
        // written in 4 bits. Growing earlier or later than the reader would garble all that
        // follows.
        if (m_readerNext == (1 << m_width) && m_width < 12)
            ++m_width;
    }

    void put(uchar b)
    {
        m_block[m_fill++] = b;
        if (m_fill == 255)
            flush();
    }

    void flush()
    {
        // An empty block would be read as the end of the data, so nothing is written for it.
        if (!m_fill)
            return;
        m_out.append(char(m_fill));
        m_out.append(reinterpret_cast<const char *>(m_block), m_fill);
        m_fill = 0;
    }

    QByteArray &m_out;
    const int m_min, m_clear;
    QVector<quint32> m_table; // (generation << 16 | code) by prefix code and pixel
    quint32 m_generation = 0;
    int m_next = 0;
    // Code of the string matched so far; -1 before the first pixel.
    int m_prefix = -1;
    int m_width = 0;
    // The entry the reader will add next, kept apart from m_next because the reader lags behind.
    int m_readerNext = 0;
    bool m_readerFirst = true;
    quint32 m_acc = 0;
    int m_bits = 0;
    uchar m_block[255] = {};
    int m_fill = 0;
};

} // namespace

QByteArray EncodePcx(const QImage &source, QString *error)
{
    const int w = source.width(), h = source.height();
    if (w > 65535 || h > 65535) {
        *error = tooLarge("PCX", 65535);
        return {};
    }
    QImage page = source;
    int bits = 8, planes = 1;
    QVector<QRgb> palette;
    if (isMono(page)) {
        page = ToBlackOnWhiteMono(page);
        bits = 1;
    } else if (page.format() == QImage::Format_Indexed8) {
        palette = page.colorTable();
    } else if (page.format() == QImage::Format_Grayscale8) {
        palette = greyRamp();
    } else {
        // The loop below reads the scan lines as QRgb words, which this format guarantees.
        page = page.convertToFormat(QImage::Format_RGB32);
        planes = 3;
    }
    const int dataBytes = bits == 1 ? (w + 7) / 8 : w;
    // Lines are kept at an even length: 17 one-bit pixels need 3 bytes and take 4.
    const int bytesPerLine = dataBytes + (dataBytes & 1);
    // The header is 128 bytes, and the fields not set below stay zero.
    QByteArray out(128, '\0');
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = char(bits);
    auto le16At = [&](int at, int v) {
        out[at] = char(v & 0xFF);
        out[at + 1] = char((v >> 8) & 0xFF);
    };
    // The picture is given by its last column and row, so a width of 640 is stored as 639.
    le16At(8, w - 1);
    le16At(10, h - 1);
    // 11811 dots per metre come to 299.9994 and are rounded to 300 dpi.
    le16At(12, page.dotsPerMeterX() > 0 ? qRound(page.dotsPerMeterX() * 0.0254) : 72);
    le16At(14, page.dotsPerMeterY() > 0 ? qRound(page.dotsPerMeterY() * 0.0254) : 72);
    if (bits == 1) {
        // Value 0 black, 1 white, as one-bit PCX readers take it.
        out[19] = out[20] = out[21] = char(0xFF);
    }
    out[65] = char(planes);
    le16At(66, bytesPerLine);
    le16At(68, page.format() == QImage::Format_Grayscale8 ? 2 : 1);
    QByteArray line(bytesPerLine, '\0');
    auto *l = reinterpret_cast<uchar *>(line.data());
    for (int y = 0; y < h; ++y) {
        const uchar *src = page.constScanLine(y);
        if (bits == 1) {
            // The page has 1 for black and the file 1 for white, so the bits are turned over.
            for (int i = 0; i < dataBytes; ++i)
                l[i] = uchar(~src[i]);
            // Makes the unused bits white too: at a width of 10 the mask is 0x3F, the six bits
            // right of the last pixel.
            if (w % 8)
                l[dataBytes - 1] |= uchar(0xFF >> (w % 8));
            if (bytesPerLine > dataBytes)
                l[dataBytes] = 0xFF;
            pcxRle(out, l, bytesPerLine);
        } else if (planes == 1) {
            // The padding byte, where there is one, keeps the zero it was made with.
            std::memcpy(l, src, size_t(w));
            pcxRle(out, l, bytesPerLine);
        } else {
            const auto *rgb = reinterpret_cast<const QRgb *>(src);
            // A row is three lines, red, green and blue, each coded on its own so that no run
            // crosses planes.
            for (int channel = 0; channel < 3; ++channel) {
                for (int x = 0; x < w; ++x)
                    l[x] = uchar(channel == 0 ? qRed(rgb[x]) : channel == 1 ? qGreen(rgb[x])
                                                                            : qBlue(rgb[x]));
                pcxRle(out, l, bytesPerLine);
            }
        }
    }
    // The 256-colour palette stands behind the pixels, after a marker byte of 12. It has a fixed
    // length, so missing entries are filled with black.
    if (bits == 8 && planes == 1) {
        out.append(char(12));
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < palette.size() ? palette[i] : 0;
            out.append(char(qRed(c)));
            out.append(char(qGreen(c)));
            out.append(char(qBlue(c)));
        }
    }
    return out;
}

QByteArray EncodeTga(const QImage &source, QString *error)
{
    const int w = source.width(), h = source.height();
    if (w > 65535 || h > 65535) {
        *error = tooLarge("TGA", 65535);
        return {};
    }
    const bool mapped = isMono(source) || source.format() == QImage::Format_Indexed8;
    const bool grey = source.format() == QImage::Format_Grayscale8;
    const bool alpha = !mapped && !grey && source.hasAlphaChannel();
    const int pixelBytes = mapped || grey ? 1 : alpha ? 4
                                                      : 3;
    std::unique_ptr<IndexedRows> indexed;
    QImage rgb;
    QByteArray out;
    out.append('\0');
    out.append(char(mapped ? 1 : 0));
    // 9, 10 and 11 are the run-length forms of mapped, colour and grey images.
    out.append(char(mapped ? 9 : grey ? 11
                                      : 10));
    if (mapped) {
        indexed = std::make_unique<IndexedRows>(source);
        putLe16(out, 0);
        putLe16(out, int(indexed->palette().size()));
        out.append(char(24));
    } else {
        // Takes the place of the map's first entry, length and entry size, which are five bytes as
        // well.
        out.append(QByteArray(5, '\0'));
        if (!grey)
            rgb = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, w);
    putLe16(out, h);
    out.append(char(pixelBytes * 8));
    // The low four bits tell how many alpha bits a pixel has; DecodeTga ignores the fourth byte
    // when they are zero.
    out.append(char(0x20 | (alpha ? 8 : 0))); // rows from the top
    if (mapped)
        for (QRgb c : indexed->palette()) {
            out.append(char(qBlue(c)));
            out.append(char(qGreen(c)));
            out.append(char(qRed(c)));
        }
    QByteArray line(qsizetype(w) * pixelBytes, '\0');
    auto *l = reinterpret_cast<uchar *>(line.data());
    for (int y = 0; y < h; ++y) {
        const uchar *p = nullptr;
        if (mapped) {
            p = indexed->row(y);
        } else if (grey) {
            p = source.constScanLine(y);
        } else {
            // QRgb words are B, G, R, A bytes in memory on little-endian machines: TGA's order.
            static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "TGA pixels assume little-endian words");
            const uchar *src = rgb.constScanLine(y);
            if (alpha) {
                p = src;
            } else {
                // Closes up the four-byte pixels by leaving out the last byte: pixel 2 moves from
                // offset 8 to 6.
                for (int x = 0; x < w; ++x)
                    std::memcpy(l + 3 * x, src + 4 * x, 3);
                p = l;
            }
        }
        tgaRle(out, p, w, pixelBytes);
    }
    return out;
}

QByteArray EncodeEps(const QImage &source, QString *error)
{
    Q_UNUSED(error);
    const int w = source.width(), h = source.height();
    const bool mono = isMono(source);
    const bool grey = source.format() == QImage::Format_Grayscale8;
    QImage page = mono ? ToBlackOnWhiteMono(source) : grey ? source
                                                           : source.convertToFormat(QImage::Format_RGB32);
    // Dots per metre are whole numbers: 300 dpi is stored as 299.9994, which must not add a point.
    auto dpi = [](int dotsPerMeter) { return dotsPerMeter > 0 ? qRound(dotsPerMeter * 2.54) / 100.0 : 72.0; };
    // These set the box below: 2480 pixels at 300 dpi are 595.2 points, which makes a box of 596.
    const double dpiX = dpi(source.dotsPerMeterX()), dpiY = dpi(source.dotsPerMeterY());
    // The picture fills the box in whole points, so that a page rendered from the box has the
    // picture edge to edge, whatever resolution it is rendered at.
    const int wpt = qMax(1, int(std::ceil(w * 72.0 / dpiX - 1e-6))), hpt = qMax(1, int(std::ceil(h * 72.0 / dpiY - 1e-6)));
    QByteArray out = "%!PS-Adobe-3.0 EPSF-3.0\n";
    out += QStringLiteral("%%BoundingBox: 0 0 %1 %2\n").arg(wpt).arg(hpt).toLatin1();
    out += "%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\ngsave\n";
    // The image is drawn in the unit square, which this stretches to the whole box.
    out += QStringLiteral("%1 %2 scale\n").arg(wpt).arg(hpt).toLatin1();
    out += mono || grey ? "/DeviceGray setcolorspace\n" : "/DeviceRGB setcolorspace\n";
    // The matrix turns the picture over, as rows come from the top while PostScript's y runs
    // upwards: y = 1 maps to row 0. For two-colour pages Decode is reversed, since their set bits
    // are black.
    out += QStringLiteral("<< /ImageType 1 /Width %1 /Height %2 /BitsPerComponent %3 /Decode %4 /ImageMatrix [%1 0 0 -%2 0 %2]\n")
               .arg(w)
               .arg(h)
               .arg(mono ? 1 : 8)
               .arg(mono ? QStringLiteral("[1 0]") : grey ? QStringLiteral("[0 1]")
                                                          : QStringLiteral("[0 1 0 1 0 1]"))
               .toLatin1();
    // The filters undo ASCII85 first and the run lengths second, the reverse of the order in which
    // EpsData applies them.
    out += "   /DataSource currentfile /ASCII85Decode filter /RunLengthDecode filter >> image\n";
    EpsData data(out);
    // For two-colour and grey pages only the size is used. Scan lines may be longer than the
    // pixels need, so the length has to come from here.
    QByteArray line(mono ? (w + 7) / 8 : grey ? w
                                              : 3 * w,
        '\0');
    auto *l = reinterpret_cast<uchar *>(line.data());
    for (int y = 0; y < h; ++y) {
        const uchar *src = page.constScanLine(y);
        if (mono || grey) {
            data.row(src, int(line.size()));
            continue;
        }
        const auto *rgb = reinterpret_cast<const QRgb *>(src);
        for (int x = 0; x < w; ++x) {
            l[3 * x] = uchar(qRed(rgb[x]));
            l[3 * x + 1] = uchar(qGreen(rgb[x]));
            l[3 * x + 2] = uchar(qBlue(rgb[x]));
        }
        data.row(l, int(line.size()));
    }
    data.finish();
    out += "grestore\nshowpage\n%%Trailer\n%%EOF\n";
    return out;
}

QByteArray EncodeGif(const QImage &page, QString *error)
{
    const int w = page.width(), h = page.height();
    if (w > 65535 || h > 65535) {
        *error = tooLarge("GIF", 65535);
        return {};
    }
    IndexedRows rows(page, true);
    if (!rows.usable()) {
        *error = QStringLiteral("There is not enough memory to write the page as GIF.");
        return {};
    }
    const QVector<QRgb> &palette = rows.palette();
    // The colour table's size must be a power of two: 5 colours take 3 bits and 8 entries, the
    // last three written as black.
    int tableBits = 1;
    while ((1 << tableBits) < palette.size())
        ++tableBits;
    QByteArray out("GIF89a");
    putLe16(out, w);
    putLe16(out, h);
    // The top bit announces the colour table, and the low three bits hold its size as bits less
    // one, 7 for 256 entries.
    out.append(char(0x80 | 0x70 | (tableBits - 1)));
    // The screen's background is the transparent entry, where there is one, for readers that
    // show the background where the picture is transparent.
    out.append(char(qMax(0, rows.transparentIndex())));
    out.append('\0');
    for (int i = 0; i < (1 << tableBits); ++i) {
        const QRgb c = i < palette.size() ? palette[i] : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    if (rows.transparentIndex() >= 0) {
        // Graphic control: no disposal, no delay, the transparent entry named.
        out.append("\x21\xF9\x04\x01\0\0", 6);
        out.append(char(rows.transparentIndex()));
        out.append('\0');
    }
    // One image covering the whole screen. The zero after its size means no colour table of its
    // own and rows in plain order.
    out.append(',');
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, w);
    putLe16(out, h);
    out.append('\0');
    // GIF wants a code size of at least 2, even for a table of two colours.
    GifLzw lzw(out, qMax(2, tableBits));
    // One coder takes the whole page, so strings run on over the row ends.
    for (int y = 0; y < h; ++y) {
        const uchar *p = rows.row(y);
        for (int x = 0; x < w; ++x)
            lzw.pixel(p[x]);
    }
    lzw.finish();
    out.append(';');
    return out;
}

#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imaging/pagecache.h"
#include "imagingfixtures.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <array>
#include <tiffio.h>

using namespace fixtures;

// Variants of the formats the engine reads that other readers take too: each small file is made
// here, read through the engine and compared with the picture it was made from, or refused with
// a message that names what the engine does not read.
class TestImageKinds : public QObject {
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();
    void tiffSamples_data();
    void tiffSamples();
    void tiffUncompressedTiles_data();
    void tiffUncompressedTiles();
    void epsBoxes_data();
    void epsBoxes();
    void otherReadersAgree_data();
    void otherReadersAgree();
    void transparentPagesWritten_data();
    void transparentPagesWritten();

private:
    QTemporaryDir m_dir;
};

namespace {

void add32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
void add16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

// A small picture with odd width (rows need padding) and distinct colours.
QImage colours()
{
    QImage img(5, 3, QImage::Format_RGB32);
    const QRgb c[] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(10, 200, 90)};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            img.setPixel(x, y, c[(x + 2 * y) % 7]);
    return img;
}

QImage twoColour()
{
    QImage img(11, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 11; ++x)
            img.setPixel(x, y, (x + y) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return img;
}

int shiftOf(quint32 mask) { return mask ? qCountTrailingZeroBits(mask) : 0; }
quint32 packMasked(QRgb c, const quint32 m[4])
{
    auto part = [](int v, quint32 mask) -> quint32 {
        if (!mask)
            return 0;
        const int bits = qPopulationCount(mask);
        return (quint32(v) >> (8 - bits)) << shiftOf(mask);
    };
    return part(qRed(c), m[0]) | part(qGreen(c), m[1]) | part(qBlue(c), m[2]) | part(qAlpha(c), m[3]);
}

struct Bmp {
    int bits = 24;
    quint32 headerSize = 40;
    bool topDown = false;
    bool fileHeader = true;
    quint32 compression = 0;
    quint32 masks[4] = {};
    bool os2 = false; // OS/2 2.x: the header is cut after headerSize bytes
};

// Writes a bitmap the way the header variant lays it out, from the picture's pixels.
QByteArray makeBmp(const QImage &src, const Bmp &o)
{
    const int w = src.width(), h = src.height();
    QVector<QRgb> palette;
    if (o.bits <= 8)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!palette.contains(src.pixel(x, y)))
                    palette.append(src.pixel(x, y));
    const int stride = (w * o.bits + 31) / 32 * 4;
    QByteArray pixels;
    for (int i = 0; i < h; ++i) {
        const int y = o.topDown ? i : h - 1 - i;
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const QRgb c = src.pixel(x, y);
            if (o.bits <= 8) {
                const int idx = int(palette.indexOf(c));
                const int bit = x * o.bits;
                row[bit / 8] = char(uchar(row[bit / 8]) | (idx << (8 - o.bits - bit % 8)));
            } else if (o.bits == 24) {
                row[3 * x] = char(qBlue(c));
                row[3 * x + 1] = char(qGreen(c));
                row[3 * x + 2] = char(qRed(c));
            } else {
                const quint32 v = packMasked(c, o.masks);
                if (o.bits == 16)
                    qToLittleEndian(quint16(v), row.data() + 2 * x);
                else
                    qToLittleEndian(v, row.data() + 4 * x);
            }
        }
        pixels += row;
    }
    QByteArray info;
    add32(info, o.headerSize);
    add32(info, quint32(w));
    add32(info, quint32(o.topDown ? -h : h));
    add16(info, 1);
    add16(info, quint16(o.bits));
    add32(info, o.compression);
    add32(info, quint32(pixels.size()));
    add32(info, 11811); // 300 dpi
    add32(info, 11811);
    add32(info, quint32(palette.size()));
    add32(info, 0);
    const bool masksInHeader = o.headerSize >= 52 && !o.os2;
    if (masksInHeader)
        for (int i = 0; i < 4; ++i)
            add32(info, o.masks[i]);
    info.resize(o.headerSize, '\0');
    if (o.headerSize == 40 && o.compression == 3)
        for (int i = 0; i < 3; ++i)
            add32(info, o.masks[i]);
    for (QRgb c : palette) {
        info.append(char(qBlue(c)));
        info.append(char(qGreen(c)));
        info.append(char(qRed(c)));
        info.append('\0');
    }
    QByteArray file;
    if (o.fileHeader) {
        file = "BM";
        add32(file, quint32(14 + info.size() + pixels.size()));
        add32(file, 0);
        add32(file, quint32(14 + info.size()));
    }
    return file + info + pixels;
}

// LZW data that never lets the code table grow: a clear code before the table would need a wider
// code, so every pixel is a literal of (minimum code size + 1) bits.
QByteArray gifLzw(const QByteArray &indices, int minCodeSize)
{
    const int width = minCodeSize + 1, clear = 1 << minCodeSize, end = clear + 1;
    QByteArray out;
    quint32 acc = 0;
    int nbits = 0;
    auto code = [&](int c) {
        acc |= quint32(c) << nbits;
        nbits += width;
        while (nbits >= 8) {
            out.append(char(acc & 0xFF));
            acc >>= 8;
            nbits -= 8;
        }
    };
    for (qsizetype i = 0; i < indices.size(); ++i) {
        if (i % (clear - 2) == 0)
            code(clear);
        code(uchar(indices[i]));
    }
    code(end);
    if (nbits > 0)
        out.append(char(acc & 0xFF));
    QByteArray blocks;
    blocks.append(char(minCodeSize));
    for (qsizetype at = 0; at < out.size(); at += 255) {
        const QByteArray part = out.mid(at, 255);
        blocks.append(char(part.size()));
        blocks += part;
    }
    blocks.append('\0');
    return blocks;
}

struct GifFrame {
    QRect rect;         // on the logical screen
    QByteArray indices; // row by row, rect.width() * rect.height()
    int transparent = -1;
};

// A GIF with an eight-entry global palette and the given frames.
QByteArray makeGif(QSize screen, const QVector<QRgb> &palette, const QVector<GifFrame> &frames, int background = 0)
{
    QByteArray b("GIF89a");
    add16(b, quint16(screen.width()));
    add16(b, quint16(screen.height()));
    b.append(char(0xF2)); // global table of 8 entries
    b.append(char(background));
    b.append('\0');
    for (int i = 0; i < 8; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : 0;
        b.append(char(qRed(c)));
        b.append(char(qGreen(c)));
        b.append(char(qBlue(c)));
    }
    for (const GifFrame &f : frames) {
        if (f.transparent >= 0) {
            b.append("\x21\xF9\x04", 3);
            b.append(char(0x01));
            add16(b, 10);
            b.append(char(f.transparent));
            b.append('\0');
        }
        b.append(',');
        add16(b, quint16(f.rect.x()));
        add16(b, quint16(f.rect.y()));
        add16(b, quint16(f.rect.width()));
        add16(b, quint16(f.rect.height()));
        b.append('\0');
        b += gifLzw(f.indices, 3);
    }
    b.append(';');
    return b;
}

// The expected page of a GIF's first frame: the logical screen in white, the frame's opaque
// pixels drawn on it.
QImage gifPage(QSize screen, const QVector<QRgb> &palette, const GifFrame &f)
{
    QImage img(screen, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < f.rect.height(); ++y)
        for (int x = 0; x < f.rect.width(); ++x) {
            const int idx = uchar(f.indices[y * f.rect.width() + x]);
            if (idx != f.transparent)
                img.setPixel(f.rect.x() + x, f.rect.y() + y, palette[idx]);
        }
    return img;
}

QByteArray pattern(int n, int colours)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char((i * 5 + i / 3) % colours));
    return b;
}

// A colour-mapped TGA, rows from the top, 24-bit map entries starting at firstEntry.
QByteArray makeTga(const QImage &src, const QVector<QRgb> &map, int firstEntry = 0)
{
    QByteArray b = fixtures::tgaHeader(1, src.size(), 8, 0x20, firstEntry, int(map.size()));
    for (QRgb c : map) {
        b.append(char(qBlue(c)));
        b.append(char(qGreen(c)));
        b.append(char(qRed(c)));
    }
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            b.append(char(firstEntry + map.indexOf(src.pixel(x, y))));
    return b;
}

// The two-colour page a reader should give for a picture of two colours: the darker is ink.
QImage inkOf(const QImage &src, QRgb ink)
{
    QImage out(src.size(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            out.setPixel(x, y, src.pixel(x, y) == ink ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return out;
}

// A PCX of one-byte-per-plane rows, run-length coded byte by byte.
QByteArray makePcx(int bits, int planes, QSize size, int bytesPerLine, const QByteArray &rows, const QByteArray &headerPalette,
    const QByteArray &trailerPalette = {})
{
    QByteArray b(128, '\0');
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = char(bits);
    qToLittleEndian(quint16(size.width() - 1), b.data() + 8);
    qToLittleEndian(quint16(size.height() - 1), b.data() + 10);
    qToLittleEndian(quint16(72), b.data() + 12);
    qToLittleEndian(quint16(72), b.data() + 14);
    b.replace(16, headerPalette.size(), headerPalette);
    b[65] = char(planes);
    qToLittleEndian(quint16(bytesPerLine), b.data() + 66);
    qToLittleEndian(quint16(1), b.data() + 68);
    for (char c : rows) {
        if (uchar(c) >= 0xC0)
            b.append(char(0xC1));
        b.append(c);
    }
    if (!trailerPalette.isEmpty()) {
        b.append(char(12));
        b += trailerPalette;
    }
    return b;
}

QByteArray rgbBytes(const QVector<QRgb> &colours, int entries)
{
    QByteArray b;
    for (int i = 0; i < entries; ++i) {
        const QRgb c = i < colours.size() ? colours[i] : 0;
        b.append(char(qRed(c)));
        b.append(char(qGreen(c)));
        b.append(char(qBlue(c)));
    }
    return b;
}

// A TGA of grey and alpha, 16 bits a pixel, rows from the top.
QByteArray makeTgaGreyAlpha(const QImage &src)
{
    QByteArray b = fixtures::tgaHeader(3, src.size(), 16, 0x20 | 8);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            b.append(char(qRed(src.pixel(x, y))));
            b.append(char(qAlpha(src.pixel(x, y))));
        }
    return b;
}

// A run-length coded 24-bit TGA with rows from the bottom; runs go on across row ends.
QByteArray makeTgaRle(const QImage &src)
{
    QByteArray b = fixtures::tgaHeader(10, src.size(), 24);
    QVector<QRgb> px;
    for (int y = src.height() - 1; y >= 0; --y)
        for (int x = 0; x < src.width(); ++x)
            px.append(src.pixel(x, y));
    for (qsizetype i = 0; i < px.size();) {
        qsizetype run = 1;
        while (i + run < px.size() && px[i + run] == px[i] && run < 128)
            ++run;
        const qsizetype n = run > 1 ? run : 1;
        b.append(char(run > 1 ? 0x80 | (n - 1) : 0));
        b.append(char(qBlue(px[i])));
        b.append(char(qGreen(px[i])));
        b.append(char(qRed(px[i])));
        i += n;
    }
    return b;
}

void addBe16(QByteArray &b, int v)
{
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

// A GEM raster of the picture: with a palette (entries 0 to 1000 per channel) an XIMG of bit
// planes, plane 0 the lowest bit of a pixel's palette index; with planes == 24 rows of RGB
// bytes, padded to 16 pixels in an XIMG. Every row is stored as literal byte strings.
QByteArray makeGem(const QImage &src, int planes, const QVector<std::array<int, 3>> &palette, bool ximg)
{
    const int w = src.width(), h = src.height();
    QByteArray b;
    const int headerWords = ximg ? 11 + 3 * int(palette.size()) : 8;
    addBe16(b, 1);
    addBe16(b, headerWords);
    addBe16(b, planes);
    addBe16(b, 2);
    addBe16(b, 85);
    addBe16(b, 85);
    addBe16(b, w);
    addBe16(b, h);
    if (ximg) {
        b.append("XIMG");
        addBe16(b, 0);
        for (const auto &e : palette)
            for (int c : e)
                addBe16(b, c);
    }
    auto literal = [&](const QByteArray &line) {
        for (qsizetype at = 0; at < line.size(); at += 255) {
            const QByteArray part = line.mid(at, 255);
            b.append(char(0x80));
            b.append(char(part.size()));
            b += part;
        }
    };
    auto level = [](int v) { return v * 255 / 1000; };
    for (int y = 0; y < h; ++y) {
        if (planes == 24) {
            QByteArray line;
            const int padded = ximg ? (w + 15) / 16 * 16 : w;
            for (int x = 0; x < padded; ++x) {
                const QRgb c = x < w ? src.pixel(x, y) : 0;
                line.append(char(qRed(c)));
                line.append(char(qGreen(c)));
                line.append(char(qBlue(c)));
            }
            literal(line);
            continue;
        }
        for (int p = 0; p < planes; ++p) {
            QByteArray line((w + 7) / 8, '\0');
            for (int x = 0; x < w; ++x) {
                const QRgb c = src.pixel(x, y);
                int index = 0;
                while (index < palette.size()
                    && qRgb(level(palette[index][0]), level(palette[index][1]), level(palette[index][2])) != c)
                    ++index;
                if ((index >> p) & 1)
                    line[x / 8] = char(uchar(line[x / 8]) | (0x80 >> (x % 8)));
            }
            literal(line);
        }
    }
    return b;
}

// A picture in the colours of a palette given in the GEM's 0 to 1000 scale.
QImage paletteColours(int w, int h, const QVector<std::array<int, 3>> &palette, int used)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto &e = palette[(x + 3 * y) % used];
            img.setPixel(x, y, qRgb(e[0] * 255 / 1000, e[1] * 255 / 1000, e[2] * 255 / 1000));
        }
    return img;
}

// The picture another program on the system reads from the file, or a null image with the
// reason when it cannot.
QImage otherReader(const QString &tool, const QString &path, QString *why)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) {
        *why = tool + QStringLiteral(" is not installed");
        return {};
    }
    // The other readers keep a bottom-up file's row order as a note unless told to apply it.
    const ProcessResult r = runProgram(exe, tool == u"gemtopnm" ? QStringList{path} : QStringList{path, QStringLiteral("-auto-orient"), QStringLiteral("png:-")},
        {}, 60000);
    if (r.exitCode != 0) {
        *why = QString::fromLocal8Bit(r.err);
        return {};
    }
    return QImage::fromData(r.out);
}

// Page 1 of a file as the engine reads a file it has not seen (nothing cached); a null picture
// and the reason when it cannot be read.
QImage firstPageFresh(const QString &path, QString *error)
{
    PageCache::instance().clear();
    DocumentCache::instance().clear();
    const auto doc = ImageDocument::open(path, error);
    return doc ? doc->page(0, error) : QImage();
}

} // namespace

void TestImageKinds::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected"); // null when the file must be refused
    QTest::addColumn<QString>("reason");  // words of the refusal
    QTest::addColumn<int>("tolerance");   // largest channel difference, for samples of fewer bits

    const QImage pic = colours();
    const QImage mono = twoColour();
    QTest::newRow("bmp plain 24-bit") << "plain.bmp" << makeBmp(pic, {}) << pic << "" << 0;
    QTest::newRow("bmp top-down 24-bit") << "td24.bmp" << makeBmp(pic, {.topDown = true}) << pic << "" << 0;
    QTest::newRow("bmp top-down 8-bit") << "td8.bmp" << makeBmp(pic, {.bits = 8, .topDown = true}) << pic << "" << 0;
    QTest::newRow("bmp top-down 4-bit") << "td4.bmp" << makeBmp(pic, {.bits = 4, .topDown = true}) << pic << "" << 0;
    QTest::newRow("bmp top-down 1-bit") << "td1.bmp" << makeBmp(mono, {.bits = 1, .topDown = true}) << mono << "" << 0;
    QTest::newRow("bmp 52-byte header, 16-bit 565 masks")
        << "h52.bmp" << makeBmp(pic, {.bits = 16, .headerSize = 52, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F, 0}})
        << pic << "" << 8;
    QTest::newRow("bmp 56-byte header, 32-bit masks, top-down")
        << "h56.bmp" << makeBmp(pic, {.bits = 32, .headerSize = 56, .topDown = true, .compression = 3, .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0}})
        << pic << "" << 0;
    QTest::newRow("bmp 52-byte header, 32-bit swapped masks")
        << "h52s.bmp" << makeBmp(pic, {.bits = 32, .headerSize = 52, .compression = 3, .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0}})
        << pic << "" << 0;
    QTest::newRow("bmp OS/2 2.x 16-byte header") << "os2a.bmp" << makeBmp(pic, {.headerSize = 16, .os2 = true}) << pic << "" << 0;
    QTest::newRow("bmp OS/2 2.x 24-byte header, 8-bit") << "os2b.bmp" << makeBmp(pic, {.bits = 8, .headerSize = 24, .os2 = true}) << pic << "" << 0;
    QTest::newRow("bmp OS/2 2.x 64-byte header, 8-bit") << "os2c.bmp" << makeBmp(pic, {.bits = 8, .headerSize = 64, .os2 = true}) << pic << "" << 0;
    QTest::newRow("dib without file header") << "bare.dib" << makeBmp(pic, {.fileHeader = false}) << pic << "" << 0;
    QTest::newRow("dib without file header, 8-bit top-down") << "bare8.dib" << makeBmp(pic, {.bits = 8, .topDown = true, .fileHeader = false}) << pic << "" << 0;
    QTest::newRow("bmp OS/2 Huffman") << "huff.bmp" << makeBmp(mono, {.bits = 1, .headerSize = 64, .compression = 3, .os2 = true}) << QImage() << "Huffman" << 0;
    QTest::newRow("bmp top-down run-length") << "tdrle.bmp" << makeBmp(pic, {.bits = 8, .topDown = true, .compression = 1}) << QImage() << "top-down" << 0;
    const QVector<QRgb> pal{qRgb(255, 255, 255), qRgb(200, 0, 0), qRgb(0, 90, 0), qRgb(0, 0, 160), qRgb(0, 0, 0), qRgb(250, 250, 0), qRgb(9, 9, 9), qRgb(128, 128, 128)};
    const GifFrame whole{QRect(0, 0, 7, 5), pattern(35, 8)};
    QTest::newRow("gif one full frame") << "full.gif" << makeGif({7, 5}, pal, {whole}) << gifPage({7, 5}, pal, whole) << "" << 0;
    const GifFrame inner{QRect(3, 2, 4, 3), pattern(12, 8)};
    QTest::newRow("gif first frame smaller than the screen")
        << "inner.gif" << makeGif({9, 7}, pal, {inner}, 3) << gifPage({9, 7}, pal, inner) << "" << 0;
    QByteArray allEight;
    for (int i = 0; i < 20; ++i)
        allEight.append(char(i % 8));
    const GifFrame holes{QRect(1, 1, 5, 4), allEight, 2};
    QTest::newRow("gif transparent pixels") << "holes.gif" << makeGif({8, 6}, pal, {holes, whole}, 5) << gifPage({8, 6}, pal, holes) << "" << 0;

    // Two light colours: a threshold by brightness would give a blank page.
    const QVector<QRgb> light{qRgb(250, 250, 0), qRgb(255, 255, 255), qRgb(250, 250, 0)};
    const GifFrame lightFrame{QRect(0, 0, 6, 4), pattern(24, 2)};
    QTest::newRow("gif two light colours") << "light.gif" << makeGif({6, 4}, light, {lightFrame})
                                           << inkOf(gifPage({6, 4}, light, lightFrame), qRgb(250, 250, 0)) << "" << 0;
    QImage twoLight(7, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            twoLight.setPixel(x, y, (x * y) % 3 ? qRgb(200, 220, 255) : qRgb(255, 250, 230));
    const QVector<QRgb> lightMap{qRgb(255, 250, 230), qRgb(200, 220, 255)};
    QTest::newRow("tga two light colours") << "light.tga" << makeTga(twoLight, lightMap) << inkOf(twoLight, qRgb(200, 220, 255)) << "" << 0;
    {
        // Eight EGA colours in three one-bit planes, palette in the header.
        const QVector<QRgb> ega{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
        QImage expected(8, 2, QImage::Format_RGB32);
        QByteArray rows;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 8; ++x)
                expected.setPixel(x, y, ega[(x + y) % 8]);
            for (int p = 0; p < 3; ++p) {
                uchar byte = 0;
                for (int x = 0; x < 8; ++x)
                    if ((((x + y) % 8) >> p) & 1)
                        byte |= uchar(0x80 >> x);
                rows.append(char(byte));
            }
        }
        QTest::newRow("pcx three-plane EGA") << "ega.pcx" << makePcx(1, 3, {8, 2}, 1, rows, rgbBytes(ega, 16)) << expected << "" << 0;
    }
    {
        // Lines longer than the width: the surplus bytes are not pixels.
        const QVector<QRgb> four{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
        QImage expected(5, 3, QImage::Format_RGB32);
        QByteArray rows;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                expected.setPixel(x, y, four[(x + 3 * y) % 4]);
                rows.append(char((x + 3 * y) % 4));
            }
            rows.append(QByteArray(5, char(0xEE)));
        }
        QTest::newRow("pcx 8-bit, line longer than the width")
            << "wide.pcx" << makePcx(8, 1, {5, 3}, 10, rows, {}, rgbBytes(four, 256)) << expected << "" << 0;
    }
    {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(pic.save(&buffer, "JPG"));
        const qsizetype sof = jpeg.indexOf("\xFF\xC0");
        QVERIFY(sof > 0);
        jpeg[sof + 4] = 12;
        QTest::newRow("jpeg 12-bit") << "deep.jpg" << jpeg << QImage() << "12-bit JPEG" << 0;
    }
    QTest::newRow("tga colour map from entry 5") << "first5.tga" << makeTga(pic, {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(10, 200, 90)}, 5) << pic << "" << 0;
    QTest::newRow("tga run-length 24-bit, rows from the bottom") << "rle.tga" << makeTgaRle(pic) << pic << "" << 0;
    {
        const QVector<std::array<int, 3>> sixteen{{1000, 1000, 1000}, {1000, 0, 0}, {0, 600, 0}, {0, 0, 800}, {200, 200, 200}, {1000, 1000, 0},
            {0, 1000, 1000}, {400, 0, 400}, {0, 0, 0}, {600, 400, 200}, {800, 800, 800}, {200, 600, 1000},
            {1000, 400, 0}, {400, 1000, 400}, {0, 200, 400}, {600, 0, 1000}};
        const QImage sixteenPic = paletteColours(13, 4, sixteen, 16);
        QTest::newRow("gem ximg 4 planes") << "x4.img" << makeGem(sixteenPic, 4, sixteen, true) << sixteenPic << "" << 0;
        // Six levels of each channel after the sixteen; the last entries repeat earlier ones.
        QVector<std::array<int, 3>> full = sixteen;
        for (int i = 0; i < 240; ++i)
            full.append({i % 6 * 200, i / 6 % 6 * 200, i / 36 % 6 * 200});
        const QImage fullPic = paletteColours(19, 3, full, 256);
        // Pixels of indices 216 to 231 only, so that the top planes decide every pixel.
        QImage highPic(8, 2, QImage::Format_RGB32);
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 2; ++y) {
                const auto &e = full[216 + x + 8 * y];
                highPic.setPixel(x, y, qRgb(e[0] * 255 / 1000, e[1] * 255 / 1000, e[2] * 255 / 1000));
            }
        QTest::newRow("gem ximg 8 planes") << "x8.img" << makeGem(fullPic, 8, full, true) << fullPic << "" << 0;
        QTest::newRow("gem ximg 8 planes, high indices") << "x8h.img" << makeGem(highPic, 8, full, true) << highPic << "" << 0;
        const QVector<std::array<int, 3>> inverse{{0, 0, 0}, {1000, 1000, 1000}};
        QTest::newRow("gem ximg 1 plane, ink at index 0") << "x1.img" << makeGem(mono, 1, inverse, true) << mono << "" << 0;
        QTest::newRow("gem 24 planes") << "rgb.img" << makeGem(pic, 24, {}, false) << pic << "" << 0;
        QTest::newRow("gem ximg 24 planes") << "xrgb.img" << makeGem(pic, 24, {}, true) << pic << "" << 0;
    }
    QTest::newRow("tga pixels cut off") << "cut.tga" << QByteArray("\0\0\x02\0\0\0\0\0\0\0\0\0\x10\0\x10\0\x18\0abc", 21) << QImage()
                                        << "Unable to read" << 0;
    QTest::newRow("bmp top-down cut off") << "tdcut.bmp" << makeBmp(pic, {.topDown = true}).chopped(10) << QImage() << "cut off" << 0;
}

void TestImageKinds::kinds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    QFETCH(QString, reason);
    QFETCH(int, tolerance);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeBytes(path, bytes));
    PageCache::instance().clear();
    DocumentCache::instance().clear();
    QString error;
    auto doc = ImageDocument::open(path, &error);
    QImage page;
    if (doc) {
        QCOMPARE(doc->pageCount(), 1);
        page = doc->page(0, &error);
    }
    if (reason.isEmpty()) {
        QVERIFY2(!page.isNull(), qPrintable(error));
        QCOMPARE(page.size(), expected.size());
        QCOMPARE(QSize(doc->pageInfo(0).ImageWidth, doc->pageInfo(0).ImageHeight), expected.size());
        if (maxChannelDifference(page, expected) > tolerance) {
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    if (maxChannelDifference(page.copy(x, y, 1, 1), expected.copy(x, y, 1, 1)) > tolerance)
                        qWarning("%d,%d: %08x, expected %08x", x, y, page.pixel(x, y), expected.pixel(x, y));
            QFAIL("pixels differ from the picture the file was made from");
        }
    } else {
        QVERIFY2(page.isNull(), "a file of a kind the engine does not read was accepted");
        QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
        // A library's own source file, line and name mean nothing to the user.
        static const QRegularExpression source(QStringLiteral("\\.c:\\d|\\.cpp|reported by|Magick"));
        QVERIFY2(!error.contains(source), qPrintable(error));
    }
}

// TIFF sample layouts written with libtiff directly: 2 x 1 RGBA pixels, or refusals naming the kind.
void TestImageKinds::tiffSamples_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("sampleFormat");
    QTest::addColumn<int>("extra"); // extra sample kind, 0 for none
    QTest::addColumn<QByteArray>("samples");
    QTest::addColumn<QString>("reason");
    // Half-transparent red stored multiplied by alpha, then opaque green.
    QTest::newRow("premultiplied alpha") << 8 << int(SAMPLEFORMAT_UINT) << int(EXTRASAMPLE_ASSOCALPHA)
                                         << QByteArray("\x80\0\0\x80\0\xFF\0\xFF", 8) << "";
    QTest::newRow("unassociated alpha") << 8 << int(SAMPLEFORMAT_UINT) << int(EXTRASAMPLE_UNASSALPHA)
                                        << QByteArray("\xFF\0\0\x80\0\xFF\0\xFF", 8) << "";
    QTest::newRow("12-bit samples") << 12 << int(SAMPLEFORMAT_UINT) << 0 << QByteArray(9, '\x11') << "12-bit samples";
    QTest::newRow("floating-point samples") << 32 << int(SAMPLEFORMAT_IEEEFP) << 0 << QByteArray(24, '\0') << "floating-point";
}

void TestImageKinds::tiffSamples()
{
    QFETCH(int, bits);
    QFETCH(int, sampleFormat);
    QFETCH(int, extra);
    QFETCH(QByteArray, samples);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QStringLiteral("samples.tif"));
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    QVERIFY(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(sampleFormat));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(extra ? 4 : 3));
    if (extra) {
        const uint16_t kinds[] = {uint16_t(extra)};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1u);
    QVERIFY(TIFFWriteEncodedStrip(tif, 0, samples.data(), samples.size()) >= 0);
    TIFFClose(tif);
    QString error;
    const QImage page = firstPageFresh(path, &error);
    if (!reason.isEmpty()) {
        QVERIFY(page.isNull());
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("damaged")), qPrintable(error));
        return;
    }
    QVERIFY2(!page.isNull(), qPrintable(error));
    // Straight colour: the red pixel is full red at half cover, whichever way alpha was stored.
    const QRgb red = page.pixel(0, 0), green = page.pixel(1, 0);
    QVERIFY2(qAbs(qRed(red) - 255) <= 2 && qGreen(red) == 0 && qAbs(qAlpha(red) - 128) <= 1, qPrintable(QString::number(red, 16)));
    QCOMPARE(green, qRgba(0, 255, 0, 255));
}

// Uncompressed tiles whose stored byte count runs past the tile's size (sector padding, a
// surplus some writers leave) hold all their pixels; other readers take them, and so must this.
void TestImageKinds::tiffUncompressedTiles_data()
{
    QTest::addColumn<int>("samples"); // 1: two-colour, 3: RGB
    QTest::addColumn<int>("surplus"); // bytes stored after each tile
    QTest::newRow("rgb, exact tiles") << 3 << 0;
    QTest::newRow("rgb, tiles with a surplus") << 3 << 100;
    QTest::newRow("two-colour, tiles with a surplus") << 1 << 5;
}

void TestImageKinds::tiffUncompressedTiles()
{
    QFETCH(int, samples);
    QFETCH(int, surplus);
    // 20 x 18 in 16 x 16 tiles: the right and bottom tiles are cut by the page's edge.
    const QImage picture = samples == 1 ? bilevelPage(20, 18, 7) : colourPage(20, 18);
    const QString path = m_dir.filePath(QStringLiteral("tiles%1_%2.tif").arg(samples).arg(surplus));
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    QVERIFY(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 20u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 18u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(samples == 1 ? 1 : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
    const tmsize_t tileSize = TIFFTileSize(tif);
    for (uint32_t ty = 0; ty < 18; ty += 16)
        for (uint32_t tx = 0; tx < 20; tx += 16) {
            QByteArray tile(tileSize + surplus, char(0xAA));
            std::fill(tile.begin(), tile.begin() + tileSize, '\0');
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    if (int(tx) + x >= 20 || int(ty) + y >= 18)
                        continue;
                    const QRgb c = picture.pixel(int(tx) + x, int(ty) + y);
                    if (samples == 1) {
                        if (qGray(c) < 128)
                            tile[y * 2 + x / 8] = char(uchar(tile[y * 2 + x / 8]) | (0x80 >> (x % 8)));
                    } else {
                        tile[(y * 16 + x) * 3] = char(qRed(c));
                        tile[(y * 16 + x) * 3 + 1] = char(qGreen(c));
                        tile[(y * 16 + x) * 3 + 2] = char(qBlue(c));
                    }
                }
            QVERIFY(TIFFWriteRawTile(tif, TIFFComputeTile(tif, tx, ty, 0, 0), tile.data(), tile.size()) == tile.size());
        }
    TIFFClose(tif);
    QString error;
    const QImage page = firstPageFresh(path, &error);
    QVERIFY2(!page.isNull(), qPrintable(error));
    QVERIFY(samePixels(page, picture));
    QString why;
    const QImage other = otherReader(QStringLiteral("convert"), path, &why);
    if (!other.isNull())
        QVERIFY(samePixels(other, picture));
    else
        qWarning("no second reader: %s", qPrintable(why));
}

// The size the outline gives and the page rendered must agree however the file gives its box,
// and a drawing without showpage is still a page.
void TestImageKinds::epsBoxes_data()
{
    QTest::addColumn<QByteArray>("eps");
    QTest::addColumn<QSize>("size"); // at 150 dpi; empty: about the size of the drawing
    const QByteArray draw = "0 0 1 setrgbcolor 10 20 moveto 110 20 lineto 110 70 lineto 10 70 lineto closepath fill\n";
    const QSize box((100 * 150 + 71) / 72, (50 * 150 + 71) / 72);
    QTest::newRow("box in the header") << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 70\n%%EndComments\n" + draw + "showpage\n") << box;
    QTest::newRow("box at the end") << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n" + draw
        + "showpage\n%%Trailer\n%%BoundingBox: 10 20 110 70\n%%EOF\n")
                                    << box;
    QTest::newRow("no showpage") << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 70\n%%EndComments\n" + draw) << box;
    QTest::newRow("no box") << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n" + draw + "showpage\n") << QSize();
    QTest::newRow("no box, no showpage") << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n" + draw) << QSize();
}

void TestImageKinds::epsBoxes()
{
    QFETCH(QByteArray, eps);
    QFETCH(QSize, size);
    if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        QSKIP("Ghostscript is not installed");
    const QString path = m_dir.filePath(QStringLiteral("box.eps"));
    QVERIFY(writeBytes(path, eps));
    PageCache::instance().clear();
    DocumentCache::instance().clear();
    QString error;
    auto doc = ImageDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    const QSize outline(doc->pageInfo(0).ImageWidth, doc->pageInfo(0).ImageHeight);
    const QImage page = doc->page(0, &error);
    QVERIFY2(!page.isNull(), qPrintable(error));
    QCOMPARE(page.size(), outline);
    if (size.isValid()) {
        QCOMPARE(outline, size);
    } else {
        // Measured boxes are whole points around the drawing: at most a point more on each side.
        QVERIFY2(outline.width() >= 208 && outline.width() <= 213 && outline.height() >= 104 && outline.height() <= 109,
            qPrintable(QStringLiteral("%1 x %2").arg(outline.width()).arg(outline.height())));
    }
    // The drawing fills the box: blue in the middle and near the corners, not a page of white.
    for (const QPoint p : {QPoint(page.width() / 2, page.height() / 2), QPoint(4, 4), QPoint(page.width() - 5, page.height() - 5)})
        QCOMPARE(page.pixel(p) | 0xFF000000u, qRgb(0, 0, 255));
}

// Files that other programs on the system read as well: the engine's page must be theirs.
void TestImageKinds::otherReadersAgree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("tool"); // empty: compared with the picture the file was made from
    QTest::addColumn<QImage>("picture");
    QImage greyAlpha(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const int g = x * 50, a = 255 - y * 60;
            greyAlpha.setPixel(x, y, qRgba(g, g, g, a));
        }
    // The programs here read 16-bit grey as 5-5-5 colour or refuse it; grey and alpha is what the
    // format defines for it.
    QTest::newRow("tga 16-bit grey with alpha") << "ga.tga" << makeTgaGreyAlpha(greyAlpha) << "" << greyAlpha;
    const QVector<QRgb> map{qRgb(250, 0, 0), qRgb(0, 0, 0), qRgb(0, 90, 200), qRgb(255, 255, 255), qRgb(40, 160, 40), qRgb(255, 255, 0), qRgb(120, 0, 120)};
    QTest::newRow("tga colour map from entry 9") << "first9.tga" << makeTga(colours(), map, 9) << "convert" << QImage();
    QTest::newRow("tga run-length") << "rle.tga" << makeTgaRle(colours()) << "convert" << QImage();
    QTest::newRow("gem one plane") << "one.img" << makeGem(twoColour(), 1, {}, false) << "gemtopnm" << QImage();
}

void TestImageKinds::otherReadersAgree()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, tool);
    QFETCH(QImage, picture);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeBytes(path, bytes));
    QString why;
    const QImage other = tool.isEmpty() ? picture : otherReader(tool, path, &why);
    if (other.isNull())
        QSKIP(qPrintable(tool + QStringLiteral(" cannot read the file here: ") + why));
    QString error;
    const QImage page = firstPageFresh(path, &error);
    QVERIFY2(!page.isNull(), qPrintable(error));
    QCOMPARE(page.size(), other.size());
    const QImage a = page.convertToFormat(QImage::Format_ARGB32), b = other.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Fully transparent pixels have no colour to compare.
            if (qAlpha(p) == 0 && qAlpha(q) == 0)
                continue;
            QVERIFY2(p == q, qPrintable(QStringLiteral("%1,%2: %3, %4 gives %5").arg(x).arg(y).arg(p, 8, 16).arg(tool.isEmpty() ? QStringLiteral("the picture") : tool).arg(q, 8, 16)));
        }
}

// Formats without an alpha channel get a page with transparency as it shows on paper, in a file
// the engine reads back.
void TestImageKinds::transparentPagesWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("pcx") << "alpha.pcx";
    QTest::newRow("dcx") << "alpha.dcx";
}

void TestImageKinds::transparentPagesWritten()
{
    QFETCH(QString, name);
    QImage page(9, 5, QImage::Format_ARGB32);
    QImage expected(9, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
            const QRgb c = qRgb(x * 28, y * 60, 100);
            const bool clear = (x + y) % 3 == 0;
            page.setPixel(x, y, clear ? qRgba(0, 0, 0, 0) : c);
            expected.setPixel(x, y, clear ? qRgb(255, 255, 255) : c);
        }
    const QString path = m_dir.filePath(name);
    QString error;
    QVERIFY2(SaveFile(page, path, {}, &error), qPrintable(error));
    const QImage back = firstPageFresh(path, &error);
    QVERIFY2(!back.isNull(), qPrintable(error));
    QVERIFY(samePixels(back, expected));
}

QTEST_GUILESS_MAIN(TestImageKinds)
#include "test_imagekinds.moc"

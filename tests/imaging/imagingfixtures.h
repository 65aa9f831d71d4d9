#pragma once

// Small image files made on the spot, so that each test shows the case it checks.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <functional>
#include <tiffio.h>

namespace fixtures {

// A TGA file's 18-byte header: image type, size, bits a pixel, descriptor (alpha bits, row
// order) and, for a colour-mapped file, where its 24-bit map entries start and how many there are.
inline QByteArray tgaHeader(int type, QSize size, int bits, int descriptor = 0, int mapFirst = 0, int mapLength = 0)
{
    QByteArray b(18, '\0');
    auto put16 = [&b](int at, int v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char((v >> 8) & 0xFF);
    };
    b[1] = char(mapLength ? 1 : 0);
    b[2] = char(type);
    put16(3, mapFirst);
    put16(5, mapLength);
    b[7] = char(mapLength ? 24 : 0);
    put16(12, size.width());
    put16(14, size.height());
    b[16] = char(bits);
    b[17] = char(descriptor);
    return b;
}

// A two-colour page with a pattern that differs from page to page (index 1 black).
inline QImage bilevelPage(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    img.fill(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (((x / 7 + y / 5 + seed) % 5) == 0 || (x == seed % w))
                img.setPixel(x, y, 1);
    return img;
}

struct TiffPage {
    QImage image; // Format_Mono, Grayscale8 or RGB32
    int compression = COMPRESSION_CCITTFAX4;
    double resX = 300, resY = 300;
    bool minIsBlack = false;
};

// Writes pages with libtiff directly, independent of the engine's writer.
inline bool writeTiff(const QString &path, const QList<TiffPage> &pages)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    for (const TiffPage &p : pages) {
        const QImage &img = p.image;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(img.height()));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(p.resX));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(p.resY));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(p.compression));
        if (pages.size() > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        }
        QImage src = img;
        if (img.format() == QImage::Format_Mono) {
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.minIsBlack ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
            if (p.minIsBlack)
                src.invertPixels();
        } else if (img.format() == QImage::Format_Grayscale8) {
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        } else {
            src = img.convertToFormat(QImage::Format_RGB888);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.compression == COMPRESSION_JPEG ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
            if (p.compression == COMPRESSION_JPEG)
                TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.compression == COMPRESSION_JPEG ? 16u : TIFFDefaultStripSize(tif, 0));
        for (int y = 0; y < src.height(); ++y)
            if (TIFFWriteScanline(tif, const_cast<uchar *>(src.constScanLine(y)), uint32_t(y), 0) < 0) {
                TIFFClose(tif);
                return false;
            }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return true;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Same pixels, compared as black/white for two-colour pages and as RGB otherwise.
inline bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    return true;
}

// Largest difference of any colour channel, for lossy formats.
inline int maxChannelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            worst = qMax(worst, qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
        }
    return worst;
}

// Mean difference of the colour channels, for lossy formats where edges ring.
inline double meanChannelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// Pixels match exactly when tolerance is 0, else within a mean difference (lossy formats).
inline bool closeEnough(const QImage &a, const QImage &b, int tolerance)
{
    return tolerance == 0 ? samePixels(a, b) : meanChannelDifference(a, b) <= tolerance;
}

// Columns one pixel wide, black and white in turn: any averaging shows as grey.
inline QImage stripes(int w, int h)
{
    QImage img(w, h, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    img.fill(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2)
            img.setPixel(x, y, 1);
    return img;
}

inline QImage colourPage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 255) / qMax(1, w - 1), (y * 255) / qMax(1, h - 1), ((x + y) * 4) & 255));
    return img;
}

} // namespace fixtures

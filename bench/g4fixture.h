#pragma once

#include "benchsupport.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <random>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

// The tags of one two-colour G4 page at 300 dpi, in a single strip.
inline void setG4PageFields(TIFF *tif, uint32_t w, uint32_t h)
{
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
}

// Writes a multi-page two-colour G4 TIFF at 300 dpi straight through libtiff, so that the
// benchmarks measure the engine against a file it did not write itself.
inline bool writeG4Pages(const QString &path, int count, const std::function<QImage(int)> &pageFor)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    for (int p = 0; p < count; ++p) {
        const QImage img = pageFor(p);
        const uint32_t w = uint32_t(img.width()), h = uint32_t(img.height());
        setG4PageFields(tif, w, h);
        for (uint32_t y = 0; y < h; ++y)
            TIFFWriteScanline(tif, const_cast<uchar *>(img.constScanLine(int(y))), y, 0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return true;
}

// The same for files of many pages: each layout is encoded once and its G4 data written as is for
// every page that uses it, so that a 10,000-page file takes seconds to make, not minutes. The
// file is laid out as one written page by page: data, then directory, for each page in turn.
inline bool writeG4PagesFromLayouts(const QString &path, int count, const QList<QImage> &layouts)
{
    struct Encoded {
        QByteArray data;
        uint32_t w = 0, h = 0;
    };
    QList<Encoded> encoded;
    const QString scratch = path + QStringLiteral(".layout.tif");
    for (const QImage &img : layouts) {
        if (!writeG4Pages(scratch, 1, [&img](int) { return img; }))
            return false;
        TIFF *in = TIFFOpen(QFile::encodeName(scratch).constData(), "r");
        if (!in)
            return false;
        Encoded e;
        e.w = uint32_t(img.width());
        e.h = uint32_t(img.height());
        e.data.resize(qsizetype(TIFFRawStripSize(in, 0)));
        const tmsize_t got = TIFFReadRawStrip(in, 0, e.data.data(), e.data.size());
        TIFFClose(in);
        if (got <= 0)
            return false;
        e.data.truncate(qsizetype(got));
        encoded.append(e);
    }
    QFile::remove(scratch);
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    for (int p = 0; p < count; ++p) {
        const Encoded &e = encoded.at(p % encoded.size());
        setG4PageFields(tif, e.w, e.h);
        if (TIFFWriteRawStrip(tif, 0, const_cast<char *>(e.data.constData()), e.data.size()) < 0
            || !TIFFWriteDirectory(tif)) {
            TIFFClose(tif);
            return false;
        }
    }
    TIFFClose(tif);
    return true;
}

// A 300 dpi letter page of word-like blocks of strokes, as text on a scan; the seed picks the layout.
inline QImage scannedTextPage(int seed, int W = 2550, int H = 3300)
{
    QImage img(W, H, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    img.fill(0);
    std::mt19937 rng(unsigned(seed) * 7919u + 1);
    for (int y = 250; y < H - 300; y += 60 + int(rng() % 20)) {
        for (int x = 200; x < W - 300;) {
            const int word = 40 + int(rng() % 200);
            for (int gx = x; gx < x + word; gx += 7 + int(rng() % 5))
                for (int yy = y; yy < y + 30; ++yy) {
                    uchar *row = img.scanLine(yy);
                    for (int xx = gx; xx < gx + 3; ++xx)
                        row[xx >> 3] |= uchar(0x80 >> (xx & 7));
                }
            x += word + 25;
        }
    }
    return img;
}

// Eight different text pages, the layouts that many-page fixtures repeat.
inline QList<QImage> scannedTextLayouts()
{
    QList<QImage> layouts;
    for (int i = 0; i < 8; ++i)
        layouts << scannedTextPage(i);
    return layouts;
}

// Drops a file from the system's page cache, so that the next read comes from the disk.
inline void evictFromPageCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

#pragma once

#include <QFile>
#include <QImage>
#include <QString>
#include <functional>
#include <tiffio.h>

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
        for (uint32_t y = 0; y < h; ++y)
            TIFFWriteScanline(tif, const_cast<uchar *>(img.constScanLine(int(y))), y, 0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return true;
}

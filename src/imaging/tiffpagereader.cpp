/*
 * Decodes TIFF pages into QImages. open walks the directories and stores where each page starts;
 * decode opens a libtiff handle on first use, jumps to the stored directory and picks one of two
 * paths. Plain one-bit strip pages are copied row by row into a mono image, the rest go through
 * libtiff's RGBA converter and are then reduced to mono, grey or colour. Both paths read the
 * handle's current directory, so decode has to set it first. m_lastTiffError is shared with the
 * error callback and is emptied before an operation, so that it holds that operation's first
 * error.
 */
#include "imaging/tiffpagereader.h"

#include "imaging/imagelimits.h"
#include "imaging/imageops.h"
#include "imaging/log.h"
#include "imaging/tiffpagewriter.h"

#include <QFileInfo>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <tiffio.h>

// libtiff calls this with the reader that ensureHandle registered. It stands outside the unnamed
// namespace because the friend declaration in the header names a function at global scope.
// Returning 1 tells libtiff that the error is dealt with, so its global handler is not called as
// well.
int tiffErrorToReader(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *self = static_cast<TiffPageReader *>(user);
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    // The first error is the reason the caller reports; the ones it causes only go to the log.
    if (self && self->m_lastTiffError.isEmpty())
        self->m_lastTiffError = QString::fromLocal8Bit(buf);
    else
        qCInfo(lcImaging) << "libtiff:" << module << buf;
    return 1;
}

namespace {
// Warnings (unknown tags, odd but readable values) do not stop a page from showing.
int tiffWarningLogged(TIFF *, void *, const char *module, const char *fmt, va_list ap)
{
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    qCInfo(lcImaging) << "libtiff warning:" << module << buf;
    return 1;
}

// Uncompressed tiles read through libtiff's own picture routine are refused unless their stored
// byte count is exactly the tile size, though the tile's pixels are all there when it is larger
// (writers pad tiles to a sector or keep a surplus). This takes the tiles as TIFFReadEncodedTile
// gives them, which reads the tile size and leaves any surplus, and hands each to the same pixel
// converter the routine would use. Only the orientation the engine asks for is needed here.
int getUncompressedTiles(TIFFRGBAImage *img, uint32_t *raster, uint32_t w, uint32_t h)
{
    TIFF *tif = img->tif;
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tileSize = TIFFTileSize(tif);
    if (tw == 0 || th == 0 || tileSize <= 0)
        return 0;
    QByteArray buf(tileSize, Qt::Uninitialized);
    auto *data = reinterpret_cast<unsigned char *>(buf.data());
    for (uint32_t row = 0; row < h; row += th) {
        const uint32_t nrow = qMin(th, h - row);
        for (uint32_t col = 0; col < w; col += tw) {
            const uint32_t npix = qMin(tw, w - col);
            if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, col, row, 0, 0), data, tileSize) < 0)
                return 0;
            // The converter is told what to skip after each row on both sides. On a page 600 wide
            // with tiles of 256, the third tile starts at column 512 and gives 88 pixels; 168 are
            // skipped in the tile and 512 in the raster, which leads to the same column one row
            // down.
            const int32_t fromSkew = int32_t(tw - npix);
            (*img->put.contig)(img, raster + size_t(row) * w + col, col, row, npix, nrow, fromSkew, int32_t(w - npix), data);
        }
    }
    return 1;
}

QString withDetail(const QString &reason, const QString &detail)
{
    return detail.isEmpty() ? reason : reason + QStringLiteral(" (") + detail + QStringLiteral(")");
}

// 300 dpi becomes 300 / 0.0254, rounded to 11811 dots per metre. An axis without a resolution
// keeps what the new image has.
void setResolution(QImage &img, const PageInfo &info)
{
    if (info.ResolutionX > 0)
        img.setDotsPerMeterX(qRound(info.ResolutionX / 0.0254));
    if (info.ResolutionY > 0)
        img.setDotsPerMeterY(qRound(info.ResolutionY / 0.0254));
}
} // namespace

TiffPageReader::TiffPageReader() = default;

TiffPageReader::~TiffPageReader()
{
    if (m_tif)
        TIFFClose(m_tif);
}

bool TiffPageReader::open(const QString &path, QString *error)
{
    m_path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    // Only the parts of the file that hold directories are read, not the image data.
    const TiffTailWitness witness(file.handle());
    // The witness has to be made before this walk: it holds the file's state from then, and
    // remember compares it below. Made later, it would miss a change that happened while the
    // directories were being read.
    TiffWalkResult walk = WalkTiffFile(file.handle(), file.size(), ImageLimits::MaxPages);
    if (!walk.error.empty()) {
        *error = QString::fromStdString(walk.error);
        return false;
    }
    // BigTIFF tails are not remembered, because AppendTiffPage writes 4-byte links and takes a
    // remembered file for a classic one.
    if (!walk.bigTiff)
        witness.remember(path, walk.lastNextPointerPos, walk.bigEndian);
    m_dirs = std::move(walk.pages);
    m_pages.reserve(m_dirs.size());
    for (const TiffDirectory &d : std::as_const(m_dirs))
        m_pages.append(d.info);
    return true;
}

// Opens the handle at the first decode and keeps it for later pages until the destructor closes
// it. libtiff holds the this pointer for its error callback, so the reader must outlive the
// handle.
bool TiffPageReader::ensureHandle(QString *error)
{
    if (m_tif)
        return true;
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, tiffErrorToReader, this);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, tiffWarningLogged, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, ImageLimits::MaxDecodedBytes);
    m_lastTiffError.clear();
    // "h": read the header only; every page is reached through its remembered directory offset.
    // "m": no memory map, so paging through a large file does not keep all of it resident.
    m_tif = TIFFOpenExt(QFile::encodeName(m_path).constData(), "rhm", opts);
    TIFFOpenOptionsFree(opts);
    if (!m_tif) {
        *error = withDetail(QStringLiteral("Cannot read the TIFF file."), m_lastTiffError);
        return false;
    }
    return true;
}

QImage TiffPageReader::decode(int page, QString *error)
{
    if (page < 0 || page >= int(m_dirs.size())) {
        *error = QStringLiteral("The file has no page %1.").arg(page + 1);
        return {};
    }
    if (!ensureHandle(error))
        return {};
    const TiffDirectory &dir = m_dirs.at(page);
    m_lastTiffError.clear();
    if (!TIFFSetSubDirectory(m_tif, dir.offset)) {
        *error = withDetail(QStringLiteral("Page %1 of the TIFF file is damaged.").arg(page + 1), m_lastTiffError);
        return {};
    }
    uint32_t w = 0, h = 0;
    TIFFGetField(m_tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(m_tif, TIFFTAG_IMAGELENGTH, &h);
    // The handle was opened by path, later than the walk, so the file may have changed in between.
    // The decoders size their buffers from dir.info while libtiff works from its own tags, and the
    // two have to agree.
    if (int(w) != dir.info.ImageWidth || int(h) != dir.info.ImageHeight) {
        *error = QStringLiteral("Page %1 of the TIFF file is damaged.").arg(page + 1);
        return {};
    }
    uint16_t bps = 1, spp = 1, photometric = 0;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    // A page without the tag is read as white-is-zero, here and in decodeBilevel.
    if (!TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = PHOTOMETRIC_MINISWHITE;
    const bool bilevel = bps == 1 && spp == 1
        && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK)
        && !TIFFIsTiled(m_tif);
    // Checked for the form the page is decoded into: 10,000 by 10,000 pixels take 12.5 MB at one
    // bit but 400 MB at 32.
    const char *limit = ImageLimits::check(w, h, bilevel ? 1 : 32);
    if (*limit) {
        *error = QString::fromLatin1(limit);
        return {};
    }
    QImage img = bilevel ? decodeBilevel(dir, error) : decodeRgba(dir, error);
    if (!img.isNull())
        setResolution(img, dir.info);
    return img;
}

QImage TiffPageReader::decodeBilevel(const TiffDirectory &dir, QString *error)
{
    const int w = dir.info.ImageWidth, h = dir.info.ImageHeight;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric);
    QImage img(w, h, QImage::Format_Mono);
    if (img.isNull()) {
        *error = QStringLiteral("Not enough memory for the page.");
        return {};
    }
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // The tag's default is the largest 32-bit number, meaning one strip for the whole page, and
    // the buffer below is sized from this value. The bounds cut it to the height and lift 0 to 1.
    rowsPerStrip = qBound<uint32_t>(1, rowsPerStrip, uint32_t(h));
    const tmsize_t scanline = TIFFScanlineSize(m_tif);
    const int rowBytes = (w + 7) / 8;
    // Each row copies rowBytes out of the strip, so a shorter scanline would make the last copy
    // run past the data. 17 pixels need (17 + 7) / 8 = 3 bytes.
    if (scanline < rowBytes) {
        *error = QStringLiteral("The page's data layout is damaged.");
        return {};
    }
    const uint32_t strips = TIFFNumberOfStrips(m_tif);
    const qsizetype stripBytes = qsizetype(scanline) * rowsPerStrip;
    QByteArray buf(stripBytes, Qt::Uninitialized);
    // The colour table makes bit 1 black; pages that store black as 0 are flipped to match.
    const bool invert = photometric == PHOTOMETRIC_MINISBLACK;
    uint32_t row = 0;
    for (uint32_t s = 0; s < strips && row < uint32_t(h); ++s) {
        // The last strip may be shorter: 1000 rows in strips of 300 come as 300, 300, 300 and 100.
        const uint32_t rows = qMin(rowsPerStrip, uint32_t(h) - row);
        m_lastTiffError.clear();
        const tmsize_t got = TIFFReadEncodedStrip(m_tif, s, buf.data(), tmsize_t(scanline) * rows);
        if (got < 0) {
            *error = withDetail(QStringLiteral("The page's image data is damaged or cut off."), m_lastTiffError);
            return {};
        }
        const uchar *src = reinterpret_cast<const uchar *>(buf.constData());
        for (uint32_t r = 0; r < rows; ++r, ++row) {
            uchar *dst = img.scanLine(int(row));
            std::memcpy(dst, src + qsizetype(r) * scanline, size_t(rowBytes));
            if (invert)
                for (int i = 0; i < rowBytes; ++i)
                    dst[i] = uchar(~dst[i]);
        }
    }
    if (row < uint32_t(h)) {
        *error = QStringLiteral("The page's image data is cut off.");
        return {};
    }
    return img;
}

QImage TiffPageReader::decodeRgba(const TiffDirectory &dir, QString *error)
{
    const int w = dir.info.ImageWidth, h = dir.info.ImageHeight;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT, bits = 1;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
    if (sampleFormat == SAMPLEFORMAT_IEEEFP) {
        *error = QStringLiteral("The page holds floating-point samples, a kind of TIFF the engine does not read.");
        return {};
    }
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
        *error = QStringLiteral("The page holds %1-bit samples, a kind of TIFF the engine does not read.").arg(bits);
        return {};
    }
    char emsg[1024] = "";
    if (!TIFFRGBAImageOK(m_tif, emsg)) {
        *error = withDetail(QStringLiteral("This kind of TIFF page cannot be shown."), QString::fromLocal8Bit(emsg));
        return {};
    }
    // libtiff's packed ABGR words are RGBA bytes in memory on little-endian machines, with the
    // colour multiplied by alpha (it multiplies unassociated alpha itself).
    QImage img(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (img.isNull()) {
        *error = QStringLiteral("Not enough memory for the page.");
        return {};
    }
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "RGBA word layout assumes little-endian");
    m_lastTiffError.clear();
    TIFFRGBAImage rgba;
    if (!TIFFRGBAImageBegin(&rgba, m_tif, 0, emsg)) {
        *error = withDetail(QStringLiteral("This kind of TIFF page cannot be shown."), QString::fromLocal8Bit(emsg));
        return {};
    }
    rgba.req_orientation = ORIENTATION_TOPLEFT;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
    // TIFFRGBAImageBegin has to come first, as it picks the get and put routines and the get
    // routine is replaced here. put.contig applies to interleaved samples, and the replacement
    // fills the raster from the top row down, hence the conditions.
    if (TIFFIsTiled(m_tif) && compression == COMPRESSION_NONE && rgba.isContig && rgba.orientation == ORIENTATION_TOPLEFT)
        rgba.get = getUncompressedTiles;
    // Rows of 4-byte pixels need no padding in a QImage, so its memory can serve directly as
    // libtiff's gap-free raster.
    const int got = TIFFRGBAImageGet(&rgba, reinterpret_cast<uint32_t *>(img.bits()), uint32_t(w), uint32_t(h));
    TIFFRGBAImageEnd(&rgba);
    if (!got) {
        *error = withDetail(QStringLiteral("The page's image data is damaged or cut off."), m_lastTiffError);
        return {};
    }
    // One-bit tiled pages arrive here because the direct path takes strips; they end up mono as
    // well.
    if (dir.info.ColorCount == 2 && dir.info.PaletteInfo == 0)
        return ToBlackOnWhiteMono(img);
    if (dir.info.ColorCount <= 256 && dir.info.PaletteInfo == 0 && dir.samplesPerPixel == 1)
        return img.convertToFormat(QImage::Format_Grayscale8);
    // Palette and full-colour pages end here, and so does 16-bit grey, which the walk counts as
    // 16777216 colours and which comes out as RGB32. Pages with 2 or 4 samples keep the alpha
    // channel.
    return img.convertToFormat(dir.samplesPerPixel == 2 || dir.samplesPerPixel == 4 ? QImage::Format_ARGB32
                                                                                    : QImage::Format_RGB32);
}

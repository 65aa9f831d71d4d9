/*
 * Tells which image format a file holds, from its content first and its name second. The path
 * overload of DetectImageFormat reads the first bytes and hands them to the other overload, which
 * tries the signatures in order and returns at the first match. FormatFromExtension is asked only
 * when none fits, and its answer is accepted for just a few formats.
 */
#include "imaging/imageformat.h"

#include "common/databasefiles.h"
#include "imaging/bmpheader.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

ImageFileFormat FormatFromExtension(const QString &path)
{
    // Only the text after the last dot counts, in any case: "a.b.TIF" gives "tif". A name without
    // a dot gives an empty suffix and so Unknown.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"tif" || ext == u"tiff")
        return ImageFileFormat::Tiff;
    if (ext == u"dcx")
        return ImageFileFormat::Dcx;
    if (ext == u"pcx")
        return ImageFileFormat::Pcx;
    if (ext == u"gif")
        return ImageFileFormat::Gif;
    if (ext == u"jpg" || ext == u"jpeg" || ext == u"jpe")
        return ImageFileFormat::Jpeg;
    if (ext == u"bmp" || ext == u"dib")
        return ImageFileFormat::Bmp;
    if (ext == u"png")
        return ImageFileFormat::Png;
    if (ext == u"tga")
        return ImageFileFormat::Tga;
    if (ext == u"wmf")
        return ImageFileFormat::Wmf;
    if (ext == u"eps" || ext == u"ps" || ext == u"epsf")
        return ImageFileFormat::Eps;
    if (ext == u"img")
        return ImageFileFormat::GemImg;
    return ImageFileFormat::Unknown;
}

ImageFileFormat DetectImageFormat(const QByteArray &head, const QString &path)
{
    const auto *d = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype n = head.size();
    // The length is tested before the bytes, so a head shorter than the signature fails without
    // being read past its end. memcmp also compares the zero bytes inside a signature, where a
    // string compare would stop.
    auto starts = [&](const char *sig, qsizetype len) { return n >= len && std::memcmp(d, sig, size_t(len)) == 0; };
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
        return ImageFileFormat::Tiff;
    if (starts("\xB1\x68\xDE\x3A", 4))
        return ImageFileFormat::Dcx;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return ImageFileFormat::Gif;
    if (starts("\xFF\xD8\xFF", 3))
        return ImageFileFormat::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return ImageFileFormat::Png;
    // Two letters alone match too easily, so a head under 26 bytes is not taken for a bitmap.
    if (starts("BM", 2) && n >= 26)
        return ImageFileFormat::Bmp;
    if (starts("%!PS", 4) || starts("\xC5\xD0\xD3\xC6", 4))
        return ImageFileFormat::Eps;
    if (starts("\xD7\xCD\xC6\x9A", 4) || starts("\x01\x00\x09\x00", 4) || starts("\x02\x00\x09\x00", 4))
        return ImageFileFormat::Wmf;
    // The first byte is a plain line feed, so the two bytes after it must be in range as well. The
    // longer signatures have had their turn by now.
    if (n >= 4 && d[0] == 0x0A && d[1] <= 5 && d[2] <= 1)
        return ImageFileFormat::Pcx;
    const ImageFileFormat byName = FormatFromExtension(path);
    // A name cannot overrule content for a format that has a signature: a text file called
    // scan.png ends as Unknown.
    if (byName == ImageFileFormat::Tga || byName == ImageFileFormat::GemImg)
        return byName;
    // A .dib is often the bare info header and pixels, without the file header.
    if (byName == ImageFileFormat::Bmp && LooksLikeHeaderlessDib(head))
        return byName;
    return ImageFileFormat::Unknown;
}

ImageFileFormat DetectImageFormat(const QString &path)
{
    // Closing this descriptor would drop the database engine's locks on the file.
    if (IsOpenDatabaseFile(path))
        return ImageFileFormat::Unknown;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ImageFileFormat::Unknown;
    // A shorter file gives a shorter head. An empty one matches no signature, which leaves the
    // name to decide.
    return DetectImageFormat(f.read(32), path);
}

QString ImageFormatName(ImageFileFormat format)
{
    switch (format) {
    case ImageFileFormat::Tiff:
        return QStringLiteral("TIF");
    case ImageFileFormat::Dcx:
        return QStringLiteral("DCX");
    case ImageFileFormat::Pcx:
        return QStringLiteral("PCX");
    case ImageFileFormat::Gif:
        return QStringLiteral("GIF");
    case ImageFileFormat::Jpeg:
        return QStringLiteral("JPG");
    case ImageFileFormat::Bmp:
        return QStringLiteral("BMP");
    case ImageFileFormat::Png:
        return QStringLiteral("PNG");
    case ImageFileFormat::Tga:
        return QStringLiteral("TGA");
    case ImageFileFormat::Wmf:
        return QStringLiteral("WMF");
    case ImageFileFormat::Eps:
        return QStringLiteral("EPS");
    case ImageFileFormat::GemImg:
        return QStringLiteral("IMG");
    case ImageFileFormat::Unknown:
        break;
    }
    return QString();
}

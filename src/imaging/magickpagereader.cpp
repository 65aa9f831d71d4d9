/*
 * Reads single-page files by handing their bytes to the image library. open() records the outline
 * of the page, and decode() then checks its request and its result against that outline, so open()
 * must have succeeded first. The file's bytes are not kept in between: both calls read it through
 * load().
 */
#include "imaging/magickpagereader.h"

#include "imaging/dcxtable.h"
#include "imaging/imagelimits.h"
#include "imaging/magicksupport.h"

#include <QFile>

const char *MagickPageReader::magick() const
{
    switch (m_format) {
    case ImageFileFormat::Pcx:
        return "PCX";
    case ImageFileFormat::Gif:
        return "GIF";
    case ImageFileFormat::Tga:
        return "TGA";
    case ImageFileFormat::Wmf:
        return "WMF";
    default:
        return "";
    }
}

// An empty file gives an empty result without an error text, so callers must tell that case apart
// from a failed read.
QByteArray MagickPageReader::load(QString *error) const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return {};
    }
    if (f.size() > MaxFileBytes) {
        *error = QStringLiteral("The file is too large to be opened.");
        return {};
    }
    return f.readAll();
}

bool MagickPageReader::open(const QString &path, QString *error)
{
    m_path = path;
    const QByteArray data = load(error);
    if (data.isEmpty()) {
        // Works only if the caller passes *error in empty; text left from earlier would be
        // reported instead.
        if (error->isEmpty())
            *error = QStringLiteral("The file is empty.");
        return false;
    }
    PageInfo info;
    bool ok = false;
    if (m_format == ImageFileFormat::Pcx) {
        // The header alone gives the outline; the pixels are checked when the page is decoded.
        ok = ReadPcxHeader(reinterpret_cast<const uchar *>(data.constData()), data.size(), &info, error);
    } else {
        ok = MagickPing(data, magick(), &info, error);
        if (ok && m_format == ImageFileFormat::Wmf) {
            // These values replace what the ping reported; size, resolution and BitsPerPixel stay
            // as the ping set them.
            info.ImageKind = 1;
            info.ColorCount = 16777216;
            info.PaletteInfo = 0;
        }
    }
    if (!ok)
        return false;
    m_pages = {info};
    return true;
}

QImage MagickPageReader::decode(int page, QString *error)
{
    // Pages count from 0 here but from 1 in the message: a request for page 3 reports that there
    // is no page 4.
    if (page != 0) {
        *error = QStringLiteral("The file has no page %1.").arg(page + 1);
        return {};
    }
    // The image library decodes every page to 32-bit pixels whatever its depth: a two-colour
    // PCX whose header is within the limits at one bit is refused here, before it costs that.
    if (const char *why = ImageLimits::check(m_pages[0].ImageWidth, m_pages[0].ImageHeight, 32); *why) {
        *error = QString::fromLatin1(why);
        return {};
    }
    const QByteArray data = load(error);
    if (data.isEmpty())
        return {};
    QImage img = MagickDecode(data, magick(), error);
    // The file was read again and the outline may come from the header alone, so a different size
    // is refused. WMF is exempt from this comparison.
    if (!img.isNull() && img.size() != QSize(m_pages[0].ImageWidth, m_pages[0].ImageHeight)
        && m_format != ImageFileFormat::Wmf) {
        *error = QStringLiteral("The image data does not match its header.");
        return {};
    }
    return img;
}

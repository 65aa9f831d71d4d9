/*
 * Reads header facts, decodes pages to QImage and encodes QImage pages through the image library,
 * with the file's bytes held in memory throughout. The program gets a Codec from
 * papyrionMagickCodec(), whose virtual calls forward to the functions in MagickModule. Those run
 * ensureMagick() before they touch the library and do their work inside a try block, so that a
 * library exception there becomes a message from reason() and a false, null or empty result.
 */
#include "imaging/magickcodec.h"

#include "imaging/imagelimits.h"
#include "imaging/imageops.h"
#include "imaging/log.h"

#include <QRegularExpression>

#include <Magick++.h>
#include <magick/resource.h>
#include <mutex>

// Everything here lives in the module only; the program reaches it through MagickCodec.
namespace MagickModule {

namespace {

// Threads that arrive together wait until one of them has finished the set-up. The caps matter
// most to MagickDecode(), which can check a page's size only after read() has returned: during the
// read itself the library's own limits apply.
void ensureMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, ImageLimits::MaxPixels);
        MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, ImageLimits::MaxDimension);
        MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, ImageLimits::MaxDimension);
        MagickLib::SetMagickResourceLimit(MagickLib::MemoryResource, ImageLimits::MaxDecodedBytes);
    });
}

// The user's part of a library message: what is wrong, without the library's name, its own
// source file and line or its function names, which go to the log.
QString reason(const std::exception &e)
{
    const QString full = QString::fromLocal8Bit(e.what());
    qCInfo(lcImaging) << "image library:" << full;
    QString text = full;
    // Older forms prefix the library's name and a code; the reason follows the last colon pair.
    const int at = text.indexOf(QStringLiteral("): "));
    if (at >= 0)
        text = text.mid(at + 3);
    // With these patterns "Magick: Unable to open file () reported by magick/blob.c:2 (OpenBlob)"
    // becomes "Unable to open file." once the full stop is added. The prefix pattern is anchored
    // to the start, so it must run after any leading part has been cut off above.
    static const QRegularExpression prefix(QStringLiteral("^\\w+: "));
    static const QRegularExpression where(QStringLiteral("\\s*reported by .*$"));
    static const QRegularExpression empty(QStringLiteral("\\s*\\(\\s*\\)"));
    text.remove(where);
    text.remove(prefix);
    text.remove(empty);
    text = text.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("The image data is damaged.");
    else if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

// Turns a resolution into dots per inch: 100 per centimetre gives 254. Any other unit, an
// undefined one included, is taken as per inch already.
double toDpi(const Magick::Image &img, double v)
{
    if (img.resolutionUnits() == Magick::PixelsPerCentimeterResolution)
        return v * 2.54;
    return v;
}

} // namespace

bool MagickPing(const QByteArray &data, const char *magick, PageInfo *info, QString *error)
{
    ensureMagick();
    try {
        Magick::Image img;
        img.magick(magick);
        img.ping(Magick::Blob(data.constData(), size_t(data.size())));
        const qint64 w = img.columns(), h = img.rows();
        // check() answers with an empty string when the size is allowed. The depth is 32 because
        // MagickDecode() expands the page to four bytes a pixel whatever depth the file has.
        if (const char *why = ImageLimits::check(w, h, 32); *why) {
            *error = QString::fromLatin1(why);
            return false;
        }
        info->ImageWidth = int(w);
        info->ImageHeight = int(h);
        info->ResolutionX = toDpi(img, img.xResolution());
        info->ResolutionY = toDpi(img, img.yResolution());
        const unsigned depth = img.depth();
        if (img.classType() == Magick::PseudoClass) {
            // ColorCount and BitsPerPixel are rounded up to a palette of 1, 4 or 8 bits, while
            // PaletteInfo keeps the real number of entries, but at least 2. A map of five entries
            // gives 16 colours, 4 bits and a PaletteInfo of 5.
            const unsigned entries = img.colorMapSize();
            info->ColorCount = entries <= 2 ? 2 : entries <= 16 ? 16
                                                                : 256;
            info->PaletteInfo = int(qMax(2u, entries));
            info->BitsPerPixel = entries <= 2 ? 1 : entries <= 16 ? 4
                                                                  : 8;
        } else if (depth <= 1) {
            info->ColorCount = 2;
            info->BitsPerPixel = 1;
        } else {
            info->ColorCount = 16777216;
            info->BitsPerPixel = 24;
        }
        return true;
    } catch (const std::exception &e) {
        *error = reason(e);
        return false;
    }
}

QImage MagickDecode(const QByteArray &data, const char *magick, QString *error)
{
    ensureMagick();
    try {
        Magick::Image img;
        img.magick(magick);
        img.read(Magick::Blob(data.constData(), size_t(data.size())));
        const qint64 w = img.columns(), h = img.rows();
        if (const char *why = ImageLimits::check(w, h, 32); *why) {
            *error = QString::fromLatin1(why);
            return {};
        }
        // Noted from the palette now, because the RGBA copy below no longer shows how many colours
        // the file had.
        const bool twoColours = img.classType() == Magick::PseudoClass && img.colorMapSize() <= 2;
        // Four bytes a pixel leave no padding at the end of a row, so the library can fill the
        // whole page as one continuous block.
        QImage out(int(w), int(h), QImage::Format_RGBA8888);
        if (out.isNull()) {
            *error = QStringLiteral("Not enough memory for the page.");
            return {};
        }
        img.write(0, 0, unsigned(w), unsigned(h), "RGBA", Magick::CharPixel, out.bits());
        if (!img.matte()) {
            // Without a matte channel the library leaves the alpha bytes meaningless; the page is opaque.
            for (int y = 0; y < out.height(); ++y) {
                uchar *line = out.scanLine(y);
                for (int x = 0; x < out.width(); ++x)
                    line[4 * x + 3] = 0xFF;
            }
        }
        // QImage counts dots per metre: 300 dpi becomes 300 / 0.0254, rounded to 11811. A
        // resolution of zero is skipped, which leaves the image's default in place.
        const double rx = toDpi(img, img.xResolution()), ry = toDpi(img, img.yResolution());
        if (rx > 0)
            out.setDotsPerMeterX(qRound(rx / 0.0254));
        if (ry > 0)
            out.setDotsPerMeterY(qRound(ry / 0.0254));
        if (twoColours)
            return ToBlackOnWhiteMono(out);
        return out.convertToFormat(img.matte() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    } catch (const std::exception &e) {
        *error = reason(e);
        return {};
    }
}

QByteArray MagickEncode(const QImage &page, const char *magick, int quality, QString *error)
{
    ensureMagick();
    try {
        // One fixed byte order serves every page format. The conversion hides the original depth,
        // so the tests below ask page, not src, about alpha, colours and grey.
        const QImage src = page.convertToFormat(QImage::Format_RGBA8888);
        Magick::Image img(unsigned(src.width()), unsigned(src.height()), "RGBA", Magick::CharPixel, src.constBits());
        if (!page.hasAlphaChannel())
            img.matte(false);
        img.magick(magick);
        if (page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB) {
            img.type(Magick::BilevelType);
        } else if (page.format() == QImage::Format_Indexed8 || page.format() == QImage::Format_Grayscale8) {
            img.type(page.isGrayscale() ? Magick::GrayscaleType : Magick::PaletteType);
        }
        // The density is set only when both directions are known, and in whole dots per inch:
        // 11811 dots per metre times 0.0254 is 299.9994, written as 300.
        if (page.dotsPerMeterX() > 0 && page.dotsPerMeterY() > 0) {
            img.resolutionUnits(Magick::PixelsPerInchResolution);
            img.density(Magick::Geometry(unsigned(qRound(page.dotsPerMeterX() * 0.0254)),
                unsigned(qRound(page.dotsPerMeterY() * 0.0254))));
        }
        // Zero or a negative quality keeps the library's own default.
        if (quality > 0)
            img.quality(unsigned(quality));
        Magick::Blob blob;
        img.write(&blob);
        // The bytes are copied, since blob releases its memory when this function returns.
        return QByteArray(static_cast<const char *>(blob.data()), qsizetype(blob.length()));
    } catch (const std::exception &e) {
        *error = reason(e);
        return {};
    }
}

} // namespace MagickModule

namespace {

// Holds no state, so one instance can serve all callers.
class Codec final : public MagickCodec {
public:
    bool ping(const QByteArray &data, const char *magick, PageInfo *info, QString *error) override
    {
        return MagickModule::MagickPing(data, magick, info, error);
    }
    QImage decode(const QByteArray &data, const char *magick, QString *error) override
    {
        return MagickModule::MagickDecode(data, magick, error);
    }
    QByteArray encode(const QImage &page, const char *magick, int quality, QString *error) override
    {
        return MagickModule::MagickEncode(page, magick, quality, error);
    }
};

} // namespace

// C linkage keeps the exported name unmangled, which is what lets the loader find it by its plain
// name. The codec is a static object of the module: callers must not delete it, and it is usable
// only while the module stays loaded.
extern "C" Q_DECL_EXPORT MagickCodec *papyrionMagickCodec(int version)
{
    static Codec codec;
    return version == MagickCodecVersion ? &codec : nullptr;
}

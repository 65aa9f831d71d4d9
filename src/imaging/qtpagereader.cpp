/*
 * Reads image files as documents of one page through QImageReader. open checks the file and fills
 * a single PageInfo from headers, without decoding pixels; decode then reads the pixels when
 * asked. open has to succeed first, since it sets the path, the rewritten bitmap in m_bmp and the
 * GIF layout that decode depends on. Both get their data from openDevice, which chooses between
 * the file on disk and m_bmp. A GIF whose layout was read is painted on a white page the size of
 * its logical screen.
 */
#include "imaging/qtpagereader.h"

#include "imaging/bmpheader.h"
#include "imaging/imageformat.h"
#include "imaging/imagelimits.h"
#include "imaging/imageops.h"
#include "imaging/log.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <cstring>

namespace {

// Each byte is widened before the shift, so a top byte of 0x80 or more does not run into the sign
// of an int. PNG stores its numbers high byte first, BMP low byte first.
quint32 be32(const uchar *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint32 le32(const uchar *p) { return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]; }

// Dots per inch from the header alone, so that opening a file does not decode it.
void sniffResolution(const QByteArray &head, PageInfo &info)
{
    const auto *d = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype n = head.size();
    if (n >= 18 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF && d[3] == 0xE0 && std::memcmp(d + 6, "JFIF", 5) == 0) {
        const int units = d[13];
        const int xd = d[14] << 8 | d[15], yd = d[16] << 8 | d[17];
        // Units 1 is dots per inch and 2 dots per centimetre; 0 gives only an aspect ratio, so
        // info is left as it was.
        if (units == 1) {
            info.ResolutionX = xd;
            info.ResolutionY = yd;
        } else if (units == 2) {
            // 118 dots per centimetre become 299.72 dots per inch, not rounded here.
            info.ResolutionX = xd * 2.54;
            info.ResolutionY = yd * 2.54;
        }
    } else if (n >= 46 && d[0] == 'B' && d[1] == 'M') {
        // BMP stores dots per metre: 11811 * 0.0254 is 299.9994, rounded to 300.
        info.ResolutionX = qRound(le32(d + 38) * 0.0254);
        info.ResolutionY = qRound(le32(d + 42) * 0.0254);
    } else if (n >= 16 && std::memcmp(d, "\x89PNG", 4) == 0) {
        qsizetype pos = 8;
        while (pos + 12 <= n) {
            const quint32 len = be32(d + pos);
            // pHYs has to stand before the pixel data, so the search can end at IDAT. A length
            // greater than the bytes at hand ends it too, before it can move pos.
            if (std::memcmp(d + pos + 4, "IDAT", 4) == 0 || len > quint32(n))
                break;
            if (std::memcmp(d + pos + 4, "pHYs", 4) == 0 && len == 9 && pos + 17 <= n) {
                // Only unit 1 means dots per metre; otherwise the numbers give just the pixel's
                // shape.
                if (d[pos + 16] == 1) {
                    info.ResolutionX = qRound(be32(d + pos + 8) * 0.0254);
                    info.ResolutionY = qRound(be32(d + pos + 12) * 0.0254);
                }
                break;
            }
            // The 12 bytes are length, type and checksum. The 13-byte IHDR at 8 leads to the next
            // chunk at 33.
            pos += 12 + qsizetype(len);
        }
    }
}

// Qt's JPEG decoder takes 8-bit samples only; deeper ones are a kind of JPEG, not damage.
int jpegPrecision(const QByteArray &head)
{
    const auto *d = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype n = head.size();
    qsizetype pos = 2;
    while (pos + 9 < n && d[pos] == 0xFF) {
        const uchar m = d[pos + 1];
        // A marker may be preceded by any number of 0xFF fill bytes, so step one byte and look
        // again.
        if (m == 0xFF) {
            ++pos;
            continue;
        }
        // These markers start a frame header, whose precision byte follows the marker and a
        // two-byte length. C4, C8 and CC lie in the same range but are not frame headers.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
            return d[pos + 4];
        // These markers stand alone; reading a length after them would lose the place.
        if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
            pos += 2;
            continue;
        }
        // The stored length includes its own two bytes but not the marker: a segment of length 16
        // at 2 leads to 20.
        pos += 2 + (d[pos + 2] << 8 | d[pos + 3]);
    }
    // Without a frame header in the bytes given, the file passes as 8-bit and the decoder has the
    // last word.
    return 8;
}

} // namespace

// The logical screen and where the first frame lies on it, from the blocks before its pixels.
bool QtPageReader::readGifLayout(const QByteArray &head)
{
    const auto *d = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype n = head.size();
    if (n < 13)
        return false;
    const QSize screen(d[6] | d[7] << 8, d[8] | d[9] << 8);
    if (screen.isEmpty())
        return false;
    qsizetype pos = 13;
    // The table has 3 bytes per colour and 2 << n colours: n = 7 gives 256 colours, so 768 bytes
    // are skipped.
    if (d[10] & 0x80)
        pos += 3 * (qsizetype(2) << (d[10] & 7));
    // Extension blocks before the frame are an introducer and a label, then sub-blocks that each
    // begin with their length, up to a zero length.
    while (pos < n && d[pos] == 0x21) {
        pos += 2;
        while (pos < n && d[pos] != 0)
            pos += d[pos] + 1;
        ++pos;
    }
    if (pos + 10 > n || d[pos] != 0x2C)
        return false;
    const auto *f = d + pos + 1;
    // Members are set only from here on, after the frame's descriptor is found, so a false return
    // leaves the values open reset.
    m_gifScreen = screen;
    // The frame's own colour table counts where it has one, else the file's.
    if (f[8] & 0x80)
        m_gifColours = 2 << (f[8] & 7);
    else if (d[10] & 0x80)
        m_gifColours = 2 << (d[10] & 7);
    // Clipped to the screen: a frame 20 wide at x = 90 on a screen 100 wide keeps 10 columns.
    m_gifFrame = QRect(f[0] | f[1] << 8, f[2] | f[3] << 8, f[4] | f[5] << 8, f[6] | f[7] << 8) & QRect(QPoint(0, 0), screen);
    return true;
}

// The first frame on the logical screen: what the frame leaves uncovered and its transparent
// pixels show the paper, white.
QImage QtPageReader::gifPage(const QImage &frame) const
{
    QImage page(m_gifScreen, QImage::Format_RGB32);
    if (page.isNull())
        return {};
    page.fill(Qt::white);
    QPainter p(&page);
    // Qt's reader places the frame on a screen-sized image filled with the background colour;
    // on paper, what the frame leaves uncovered is white like its transparent pixels.
    if (frame.size() == m_gifScreen)
        p.drawImage(m_gifFrame.topLeft(), frame, m_gifFrame);
    else
        p.drawImage(m_gifFrame.topLeft(), frame);
    p.end();
    // The new page does not take over the frame's resolution by itself.
    page.setDotsPerMeterX(frame.dotsPerMeterX());
    page.setDotsPerMeterY(frame.dotsPerMeterY());
    return TwoColourPage(page);
}

bool QtPageReader::openDevice(QIODevice **device, QString *error)
{
    // A fresh device each time makes reading start at the beginning. The device belongs to this
    // object, so a reader using it must be finished before the next call.
    m_file.reset();
    m_buffer.reset();
    if (m_bmp.isEmpty()) {
        // Handed over unopened; QImageReader opens it for reading itself.
        m_file = std::make_unique<QFile>(m_path);
        *device = m_file.get();
        return true;
    }
    m_buffer = std::make_unique<QBuffer>(&m_bmp);
    if (!m_buffer->open(QIODevice::ReadOnly)) {
        *error = m_buffer->errorString();
        return false;
    }
    *device = m_buffer.get();
    return true;
}

bool QtPageReader::open(const QString &path, QString *error)
{
    m_path = path;
    // Left over from an earlier file, m_bmp would be read in place of the new one, and a valid
    // m_gifScreen would send its pixels through gifPage.
    m_bmp.clear();
    m_gifScreen = {};
    m_gifFrame = {};
    m_gifColours = 0;
    // Qt's own cap (256 MB) is below the engine's; ours is checked from the header first.
    QImageReader::setAllocationLimit(int(ImageLimits::MaxDecodedBytes / (1024 * 1024)));
    if (DetectImageFormat(path) == ImageFileFormat::Bmp) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = f.errorString();
            return false;
        }
        // Checked before readAll, which brings the whole file into memory.
        if (f.size() > ImageLimits::MaxDecodedBytes) {
            *error = QStringLiteral("The file is too large to be opened.");
            return false;
        }
        const QByteArray raw = f.readAll();
        m_bmp = NormalizeBmp(raw, error);
        if (m_bmp.isEmpty())
            return false;
        // QByteArray shares its data, so an equal pointer means that NormalizeBmp returned the
        // bytes unchanged and no copy has to be kept.
        if (m_bmp.constData() == raw.constData())
            m_bmp.clear(); // a plain file, read straight from disk
        else
            qCInfo(lcImaging) << "bitmap header rewritten for reading:" << path;
    }
    if (DetectImageFormat(path) == ImageFileFormat::Jpeg) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            if (const int bits = jpegPrecision(f.read(256 * 1024)); bits != 8) {
                *error = QStringLiteral("The file is a %1-bit JPEG, a kind of JPEG the engine does not read.").arg(bits);
                return false;
            }
        }
    }
    QIODevice *device = nullptr;
    if (!openDevice(&device, error))
        return false;
    QImageReader reader(device, m_bmp.isEmpty() ? QByteArray() : QByteArrayLiteral("bmp"));
    if (!reader.canRead()) {
        *error = QStringLiteral("The file is damaged or not in a known image format.");
        return false;
    }
    QSize size = reader.size();
    if (DetectImageFormat(path) == ImageFileFormat::Gif) {
        // The page is the logical screen the frames are placed on, not the first frame.
        QFile f(path);
        // If the layout cannot be read, the size QImageReader reported stands and decode returns
        // the frame as it is.
        if (f.open(QIODevice::ReadOnly) && readGifLayout(f.read(1 << 20)))
            size = m_gifScreen;
    }
    if (!size.isValid()) {
        *error = QStringLiteral("The image's size cannot be read; the file is damaged.");
        return false;
    }
    // Reckoned at 32 bits a pixel whatever the file's own depth, as decoding may need that much:
    // gifPage paints on a 32-bit image.
    if (const char *why = ImageLimits::check(size.width(), size.height(), 32); *why) {
        *error = QString::fromLatin1(why);
        return false;
    }
    PageInfo info;
    info.ImageWidth = size.width();
    info.ImageHeight = size.height();
    switch (reader.imageFormat()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        info.ColorCount = 2;
        info.PaletteInfo = 2;
        info.BitsPerPixel = 1;
        break;
    case QImage::Format_Indexed8:
        info.ColorCount = 256;
        info.PaletteInfo = 256;
        info.BitsPerPixel = 8;
        break;
    case QImage::Format_Grayscale8:
        info.ColorCount = 256;
        info.BitsPerPixel = 8;
        break;
    default:
        info.ColorCount = 16777216;
        info.BitsPerPixel = 24;
        break;
    }
    // Overrides the values from the switch. A table of 8 colours gives ColorCount 16 and 4 bits a
    // pixel, while PaletteInfo keeps the 8.
    if (m_gifColours > 0) {
        info.ColorCount = m_gifColours <= 2 ? 2 : m_gifColours <= 16 ? 16
                                                                     : 256;
        info.PaletteInfo = m_gifColours;
        info.BitsPerPixel = m_gifColours <= 2 ? 1 : m_gifColours <= 16 ? 4
                                                                       : 8;
    }
    // The resolution comes from the same bytes the decoder will see; the bitmap fields end at byte
    // 46, within the 64 taken.
    if (!m_bmp.isEmpty()) {
        sniffResolution(m_bmp.left(64), info);
    } else {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            sniffResolution(f.read(64 * 1024), info);
    }
    m_pages = {info};
    return true;
}

QImage QtPageReader::decode(int page, QString *error)
{
    // Pages count from 0 here but from 1 in the message.
    if (page != 0) {
        *error = QStringLiteral("The file has no page %1.").arg(page + 1);
        return {};
    }
    QIODevice *device = nullptr;
    if (!openDevice(&device, error))
        return {};
    QImageReader reader(device, m_bmp.isEmpty() ? QByteArray() : QByteArrayLiteral("bmp"));
    QImage img;
    if (!reader.read(&img)) {
        *error = QStringLiteral("The image data is damaged or cut off (%1).").arg(reader.errorString());
        return {};
    }
    // Valid only if open read the GIF layout, so other formats go on below.
    if (m_gifScreen.isValid())
        return gifPage(img);
    if (img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB)
        img = ToBlackOnWhiteMono(img);
    return img;
}

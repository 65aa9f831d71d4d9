#include "imaging/imagewriter.h"

#include "common/filelock.h"
#include "common/filewriting.h"
#include "common/replacefile.h"
#include "imaging/dcxtable.h"
#include "imaging/documentcache.h"
#include "imaging/gemimgcodec.h"
#include "imaging/imageformat.h"
#include "imaging/imagelimits.h"
#include "imaging/imageops.h"
#include "imaging/log.h"
#include "imaging/rasterencoders.h"
#include "imaging/tiffpagewriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <unistd.h>

namespace {

ImageFileFormat targetFormat(const QString &target, const QString &saveOptions)
{
    static const QRegularExpression option(QStringLiteral("^\\s*EXTENSION\\s*=\\s*\\.?(\\w+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = option.match(saveOptions);
    if (m.hasMatch())
        return FormatFromExtension(QStringLiteral("x.") + m.captured(1));
    return FormatFromExtension(target);
}

void putLe32(uchar *p, quint32 v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
    p[2] = uchar(v >> 16);
    p[3] = uchar(v >> 24);
}

// A two-colour page as grey bytes. Qt's own conversion goes through 32-bit pixels, which for a
// large page is four times the grey page again.
QImage monoToGrey(const QImage &page)
{
    const QImage mono = page.format() == QImage::Format_Mono ? page : page.convertToFormat(QImage::Format_Mono);
    QImage grey(mono.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return grey;
    const uchar level[2] = {uchar(qGray(mono.color(0))), uchar(qGray(mono.color(1)))};
    for (int y = 0; y < mono.height(); ++y) {
        const uchar *src = mono.constScanLine(y);
        uchar *dst = grey.scanLine(y);
        for (int x = 0; x < mono.width(); ++x)
            dst[x] = level[(src[x >> 3] >> (7 - (x & 7))) & 1];
    }
    grey.setDotsPerMeterX(page.dotsPerMeterX());
    grey.setDotsPerMeterY(page.dotsPerMeterY());
    return grey;
}

QByteArray encodeQt(const QImage &page, const char *format, int quality, QString *error)
{
    if (qstrcmp(format, "jpg") == 0 && (page.width() > 65500 || page.height() > 65500)) {
        *error = QStringLiteral("The page is too large for a JPEG file, which holds at most 65500 pixels each way.");
        return {};
    }
    QImage src = page;
    const bool mono = page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB;
    // isGrayscale() is false for every one-bit page, whatever its two colours.
    if (qstrcmp(format, "jpg") == 0 && mono && page.colorCount() == 2 && qIsGray(page.color(0)) && qIsGray(page.color(1)))
        src = monoToGrey(page);
    else if (qstrcmp(format, "jpg") == 0 && (mono || page.format() == QImage::Format_Indexed8))
        src = page.convertToFormat(page.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (src.isNull()) {
        *error = QStringLiteral("Not enough memory to write the page.");
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(src)) {
        *error = writer.errorString();
        return {};
    }
    return bytes;
}

QByteArray newDcx(const QList<QByteArray> &pcxPages)
{
    QByteArray out(DcxTable::TableBytes, 0);
    auto *t = reinterpret_cast<uchar *>(out.data());
    putLe32(t, DcxTable::Signature);
    for (int i = 0; i < pcxPages.size(); ++i) {
        putLe32(t + 4 + 4 * i, quint32(out.size()));
        out.append(pcxPages.at(i));
        t = reinterpret_cast<uchar *>(out.data());
    }
    return out;
}

bool writeWhole(const QString &target, const QByteArray &bytes, QString *error)
{
    ReplaceFile file(target);
    if (!file.open() || !file.write(bytes) || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// The DCX page table is updated in place: the page goes to the end of the file and the first
// free slot of the table is pointed at it last, so a failure leaves the old pages reachable.
bool appendDcxPage(const QString &target, const QByteArray &pcx, QString *error)
{
    QFile file(target);
    if (!file.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("Cannot open %1 to add a page: %2").arg(target, file.errorString());
        return false;
    }
    const qint64 oldSize = file.size();
    const QByteArray head = file.read(DcxTable::TableBytes);
    // Only the table is needed to check the offsets, so the check runs on the head with the
    // file's real size standing in for the rest.
    QByteArray probe = head;
    const DcxTable table = ReadDcxTable(reinterpret_cast<const uchar *>(probe.constData()), oldSize);
    if (!table.error.isEmpty()) {
        *error = QStringLiteral("Cannot add a page to %1: %2").arg(target, table.error);
        return false;
    }
    const int slot = int(table.pages.size());
    if (slot + 1 >= table.tableEntries) {
        if (table.tableEntries >= DcxTable::MaxPages + 1) {
            *error = QStringLiteral("Cannot add a page to %1: a DCX file holds at most %2 pages.")
                         .arg(target)
                         .arg(DcxTable::MaxPages);
            return false;
        }
        // A short page table has no free slot: the file is rebuilt with a full one.
        file.seek(0);
        const QByteArray all = file.readAll();
        QList<QByteArray> pages;
        for (const DcxTable::Page &p : table.pages)
            pages.append(all.mid(p.offset, p.length));
        pages.append(pcx);
        file.close();
        return writeWhole(target, newDcx(pages), error);
    }
    if (oldSize + pcx.size() > qint64(0xFFFFFFFF)) {
        *error = QStringLiteral("Cannot add a page to %1: the file would grow beyond 4 GB.").arg(target);
        return false;
    }
    // Written through the descriptor, each step checked down to the system's answer: a write
    // that QFile merely buffered would fail unseen.
    const int fd = file.handle();
    int err = WriteAt(fd, oldSize, pcx.constData(), pcx.size(), true);
    if (err == 0) {
        char entry[4];
        putLe32(reinterpret_cast<uchar *>(entry), quint32(oldSize));
        err = WriteAt(fd, 4 + 4 * slot, entry, 4, true);
    }
    if (err != 0) {
        // The old pages stay reachable either way: the table entry was written last.
        if (::ftruncate(fd, oldSize) != 0)
            qCWarning(lcImaging) << "cannot cut" << target << "back to" << oldSize << "bytes after a failed append:"
                                 << WriteErrorText(errno);
        *error = QStringLiteral("Cannot add a page to %1: %2.").arg(target, WriteErrorText(err));
        return false;
    }
    return true;
}

// The depth at which this program's reader of the format decodes the page: two-colour TIFF and
// GEM IMG pages stay one bit deep, everything else is decoded to 32-bit pixels.
int readBackBits(ImageFileFormat format, const QImage &page)
{
    const bool twoColour = page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB;
    if (format == ImageFileFormat::GemImg || (format == ImageFileFormat::Tiff && twoColour))
        return 1;
    return 32;
}

bool existsWithContent(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile() && fi.size() > 0;
}

} // namespace

bool FormatHoldsPages(const QString &target, const QString &saveOptions)
{
    const ImageFileFormat f = targetFormat(target, saveOptions);
    return f == ImageFileFormat::Tiff || f == ImageFileFormat::Dcx;
}

namespace {

// A page with transparency as it shows on paper: drawn on white, without an alpha channel.
QImage opaqueOnWhite(const QImage &page)
{
    if (!page.hasAlphaChannel())
        return page;
    QImage out(page.size(), QImage::Format_RGB32);
    if (out.isNull())
        return page;
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, page);
    p.end();
    out.setDotsPerMeterX(page.dotsPerMeterX());
    out.setDotsPerMeterY(page.dotsPerMeterY());
    return out;
}

} // namespace

bool SaveFile(const QImage &source, const QString &target, const SaveSettings &settings, QString *ErrString,
    int lockTimeoutMs)
{
    QString dummy;
    QString &err = ErrString ? *ErrString : dummy;
    err.clear();
    if (source.isNull()) {
        err = QStringLiteral("There is no image to save.");
        return false;
    }
    if (target.trimmed().isEmpty()) {
        err = QStringLiteral("No file name was given.");
        return false;
    }
    const ImageFileFormat format = targetFormat(target, settings.SaveOptions);
    if (format == ImageFileFormat::Unknown || format == ImageFileFormat::Wmf) {
        err = QStringLiteral("Cannot save in the format of %1: the file extension names no format that can be written.")
                  .arg(QFileInfo(target).fileName());
        return false;
    }
    const QFileInfo dir(QFileInfo(target).absolutePath());
    if (!dir.isDir()) {
        err = QStringLiteral("The directory %1 does not exist.").arg(dir.filePath());
        return false;
    }
    // A file or folder the user may not write is refused before anything is done, and named as
    // the cause: otherwise the lock or a temporary file would fail first, with a vaguer reason.
    const bool pagedFormat = format == ImageFileFormat::Tiff || format == ImageFileFormat::Dcx;
    const QString refusal = WriteRefusal(
        target, settings.AppendPage == 1 && pagedFormat && existsWithContent(target) ? WriteKind::Append : WriteKind::Replace);
    if (!refusal.isEmpty()) {
        err = refusal;
        return false;
    }
    // Whether to add a page or write a new file, and where the old file ends, must be decided
    // by one writer at a time: two that both saw no file, or the same last page, would each
    // write as if alone and one page would be lost or the file left broken.
    FileLock lock(target, lockTimeoutMs);
    if (!lock.isLocked()) {
        err = lock.errorString();
        return false;
    }
    QImage page = CopyPageRegion(source, settings.Region);
    if (page.format() == QImage::Format_MonoLSB)
        page = ToBlackOnWhiteMono(page);
    // A page is only written in a size that the program opens again.
    if (*ImageLimits::check(page.width(), page.height(), readBackBits(format, page))) {
        err = QStringLiteral("Cannot save %1: a page of %2 x %3 pixels is too large to be opened again as a %4 file.")
                  .arg(QDir::toNativeSeparators(target))
                  .arg(page.width())
                  .arg(page.height())
                  .arg(ImageFormatName(format));
        return false;
    }
    const bool compress = settings.SaveSettingB >= 2;
    const int quality = qBound(1, 25 + 10 * qBound(1, settings.SaveSettingA, 10), 100);
    const bool append = settings.AppendPage == 1 && existsWithContent(target);

    bool ok = false;
    QByteArray bytes;
    switch (format) {
    case ImageFileFormat::Tiff:
        if (append) {
            ok = AppendTiffPage(target, page, compress, &err);
        } else {
            bytes = EncodeTiffPage(page, false, compress, &err);
            ok = !bytes.isEmpty() && writeWhole(target, bytes, &err);
        }
        break;
    case ImageFileFormat::Dcx: {
        const QByteArray pcx = EncodePcx(opaqueOnWhite(page), &err);
        if (pcx.isEmpty())
            break;
        ok = append ? appendDcxPage(target, pcx, &err) : writeWhole(target, newDcx({pcx}), &err);
        break;
    }
    case ImageFileFormat::Jpeg:
        bytes = encodeQt(page, "jpg", quality, &err);
        ok = !bytes.isEmpty() && writeWhole(target, bytes, &err);
        break;
    case ImageFileFormat::Bmp:
        bytes = encodeQt(page, "bmp", -1, &err);
        ok = !bytes.isEmpty() && writeWhole(target, bytes, &err);
        break;
    case ImageFileFormat::Png:
        bytes = encodeQt(page, "png", -1, &err);
        ok = !bytes.isEmpty() && writeWhole(target, bytes, &err);
        break;
    case ImageFileFormat::GemImg:
        bytes = EncodeGemImg(page);
        ok = writeWhole(target, bytes, &err);
        break;
    case ImageFileFormat::Gif:
        bytes = EncodeGif(page, &err);
        ok = !bytes.isEmpty() && writeWhole(target, bytes, &err);
        break;
    case ImageFileFormat::Pcx:
        // A PCX with an alpha plane is one that readers, this engine's among them, refuse.
        bytes = EncodePcx(opaqueOnWhite(page), &err);
        ok = !bytes.isEmpty() && writeWhole(target, bytes, &err);
        break;
    case ImageFileFormat::Tga:
        bytes = EncodeTga(page, &err);
        ok = !bytes.isEmpty() && writeWhole(target, bytes, &err);
        break;
    case ImageFileFormat::Eps:
        bytes = EncodeEps(opaqueOnWhite(page), &err);
        ok = !bytes.isEmpty() && writeWhole(target, bytes, &err);
        break;
    default:
        break;
    }
    if (!ok && err.isEmpty())
        err = QStringLiteral("Cannot write %1.").arg(target);
    if (ok)
        DocumentCache::instance().invalidate(target);
    return ok;
}

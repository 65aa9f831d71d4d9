/*
 * Encodes a page as a small TIFF in memory and joins it to the end of an existing file.
 * AppendTiffPage takes the file lock, finds the link that ends the page chain, has the page
 * encoded in the file's byte order, shifts its offsets to their new place, writes it and then
 * points the old last link at it. To spare the walk along the chain, the place of that link is
 * kept per path in tails, under tailMutex, with a stamp of the file's state. knownTail accepts an
 * entry if the open file still matches the stamp and the link is still 0.
 */
#include "imaging/tiffpagewriter.h"

#include "common/filelock.h"
#include "common/filewriting.h"
#include "imaging/imagelimits.h"
#include "imaging/imageops.h"
#include "imaging/log.h"
#include "imaging/tiffdirectorywalk.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QVector>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

namespace {

// The callbacks below get this as their handle. pos may lie beyond the data after a seek: memRead
// then gives 0 bytes and memWrite grows the array.
struct MemStream {
    QByteArray data;
    qint64 pos = 0;
    QString error;
};

tmsize_t memRead(thandle_t h, void *buf, tmsize_t n)
{
    auto *s = static_cast<MemStream *>(h);
    const qint64 avail = qMax<qint64>(0, s->data.size() - s->pos);
    const qint64 take = qMin<qint64>(n, avail);
    std::memcpy(buf, s->data.constData() + s->pos, size_t(take));
    s->pos += take;
    return tmsize_t(take);
}

tmsize_t memWrite(thandle_t h, void *buf, tmsize_t n)
{
    auto *s = static_cast<MemStream *>(h);
    if (s->pos + n > s->data.size())
        s->data.resize(s->pos + n);
    std::memcpy(s->data.data() + s->pos, buf, size_t(n));
    s->pos += n;
    return n;
}

// off is unsigned in libtiff's interface and is read as signed, so that a backward step works. A
// target before the start returns -1 and leaves pos as it was.
toff_t memSeek(thandle_t h, toff_t off, int whence)
{
    auto *s = static_cast<MemStream *>(h);
    qint64 base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->data.size()
                                                                   : 0;
    const qint64 to = base + qint64(off);
    if (to < 0)
        return toff_t(-1);
    s->pos = to;
    return toff_t(to);
}

// There is nothing to release: the stream belongs to EncodeTiffPage, which takes the data out
// after TIFFClose.
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return toff_t(static_cast<MemStream *>(h)->data.size()); }
// Returning 0 says that mapping is not available, so libtiff uses memRead.
int memMap(thandle_t, void **, toff_t *) { return 0; }
void memUnmap(thandle_t, void *, toff_t) {}

int memError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *s = static_cast<MemStream *>(user);
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    if (s->error.isEmpty())
        s->error = QString::fromLocal8Bit(buf);
    else
        qCInfo(lcImaging) << "libtiff:" << module << buf;
    return 1;
}
int memWarning(TIFF *, void *, const char *module, const char *fmt, va_list ap)
{
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    qCInfo(lcImaging) << "libtiff warning:" << module << buf;
    return 1;
}

// Writes the low bytes of v; higher ones are dropped. 258 in 4 bytes is 00 00 01 02 big-endian and
// 02 01 00 00 little-endian. getValue is the reverse.
void putValue(uchar *p, quint64 v, int bytes, bool be)
{
    for (int i = 0; i < bytes; ++i)
        p[be ? bytes - 1 - i : i] = uchar(v >> (8 * i));
}

quint64 getValue(const uchar *p, int bytes, bool be)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= quint64(p[be ? bytes - 1 - i : i]) << (8 * i);
    return v;
}

// What the file looked like when its tail was remembered. Another process may have added to
// or replaced the file since, so the tail is used only while all of these still hold: a replace
// renames a new inode into place, an append grows the file, and any write in place moves the
// change time, which is kept to the nanosecond because two appends can fall in one millisecond.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;

    bool operator==(const FileStamp &) const = default;
};

FileStamp stampOf(const struct stat &st)
{
    return FileStamp{st.st_dev, st.st_ino, qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

struct Tail {
    FileStamp stamp;
    quint64 linkPos = 0;
    bool bigEndian = false;
};

QMutex tailMutex;
QHash<QString, Tail> tails;

// The canonical path gives one entry to a file that is reached through several symbolic links. It
// is empty for a file that does not exist, and then the absolute path is used.
QString tailKey(const QString &path)
{
    const QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

// True when the remembered link can be used without a walk. The mutex is held for the lookup
// alone, not for the file access. A false result may already have filled *tail, which the caller
// must then ignore.
bool knownTail(const QString &path, QFile &file, Tail *tail)
{
    {
        QMutexLocker lock(&tailMutex);
        const auto it = tails.constFind(tailKey(path));
        if (it == tails.constEnd())
            return false;
        *tail = it.value();
    }
    // The open file itself is asked, not the path, so that what is checked is what is written.
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0 || !(stampOf(st) == tail->stamp)
        || qint64(tail->linkPos) + 4 > tail->stamp.size)
        return false;
    // The remembered link must still end the chain.
    char link[4];
    return file.seek(qint64(tail->linkPos)) && file.read(link, 4) == 4 && std::memcmp(link, "\0\0\0\0", 4) == 0;
}

} // namespace

// The stamp is taken here, after the position was worked out, so the caller has to keep others
// from writing in between, as AppendTiffPage does with its lock. The file must be a classic TIFF,
// since a hit in knownTail skips the walk that would recognise BigTIFF.
void RememberTiffTail(const QString &path, quint64 lastLinkPos, bool bigEndian)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    QMutexLocker lock(&tailMutex);
    // Keeps the table from growing without end. A dropped entry costs one more walk at the next
    // append.
    if (tails.size() > 256)
        tails.clear();
    tails.insert(tailKey(path), Tail{stampOf(st), lastLinkPos, bigEndian});
}

TiffTailWitness::TiffTailWitness(int fd)
    : m_fd(fd)
    , m_ok(::fstat(fd, &m_before) == 0)
{
}

// Stores nothing if the file changed since construction, because the position may then come from a
// mix of old and new bytes. The descriptor has to be still open.
void TiffTailWitness::remember(const QString &path, quint64 lastLinkPos, bool bigEndian) const
{
    struct stat after {};
    if (!m_ok || ::fstat(m_fd, &after) != 0 || !(stampOf(after) == stampOf(m_before)))
        return;
    QMutexLocker lock(&tailMutex);
    if (tails.size() > 256)
        tails.clear();
    tails.insert(tailKey(path), Tail{stampOf(after), lastLinkPos, bigEndian});
}

// Returns a complete classic TIFF with one directory, or an empty array with the reason in error.
// The byte order is a parameter because a TIFF file has a single one, and the page may have to
// join an existing file.
QByteArray EncodeTiffPage(const QImage &page, bool bigEndian, bool compress, QString *error)
{
    if (page.isNull()) {
        *error = QStringLiteral("There is no image to save.");
        return {};
    }
    MemStream stream;
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, memError, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, memWarning, nullptr);
    TIFF *tif = TIFFClientOpenExt("page", bigEndian ? "wb" : "wl", &stream, memRead, memWrite, memSeek, memClose,
        memSize, memMap, memUnmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!tif) {
        *error = QStringLiteral("Cannot start the TIFF writer.");
        return {};
    }
    const bool mono = page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB;
    QImage src;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.height()));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    int bytesPerRow = 0;
    if (mono) {
        src = ToBlackOnWhiteMono(page);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compress ? COMPRESSION_CCITTFAX4 : COMPRESSION_NONE);
        bytesPerRow = (page.width() + 7) / 8;
    } else if (page.format() == QImage::Format_Grayscale8
        || (page.format() == QImage::Format_Indexed8 && page.isGrayscale())) {
        src = page.convertToFormat(QImage::Format_Grayscale8);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        bytesPerRow = page.width();
    } else if (page.format() == QImage::Format_Indexed8) {
        src = page;
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        QVector<uint16_t> r(256, 0), g(256, 0), b(256, 0);
        for (int i = 0; i < page.colorCount() && i < 256; ++i) {
            // TIFF colour maps hold 16-bit values; times 257 takes 255 to 65535 exactly. Entries
            // beyond the image's colour table stay 0.
            r[i] = uint16_t(qRed(page.color(i)) * 257);
            g[i] = uint16_t(qGreen(page.color(i)) * 257);
            b[i] = uint16_t(qBlue(page.color(i)) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        bytesPerRow = page.width();
    } else {
        src = page.convertToFormat(QImage::Format_RGB888);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        bytesPerRow = page.width() * 3;
    }
    if (!mono) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compress ? COMPRESSION_LZW : COMPRESSION_NONE);
        // The predictor tag belongs to the LZW codec, so the compression has to be set first.
        // Palette pages go without it, since the difference between two indexes says nothing about
        // how close their colours are.
        if (compress && page.format() != QImage::Format_Indexed8)
            TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
    if (page.dotsPerMeterX() > 0 && page.dotsPerMeterY() > 0) {
        // QImage keeps dots per metre as whole numbers: 204 dpi comes back as 203.99 unless rounded.
        auto dpi = [](int dotsPerMeter) {
            // 204 dpi is stored as 8031 dots per metre, which gives 203.987, within 0.05 of 204.
            // 2854 gives 72.4916, too far from 72, and is kept as 72.49.
            const double v = dotsPerMeter * 0.0254;
            return float(qAbs(v - qRound(v)) < 0.05 ? qRound(v) : qRound(v * 100) / 100.0);
        };
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi(page.dotsPerMeterX()));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi(page.dotsPerMeterY()));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    // Pages are written as a sequence: viewers that honour the page flag show them in order.
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // Comes after size, samples and compression because libtiff works out the default strip from
    // them.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    QByteArray row(bytesPerRow, 0);
    for (int y = 0; y < src.height(); ++y) {
        // QImage pads its rows to 4 bytes, which must not reach the file. The copy also gives
        // libtiff a buffer that it may change.
        std::memcpy(row.data(), src.constScanLine(y), size_t(bytesPerRow));
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) {
            TIFFClose(tif);
            *error = QStringLiteral("The TIFF writer failed: %1").arg(stream.error);
            return {};
        }
    }
    const bool ok = TIFFWriteDirectory(tif);
    TIFFClose(tif);
    if (!ok) {
        *error = QStringLiteral("The TIFF writer failed: %1").arg(stream.error);
        return {};
    }
    return stream.data;
}

bool AppendTiffPage(const QString &path, const QImage &page, bool compress, QString *error)
{
    // Held from before the old end is read until the tail is remembered: a second writer that
    // read the same end would put its page over this one, or link the chain past it.
    FileLock lock(path);
    if (!lock.isLocked()) {
        *error = lock.errorString();
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("Cannot open %1 to add a page: %2").arg(path, file.errorString());
        return false;
    }
    const qint64 oldSize = file.size();
    TiffWalkResult walk;
    Tail tail;
    if (knownTail(path, file, &tail)) {
        walk.lastNextPointerPos = tail.linkPos;
        walk.bigEndian = tail.bigEndian;
    } else {
        // One less than the limit, to leave room for the new page.
        walk = WalkTiffFile(file.handle(), oldSize, ImageLimits::MaxPages - 1);
    }
    if (!walk.error.empty()) {
        *error = QStringLiteral("Cannot add a page to %1: %2").arg(path, QString::fromStdString(walk.error));
        return false;
    }
    if (walk.bigTiff) {
        *error = QStringLiteral("Cannot add a page to %1: pages are added to classic TIFF files only.").arg(path);
        return false;
    }
    QByteArray blob = EncodeTiffPage(page, walk.bigEndian, compress, error);
    if (blob.isEmpty())
        return false;

    // Offsets in the new page count from the start of its own bytes; move them to where the
    // bytes will lie in the file (word-aligned after its current end).
    const bool be = walk.bigEndian;
    // An odd size is rounded up: 101 becomes 102, while 100 stays.
    const qint64 base = (oldSize + 1) & ~qint64(1);
    if (base + blob.size() > qint64(0xFFFFFFFF)) {
        *error = QStringLiteral("Cannot add a page to %1: the file would grow beyond 4 GB.").arg(path);
        return false;
    }
    auto *b = reinterpret_cast<uchar *>(blob.data());
    // Bytes 4 to 7 of the blob's header say where its directory starts. The blob is written whole,
    // so this header ends up in the file as 8 bytes that nothing points to.
    const quint64 ifd = getValue(b + 4, 4, be);
    const int count = int(getValue(b + ifd, 2, be));
    for (int i = 0; i < count; ++i) {
        uchar *e = b + ifd + 2 + 12 * i;
        const int tag = int(getValue(e, 2, be));
        const int type = int(getValue(e + 2, 2, be));
        const quint64 n = getValue(e + 4, 4, be);
        // Covers the types of the tags that EncodeTiffPage sets. A tag of another width added
        // there needs its size here, or a pointer could be taken for an inline value.
        const int ts = (type == 3) ? 2 : (type == 4) ? 4
            : (type == 5)                            ? 8
                                                     : 1;
        const bool inlineValue = quint64(ts) * n <= 4;
        // Strip offsets are themselves positions: with base 1000, a strip at 8 moves to 1008. This
        // has to run before the entry's own pointer is moved below, since the values are found
        // through that pointer as counted within the blob.
        if (tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS) {
            uchar *values = inlineValue ? e + 8 : b + getValue(e + 8, 4, be);
            for (quint64 k = 0; k < n; ++k)
                putValue(values + k * ts, getValue(values + k * ts, ts, be) + quint64(base), ts, be);
        }
        if (!inlineValue)
            putValue(e + 8, getValue(e + 8, 4, be) + quint64(base), 4, be);
    }

    // Written through the descriptor, each step checked down to the system's answer: a write
    // that QFile merely buffered would fail unseen.
    const int fd = file.handle();
    int err = base > oldSize ? WriteAt(fd, oldSize, "\0", 1, false) : 0;
    if (err == 0)
        err = WriteAt(fd, base, blob.constData(), blob.size(), true);
    if (err == 0) {
        char link[4];
        putValue(reinterpret_cast<uchar *>(link), quint64(base) + ifd, 4, be);
        err = WriteAt(fd, qint64(walk.lastNextPointerPos), link, 4, true);
    }
    if (err != 0) {
        // The old pages stay reachable either way: the link to the new page was written last.
        if (::ftruncate(fd, oldSize) != 0)
            qCWarning(lcImaging) << "cannot cut" << path << "back to" << oldSize << "bytes after a failed append:"
                                 << WriteErrorText(errno);
        *error = QStringLiteral("Cannot add a page to %1: %2.").arg(path, WriteErrorText(err));
        return false;
    }
    file.close();
    // The new directory's own link now ends the chain. With base 1000, the directory at 500 and 12
    // entries it lies at 1000 + 500 + 2 + 144 = 1646. The next append can then skip the walk.
    RememberTiffTail(path, quint64(base) + ifd + 2 + 12 * quint64(count), be);
    return true;
}

#include "imaging/pagerewrite.h"

#include "common/filelock.h"
#include "common/filewriting.h"
#include "common/replacefile.h"
#include "imaging/dcxtable.h"
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imageformat.h"
#include "imaging/log.h"
#include "imaging/pagereader.h"
#include "imaging/tiffdirectorywalk.h"
#include "imaging/tiffpagereader.h"
#include "imaging/tiffpagewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads n bytes at off of a source; false when they are not all there.
using ReadAt = std::function<bool(quint64 off, void *buf, qint64 n)>;

bool preadAll(int fd, quint64 off, void *buf, qint64 n)
{
    auto *p = static_cast<char *>(buf);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, size_t(n), off_t(off));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        off += quint64(got);
        n -= got;
    }
    return true;
}

bool writeAll(int fd, const char *p, qint64 n)
{
    while (n > 0) {
        const ssize_t put = ::write(fd, p, size_t(n));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= put;
    }
    return true;
}

// The directory's entry for a file is on disk only when the directory itself is synced.
void syncDirectoryOf(const QString &path)
{
    const int dfd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dfd < 0 || ::fsync(dfd) != 0)
        qCWarning(lcImaging) << "cannot sync the directory of" << path << ":" << std::strerror(errno);
    if (dfd >= 0)
        ::close(dfd);
}

quint64 getValue(const uchar *p, int bytes, bool be)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= quint64(p[be ? bytes - 1 - i : i]) << (8 * i);
    return v;
}

void putValue(uchar *p, quint64 v, int bytes, bool be)
{
    for (int i = 0; i < bytes; ++i)
        p[be ? bytes - 1 - i : i] = uchar(v >> (8 * i));
}

struct TiffLayout {
    bool big = false;
    bool be = false;
    int offsetBytes() const { return big ? 8 : 4; }
    int countBytes() const { return big ? 8 : 2; }
    int entryBytes() const { return big ? 20 : 12; }
    int headerBytes() const { return big ? 16 : 8; }
};

constexpr int TagStripOffsets = 273, TagStripByteCounts = 279, TagTileOffsets = 324, TagTileByteCounts = 325;

// Tags whose values point at other parts of the file. Those holding old-style JPEG tables are
// needed to decode the page, so such a page is encoded afresh; the others point at extra
// directories (EXIF, GPS, thumbnails) or free space that a page does not need, and are left out
// of the copy rather than left pointing into the old file.
bool pageNeedsItsPointers(int tag) { return tag == 513 || tag == 519 || tag == 520 || tag == 521; }
bool pointerLeftOut(int tag) { return tag == 288 || tag == 289 || tag == 330 || tag == 34665 || tag == 34853 || tag == 40965; }

enum class CopyOutcome { Copied,
    NeedsEncoding,
    Damaged };

struct Entry {
    int tag = 0;
    int type = 0;
    quint64 count = 0;
    QByteArray value; // in the byte order of the file
};

// One page of a TIFF source as a block of the new file starting at blockStart: its directory,
// then the values that do not fit in the directory, then its image data. The directory links on
// to the block that follows, or ends the chain when last.
CopyOutcome copyTiffPage(const ReadAt &read, quint64 sourceSize, const TiffLayout &in, quint64 ifdOffset,
    const TiffLayout &out, quint64 blockStart, bool last, QByteArray *block, QString *why)
{
    uchar head[8];
    if (!read(ifdOffset, head, in.countBytes())) {
        *why = QStringLiteral("its directory lies beyond the end of the file");
        return CopyOutcome::Damaged;
    }
    const quint64 n = getValue(head, in.countBytes(), in.be);
    if (n == 0 || n > 4096) {
        *why = QStringLiteral("its directory is damaged");
        return CopyOutcome::Damaged;
    }
    QByteArray raw(qsizetype(n * quint64(in.entryBytes())), Qt::Uninitialized);
    if (!read(ifdOffset + quint64(in.countBytes()), raw.data(), raw.size())) {
        *why = QStringLiteral("its directory is cut off");
        return CopyOutcome::Damaged;
    }
    QVector<Entry> entries;
    entries.reserve(qsizetype(n));
    QVector<quint64> dataOffsets, dataCounts;
    int dataOffsetTag = 0;
    for (quint64 i = 0; i < n; ++i) {
        const auto *e = reinterpret_cast<const uchar *>(raw.constData()) + i * quint64(in.entryBytes());
        Entry entry;
        entry.tag = int(getValue(e, 2, in.be));
        entry.type = int(getValue(e + 2, 2, in.be));
        entry.count = getValue(e + 4, in.offsetBytes(), in.be);
        const uchar *field = e + 4 + in.offsetBytes();
        if (pageNeedsItsPointers(entry.tag))
            return CopyOutcome::NeedsEncoding;
        if (pointerLeftOut(entry.tag)) {
            qCInfo(lcImaging) << "tag" << entry.tag << "points at a part of the file the page does not need; left out";
            continue;
        }
        const int size = tiffTypeSize(entry.type);
        if (size == 0)
            return CopyOutcome::NeedsEncoding;
        // Eight-byte integers have no place in a classic file.
        if (!out.big && (entry.type == 16 || entry.type == 17 || entry.type == 18)
            && entry.tag != TagStripOffsets && entry.tag != TagStripByteCounts && entry.tag != TagTileOffsets
            && entry.tag != TagTileByteCounts)
            return CopyOutcome::NeedsEncoding;
        const quint64 bytes = entry.count * quint64(size);
        if (entry.count > (quint64(1) << 28) || bytes > quint64(256) * 1024 * 1024) {
            *why = QStringLiteral("tag %1 is damaged").arg(entry.tag);
            return CopyOutcome::Damaged;
        }
        entry.value.resize(qsizetype(bytes));
        if (bytes <= quint64(in.offsetBytes())) {
            std::memcpy(entry.value.data(), field, size_t(bytes));
        } else {
            const quint64 at = getValue(field, in.offsetBytes(), in.be);
            if (at + bytes > sourceSize || !read(at, entry.value.data(), qint64(bytes))) {
                *why = QStringLiteral("the values of tag %1 lie beyond the end of the file").arg(entry.tag);
                return CopyOutcome::Damaged;
            }
        }
        if (entry.tag == TagStripOffsets || entry.tag == TagStripByteCounts || entry.tag == TagTileOffsets
            || entry.tag == TagTileByteCounts) {
            if (entry.type != 3 && entry.type != 4 && entry.type != 16) {
                *why = QStringLiteral("tag %1 is damaged").arg(entry.tag);
                return CopyOutcome::Damaged;
            }
            QVector<quint64> values(qsizetype(entry.count));
            for (quint64 k = 0; k < entry.count; ++k)
                values[qsizetype(k)] = getValue(reinterpret_cast<const uchar *>(entry.value.constData()) + k * quint64(size),
                    size, in.be);
            if (entry.tag == TagStripOffsets || entry.tag == TagTileOffsets) {
                if (dataOffsetTag != 0) {
                    *why = QStringLiteral("it is laid out in strips and in tiles at once");
                    return CopyOutcome::Damaged;
                }
                dataOffsetTag = entry.tag;
                dataOffsets = std::move(values);
            } else {
                dataCounts = std::move(values);
            }
            // Written afresh below, in the width the new file uses for offsets.
            entry.type = out.big ? 16 : 4;
            entry.value.clear();
        }
        entries.append(std::move(entry));
    }
    if (dataOffsets.isEmpty()) {
        *why = QStringLiteral("the places of its image data are missing");
        return CopyOutcome::Damaged;
    }
    // Lengths that libtiff works out for itself when they are missing: the page was read, so it
    // is written from its pixels.
    if (dataOffsets.size() != dataCounts.size())
        return CopyOutcome::NeedsEncoding;
    for (qsizetype s = 0; s < dataOffsets.size(); ++s) {
        if (dataCounts[s] > sourceSize || dataOffsets[s] > sourceSize - dataCounts[s]) {
            *why = QStringLiteral("its image data lies beyond the end of the file");
            return CopyOutcome::Damaged;
        }
    }

    // Lay the block out: directory, values that do not fit in it, image data, each on a word.
    auto align = [](quint64 v) { return (v + 1) & ~quint64(1); };
    const int offsetSize = out.big ? 8 : 4;
    const quint64 ifdBytes = quint64(out.countBytes()) + quint64(entries.size()) * quint64(out.entryBytes())
        + quint64(out.offsetBytes());
    quint64 pos = blockStart + ifdBytes;
    QVector<quint64> valueAt(entries.size(), 0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        Entry &e = entries[i];
        const bool isOffsets = e.tag == dataOffsetTag;
        const bool isCounts = e.tag == TagStripByteCounts || e.tag == TagTileByteCounts;
        if (isOffsets || isCounts)
            e.value = QByteArray(qsizetype(e.count) * offsetSize, '\0');
        if (quint64(e.value.size()) > quint64(out.offsetBytes())) {
            pos = align(pos);
            valueAt[i] = pos;
            pos += quint64(e.value.size());
        }
    }
    QVector<quint64> newDataAt(dataOffsets.size());
    for (qsizetype s = 0; s < dataOffsets.size(); ++s) {
        pos = align(pos);
        newDataAt[s] = pos;
        pos += dataCounts[s];
    }
    pos = align(pos);
    if (!out.big && pos > quint64(0xFFFFFFFF)) {
        *why = QStringLiteral("the file would grow beyond 4 GB");
        return CopyOutcome::Damaged;
    }
    for (Entry &e : entries) {
        const bool isOffsets = e.tag == dataOffsetTag;
        const bool isCounts = e.tag == TagStripByteCounts || e.tag == TagTileByteCounts;
        auto *v = reinterpret_cast<uchar *>(e.value.data());
        for (qsizetype s = 0; (isOffsets || isCounts) && s < dataOffsets.size(); ++s)
            putValue(v + s * offsetSize, isOffsets ? newDataAt[s] : dataCounts[s], offsetSize, out.be);
    }

    block->resize(qsizetype(pos - blockStart));
    block->fill('\0');
    auto *b = reinterpret_cast<uchar *>(block->data());
    putValue(b, quint64(entries.size()), out.countBytes(), out.be);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        uchar *dst = b + out.countBytes() + i * out.entryBytes();
        putValue(dst, quint64(e.tag), 2, out.be);
        putValue(dst + 2, quint64(e.type), 2, out.be);
        putValue(dst + 4, e.count, out.offsetBytes(), out.be);
        if (valueAt[i] != 0) {
            putValue(dst + 4 + out.offsetBytes(), valueAt[i], out.offsetBytes(), out.be);
            std::memcpy(b + (valueAt[i] - blockStart), e.value.constData(), size_t(e.value.size()));
        } else {
            std::memcpy(dst + 4 + out.offsetBytes(), e.value.constData(), size_t(e.value.size()));
        }
    }
    putValue(b + out.countBytes() + entries.size() * out.entryBytes(), last ? 0 : pos, out.offsetBytes(), out.be);
    for (qsizetype s = 0; s < dataOffsets.size(); ++s) {
        if (dataCounts[s] > 0 && !read(dataOffsets[s], b + (newDataAt[s] - blockStart), qint64(dataCounts[s]))) {
            *why = QStringLiteral("its image data cannot be read");
            return CopyOutcome::Damaged;
        }
    }
    return CopyOutcome::Copied;
}

// A write of the new file that failed: the file is named with the cause, and it is still as it
// was, since only the temporary file beside it was written.
QString notWritten(const QString &target, int err)
{
    return WriteFailure(target, err) + QStringLiteral(" The file was not changed.");
}

QString pageFailure(int page, const QString &why)
{
    return QStringLiteral("Page %1 cannot be read: %2. The file was not changed.").arg(page).arg(why);
}

// Writes the TIFF source's pages in the new order to out. Each page is decoded through the
// engine on the way, so that a page whose data cannot be read stops the rewrite instead of
// being copied on as bytes nobody can show.
bool writeTiff(int sourceFd, quint64 sourceSize, TiffPageReader &reader, const QVector<int> &order, int outFd,
    const QString &target, QString *error)
{
    uchar header[16];
    if (!preadAll(sourceFd, 0, header, 16) && !preadAll(sourceFd, 0, header, 8)) {
        *error = QStringLiteral("The file's header cannot be read.");
        return false;
    }
    TiffLayout layout;
    layout.be = header[0] == 'M';
    layout.big = getValue(header + 2, 2, layout.be) == 43;
    const ReadAt fromFile = [sourceFd, sourceSize](quint64 off, void *buf, qint64 n) {
        return off <= sourceSize && quint64(n) <= sourceSize - off && preadAll(sourceFd, off, buf, n);
    };

    QByteArray start(layout.headerBytes(), '\0');
    auto *h = reinterpret_cast<uchar *>(start.data());
    h[0] = h[1] = layout.be ? 'M' : 'I';
    putValue(h + 2, layout.big ? 43 : 42, 2, layout.be);
    if (layout.big) {
        putValue(h + 4, 8, 2, layout.be);
        putValue(h + 8, quint64(layout.headerBytes()), 8, layout.be);
    } else {
        putValue(h + 4, quint64(layout.headerBytes()), 4, layout.be);
    }
    if (!writeAll(outFd, start.constData(), start.size())) {
        *error = notWritten(target, errno);
        return false;
    }
    quint64 at = quint64(layout.headerBytes());
    QByteArray block;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const int page = order[i];
        const bool last = i + 1 == order.size();
        QString why;
        const QImage decoded = reader.decode(page, &why);
        if (decoded.isNull()) {
            *error = pageFailure(page + 1, why.isEmpty() ? QStringLiteral("its image data is damaged") : why);
            return false;
        }
        CopyOutcome outcome = copyTiffPage(fromFile, sourceSize, layout, reader.directories().at(page).offset, layout,
            at, last, &block, &why);
        if (outcome == CopyOutcome::NeedsEncoding) {
            // A page whose tags cannot be carried over as they are is written from its pixels.
            qCInfo(lcImaging) << "page" << page + 1 << "is encoded afresh: its tags cannot be copied as they are";
            QString encodeError;
            const QByteArray one = EncodeTiffPage(decoded, layout.be, true, &encodeError);
            if (one.isEmpty()) {
                *error = QStringLiteral("Page %1 cannot be written: %2 The file was not changed.").arg(page + 1).arg(encodeError);
                return false;
            }
            const auto *o = reinterpret_cast<const uchar *>(one.constData());
            const ReadAt fromMemory = [&one](quint64 off, void *buf, qint64 n) {
                if (off > quint64(one.size()) || quint64(n) > quint64(one.size()) - off)
                    return false;
                std::memcpy(buf, one.constData() + off, size_t(n));
                return true;
            };
            TiffLayout encoded;
            encoded.be = layout.be;
            outcome = copyTiffPage(fromMemory, quint64(one.size()), encoded, getValue(o + 4, 4, layout.be), layout, at,
                last, &block, &why);
        }
        if (outcome != CopyOutcome::Copied) {
            *error = pageFailure(page + 1, why);
            return false;
        }
        if (!writeAll(outFd, block.constData(), block.size())) {
            *error = notWritten(target, errno);
            return false;
        }
        at += quint64(block.size());
    }
    return true;
}

quint32 le32(const uchar *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }

bool writeDcx(int sourceFd, quint64 sourceSize, PageReader &reader, const QVector<int> &order, int outFd,
    const QString &target, QString *error)
{
    if (order.size() > DcxTable::MaxPages) {
        *error = QStringLiteral("A DCX file holds at most %1 pages.").arg(DcxTable::MaxPages);
        return false;
    }
    QByteArray source(qsizetype(sourceSize), Qt::Uninitialized);
    if (!preadAll(sourceFd, 0, source.data(), source.size())) {
        *error = QStringLiteral("The file cannot be read.");
        return false;
    }
    const DcxTable table = ReadDcxTable(reinterpret_cast<const uchar *>(source.constData()), source.size());
    if (!table.error.isEmpty()) {
        *error = table.error;
        return false;
    }
    // The new table has room for every page a DCX file can hold, so later appends fit.
    QByteArray out(DcxTable::TableBytes, '\0');
    auto putLe32 = [&out](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char(v >> (8 * i));
    };
    putLe32(0, le32(reinterpret_cast<const uchar *>(source.constData())));
    for (qsizetype i = 0; i < order.size(); ++i) {
        const int page = order[i];
        QString why;
        if (page < 0 || page >= table.pages.size() || reader.decode(page, &why).isNull()) {
            *error = pageFailure(page + 1, why.isEmpty() ? QStringLiteral("its image data is damaged") : why);
            return false;
        }
        const DcxTable::Page &p = table.pages.at(page);
        putLe32(4 + 4 * i, quint32(out.size()));
        out.append(source.constData() + p.offset, p.length);
    }
    if (!writeAll(outFd, out.constData(), out.size())) {
        *error = notWritten(target, errno);
        return false;
    }
    return true;
}

// Copies the file as it is to backupPath through a temporary file beside it, so that an earlier
// copy is replaced only by a complete one.
bool makeBackup(int sourceFd, quint64 sourceSize, const QString &backupPath, QString *error)
{
    ReplaceFile copy(backupPath);
    if (!copy.open()) {
        *error = copy.errorString();
        return false;
    }
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (quint64 off = 0; off < sourceSize;) {
        const qint64 n = qint64(qMin<quint64>(quint64(buf.size()), sourceSize - off));
        if (!preadAll(sourceFd, off, buf.data(), n)) {
            *error = QStringLiteral("the file cannot be read");
            return false;
        }
        if (!copy.write(buf.constData(), n)) {
            *error = copy.errorString();
            return false;
        }
        off += quint64(n);
    }
    if (!copy.commit()) {
        *error = copy.errorString();
        return false;
    }
    return true;
}

QString tempPrefixFor(const QFileInfo &target)
{
    return QStringLiteral(".") + target.fileName() + QStringLiteral(".rearrange-");
}

// A rewrite killed before its rename leaves its temporary file behind. Whoever holds the file's
// lock is the only writer, so any such file found then belongs to a dead process.
void removeLeftoverTemps(const QFileInfo &target)
{
    QDir dir(target.absolutePath());
    const QStringList names = dir.entryList({tempPrefixFor(target) + QStringLiteral("*")},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!dir.remove(name))
            qCWarning(lcImaging) << "cannot remove the leftover" << dir.filePath(name);
    }
}

} // namespace

QString PageBackupPath(const QString &programDirectory, const QString &path)
{
    return programDirectory + QStringLiteral("saveimg.") + path.right(3);
}

namespace {

// The file at path is still the one opened and read (same inode, size and time): a writer that
// does not take the lock could have replaced or changed it meanwhile.
bool stillTheFileRead(const QString &path, const struct stat &read)
{
    struct stat now {};
    return ::stat(QFile::encodeName(path).constData(), &now) == 0 && now.st_dev == read.st_dev
        && now.st_ino == read.st_ino && now.st_size == read.st_size && now.st_mtim.tv_sec == read.st_mtim.tv_sec
        && now.st_mtim.tv_nsec == read.st_mtim.tv_nsec;
}

} // namespace

bool RewritePages(const RewriteRequest &request, QString *error, bool *pageCountChanged)
{
    QString dummy;
    QString &err = error ? *error : dummy;
    if (pageCountChanged)
        *pageCountChanged = false;
    const QFileInfo given(request.path);
    const QString target = given.canonicalFilePath(); // a link is followed: the file it names is rewritten
    if (target.isEmpty() || !QFileInfo(target).isFile()) {
        err = QStringLiteral("File not found: %1").arg(request.path);
        return false;
    }
    if (request.order.isEmpty()) {
        err = QStringLiteral("Last page cannot be removed.  Use File Manager to delete file.");
        return false;
    }
    // Refused before anything is done: renaming over a read-only file would defeat its
    // protection, and a folder that cannot be written would fail only once the pages were read.
    err = WriteRefusal(request.path, WriteKind::Replace);
    if (!err.isEmpty())
        return false;
    if (!request.backupPath.isEmpty()) {
        // A copy written over the file itself leaves no copy, and the rewrite then nothing of
        // the pages left out.
        if (SameFile(request.backupPath, target)) {
            err = QStringLiteral("The backup copy %1 is the file %2 itself. Name another file for the copy; the file "
                                 "was not changed.")
                      .arg(QDir::toNativeSeparators(request.backupPath), QDir::toNativeSeparators(target));
            return false;
        }
        err = WriteRefusal(request.backupPath, WriteKind::Replace);
        if (!err.isEmpty()) {
            err += QStringLiteral(" The copy is made before pages are removed; the file was not changed.");
            return false;
        }
    }
    FileLock lock(target);
    if (!lock.isLocked()) {
        err = lock.errorString();
        return false;
    }
    QFile source(target);
    if (!source.open(QIODevice::ReadOnly)) {
        err = QStringLiteral("Cannot open %1: %2").arg(target, source.errorString());
        return false;
    }
    struct stat st {};
    if (::fstat(source.handle(), &st) != 0) {
        err = QStringLiteral("Cannot read %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const quint64 size = quint64(st.st_size);
    const ImageFileFormat format = DetectImageFormat(target);
    std::unique_ptr<PageReader> reader = ImageDocument::createReader(format);
    QString why;
    if (!reader || !reader->open(target, &why)) {
        err = why.isEmpty() ? QStringLiteral("%1 cannot be read.").arg(given.fileName()) : why;
        return false;
    }
    const int pages = int(reader->pages().size());
    if (pages != request.expectedPages) {
        err = QStringLiteral("%1 now holds %2 pages, not %3 as when its pages were listed; it was not changed.")
                  .arg(given.fileName())
                  .arg(pages)
                  .arg(request.expectedPages);
        if (pageCountChanged)
            *pageCountChanged = true;
        return false;
    }
    bool unchanged = request.order.size() == pages;
    for (qsizetype i = 0; i < request.order.size(); ++i) {
        const int p = request.order[i];
        if (p < 0 || p >= pages) {
            err = QStringLiteral("The file has no page %1.").arg(p + 1);
            return false;
        }
        unchanged = unchanged && p == i;
    }
    if (unchanged)
        return true; // the same pages in the same order: nothing to write
    if (format != ImageFileFormat::Tiff && format != ImageFileFormat::Dcx) {
        err = QStringLiteral("The pages of %1 files cannot be rearranged; only TIF and DCX files hold pages.")
                  .arg(ImageFormatName(format));
        return false;
    }
    if (st.st_nlink > 1)
        qCInfo(lcImaging) << target << "has" << st.st_nlink << "names; only this one gets the rearranged pages";

    const QFileInfo targetInfo(target);
    removeLeftoverTemps(targetInfo);
    // Beside the file: the rename that puts it in place replaces the file in one step only within
    // one file system, and the user may write here where the program's own directory is closed.
    QTemporaryFile temp(targetInfo.absolutePath() + QLatin1Char('/') + tempPrefixFor(targetInfo) + QStringLiteral("XXXXXX"));
    if (!temp.open()) {
        err = QStringLiteral("Cannot make a temporary file beside %1: %2. The file was not changed.")
                  .arg(QDir::toNativeSeparators(target), temp.errorString());
        return false;
    }
    const bool written = format == ImageFileFormat::Tiff
        ? writeTiff(source.handle(), size, static_cast<TiffPageReader &>(*reader), request.order, temp.handle(), target,
            &err)
        : writeDcx(source.handle(), size, *reader, request.order, temp.handle(), target, &err);
    if (!written)
        return false;
    // The new file keeps the old one's permissions (a temporary file starts private) and, where
    // this user may, its group.
    if (::fchmod(temp.handle(), st.st_mode & 07777) != 0)
        qCWarning(lcImaging) << "cannot give the rewritten" << target << "its permissions:" << std::strerror(errno);
    if (::fchown(temp.handle(), uid_t(-1), st.st_gid) != 0)
        qCInfo(lcImaging) << "cannot give the rewritten" << target << "its group:" << std::strerror(errno);
    if (::fsync(temp.handle()) != 0) {
        err = notWritten(target, errno);
        return false;
    }
    if (!request.backupPath.isEmpty()) {
        QString backupWhy;
        if (!makeBackup(source.handle(), size, request.backupPath, &backupWhy)) {
            // The pages left out would be gone for good without the copy.
            err = QStringLiteral("The copy of %1 cannot be made before pages are removed. %2 The file was not changed.")
                      .arg(QDir::toNativeSeparators(target), backupWhy);
            return false;
        }
    }
    // Last look before the rename: the lock keeps out this program's writers, but not another
    // program that appends or replaces the file without asking for it.
    if (!stillTheFileRead(target, st)) {
        err = QStringLiteral("%1 was changed by another program while its pages were rearranged; it was left as "
                             "the other program made it.")
                  .arg(QDir::toNativeSeparators(target));
        return false;
    }
    FileLock::keepThroughReplace(target, temp.handle());
    if (::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        err = QStringLiteral("Cannot put the new %1 in place: %2. The file was not changed.")
                  .arg(QDir::toNativeSeparators(target), WriteErrorText(errno));
        return false;
    }
    temp.setAutoRemove(false);
    syncDirectoryOf(target);
    DocumentCache::instance().invalidate(target);
    if (request.path != target)
        DocumentCache::instance().invalidate(request.path);
    return true;
}

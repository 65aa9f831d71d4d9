/*
 * Tells beforehand whether a file can be written, does the writing, and puts failures into words.
 * WriteRefusal() looks at the file first and then at its folder, stopping at the first obstacle,
 * and only asks the system about permissions without opening anything. Errors travel as errno
 * values, with 0 for success, until WriteErrorText() turns them into text. A passed check is no
 * promise: the disk can still fill up or permissions change, so the result of the write itself
 * must be looked at too.
 */
#include "common/filewriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// Asked with the effective user, as the writes themselves are.
int accessError(const QString &path, int mode)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0)
        return 0;
    return errno;
}

} // namespace

QString WriteErrorText(int err)
{
    switch (err) {
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

QString WriteFailure(const QString &path, int err)
{
    return QStringLiteral("Cannot write %1: %2.").arg(native(path), WriteErrorText(err));
}

QString WriteRefusal(const QString &path, WriteKind kind)
{
    const QFileInfo given(path);
    // exists() follows links, so a link whose target is missing counts as a file not made yet.
    const bool exists = given.exists();
    // The file a link leads to is the one written; a new file goes beside the name given.
    const QString file = exists && kind != WriteKind::New ? given.canonicalFilePath() : given.absoluteFilePath();
    if (exists && kind != WriteKind::New) {
        if (QFileInfo(file).isDir())
            return QStringLiteral("Cannot write %1: it is a folder.").arg(native(path));
        // A file without its owner's write permission was made read-only on purpose; it stays so
        // also for an administrator, whom the permission bits do not stop.
        struct stat st {};
        // Mode 0444 is refused here even for root, while 0644 goes on to the access check.
        if (::stat(QFile::encodeName(file).constData(), &st) == 0 && !(st.st_mode & S_IWUSR))
            return QStringLiteral("Cannot write %1: the file is read-only.").arg(native(path));
        if (const int err = accessError(file, W_OK)) {
            const QString why = err == EACCES || err == EPERM
                ? QStringLiteral("you may not change this file (%1)").arg(QString::fromLocal8Bit(std::strerror(err)))
                : WriteErrorText(err);
            return QStringLiteral("Cannot write %1: %2.").arg(native(path), why);
        }
        // An append to an existing file makes no new folder entry, so the folder's permissions do
        // not matter.
        if (kind == WriteKind::Append)
            return {};
    }
    // For a replace through a link this is the folder of the real file, where the new one must be
    // made and renamed.
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("Cannot write %1: the folder %2 does not exist.").arg(native(path), native(folder));
    // Making an entry in a folder takes both write and search permission.
    if (const int err = accessError(folder, W_OK | X_OK)) {
        const QString why = err == EACCES || err == EPERM
            ? QStringLiteral("you may not write in the folder %1 (%2)")
                  .arg(native(folder), QString::fromLocal8Bit(std::strerror(err)))
            : QStringLiteral("the folder %1 cannot be written (%2)").arg(native(folder), WriteErrorText(err));
        return QStringLiteral("Cannot write %1: %2.").arg(native(path), why);
    }
    return {};
}

int WriteAt(int fd, qint64 offset, const char *data, qint64 size, bool sync)
{
    while (size > 0) {
        // pwrite may store less than asked: if 1000 of 4096 bytes go in, the next round writes the
        // other 3096 at offset + 1000. The descriptor's own file position is not moved.
        const ssize_t put = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        // No progress and no errno would otherwise loop forever, so it is reported as a full disk.
        if (put == 0)
            return ENOSPC;
        data += put;
        offset += put;
        size -= put;
    }
    // Some file systems report a lack of room or a device error only when the data is flushed.
    if (sync && ::fsync(fd) != 0)
        return errno;
    return 0;
}

int ProbeWrite(const QString &folder)
{
    // O_TMPFILE makes a file without a name, which vanishes when the descriptor is closed.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Where unnamed files are not supported nothing can be probed, so 0 then means that no reason
    // was found.
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR ? 0 : errno;
    const QByteArray block(4096, '\0');
    // Synced so that an error the system would report late shows up in the probe.
    const int err = WriteAt(fd, 0, block.constData(), block.size(), true);
    ::close(fd);
    return err;
}

bool SameFile(const QString &a, const QString &b)
{
    struct stat sa {
    }, sb{};
    // If either path cannot be looked up the answer is false, even for two equal names of a
    // missing file.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

/*
 * Writes new content to a temporary file in the target's folder and gives it its final name only
 * after an fsync. open() makes that file, unnamed through O_TMPFILE where this works and otherwise
 * under a hidden name; write() appends to its descriptor; commit() syncs it, then renames or links
 * it. An open m_fd with an empty m_tempName means that the file is still unnamed, and the later
 * steps branch on that. A failure sets m_failed, after which write() and commit() refuse, and the
 * destructor closes the descriptor and removes a leftover name.
 */
#include "common/replacefile.h"

#include "common/filelock.h"
#include "common/filewriting.h"
#include "common/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

// A temporary file is named ".<target>.<random letters>.tmp"; isTemporaryOf() knows it by that.
constexpr int SuffixLength = 8;
constexpr QLatin1StringView TemporaryTail(".tmp");

QString randomSuffix()
{
    // sizeof counts the closing NUL too, so the bound is 63 - 1 = 62 and the drawn index runs from
    // 0 to 61.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < SuffixLength; ++i)
        s += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return s;
}

// A hidden name beside the target that nobody else uses.
QString hiddenNameBeside(const QString &target)
{
    const QFileInfo fi(target);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + u'.' + randomSuffix() + TemporaryTail;
}

// The directory's entry for a file is on disk only when the directory itself is synced.
void syncFolderOf(const QString &path)
{
    const int dfd = ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new name is already in place when this runs, so a failure is logged and does not undo
    // the commit.
    if (dfd < 0 || ::fsync(dfd) != 0)
        qCWarning(lcCommon) << "cannot sync the folder of" << path << ":" << std::strerror(errno);
    if (dfd >= 0)
        ::close(dfd);
}

// "name (n).ext" for the n-th name of a file kept beside name.ext.
QString numberedName(const QString &path, int n)
{
    const QFileInfo fi(path);
    const QString suffix = fi.suffix();
    // With n = 2, "scan.tar.gz" becomes "scan.tar (2).gz" and "README" becomes "README (2)": only
    // the last suffix goes behind the number.
    const QString base = suffix.isEmpty() ? fi.fileName() : fi.completeBaseName();
    return fi.absolutePath() + u'/' + base + QStringLiteral(" (%1)").arg(n) + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

} // namespace

bool ReplaceFile::isTemporaryOf(const QString &entryName, const QString &targetName)
{
    // For the target a.db the head is ".a.db.", so ".a.db.Ab3dE9xZ.tmp" fits with 6 + 8 + 4 = 18
    // characters.
    const QString head = u'.' + targetName + u'.';
    if (entryName.size() != head.size() + SuffixLength + TemporaryTail.size() || !entryName.startsWith(head)
        || !entryName.endsWith(TemporaryTail))
        return false;
    for (const QChar c : QStringView(entryName).mid(head.size(), SuffixLength))
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return true;
}

QString ReplaceFile::temporaryPathBeside(const QString &target)
{
    return hiddenNameBeside(target);
}

ReplaceFile::ReplaceFile(const QString &target, Existing existing)
    : m_given(target)
    , m_existing(existing)
{
    const QFileInfo fi(target);
    // The canonical path is empty for a file that does not exist, hence the exists() test before
    // it is used.
    m_path = existing == Existing::Replace && fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath();
}

ReplaceFile::~ReplaceFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // putInPlace() leaves m_tempName set after its rename, so m_committed is what keeps this from
    // unlinking a name already given up.
    if (!m_committed && !m_tempName.isEmpty() && ::unlink(encoded(m_tempName).constData()) != 0 && errno != ENOENT)
        qCWarning(lcCommon) << "cannot remove the temporary file" << m_tempName << ":" << std::strerror(errno);
}

bool ReplaceFile::fail(int err)
{
    m_failed = true;
    m_error = WriteFailure(m_path, err);
    return false;
}

void ReplaceFile::setError(const QString &error)
{
    m_failed = true;
    m_error = error;
}

bool ReplaceFile::open()
{
    m_error = WriteRefusal(m_given, m_existing == Existing::Replace ? WriteKind::Replace : WriteKind::New);
    if (!m_error.isEmpty()) {
        m_failed = true;
        return false;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    // A file without a name can be put in place only through /proc; without it, a named one.
    if (::access("/proc/self/fd", X_OK) == 0)
        m_fd = ::open(encoded(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        // Reached without /proc or when the file system refuses O_TMPFILE. O_EXCL turns a taken
        // name into EEXIST, the one error for which another random name helps.
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_tempName = hiddenNameBeside(m_path);
            m_fd = ::open(encoded(m_tempName).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST) {
                const int err = errno;
                m_tempName.clear();
                return fail(err);
            }
        }
        if (m_fd < 0) {
            m_tempName.clear();
            return fail(EEXIST);
        }
    }
    struct stat old {};
    // The umask has cut the mode given at creation, so the old file's permission bits are set
    // explicitly. uid_t(-1) leaves the owner alone. Neither failure stops the write.
    if (m_existing == Existing::Replace && ::stat(encoded(m_path).constData(), &old) == 0) {
        if (::fchmod(m_fd, old.st_mode & 07777) != 0)
            qCWarning(lcCommon) << "cannot give the new" << m_path << "the old one's permissions:" << std::strerror(errno);
        if (::fchown(m_fd, uid_t(-1), old.st_gid) != 0)
            qCInfo(lcCommon) << "cannot give the new" << m_path << "the old one's group:" << std::strerror(errno);
    }
    return true;
}

bool ReplaceFile::write(const char *data, qint64 size)
{
    if (m_failed || m_fd < 0)
        return false;
    while (size > 0) {
        // The system may take fewer bytes than offered: of 10000 bytes with 4096 taken, 5904 are
        // left for the next round.
        const ssize_t put = ::write(m_fd, data, size_t(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return fail(errno);
        // A write that takes nothing and reports no error would keep the loop running forever, so
        // it counts as a full disk.
        if (put == 0)
            return fail(ENOSPC);
        data += put;
        size -= put;
    }
    return true;
}

QString ReplaceFile::temporaryPath() const
{
    if (m_fd < 0)
        return {};
    // The /proc path leads to this process's open descriptor and ends with it, so it is of no use
    // to another process.
    return m_tempName.isEmpty() ? QStringLiteral("/proc/self/fd/%1").arg(m_fd) : m_tempName;
}

bool ReplaceFile::commit()
{
    if (m_failed || m_fd < 0)
        return false;
    // The content has to reach the disk before the name does; otherwise a power loss after the
    // rename could leave the name on incomplete data.
    if (::fsync(m_fd) != 0)
        return fail(errno);
    if (!(m_existing == Existing::Replace ? putInPlace() : linkUnderFreeName()))
        return false;
    m_committed = true;
    ::close(m_fd);
    m_fd = -1;
    syncFolderOf(m_path);
    return true;
}

bool ReplaceFile::putInPlace()
{
    if (m_tempName.isEmpty()) {
        // A name of its own first: only a named file can be renamed over the old one in one step.
        const QByteArray fdPath = encoded(temporaryPath());
        for (int attempt = 0; attempt < 100 && m_tempName.isEmpty(); ++attempt) {
            // AT_SYMLINK_FOLLOW makes linkat go through the /proc entry to the open file; without
            // it the entry itself would be linked.
            const QString name = hiddenNameBeside(m_path);
            if (::linkat(AT_FDCWD, fdPath.constData(), AT_FDCWD, encoded(name).constData(), AT_SYMLINK_FOLLOW) == 0)
                m_tempName = name;
            else if (errno != EEXIST)
                return fail(errno);
        }
        if (m_tempName.isEmpty())
            return fail(EEXIST);
    }
    // A writer that holds the target's lock hands it on to the new file, so that the next
    // writer, which opens the new file, still waits.
    FileLock::keepThroughReplace(m_path, m_fd);
    // On failure m_tempName stays set, so the destructor removes the hidden file.
    if (::rename(encoded(m_tempName).constData(), encoded(m_path).constData()) != 0)
        return fail(errno);
    return true;
}

bool ReplaceFile::linkUnderFreeName()
{
    // A link never replaces: a name taken meanwhile by another writer is passed over.
    const QByteArray from = encoded(temporaryPath());
    for (int n = 1; n <= 9999; ++n) {
        const QString candidate = n == 1 ? m_path : numberedName(m_path, n);
        if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, encoded(candidate).constData(), AT_SYMLINK_FOLLOW) == 0) {
            // A temporary file that had a hidden name now has two names; dropping the hidden one
            // leaves the new file under the candidate alone.
            if (!m_tempName.isEmpty() && ::unlink(from.constData()) != 0)
                qCWarning(lcCommon) << "cannot remove the temporary file" << m_tempName << ":" << std::strerror(errno);
            m_tempName.clear();
            m_path = candidate;
            return true;
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    m_error = QStringLiteral("Cannot write %1: every name from %2 to %3 is taken.")
                  .arg(QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(numberedName(m_path, 2)),
                      QDir::toNativeSeparators(numberedName(m_path, 9999)));
    m_failed = true;
    return false;
}

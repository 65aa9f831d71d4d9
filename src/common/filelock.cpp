#include "common/filelock.h"

#include "common/log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId &o) const { return dev == o.dev && ino == o.ino; }
};

} // namespace

struct FileLock::Holding {
    Qt::HANDLE thread = nullptr;
    QStringList paths;       // the targets locked through it, as canonicalTarget() gives them
    std::vector<int> fds;    // the descriptors whose flock it holds
    std::vector<FileId> ids; // what they lock
};

namespace {

// The outermost locks this process holds, so that their thread can nest and hand them on.
QMutex holdingsMutex;
std::vector<std::shared_ptr<FileLock::Holding>> holdings;
// Woken whenever a holding is let go, so that another thread of this process that waits for it
// goes on at once rather than at its next look.
QWaitCondition holdingReleased;

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// One name for every path that leads to the same file: through a symbolic link, "..", or a
// relative path; a file not made yet is named by its folder's real path.
QString canonicalTarget(const QString &target)
{
    const QFileInfo fi(target);
    const QString file = fi.canonicalFilePath();
    if (!file.isEmpty())
        return file;
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return (dir.isEmpty() ? QDir::cleanPath(fi.absolutePath()) : dir) + u'/' + fi.fileName();
}

bool identify(int fd, FileId *id)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    *id = {st.st_dev, st.st_ino};
    return true;
}

// Any access mode serves flock; writing is tried first because NFS wants it for an exclusive
// lock, and the file is opened without blocking in case it is a pipe.
int openToLock(const QByteArray &path)
{
    int fd = -1;
    for (const int mode : {O_RDWR, O_RDONLY, O_WRONLY}) {
        do {
            fd = ::open(path.constData(), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS && errno != EISDIR && errno != ETXTBSY))
            break;
    }
    return fd;
}

std::shared_ptr<FileLock::Holding> heldByThisThread(const FileId &id, Qt::HANDLE self)
{
    for (const auto &h : holdings)
        if (h->thread == self && std::find(h->ids.begin(), h->ids.end(), id) != h->ids.end())
            return h;
    return {};
}

bool heldInThisProcess(const FileId &id)
{
    for (const auto &h : holdings)
        if (std::find(h->ids.begin(), h->ids.end(), id) != h->ids.end())
            return true;
    return false;
}

} // namespace

FileLock::FileLock(const QString &target, int timeoutMs)
    : m_target(target)
{
    const QString shown = QDir::toNativeSeparators(target);
    const QByteArray native = QFile::encodeName(target);
    const QString canonical = canonicalTarget(target);
    const Qt::HANDLE self = QThread::currentThreadId();
    QDeadlineTimer deadline(timeoutMs);
    int pauseMs = 1;
    for (;;) {
        bool folder = false;
        int fd = openToLock(native);
        if (fd < 0 && errno == ENOENT) {
            // Not made yet: its folder stands for it until it is there.
            folder = true;
            const QString dir = QFileInfo(target).absolutePath();
            fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                m_error = QStringLiteral("Cannot lock %1: the folder %2 cannot be opened: %3")
                              .arg(shown, QDir::toNativeSeparators(dir), systemError(errno));
                return;
            }
        } else if (fd < 0) {
            m_error = QStringLiteral("Cannot lock %1: %2").arg(shown, systemError(errno));
            return;
        }
        FileId id;
        if (!identify(fd, &id)) {
            m_error = QStringLiteral("Cannot lock %1: %2").arg(shown, systemError(errno));
            ::close(fd);
            return;
        }
        {
            QMutexLocker guard(&holdingsMutex);
            if (auto h = heldByThisThread(id, self)) {
                ::close(fd);
                if (!h->paths.contains(canonical))
                    h->paths.append(canonical);
                m_holding = std::move(h);
                m_nested = true;
                m_locked = true;
                return;
            }
        }
        bool locked = false;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                break;
            }
            const int err = errno;
            if (err == EINTR)
                continue;
            if (err != EWOULDBLOCK) {
                m_error = QStringLiteral("Cannot lock %1: %2").arg(shown, systemError(err));
                break;
            }
            if (deadline.hasExpired()) {
                m_error = QStringLiteral("%1 is being written by another program. Please try again.").arg(shown);
                break;
            }
            {
                QMutexLocker guard(&holdingsMutex);
                if (heldInThisProcess(id)) {
                    holdingReleased.wait(&holdingsMutex, QDeadlineTimer(deadline.isForever() ? 50 : qMin<qint64>(50, deadline.remainingTime())));
                    continue;
                }
            }
            QThread::msleep(qMin<qint64>(pauseMs, qMax<qint64>(1, deadline.remainingTime())));
            pauseMs = qMin(pauseMs * 2, 50);
        }
        if (!locked) {
            ::close(fd);
            return;
        }
        // Whoever held it before may have renamed a new file over the path, or made the file
        // that the folder stood for; the lock then excludes nobody who opens the path now.
        struct stat named {};
        const bool found = ::stat(native.constData(), &named) == 0;
        const bool current = folder ? !found && errno == ENOENT
                                    : found && FileId{named.st_dev, named.st_ino} == id;
        if (current) {
            auto h = std::make_shared<Holding>();
            h->thread = self;
            h->paths = {canonical};
            h->fds = {fd};
            h->ids = {id};
            QMutexLocker guard(&holdingsMutex);
            holdings.push_back(h);
            m_holding = std::move(h);
            break;
        }
        ::close(fd);
    }
    m_locked = true;
    removeLeftoverLockFile(target);
}

FileLock::~FileLock() { unlock(); }

void FileLock::unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    std::shared_ptr<Holding> h = std::move(m_holding);
    if (m_nested)
        return;
    QMutexLocker guard(&holdingsMutex);
    holdings.erase(std::remove(holdings.begin(), holdings.end(), h), holdings.end());
    for (const int fd : h->fds)
        ::close(fd);
    h->fds.clear();
    h->ids.clear();
    holdingReleased.wakeAll();
}

void FileLock::keepThroughReplace(const QString &target, int newFileDescriptor)
{
    const QString canonical = canonicalTarget(target);
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker guard(&holdingsMutex);
    auto it = std::find_if(holdings.rbegin(), holdings.rend(), [&](const auto &h) {
        return h->thread == self && h->paths.contains(canonical);
    });
    if (it == holdings.rend())
        return;
    // A descriptor of its own shares the new file's open file description, so the lock outlives
    // the writer closing its descriptor once the rename is done.
    const int fd = ::fcntl(newFileDescriptor, F_DUPFD_CLOEXEC, 0);
    FileId id;
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !identify(fd, &id)) {
        qCWarning(lcCommon) << "cannot lock the new" << target << "before it replaces the old one:"
                            << systemError(errno);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    (*it)->fds.push_back(fd);
    (*it)->ids.push_back(id);
}

bool FileLock::removeLeftoverLockFile(const QString &target)
{
    const QFileInfo real(canonicalTarget(target));
    const QByteArray sibling = QFile::encodeName(real.path() + QStringLiteral("/.") + real.fileName()
        + QStringLiteral(".lock"));
    const int fd = ::open(sibling.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENAMETOOLONG || errno == ENOTDIR;
    // Such a lock file was never written to: anything else by that name is the user's.
    struct stat st {
    }, named{};
    bool gone = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(sibling.constData(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
        gone = ::unlink(sibling.constData()) == 0;
        if (gone)
            qCInfo(lcCommon) << "removed the lock file a killed run left:" << QFile::decodeName(sibling);
        else
            qCInfo(lcCommon) << "cannot remove the lock file a killed run left:" << QFile::decodeName(sibling)
                             << systemError(errno);
    }
    ::close(fd);
    return gone;
}

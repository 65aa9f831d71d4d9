#include "common/filelock.h"

#include "common/log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Holder {
    Qt::HANDLE thread = nullptr;
    int depth = 0;
};

// Locks this process holds, by lock file, so that the holding thread can nest.
QMutex heldMutex;
QHash<QString, Holder> held;

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace

QString FileLock::lockFilePath(const QString &target)
{
    const QFileInfo fi(target);
    QString file = fi.canonicalFilePath();
    if (file.isEmpty()) {
        const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
        file = (dir.isEmpty() ? QDir::cleanPath(fi.absolutePath()) : dir) + u'/' + fi.fileName();
    }
    const QFileInfo real(file);
    return real.path() + QStringLiteral("/.") + real.fileName() + QStringLiteral(".lock");
}

FileLock::FileLock(const QString &target, int timeoutMs)
    : m_target(target), m_lockPath(lockFilePath(target))
{
    const Qt::HANDLE self = QThread::currentThreadId();
    {
        QMutexLocker guard(&heldMutex);
        auto it = held.find(m_lockPath);
        if (it != held.end() && it->thread == self) {
            ++it->depth;
            m_nested = true;
            m_locked = true;
            return;
        }
    }

    const QByteArray native = QFile::encodeName(m_lockPath);
    QDeadlineTimer deadline(timeoutMs);
    int pauseMs = 1;
    for (;;) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            m_error = QStringLiteral("Cannot lock %1: the lock file %2 cannot be made: %3")
                          .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(m_lockPath),
                               systemError(errno));
            return;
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
                m_error = QStringLiteral("Cannot lock %1: %2").arg(QDir::toNativeSeparators(target), systemError(err));
                break;
            }
            if (deadline.hasExpired()) {
                m_error = QStringLiteral("%1 is being written by another program. Please try again.")
                              .arg(QDir::toNativeSeparators(target));
                break;
            }
            QThread::msleep(qMin<qint64>(pauseMs, qMax<qint64>(1, deadline.remainingTime())));
            pauseMs = qMin(pauseMs * 2, 50);
        }
        if (!locked) {
            ::close(fd);
            return;
        }
        // The holder before us removes the lock file as it lets go; a lock on a removed file
        // excludes nobody who opens the path afresh, so it must be the file the path names now.
        struct stat mine {}, named {};
        if (::fstat(fd, &mine) == 0 && ::stat(native.constData(), &named) == 0 && mine.st_dev == named.st_dev
            && mine.st_ino == named.st_ino) {
            m_fd = fd;
            break;
        }
        ::close(fd);
    }
    m_locked = true;
    QMutexLocker guard(&heldMutex);
    held.insert(m_lockPath, Holder{self, 1});
}

FileLock::~FileLock() { unlock(); }

void FileLock::unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    QMutexLocker guard(&heldMutex);
    if (m_nested) {
        auto it = held.find(m_lockPath);
        if (it != held.end())
            --it->depth;
        return;
    }
    held.remove(m_lockPath);
    // Removed while still locked, so that whoever opened it meanwhile notices and starts over.
    if (::unlink(QFile::encodeName(m_lockPath).constData()) != 0)
        qCWarning(lcCommon) << "cannot remove the lock file" << m_lockPath << systemError(errno);
    ::close(m_fd);
    m_fd = -1;
}

/*
 * Keeps a count of live holds per file, shared by all threads under one mutex. A hold looks its
 * path up once, in the constructor, and releases by the numbers it stored, so a rename in between
 * cannot unbalance the count.
 */
#include "common/databasefiles.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <sys/stat.h>

namespace {

using FileKey = QPair<unsigned long long, unsigned long long>;

// Image documents are opened on worker threads, so the set is shared between threads.
QMutex heldMutex;
QHash<FileKey, int> held; // how many connections hold each file

bool keyOf(const QString &path, FileKey *key)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *key = FileKey(st.st_dev, st.st_ino);
    return true;
}

} // namespace

DatabaseFileHold::DatabaseFileHold(const QString &path)
{
    FileKey key;
    if (!keyOf(path, &key))
        return;
    m_device = key.first;
    m_inode = key.second;
    m_held = true;
    QMutexLocker guard(&heldMutex);
    ++held[key];
}

DatabaseFileHold::~DatabaseFileHold()
{
    if (!m_held)
        return;
    QMutexLocker guard(&heldMutex);
    const auto it = held.find(FileKey(m_device, m_inode));
    // Two holds on one file count 2, and the entry goes with the last, so an empty table means
    // nothing is held.
    if (it != held.end() && --it.value() <= 0)
        held.erase(it);
}

bool IsOpenDatabaseFile(const QString &path)
{
    {
        // With nothing held the path need not be looked up at all.
        QMutexLocker guard(&heldMutex);
        if (held.isEmpty())
            return false;
    }
    FileKey key;
    if (!keyOf(path, &key))
        return false;
    QMutexLocker guard(&heldMutex);
    return held.contains(key);
}

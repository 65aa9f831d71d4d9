#pragma once

#include <QString>

#include <memory>

// An exclusive lock on one file for as long as the object lives, so that two writers (two
// windows, two threads, or two processes such as the program and its command line) never
// append to or replace the same file at once. Waits up to a time limit for a writer that holds
// it, then gives up and says why.
//
// The lock is taken with flock() on the file itself, or, while the file does not exist yet, on
// the folder it will be made in. Nothing is made for it, so:
//  - a killed holder leaves nothing behind: the kernel drops the lock with the process, and no
//    lock file stays in the user's folder to stand in the way of the next run or of another user;
//  - a file the user may write can be locked in a folder the user may not write, and a name as
//    long as the system allows needs no longer name beside it.
// flock and not fcntl: fcntl record locks belong to the process, so any close() of any
// descriptor of the file in this process (the engine reading its pages) would silently drop
// them, and threads would never exclude each other; flock belongs to the open file description,
// so two descriptors conflict even within one process.
// A lock on a file stays with its inode. A writer that replaces the file by renaming a new one
// over it hands the lock on with keepThroughReplace() before the rename, so that the next
// writer, which opens the new file, still waits. A writer that gets a lock checks that the path
// still names what it locked, and starts over when it does not.
//
// Over NFS, Linux turns flock into a record lock on the whole file, with the weaknesses of
// those named above. Do not lock a file that something in this process locks with fcntl (an
// SQLite database): closing the lock's descriptor would drop those locks.
//
// The same thread may take the lock on a file again while it holds it (a commit that locks its
// target around an engine save that locks it too); only the outermost release lets it go.
class FileLock {
public:
    static constexpr int DefaultTimeoutMs = 10000;

    explicit FileLock(const QString &target, int timeoutMs = DefaultTimeoutMs);
    ~FileLock();

    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool isLocked() const { return m_locked; }
    // Why the lock could not be taken; empty while locked.
    const QString &errorString() const { return m_error; }

    // Lets the lock go before the object ends.
    void unlock();

    // To be called by a writer that holds the lock on target, with the open descriptor of the
    // new file it is about to rename over target: the new file is locked too until the lock is
    // let go. Does nothing when this thread holds no lock on target.
    static void keepThroughReplace(const QString &target, int newFileDescriptor);

    // Earlier versions locked a file through a hidden sibling ".<name>.lock" that a killed run
    // left behind. Removes that of target unless a running process still holds it; false when
    // one is there and stays.
    static bool removeLeftoverLockFile(const QString &target);

    // What an outermost lock holds; shared with the nested locks of its thread.
    struct Holding;

private:
    QString m_target;
    QString m_error;
    std::shared_ptr<Holding> m_holding;
    bool m_locked = false;
    bool m_nested = false;
};

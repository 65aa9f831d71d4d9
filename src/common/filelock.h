#pragma once

#include <QString>

// An exclusive lock on one file for as long as the object lives, so that two writers (two
// windows, two threads, or two processes such as the program and its command line) never
// append to or replace the same file at once. Waits up to a time limit for a writer that holds
// it, then gives up and says why.
//
// The lock is taken with flock() on a hidden sibling file, ".<name>.lock" in the target's
// directory, and not with fcntl() on the target itself:
//  - fcntl record locks belong to the process, not to the descriptor: any close() of any
//    descriptor of the file in this process (the engine opening the target to walk its pages,
//    a reader of the page cache) silently drops the lock, and threads never exclude each other;
//  - a lock on the target stays with the old inode when a replace renames a new file over it,
//    so the next writer would open the new file and find it unlocked;
//  - flock belongs to the open file description: two descriptors conflict even within one
//    process, closing another descriptor does not release it, and the kernel drops it when the
//    holder dies, so a crash leaves no lock behind (Linux maps it onto record locks over NFS).
// The lock file is removed again on release, so the user's directory keeps nothing.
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

    // The sibling file that carries the lock of target. Paths that lead to one file (through
    // a symbolic link, "..", or a relative path) share it.
    static QString lockFilePath(const QString &target);

private:
    QString m_target;
    QString m_lockPath;
    QString m_error;
    int m_fd = -1;
    bool m_locked = false;
    bool m_nested = false;
};

#pragma once

#include <QString>

// Checks and wording shared by everything that writes files users keep: each is asked before
// anything is written, so that a write that cannot succeed never starts and leaves nothing half
// done.

// A replace builds a new file beside the old one and renames it over it, so it needs the folder
// as well as the file; an append writes into the file itself (or makes it when it is missing); a
// new file goes beside a file of that name, which it leaves alone, and needs the folder only.
enum class WriteKind { Replace,
    Append,
    New };

// Empty when this user may write path the way kind needs; otherwise why not, naming the file
// or its folder ("Cannot write /a/letter.tif: the file is read-only."). A file whose owner may
// not write it counts as read-only for everyone. A link is followed: the file it leads to is
// the one written.
QString WriteRefusal(const QString &path, WriteKind kind);

// The reason of a failed write (an errno value) as a user reads it: "the disk is full" when
// there is no room left, the system's own words otherwise.
QString WriteErrorText(int err);

// "Cannot write PATH: REASON." for a write that failed with errno err.
QString WriteFailure(const QString &path, int err);

// Writes all of data at offset of an open file, then syncs it when sync is true; 0 when done,
// otherwise the errno value of the step that failed, so the caller can say why.
int WriteAt(int fd, qint64 offset, const char *data, qint64 size, bool sync);

// For a writer whose library reports no reason of its own: writes a little into an unnamed file
// in folder (nothing stays behind) and returns the errno value of what failed, 0 when it worked.
int ProbeWrite(const QString &folder);

// True when both paths lead to one existing file (same device and inode, links followed):
// writing the one replaces or changes the other.
bool SameFile(const QString &a, const QString &b);

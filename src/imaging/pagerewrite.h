#pragma once

#include <QString>
#include <QVector>

// Rewrites a multi-page file with its pages in a new order, some perhaps left out.
//
// order lists the pages of the file as it is now (0-based) in the order they are to take; pages
// not listed are left out. expectedPages is the number of pages the caller saw when it planned
// the order: a file that holds another number now (a commit appended a page meanwhile) is left
// alone, since writing the plan would drop pages the caller never saw.
//
// The new file is built in a temporary file in the file's own directory and renamed over the
// file once it is complete and on disk, so that a process killed at any moment leaves the old
// file or the new one. Each page keeps its own size, resolution and compression: TIFF pages are
// copied with their stored data and tags as they are, DCX pages with their PCX bytes. Every page
// is decoded once on the way, and a page that cannot be read stops the rewrite with a message
// naming it; the file then stays exactly as it was.
//
// When backupPath is not empty, the file as it was is first copied there (replacing an earlier
// copy), complete and on disk before the rename; a copy that cannot be made stops the rewrite.
//
// The file is locked (FileLock) for the whole rewrite, so a commit appending to it waits.
//
// The rename gives the new pages to the name rewritten only: another name of the same file (a
// hard link) keeps the old pages. Writing the pages into the file itself instead would leave a
// damaged file to every reader if the rewrite were stopped half-way.
struct RewriteRequest {
    QString path;
    QVector<int> order;
    int expectedPages = 0;
    QString backupPath;
};

// A file that the user may not write (read-only, or in a folder that cannot be written), and a
// backup path that leads to the file itself, are refused before anything is done. Just before
// the rename the file must still be the one read (same inode, size and time). pageCountChanged
// (when given) is set when the file no longer holds expectedPages pages, so that the caller can
// say how to plan again.
bool RewritePages(const RewriteRequest &request, QString *error, bool *pageCountChanged = nullptr);

// The backup copy of a file whose pages are left out: "saveimg." and the last three characters of
// its path, in the program's directory (which ends in a separator). Files with the same
// extension share it, the later copy replacing the earlier.
QString PageBackupPath(const QString &programDirectory, const QString &path);

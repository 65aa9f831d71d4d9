#pragma once

#include <QStringList>

// The mounted volumes a user can store files on, as root paths; kernel and device file
// systems are left out. The root of the file system is always first.
QStringList mountedDrives();

// The drive (mount root) that holds a path: the longest mounted root that is a prefix of it.
QString driveOf(const QString &path, const QStringList &drives);

// Drive substitution: the records name their image files on the volume they were stored on;
// when the files are reached on another volume, every such path is read from the substitute.
//
// The substitute is the root of a volume (a directory path). There are no drive letters here,
// so the leading characters of a path are never replaced blindly:
// - a path that begins with a drive letter and colon (records brought from another system,
//   d:\scan\0001.tif) loses those two characters to the substitute, and its backslashes are read
//   as separators;
// - a path that begins with a mounted volume's root (the longest one that fits) has that root
//   replaced, so /mnt/old/scan/0001.tif with /mnt/old mounted is read as <substitute>/scan/0001.tif;
// - a path already on the substitute and any other path (relative, a network share) are kept.
// A substitute that is no directory path at all, such as the two characters "e:" of older
// settings files, names no volume here and substitutes nothing.
bool IsSubstituteRoot(const QString &substitute);
QString SubstitutedPath(const QString &path, const QString &substitute, const QStringList &mountedRoots);
// The same against the volumes mounted now.
QString SubstitutedPath(const QString &path, const QString &substitute);

#pragma once

#include <QStringList>

// The mounted volumes a user can store files on, as root paths; kernel and device file
// systems are left out. The root of the file system is always first.
QStringList mountedDrives();

// The drive (mount root) that holds a path: the longest mounted root that is a prefix of it.
QString driveOf(const QString &path, const QStringList &drives);

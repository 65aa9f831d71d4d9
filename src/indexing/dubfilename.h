#pragma once

#include <QString>

// The commit file name derived from an image path: the base name of at most eight characters,
// upper-cased, with its three-letter extension dropped; empty for a longer name or a path
// without a directory.
QString DubFileName(const QString &path);

#pragma once

#include <QString>

// The program directory: the executable's directory, or the --home directory when one is given,
// always ending in exactly one separator.
QString appDirectoryFor(const QString &executableDirectory, const QString &homeOverride = QString());

// Appends the native separator unless the path already ends in one (a file-system root).
QString withTrailingSeparator(const QString &directory);

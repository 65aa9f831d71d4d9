/*
 * Makes the program directory from the executable's directory or the override; a relative override
 * resolves against the working directory.
 */
#include "common/appdirectory.h"

#include <QDir>

QString withTrailingSeparator(const QString &directory)
{
    // Either slash counts as an ending, so "/" stays "/".
    if (directory.endsWith(u'/') || directory.endsWith(u'\\'))
        return directory;
    return directory + QDir::separator();
}

QString appDirectoryFor(const QString &executableDirectory, const QString &homeOverride)
{
    const QString dir = homeOverride.isEmpty() ? executableDirectory
                                               : QDir(homeOverride).absolutePath();
    return withTrailingSeparator(QDir::toNativeSeparators(dir));
}

/*
 * Derives a short file name by walking back to the nearest separator, so "C:\IMG\ab12.tif" gives
 * "AB12".
 */
#include "indexing/dubfilename.h"

QString DubFileName(const QString &path)
{
    if (path.size() < 4)
        return QString();
    const QString stem = path.left(path.size() - 4);
    for (int k = 1; k <= 9 && k <= stem.size(); ++k) {
        const QChar c = stem.at(stem.size() - k);
        if (c == u'\\' || c == u'/')
            return stem.right(k - 1).toUpper();
    }
    return QString();
}

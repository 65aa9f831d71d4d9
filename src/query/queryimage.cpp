#include "query/queryimage.h"

#include "imaging/imagewindowrules.h"

QString QueryImagePath(const QString &fixedPath, const QString &substituteDrive, const QString &storedPath)
{
    if (storedPath.isEmpty())
        return QString();
    return LocatedImagePath(fixedPath, substituteDrive, storedPath);
}

std::optional<int> PriorQueryRow(int currentRow)
{
    if (currentRow < 2)
        return std::nullopt;
    return currentRow - 1;
}

std::optional<int> NextQueryRow(int currentRow, int rowCount)
{
    // The empty last row is still reached, so that stepping past the last record shows nothing.
    if (currentRow > rowCount - 2)
        return std::nullopt;
    return currentRow + 1;
}

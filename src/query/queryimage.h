#pragma once

// Showing the image of a result row and stepping through the rows, as rules without the grid.
// Grid rows: 0 is the header, 1..N the records found, N + 1 the empty last row; rowCount = N + 2.

#include <QString>
#include <optional>

// The file to load for a row's stored Imagefile text, located as the image windows locate a
// record's file (LocatedImagePath). Empty when the row has no path,
// so that a fixed path alone is never loaded.
QString QueryImagePath(const QString &fixedPath, const QString &substituteDrive, const QString &storedPath);

// The row to make current for the prior / next result image; nothing (beep) when there is none:
// above the first record, or past the empty last row.
std::optional<int> PriorQueryRow(int currentRow);
std::optional<int> NextQueryRow(int currentRow, int rowCount);

#pragma once

#include <QString>

// Number and text conversions with the rules the settings file and the entry windows rely on.
namespace numbertext {

// The value of the leading number of a text: blanks are skipped anywhere, a point is the decimal
// separator, and text that does not begin with a number gives 0.
double leadingNumber(const QString &text);

// Rounds to the nearest whole number, halves to even (2.5 gives 2, 3.5 gives 4).
long long roundHalfEven(double value);

// Clamps into the range of a 16-bit integer.
int clampInt16(long long value);

} // namespace numbertext

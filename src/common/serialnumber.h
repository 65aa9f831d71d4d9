#pragma once

#include <QString>

// Serial numbers at the end of file names, shared by the entry window (next name to commit) and
// the image windows (stepping back to the file scanned before).
//
// Only the ASCII digits 0-9 make up a serial: a sign, a blank or a point in a file name is a
// separator, so INV-0012 steps to INV-0013 rather than reading "-0012" as a negative number.

// The name with its trailing number moved by step, the number padded with zeros to its old
// width (it grows when it needs more digits: ABCDE999 gives ABCDE1000). A name that is all
// digits loses its leading zeros (0012 gives 13). Returns the text "error" when the name is
// empty or "0", has no trailing digits, or the number would fall below zero.
QString NextSerialFileName(const QString &name, int step);

// True for a non-empty text of the digits 0-9 only.
bool IsSerialDigits(QStringView text);

#pragma once

#include <QString>

// A small AutoText database of office abbreviations for the demo's program directory, so that
// F2 in the entry window has codes to expand from the first try.

// The codes and expansions the demo offers, in table order.
struct DemoAutoTextCode {
    const char *code;
    const char *expansion;
};
extern const DemoAutoTextCode DemoAutoTextCodes[];
extern const int DemoAutoTextCodeCount;

// Writes AUTOTEXT.MDB into the program directory unless one is there: a user's own codes are
// never replaced. The file is made under a temporary name and renamed into place, so an
// AUTOTEXT.MDB that exists is always whole. Returns false with a reason when it cannot be made;
// `written` tells whether this call made it.
bool WriteDemoAutoText(const QString &programDirectory, bool *written, QString *error);

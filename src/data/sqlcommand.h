#pragma once

#include <QStringList>
#include <cstdio>

// papyrion --sql DATABASE STATEMENT: opens DATABASE read-only, runs one SELECT in the program's
// dialect and writes the rows as tab-separated text with a header line of field names (null as
// an empty cell, dates in ISO form; tabs and line breaks inside a value become blanks).
// Errors go to `err`; returns the process exit status (0, or 1 on any error).
int RunSqlCommand(const QStringList &arguments, std::FILE *out, std::FILE *err);

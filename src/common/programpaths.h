#pragma once

#include <QString>
#include <QStringList>

struct AppState;

// The program's own files: the settings file and the help file are named after the executable
// and live in the program directory.
void SetProgramPaths(AppState &state, const QString &executableDirectory,
                     const QString &executableBaseName, const QString &homeOverride);

// Removes "--home DIR" from the arguments and returns DIR (empty when not given).
QString takeHomeOption(QStringList &arguments);

#pragma once

#include <QString>
#include <QStringList>

struct AppState;

// The program's own files: the settings file and the help file are named after the executable
// and live in the program directory.
void SetProgramPaths(AppState &state, const QString &executableDirectory,
    const QString &executableBaseName, const QString &homeOverride);

// The home of an installed program started without --home: a folder of the user's own
// (~/.local/share/papyrion), since the prefix's bin folder is seldom the user's to write. Empty
// (the executable's directory) for a program outside an installed tree or with its settings
// file beside it.
QString installedHomeFor(const QString &executableDirectory, const QString &executableBaseName);

// The help file: <appDirectory><base>.hlp when it is there, else beside the executable, else in
// <prefix>/share/papyrion/ of an installed program; the first when none exists.
QString helpFileFor(const QString &appDirectory, const QString &executableDirectory, const QString &executableBaseName);

// The folders the program's modules (libraries it opens on first use) are looked for in, in
// order: only `overrideDirectory` when it is given (PAPYRION_MODULE_DIR); else lib/papyrion
// beside the executable (the program in the build tree), ../lib/papyrion (an installed
// prefix's bin folder, and the build tree's tests and benchmarks), then `configuredDirectory`,
// the folder of the prefix the program was built for.
QStringList moduleDirectoriesFor(const QString &executableDirectory, const QString &configuredDirectory,
    const QString &overrideDirectory);
// The directory of the running executable, without needing an application object.
QString runningExecutableDirectory();

// Removes "--home DIR" from the arguments and returns DIR (empty when not given).
QString takeHomeOption(QStringList &arguments);

#pragma once

#include <QStringList>

struct AppState;

// The demo archive from the command line:
//   papyrion --make-demo DIR [--write-settings]
// makes the archive in DIR (see demoarchive.h) and, with --write-settings, points the program's
// settings file at it. Runs without windows; drawing the letters needs only an offscreen screen.

// True when the arguments (program name first) ask for the demo archive.
bool IsDemoCommandLine(const QStringList &args);
// 0 on success, 1 with the reason on standard error otherwise.
int RunDemoCommandLine(const QStringList &args, const AppState &state);

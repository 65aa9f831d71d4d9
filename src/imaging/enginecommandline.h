#pragma once

#include <QStringList>

// The engine's command line, for batch work on scans and for checking the engine from outside:
//   papyrion --info FILE
//   papyrion --convert SOURCE TARGET [--page N] [--append] [--height H]
//   papyrion --arrange FILE PAGES [--remove PAGES] [--backup COPY]
// Both run without windows or a display.

// True when the arguments (program name first) ask for one of the engine's modes.
bool IsEngineCommandLine(const QStringList &args);
// Runs the mode; 0 on success, 1 with the reason on standard error otherwise.
int RunEngineCommandLine(const QStringList &args);

#pragma once

#include "common/databasestate.h"
#include "common/imagingstate.h"
#include "common/indexingstate.h"
#include "common/preferences.h"
#include "common/printingstate.h"
#include "common/programstate.h"
#include "common/querystate.h"

#include <functional>

class Prompter;

// The state shared by the whole run: one instance in the program, a fresh one in every test.
// Windows receive it by reference; nothing else of the program is global. Each subsystem's
// part has its own header, so that code working on one part includes only that.
//
// The parts live in common/ rather than beside their subsystems because this struct owns them
// and common includes nothing above itself.
struct AppState {
    ProgramState program;
    Preferences preferences;
    DatabaseState database;
    IndexingState indexing;
    QueryState query;
    ImagingState imaging;
    PrintingState printing;

    // Seams
    Prompter *prompter = nullptr;
    // Ends the process at once: no close steps, no settings writes. Tests replace it.
    std::function<void(int)> exitProcess;
};

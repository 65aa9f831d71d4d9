#pragma once

// The Setup window's fields as text, read from the state and written back to the settings file
// in the order the window's OK writes them. Nothing is checked: whatever is typed is stored and
// read back later with the settings file's own rules.

#include <QString>

struct AppState;

struct SetupFields {
    QString width, height, state, scale; // the "Startup Window" frame
    int startup = 0;                     // list position: None, Imaging, Query, Editing
    QString magnificationList;
    QString leftOffset, topOffset;
    QString options;
    QString substituteDrive;
    QString fixedPath;
};

// Numbers in their shortest form (75, 0.5), texts as they are.
SetupFields ReadSetupFields(const AppState &state);

// Writes every key, and makes the options and print offsets take effect at once. Reloading the
// whole settings file afterwards is the window's last step.
void WriteSetupFields(AppState &state, const SetupFields &fields);

// The Startup list's entries.
inline constexpr const char *SetupStartupEntries[] = {"None", "Imaging", "Query", "Editing"};

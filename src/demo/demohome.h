#pragma once

#include "demo/demoarchive.h"

#include <QString>

struct AppState;

// The demo archive as a program's own: made (once) in a directory, named by the settings file as
// the database, document directory and Open window start, with the AutoText codes in the program
// directory. What "papyrion --make-demo DIR --write-settings" and the master window's offer on a
// first start do.
struct DemoHomeResult {
    bool ok = false;
    DemoArchivePaths paths;
    DemoArchiveResult archive;
    bool autoTextWritten = false; // AUTOTEXT.MDB was made by this call
    QString error;                // readable reason when !ok
};

DemoHomeResult MakeDemoHome(const AppState &state, const QString &directory);

// Where the program offers to make the demo archive: "demo" in the program's home directory.
QString DemoHomeDirectory(const AppState &state);

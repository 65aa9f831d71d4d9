#pragma once

#include <QString>

struct AppState;

// A ready-made archive for trying the program: an indexed table of letters, the scanned pages
// its records point to, and an inbox of scans that wait to be indexed.
//
//   DIR/letters.db      table Letters: LetterNo, Sender, Received, Subject, Department, Pages, Imagefile
//   DIR/documents/      LTR00001.tif ... (G4 TIFF, some with several pages, DCX, PCX, JPEG, a fax)
//   DIR/inbox/          SCAN0001.tif ... (no record points to them)

struct DemoArchivePaths {
    QString directory; // absolute, native separators, no trailing separator
    QString database;
    QString documents;
    QString inbox;
};

DemoArchivePaths DemoArchivePathsFor(const QString &directory);

inline const QString DemoTableName = QStringLiteral("Letters");

struct DemoArchiveResult {
    bool ok = false;
    bool created = false; // false: the archive was there already and was left as it was
    int records = 0;
    int files = 0; // image files written by this run
    QString error; // readable reason when !ok
};

// Held in the archive directory while a run works there; a second run waits a few seconds for
// it and then refuses. A lock left by a run that was killed is taken over.
inline const QString DemoLockFileName = QStringLiteral(".papyrion-demo.lock");
// Letter files are written under this prefix in their own folder and renamed into place once
// every page is in them, so a letter under its own name is always whole. Files with the prefix
// that a killed run left behind are removed by the next run.
inline const QString DemoPartialPrefix = QStringLiteral(".part-");

// Makes the archive in directory unless it is there already. The database is written under a
// temporary name and renamed into place last, so a letters.db that exists is always complete;
// a second run only puts back letter files of the plan that have gone missing or hold fewer
// pages than the letter has. A directory that holds a foreign letters.db or foreign files in
// documents/ or inbox/ is left untouched.
DemoArchiveResult MakeDemoArchive(const QString &directory);

// Points the settings file at the archive: the database and table, the documents folder as the
// commit directory and the inbox as the Open window's start directory. Fails, writing nothing,
// when a path is longer than its key can be read back.
bool WriteDemoSettings(const AppState &state, const DemoArchivePaths &paths, QString *error);
// Why the settings file could not name the archive (a path too long for its key), or empty.
QString DemoSettingsProblem(const DemoArchivePaths &paths);

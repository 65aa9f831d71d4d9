#pragma once

// Access databases (.mdb, .accdb) are read once and copied into a new database of the program's
// own kind; the original is only ever read. The Access library runs in the companion program
// mdbread, a child process with a time limit, so a damaged file ends the import with a message
// instead of taking the program down.
//
//   if (AccessFileKind(path) != AccessKind::None) {
//       AccessImportResult r = ImportAccessDatabase(path, ImportTargetFor(path));
//       if (!r.ok) show(r.message);
//   }

#include <QString>
#include <QStringList>
#include <functional>

enum class AccessKind { None,
    Jet3,
    Jet4,
    Ace };

// Recognised by content (signature and version byte), whatever the file is called.
AccessKind AccessFileKind(const QString &path);
// "Access 97 (Jet 3)", ... for messages.
QString AccessKindName(AccessKind kind);

// <folder>/<name>.db beside the Access file.
QString ImportTargetFor(const QString &accessPath);

// The one question asked before an import: "<file> is an Access database. Import it into
// <name>.db beside it and work on the copy? The original is not changed."
QString AccessImportQuestion(const QString &accessPath);

// The companion reader: the one PAPYRION_MDBREAD names, else the one beside the running
// program; empty when it is not installed.
QString AccessReaderProgram();

struct AccessImportProgress {
    qint64 rowsDone = 0;
    qint64 rowsTotal = 0; // as the file's table definitions declare them
    QString table;        // the table being read
};

struct AccessImportOptions {
    QString readerProgram;                // empty: AccessReaderProgram()
    int silenceLimitMs = 5000;            // a reader that sends nothing for this long is ended
    int stallLimitMs = 30000;             // ... and one whose stream brings no new record for this long
    qint64 totalLimitMs = 30 * 60 * 1000; // ... and any import that takes longer than this
    // Called now and then while the rows arrive (and while waiting for them); returning false
    // stops the import.
    std::function<bool(const AccessImportProgress &)> progress;
};

struct AccessImportResult {
    bool ok = false;
    bool stopped = false;       // the progress callback asked to stop
    QString message;            // why it failed, for the user
    QStringList tables;         // imported tables in the file's order
    QStringList notes;          // renamed indexes and the like
    QStringList warnings;       // what of the file could not be imported (an index), for the user
    bool anotherImport = false; // refused because another import is making the same target
    qint64 rows = 0;
};

// Reads `source` and writes `target`, which must not exist yet. The rows go into a temporary
// file beside the target that is renamed into place only when everything has been read; a
// failed or stopped import leaves neither, and one that was killed leaves a temporary file that
// the next import of the same target removes. An import holds a lock on its temporary file, so
// a second import of the same target while the first runs is refused (anotherImport).
AccessImportResult ImportAccessDatabase(const QString &source, const QString &target,
    const AccessImportOptions &options = {});

// A copy of an Access file for reading, kept in `cacheDirectory` (empty: the user's cache
// folder) under a name made from the file's path, size and modification time: it is imported
// once and again only when the file changes, and older copies of the same file are removed.
// Throws DbError when the file cannot be imported.
QString CachedAccessImport(const QString &accessPath, const QString &cacheDirectory = QString());

// The size and modification time that key the cached copy; changes when the file does.
QString AccessFileStamp(const QString &accessPath);

// The command line: papyrion --import-mdb SOURCE TARGET. Progress on `err`; 0 or 1.
int RunImportMdbCommand(const QStringList &args, FILE *out, FILE *err);

#pragma once

#include "common/databasefiles.h"
#include "data/dberror.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <sqlite3.h>

// One open SQLite connection, shared by a Database and the record sets opened from it so that
// a record set outliving its Database object stays valid. The connection is opened without
// SQLite's own locking: it and its record sets belong to one thread at a time.
struct DbConnection {
    sqlite3 *db = nullptr;
    QString path;
    bool readOnly = false;
    int snapshotCounter = 0;
    // Tells readers of other kinds of file that this one is open here; let go after the close.
    std::unique_ptr<DatabaseFileHold> hold;

    ~DbConnection();

    // Throws a DbError built from the connection's last error, with context for the reader.
    [[noreturn]] void raise(int rc, const QString &context = QString()) const;
    DbError error(int rc, const QString &context = QString()) const;
    sqlite3_stmt *prepare(const QString &sql) const;
    void exec(const QString &sql) const;
};

// Binds a QVariant as a statement parameter (1-based).
void BindValue(sqlite3_stmt *stmt, int index, const QVariant &value);
// The value of a result column as the layer hands it out: invalid QVariant for null.
QVariant ColumnValue(sqlite3_stmt *stmt, int column);

#pragma once

// The database layer: indexed tables in SQLite files, reached with the operations the windows
// need (open, table and field definitions, record sets, seek, add/edit/update/delete).
//
//   auto db = Database::open(path);                    // throws DbError; text() names the file
//   for (const TableDef &t : db->tableDefs()) ...      // database order, no sqlite_ tables
//   TableDef t = db->tableDef("Letters");              // Fields: Name, Type code, Size
//   auto rs = db->openRecordset("SELECT [Sender] FROM [Letters] WHERE [Sender] LIKE 'Smi*'");
//   for (; !rs->isEOF(); rs->MoveNext()) rs->Value(0); // invalid QVariant = null
//   rs->AddNew(); rs->setValue("Sender", "O'Neil"); rs->Update();
//   try { ... } catch (const DbError &e) { if (e.isTypeMismatch()) ...; e.text(); }
//
// Statements are written with names in [brackets], text in 'apostrophes' (doubled inside),
// dates as #m/d/y# or #yyyy-mm-dd#, and LIKE with * ? # [..] [!..]; the layer translates them.
// Every change is committed before the call returns.

#include "data/dberror.h"
#include "data/fielddef.h"
#include "data/recordset.h"
#include "data/tabledef.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

struct DbConnection;

struct TranslatedStatement;

class Database {
public:
    // Shared and writable by default. A file that is not an SQLite database, a locked or a
    // damaged one throws a DbError whose text names the file.
    static std::unique_ptr<Database> open(const QString &path, bool exclusive = false,
        bool readOnly = false);

    // Creates a new database file holding one table with the given fields (Name, Type, Size).
    // An existing file is never overwritten.
    static std::unique_ptr<Database> CreateDatabase(const QString &path, const QString &tableName,
        const QList<FieldDef> &fields);

    // A new, empty database file; an existing file is never overwritten.
    static std::unique_ptr<Database> CreateEmptyDatabase(const QString &path);

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString Name() const; // the path it was opened with
    bool isReadOnly() const;

    QList<TableDef> tableDefs() const;
    QStringList tableNames() const;
    // Looked up without regard to case; throws NoSuchTable.
    TableDef tableDef(const QString &name) const;
    bool hasTable(const QString &name) const;

    // A table name ("AUTOTEXT", "[My Table]") or a SELECT in the program's dialect.
    std::unique_ptr<Recordset> openRecordset(const QString &source);
    // The same rows in the order SQLite finds them best (an index, for example) for reading
    // once from first to last, as result grids and exports do. Not updatable; a backward move
    // copies the result first.
    std::unique_ptr<Recordset> openForwardOnly(const QString &source);

    // Runs one statement in the program's dialect (DDL or a change) with optional bound values;
    // committed before it returns. Returns the number of rows changed.
    int Execute(const QString &statement, const QVariantList &values = {});

    void createTable(const QString &tableName, const QList<FieldDef> &fields);
    void createIndex(const QString &tableName, const QString &indexName, const QStringList &columns,
        bool unique = false);

    // Runs work as one write transaction: committed when it returns, rolled back (and the
    // exception passed on) when it throws. Work that changes the schema uses this, so that a
    // failure halfway leaves the tables as they were.
    void inTransaction(const std::function<void()> &work);
    // Statements written for SQLite itself (names quoted with QuoteIdentifier), for the layer's
    // schema work; rows as the layer hands out values.
    void executeNative(const QString &sql);
    QList<QVariantList> queryNative(const QString &sql, const QVariantList &values = {}) const;

    // The connection underneath, for benchmarks and tests that compare against bare SQLite.
    struct sqlite3 *handle() const;

private:
    std::unique_ptr<Recordset> openReading(const QString &source, bool keyed);
    TranslatedStatement translateForReading(const QString &source) const;
    // The stored spelling of a table or view named without regard to case; empty when none.
    QString tableOrViewName(const QString &name) const;

    explicit Database(std::shared_ptr<DbConnection> connection);
    std::shared_ptr<DbConnection> m_conn;
};

#pragma once

// Designing tables of an archive: the fields a user gives a table, the checks before anything is
// written, the ready-made designs, and the changes to a table that keep its records.
//
//   TableDesign d = TemplateDesign(QStringLiteral("Invoices"));
//   if (const QString why = DesignRefusal(d, existingTables); !why.isEmpty()) ...
//   auto db = CreateDesignedDatabase(path, d);        // the file is complete, or there is none
//   ChangeDesignedTable(*db, d.name, changed);        // in place, or rebuilt in one transaction
//
// Every table made here has the text field `Imagefile` that the entry window needs. Indexes are
// single-field indexes in byte order on the text, which a STARTS WITH search can use.

#include "data/fielddef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class Database;

// The types offered for a field, in the order a user picks them.
QList<int> DesignFieldTypes();

inline constexpr int MaxTextSize = 255;
// With the Imagefile field, the entry window shows every field of a table made here.
inline constexpr int MaxDesignFields = 30;
inline constexpr int MaxUserFields = MaxDesignFields - 1;
// The settings file keeps the chosen table's name in a 30-character buffer.
inline constexpr int MaxTableNameLength = 29;
inline constexpr int MaxFieldNameLength = 64;
QString ImagefileFieldName();
bool IsImagefileName(const QString &name);

struct DesignField {
    QString name;
    int type = FieldType::Text;
    int size = 50; // characters of a Text field; ignored for the other types
    bool required = false;
    bool indexed = false;
    // The field of the stored table this one was read from (its name then); empty for a new
    // field. A rename keeps it, so the field's values follow the new name.
    QString stored;
    // The declared type as stored, kept when neither type nor size changes.
    QString declaredType;

    bool isImagefile() const { return IsImagefileName(name); }
};

struct TableDesign {
    QString name;
    QString stored;            // the stored table's name when read from one; empty for a new table
    QList<DesignField> fields; // in table order, Imagefile among them

    int userFieldCount() const;
    int indexOf(const QString &fieldName) const; // without regard to case; -1 when missing
};

// "Letters", "Invoices", "Contracts", "Personnel files"; "Empty table" is the design of a table
// with only the Imagefile field.
QStringList TemplateNames();
QString EmptyTemplateName();
// The design for a template name (or the empty table for one not known); a new table.
TableDesign TemplateDesign(const QString &templateName);
// Adds the Imagefile field (Text 255) at the end of a design that has none.
void AddImagefileField(TableDesign &design);

// Why a design cannot be made, as the user reads it; empty when it can. existingTables are the
// tables of the database besides the one being changed (compared without regard to case).
QString DesignRefusal(const TableDesign &design, const QStringList &existingTables = {});
// The same checks for one name, "table" or "field".
QString TableNameRefusal(const QString &name, const QStringList &existingTables = {});
QString FieldNameRefusal(const QString &name);

// Why a new database file cannot be made at path; empty when it can. An existing file is never
// overwritten.
QString NewDatabaseRefusal(const QString &path);

// Reads a stored table as a design: type codes and sizes as the entry window reads them,
// required for NOT NULL, indexed when an index in byte order leads with the field.
TableDesign ReadTableDesign(Database &db, const QString &tableName);
// The tables a user designs: every table but the program's own ("MSys..." names).
QStringList DesignableTables(Database &db);

// Makes a new database file holding the designed table and its indexes. The file is built under
// a hidden name beside the target and takes the target's name only when complete, so a failure
// leaves no file. Throws DbError with a message for the user.
std::unique_ptr<Database> CreateDesignedDatabase(const QString &path, const TableDesign &design);
// Adds a designed table and its indexes to an open database, in one transaction.
void CreateDesignedTable(Database &db, const TableDesign &design);

// What a change of a stored table will do, for the question asked before it.
struct DesignChange {
    QStringList removedFields; // stored fields that the design drops: their values are lost
    bool rebuild = false;      // the table is copied into a new one (one transaction)
    bool nothing = false;      // the design is the stored table
};
DesignChange PlanDesignChange(Database &db, const QString &tableName, const TableDesign &design);

// Changes a stored table to the design: new fields, renames, Text sizes, required, indexes,
// removed fields, order. What SQLite cannot change in place is done by copying the records into
// a new table in one transaction, keeping every row, its row key and every other value. A check
// that fails (a value longer than a new size, an empty value in a field made required) throws
// DbError before anything is changed.
void ChangeDesignedTable(Database &db, const QString &tableName, const TableDesign &design);

// Deletes a table with its records and indexes.
void DropDesignedTable(Database &db, const QString &tableName);

// The name of the index the designer keeps for a field of a table.
QString DesignIndexName(const QString &tableName, const QString &fieldName);

#pragma once

#include "data/tabledef.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

class Database;

// What the entry window's commit chain asks of the table before it files anything.

// Checks the entries' texts (one per entry, in field order) as the store will check them, and
// throws the DbError the store would throw (a type mismatch naming the field) for the first
// that does not fit. Binary fields are not typed and not checked.
void CheckEntriesStorable(const TableDef &table, const QStringList &texts, const QLocale &locale = QLocale());

// The words that name a record to the user: the first text field other than the image file
// field that holds something; failing that, the first other field that does; empty when the
// record holds nothing but its image file.
QString RecordName(const TableDef &table, const QVector<QVariant> &values, int imagefileIndex);

// The name (RecordName) of a record whose image file field holds path, other than the record
// being edited; nullopt when there is none. editedImagefile is the stored image file of the
// record being edited (empty for a new record): when that is the path, the file is that
// record's own document and nothing is returned. Throws DbError when the table cannot be read.
std::optional<QString> OtherRecordOfFile(Database &db, const TableDef &table, int imagefileIndex, const QString &path,
    const QString &editedImagefile);

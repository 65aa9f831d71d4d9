#pragma once

#include "data/tabledef.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

class Database;
class Recordset;

// The record source behind the entry window: a table name or a SELECT, the record set it
// yields, and the blank new record that the window starts between saves. The entries hold the
// typing; this class reads the current record for them and stores what they hand back.
// Every operation that touches the database may throw DbError; a failed store changes nothing.
class EntryRecordSource {
public:
    // Binds to the first `boundFields` fields of the table, by name.
    EntryRecordSource(Database &db, TableDef table, int boundFields);
    ~EntryRecordSource();

    void setRecordSource(const QString &source);
    const QString &recordSource() const { return m_source; }
    // Runs the record source again; the set starts on its first record.
    void refresh();

    // A blank new record; the record set stays where it was underneath.
    void addNew();
    bool isAdding() const { return m_adding; }
    // The record set has no records at all.
    bool isEmpty() const;
    // An existing record is shown (not a new one, not past either end).
    bool hasCurrent() const;

    // The bound field's value in the current record; null for a new record.
    QVariant value(int field) const;

    // Stores the values (one per bound field; nullopt leaves the field alone) into the current
    // record, or as a new record while adding. A new record with nothing to store is not added.
    void save(const QVector<std::optional<QVariant>> &values);

    // Moves leave a new record. Next past the last stays on the last, Prior before the first on
    // the first. An empty set does not move.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    // Deletes the current record and steps to the next one.
    void deleteCurrent();

    Recordset *recordset() const { return m_rs.get(); }
    const TableDef &table() const { return m_table; }

private:
    void leaveNew();

    Database &m_db;
    TableDef m_table;
    int m_bound = 0;
    QString m_source;
    std::unique_ptr<Recordset> m_rs;
    bool m_adding = false;
};

#pragma once

#include "data/tabledef.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

class Database;
class Recordset;

// The record source behind the entry window: a table name or a SELECT, the record set it
// yields, and the blank new record that the window starts between saves. The entries hold the
// typing; this class reads the current record for them and stores what they hand back.
// The value operations may throw DbError; a failed store changes nothing. The entry operations
// below them are what the window runs: they throw only where the user must be told (storing).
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

    // --- In the entries' terms ---

    // The text the entry of a bound field shows for the current record; empty for a new
    // record. A value that cannot be read shows as empty (logged), so the others still show.
    QString entryText(int field) const;
    // Stores the entries' texts (one per bound field) as the fields take them; binary fields,
    // which cannot be typed, are left as they are. Throws DbError as save does.
    void saveEntryTexts(const QStringList &texts);
    // A move the window makes: one the engine refuses is logged and the set stays where the
    // engine left it, so the record shown is still the one the set is on.
    void moveLogged(void (EntryRecordSource::*move)());
    // Moves to the last record (a failure is logged) and starts a blank one after it.
    void startNew();
    // Deletes the current record (a failure is logged) and starts a blank one.
    void deleteAndStartNew();
    // The records whose image file field holds imagePath become the set: the last of them is
    // shown, or a blank new record when there is none or they cannot be read (logged).
    void showImageRecords(int imagefileField, const QString &imagePath);
    // The name of a record other than the current one whose image file field holds path;
    // nullopt when there is none or the table cannot be read (logged: not knowing is no reason
    // to stop a commit the user asked for).
    std::optional<QString> otherRecordOf(int imagefileField, const QString &path) const;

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

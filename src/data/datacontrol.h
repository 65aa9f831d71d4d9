#pragma once

#include "data/database.h"

#include <QHash>
#include <QString>
#include <memory>

// The data source that entry fields bind to: a database, a record source (a table name or a
// SELECT), the record set it yields, and an edit buffer per field holding what the user typed
// until it is stored (UpdateRecord) or thrown away (UpdateControls).
//
//   Datacontrol data;
//   data.setDatabaseName(path);  data.setRecordSource("Letters");  data.Refresh();
//   entry.setText(data.text(i));        // show
//   data.setText(i, entry.text());      // typing
//   data.UpdateRecord();                // store; throws DbError (isTypeMismatch() for bad values)
//
// Moving discards unstored typing; callers that want to keep it store first.
class Datacontrol {
public:
    Datacontrol() = default;

    // Opened at the next Refresh. Or hand over a database that the caller keeps open.
    void setDatabaseName(const QString &path);
    void setDatabase(Database *database);
    QString DatabaseName() const { return m_databaseName; }
    Database *database() const { return m_db; }

    void setRecordSource(const QString &source) { m_recordSource = source; }
    QString RecordSource() const { return m_recordSource; }

    // Runs the record source again; the first row becomes current, the buffer is emptied.
    void Refresh();
    Recordset *recordset() const { return m_rs.get(); }

    int fieldCount() const { return m_rs ? m_rs->fieldCount() : 0; }
    int fieldIndex(const QString &name) const { return m_rs ? m_rs->fieldIndex(name) : -1; }

    // What the entry bound to field i shows: the typed text if any, else the current row's
    // value (empty for null, for a new record and when there is no current row).
    QString text(int i) const;
    void setText(int i, const QString &text);
    bool isChanged(int i) const { return m_buffer.contains(i); }
    bool isDirty() const { return !m_buffer.isEmpty(); }

    // Restore: discard the typing and show the stored values again.
    void UpdateControls() { m_buffer.clear(); }
    // Store: the typed values go into the current record (or the new one after AddNew), all
    // checked first and written together. On failure nothing is stored and the typing stays.
    // Empty typed text stores null.
    void UpdateRecord();

    // A new, blank record in the buffer; stored by UpdateRecord.
    void AddNew();
    bool isAdding() const { return m_adding; }

    bool isBOF() const { return !m_rs || m_rs->isBOF(); }
    bool isEOF() const { return !m_rs || m_rs->isEOF(); }
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // Deletes the current record; no record is current until the next move.
    void Delete();

private:
    void requireRecordset() const;
    void clearEdits();

    QString m_databaseName;
    std::unique_ptr<Database> m_ownDb;
    Database *m_db = nullptr;
    QString m_recordSource;
    std::unique_ptr<Recordset> m_rs;
    QHash<int, QString> m_buffer;
    bool m_adding = false;
};

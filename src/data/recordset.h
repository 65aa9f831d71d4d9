#pragma once

#include "data/fielddef.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <memory>

struct DbConnection;
struct sqlite3_stmt;
struct sqlite3_value;

// Rows of a table or of a SELECT, read as a stream: a forward read never holds more than the
// current row. Movement follows the usual rules: after the last row isEOF(), before the first
// isBOF(), both at once on an empty set; moving further than that throws NoCurrentRecord.
//
// A table, or a SELECT over one table without ORDER BY/GROUP BY/DISTINCT/aggregates, is read
// in table order and moved by row key: MovePrevious/MoveLast start a new cursor from the current
// key, so they cost a seek, not a re-read. Such a set is updatable and sees rows added later.
// Any other SELECT streams forward; the first backward move copies the result into a temporary
// table (a snapshot) and moves by that table's keys. Snapshots are read-only.
//
// Values: Value(i) is an invalid QVariant for null, a QString for text (an empty one for empty
// text), qlonglong, double or QByteArray. Dates are ISO 8601 text.
class Recordset {
public:
    enum class EditMode { None,
        Editing,
        Adding };

    // A key seek that reads far through a table (a filter without an index that matches late
    // or never) would hold the caller's thread for as long as the read takes. With a pump set,
    // such a seek runs in slices of about `sliceMs` each and calls the pump between them, where
    // a window repaints. The pump runs while no statement of any record set is inside a step,
    // so it may use the same database; it must not move the record set that is seeking.
    static void setEventPump(std::function<void()> pump, int sliceMs = 25);

    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    QString source() const { return m_source; }

    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &field(int i) const { return m_fields.at(i); }
    const QList<FieldDef> &fields() const { return m_fields; }
    // Position of the field, matched without regard to case; -1 when missing.
    int fieldIndex(const QString &name) const;

    bool isBOF() const { return m_state == State::BeforeFirst || m_state == State::Empty; }
    bool isEOF() const { return m_state == State::AfterLast || m_state == State::Empty; }
    // A current row exists (not at BOF/EOF, not just deleted).
    bool hasCurrent() const { return m_state == State::OnRow; }

    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();

    // Throws NoCurrentRecord without a current row; while editing, the edited value.
    QVariant Value(int i) const;
    QVariant Value(const QString &name) const;
    bool IsNull(int i) const { return !Value(i).isValid(); }
    // The value as text, the fast way for grids and exports: empty for null, numbers in their
    // shortest form, a date/time field's dates in ISO form.
    QString Text(int i) const;
    // The same text as Text(i), as UTF-8, for exports: a view straight into the current row
    // where the stored form is already the text (no string is built), otherwise the text put
    // into `scratch`. Valid until the next move, change, or reuse of `scratch`.
    QByteArrayView Utf8(int i, QByteArray &scratch) const;

    bool isUpdatable() const { return m_updatable; }
    EditMode editMode() const { return m_editMode; }
    void AddNew();
    void Edit();
    // Only between AddNew/Edit and Update. The value is checked at Update.
    void setValue(int i, const QVariant &value);
    void setValue(const QString &name, const QVariant &value);
    // Checks every assigned value against its field first (TypeMismatch, nothing stored), then
    // stores the row in one statement, committed before return. After an AddNew the new row
    // becomes current when it belongs to the set.
    void Update();
    void CancelUpdate();
    // Leaves no current row until the next move.
    void Delete();

    // Index seek on a table record set: setIndex("index1"), then Seek("=", key). Text keys
    // match without regard to case. On a match the row becomes current; otherwise NoMatch().
    void setIndex(const QString &indexName);
    QString index() const { return m_indexName; }
    void Seek(const QString &comparison, const QVariant &key);
    bool NoMatch() const { return m_noMatch; }

private:
    friend class Database;
    enum class State { BeforeFirst,
        OnRow,
        AfterLast,
        Deleted,
        Empty };

    Recordset(std::shared_ptr<DbConnection> conn, QString source);
    void openTable(const QString &tableName);
    void openSelect(const QString &translated, const QString &singleTable,
        const QString &selectList, const QString &alias, const QString &where);
    // Throws when the table has no row key that a statement can read; the caller streams then.
    void initKeyset(const QString &schema, const QString &plainTable, const QString &from,
        const QString &selectList, const QString &where);

    sqlite3_stmt *prepare(const QString &sql) const;
    void finalizeAll();
    void resetCursor();
    // Keyset movement: first row with key >= k (ascending) or <= k (descending).
    bool seekAsc(qint64 k);
    bool seekDesc(qint64 k);
    // First row from key `from` towards `end` in the statement's direction, in slices when
    // the plain step takes longer than one.
    bool seekKeyed(bool ascending, qint64 from, qint64 end);
    enum class Step { Row,
        Done,
        Interrupted };
    // Steps the cursor; with a pump set, gives up after one slice (the cursor is reset then).
    Step stepSliced();
    Step seekInSlices(bool ascending, qint64 from, qint64 end);
    // Continues the keyed cursor one row in its direction (Done at the end of the set).
    bool stepKeyed(bool ascending);
    void bindRange(sqlite3_stmt *st, qint64 from, qint64 end);
    // The table's last key in the direction (its largest or smallest), null when it is empty.
    std::optional<qint64> lastKey(bool ascending) const;
    bool stepCursor();
    void afterStep(bool gotRow, bool ascending);
    void materialize();
    void reseekCurrent(qint64 key);
    void requireCurrent() const;
    sqlite3_value *currentValue(int i) const;
    void requireUpdatable() const;
    QString columnName(int i) const;

    std::shared_ptr<DbConnection> m_conn;
    QString m_source;
    QList<FieldDef> m_fields;
    QStringList m_baseColumns; // base-table column per field; empty where not updatable

    bool m_keyset = false;
    bool m_updatable = false;
    QString m_table;       // translated name of the base (or snapshot) table
    QString m_tableName;   // table's own name, for index lookups
    QString m_rowKey;      // how statements name the row key: _rowid_, or an alias free of columns
    QString m_keyTable;    // schema-qualified table the keys belong to
    qint64 m_rangeEnd = 0; // the bound the keyed cursor stops at (a slice's end, or the set's)
    QString m_ascSql, m_descSql;
    QString m_streamSql;
    sqlite3_stmt *m_asc = nullptr;
    sqlite3_stmt *m_desc = nullptr;
    sqlite3_stmt *m_stream = nullptr;
    sqlite3_stmt *m_cursor = nullptr; // the statement whose current row is the current record
    int m_valueOffset = 0;            // 1 when column 0 is the row key

    State m_state = State::BeforeFirst;
    qint64 m_key = 0; // current row's key (OnRow/Deleted), or the boundary row's key
    bool m_haveKey = false;
    qint64 m_streamIndex = -1; // stream mode: 0-based number of the current row
    QString m_snapshotTable;

    EditMode m_editMode = EditMode::None;
    QHash<int, QVariant> m_buffer;

    QString m_indexName;
    QStringList m_indexColumns;
    bool m_noMatch = false;
};

// The name under which a table's row key can be read, or empty when it has none that a
// statement can reach: a view (whose "row key" reads as null), a table without row keys, or a
// table whose own columns are named like every alias of the key.
QString RowKeyName(const DbConnection &conn, const QString &schema, const QString &table);

/*
 * Walks the rows of a table or query one at a time and writes edits back through SQLite. A source
 * with a row key is read by two prepared statements, ascending and descending, sought by key
 * range; m_cursor points at the one standing on the row. Anything else is streamed forward and
 * copied into a temporary table once a move needs the end or an earlier row. Opening prepares the
 * statements and moves to the first row, so it must come first. Edits are buffered until Update
 * writes them and seeks the row again. Long seeks are sliced, with a process-wide event pump run
 * between slices.
 */
#include "data/recordset.h"

#include "data/dbconnection.h"
#include "data/likepattern.h"
#include "data/log.h"
#include "data/sqldialect.h"
#include "data/valuecheck.h"

#include <QElapsedTimer>
#include <QLocale>

#include <charconv>
#include <limits>

namespace {
// Row keys are signed 64-bit and may be negative, so a scan of the whole set starts at the lowest
// qint64, not at 0 or 1.
constexpr qint64 kMinKey = std::numeric_limits<qint64>::min();
constexpr qint64 kMaxKey = std::numeric_limits<qint64>::max();

std::function<void()> g_pump;
int g_sliceMs = 25;
// A read started from inside the pump runs whole: pumping again from there would nest
// without end, and the outer read is waiting anyway.
bool g_pumping = false;
// The record set whose seek is pumping. The pump may read the same database through other
// record sets, but moving this one would pull the cursor out from under the seek.
const Recordset *g_seeking = nullptr;

// The flags are set before the call so that reads started from the pump run whole and a move of
// the seeking set trips the assertion.
void Pump(const Recordset *seeking)
{
    g_pumping = true;
    g_seeking = seeking;
    try {
        g_pump();
    } catch (...) {
        // The flags must be cleared on a throw as well: a g_pumping left true would keep later
        // seeks from being sliced.
        g_pumping = false;
        g_seeking = nullptr;
        throw;
    }
    g_pumping = false;
    g_seeking = nullptr;
}

#define RECORDSET_ASSERT_NOT_SEEKING() \
    Q_ASSERT_X(g_seeking != this, "Recordset", "the event pump moved the record set whose seek it serves")

struct SliceClock {
    QElapsedTimer elapsed;
    qint64 limitMs = 0;
};

// Progress handler for SQLite: a non-zero return makes the running sqlite3_step stop with
// SQLITE_INTERRUPT. With a limit of 0 the first check already ends the slice.
int EndOfSlice(void *clock)
{
    const auto *c = static_cast<const SliceClock *>(clock);
    return c->elapsed.elapsed() >= c->limitMs ? 1 : 0;
}

// from + delta without running past the key range.
qint64 KeyPlus(qint64 from, qint64 delta)
{
    qint64 out;
    // On overflow the result sticks at the end that delta points to: KeyPlus(kMaxKey, 1) is
    // kMaxKey, while KeyPlus(7, -1) is simply 6.
    if (__builtin_add_overflow(from, delta, &out))
        return delta > 0 ? kMaxKey : kMinKey;
    return out;
}
} // namespace

// Takes effect for record sets already open too, from their next step on. An empty function turns
// slicing off.
void Recordset::setEventPump(std::function<void()> pump, int sliceMs)
{
    g_pump = std::move(pump);
    g_sliceMs = std::max(0, sliceMs);
}

Recordset::Recordset(std::shared_ptr<DbConnection> conn, QString source)
    : m_conn(std::move(conn))
    , m_source(std::move(source))
{
}

Recordset::~Recordset()
{
    // The statements go first, because SQLite refuses to drop a table that a running statement is
    // still reading.
    finalizeAll();
    // A snapshot left behind only costs temporary space until the connection closes.
    if (!m_snapshotTable.isEmpty() && m_conn->db) {
        const int rc = sqlite3_exec(m_conn->db,
            QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(m_snapshotTable).toUtf8().constData(),
            nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            qCWarning(lcData) << "snapshot" << m_snapshotTable << "of" << m_conn->path
                              << "was not dropped:" << sqlite3_errstr(rc);
    }
}

// m_cursor is only an alias of one of the three statements, so it is cleared with them and not
// finalized itself. Finalizing a null statement does nothing, so this may run at any stage.
void Recordset::finalizeAll()
{
    sqlite3_finalize(m_asc);
    sqlite3_finalize(m_desc);
    sqlite3_finalize(m_stream);
    m_asc = m_desc = m_stream = m_cursor = nullptr;
}

sqlite3_stmt *Recordset::prepare(const QString &sql) const
{
    return m_conn->prepare(sql);
}

// Of duplicate names, as a join can give, the first column wins. An unknown name gives -1.
int Recordset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Fields of a prepared statement from column `offset` on: names and declared types as the
// statement reports them, and the base column where the value comes straight from `table`.
static void describeColumns(sqlite3_stmt *st, int offset, const QString &tableName, QList<FieldDef> &fields,
    QStringList &baseColumns)
{
    fields.clear();
    baseColumns.clear();
    const int n = sqlite3_column_count(st);
    for (int c = offset; c < n; ++c) {
        // An expression such as a + 1 has neither a declared type nor an origin column. It gets an
        // empty type here and an empty base column below, by which setValue later refuses it.
        const char *decl = sqlite3_column_decltype(st, c);
        fields << FieldDefFromDeclaredType(QString::fromUtf8(sqlite3_column_name(st, c)),
            decl ? QString::fromUtf8(decl) : QString());
        // SQLite reports the real table behind an alias, so the comparison also holds for aliased
        // queries.
        const char *origin = sqlite3_column_origin_name(st, c);
        const char *table = sqlite3_column_table_name(st, c);
        if (origin && table && !tableName.isEmpty()
            && QString::fromUtf8(table).compare(tableName, Qt::CaseInsensitive) == 0)
            baseColumns << QString::fromUtf8(origin);
        else
            baseColumns << QString();
    }
}

// Finds a name that addresses the table's built-in row key, or returns an empty string for a view,
// an unknown name or a table whose columns hide all the aliases. A WITHOUT ROWID table still gets
// a name here; it is preparing a statement with that name that fails.
QString RowKeyName(const DbConnection &conn, const QString &schema, const QString &table)
{
    sqlite3_stmt *st = conn.prepare(
        QStringLiteral("SELECT type FROM %1.sqlite_master WHERE name = ?1 COLLATE NOCASE").arg(QuoteIdentifier(schema)));
    const QByteArray t8 = table.toUtf8();
    sqlite3_bind_text(st, 1, t8.constData(), int(t8.size()), SQLITE_TRANSIENT);
    const bool isTable = sqlite3_step(st) == SQLITE_ROW
        && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "table") == 0;
    sqlite3_finalize(st);
    if (!isTable)
        return {};
    QStringList columns;
    st = conn.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2)"));
    sqlite3_bind_text(st, 1, t8.constData(), int(t8.size()), SQLITE_TRANSIENT);
    const QByteArray s8 = schema.toUtf8();
    sqlite3_bind_text(st, 2, s8.constData(), int(s8.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // A column named like an alias hides it, so the first alias no column uses is taken: with
    // columns id and _rowid_ the result is rowid.
    for (const char *alias : {"_rowid_", "rowid", "oid"})
        if (!columns.contains(QLatin1String(alias), Qt::CaseInsensitive))
            return QString::fromLatin1(alias);
    return {};
}

void Recordset::initKeyset(const QString &schema, const QString &plainTable, const QString &from,
    const QString &selectList, const QString &where)
{
    const QString key = RowKeyName(*m_conn, schema, plainTable);
    if (key.isEmpty())
        throw DbError(DbError::Kind::InvalidOperation,
            QStringLiteral("\"%1\" has no row key to move by.").arg(plainTable));
    m_rowKey = key;
    m_keyTable = QStringLiteral("%1.%2").arg(QuoteIdentifier(schema), QuoteIdentifier(plainTable));
    // For the filter x > 5 the ascending form becomes SELECT _rowid_, * FROM t WHERE (x > 5) AND
    // _rowid_ >= ?1 AND _rowid_ <= ?2 ORDER BY _rowid_. The parentheses keep an OR in the filter
    // from escaping the key range.
    const QString base = QStringLiteral("SELECT %4, %1 FROM %2 WHERE %3").arg(selectList, from, where.isEmpty() ? QString() : QStringLiteral("(%1) AND ").arg(where), key);
    const QString asc = base + QStringLiteral("%1 >= ?1 AND %1 <= ?2 ORDER BY %1").arg(key);
    // Here ?1 is the upper bound, where the seek starts, and ?2 the lower, so bindRange can bind
    // start and end alike for both directions.
    const QString desc = base + QStringLiteral("%1 <= ?1 AND %1 >= ?2 ORDER BY %1 DESC").arg(key);
    sqlite3_stmt *a = prepare(asc);
    sqlite3_stmt *d = nullptr;
    try {
        // Until both statements exist no member holds the first one, so a throw here has to
        // finalize it.
        d = prepare(desc);
    } catch (...) {
        sqlite3_finalize(a);
        throw;
    }
    m_asc = a;
    m_desc = d;
    m_ascSql = asc;
    m_descSql = desc;
    m_keyset = true;
    // Column 0 is the row key, so field i is read from column i + 1.
    m_valueOffset = 1;
}

void Recordset::openTable(const QString &tableName)
{
    m_tableName = tableName;
    m_table = QuoteIdentifier(tableName);
    try {
        initKeyset(QStringLiteral("main"), tableName, m_table, QStringLiteral("*"), QString());
        describeColumns(m_asc, 1, tableName, m_fields, m_baseColumns);
        m_updatable = !m_conn->readOnly;
        MoveFirst();
    } catch (const DbError &e) {
        // Views and tables without row keys are read as a stream.
        qCInfo(lcData) << "table" << tableName << "is read as a stream:" << e.text();
        finalizeAll();
        // With no table name, setIndex refuses the set; Seek could not work without a row key.
        m_tableName.clear();
        openSelect(QStringLiteral("SELECT * FROM %1").arg(m_table), QString(), QString(), QString(), QString());
    }
}

void Recordset::openSelect(const QString &translated, const QString &singleTable, const QString &selectList,
    const QString &alias, const QString &where)
{
    // The statement as written must be valid on its own; the keyed form below rewrites it.
    sqlite3_finalize(prepare(translated));
    if (!singleTable.isEmpty()) {
        try {
            const QString from = alias.isEmpty() ? singleTable : singleTable + QLatin1Char(' ') + alias;
            // The base table's own name, for matching result columns to it.
            QString plain = singleTable;
            // Undoes SQL quoting: "a""b" becomes a"b. The quoted form stays in use for the
            // statements.
            if (plain.startsWith(QLatin1Char('"')))
                plain = plain.mid(1, plain.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
            initKeyset(QStringLiteral("main"), plain, from, selectList, where);
            describeColumns(m_asc, 1, plain, m_fields, m_baseColumns);
            m_table = singleTable;
            m_updatable = !m_conn->readOnly;
            MoveFirst();
            return;
        } catch (const DbError &e) {
            // Not every single-table SELECT can be keyed (a column named like the row key, a
            // view); it is read as a stream instead.
            qCInfo(lcData) << "statement is read as a stream:" << e.text();
            finalizeAll();
            // initKeyset may have succeeded before a later step threw, so its marks are taken
            // back: a stream has no key column in front of its fields.
            m_keyset = false;
            m_valueOffset = 0;
        }
    }
    m_streamSql = translated;
    m_stream = prepare(translated);
    describeColumns(m_stream, 0, QString(), m_fields, m_baseColumns);
    m_updatable = false;
    m_valueOffset = 0;
    MoveFirst();
}

// Ends the open keyed read but leaves m_key and m_state alone, so that a caller can seek back to
// the row.
void Recordset::resetCursor()
{
    if (m_asc)
        sqlite3_reset(m_asc);
    if (m_desc)
        sqlite3_reset(m_desc);
    if (m_stream && m_keyset)
        sqlite3_reset(m_stream);
    m_cursor = nullptr;
}

// Moves the cursor one row on. At the end or on an error the statement is reset, which ends its
// read, and m_cursor becomes null, so no value can be read through it afterwards. Errors leave
// through raise.
bool Recordset::stepCursor()
{
    Q_ASSERT(m_cursor);
    const int rc = sqlite3_step(m_cursor);
    if (rc == SQLITE_ROW)
        return true;
    sqlite3_reset(m_cursor);
    m_cursor = nullptr;
    if (rc == SQLITE_DONE)
        return false;
    m_conn->raise(rc);
}

bool Recordset::seekAsc(qint64 k)
{
    return seekKeyed(true, k, kMaxKey);
}

bool Recordset::seekDesc(qint64 k)
{
    return seekKeyed(false, k, kMinKey);
}

// m_rangeEnd records how far this cursor reads, so that stepKeyed can tell the end of a range from
// the end of the set. The statement must have been reset, as SQLite refuses to bind to a running
// one.
void Recordset::bindRange(sqlite3_stmt *st, qint64 from, qint64 end)
{
    sqlite3_bind_int64(st, 1, from);
    sqlite3_bind_int64(st, 2, end);
    m_cursor = st;
    m_rangeEnd = end;
}

// Puts the cursor on the first row between from and end, both included, in the given direction. If
// there is none, no cursor is left and m_key keeps its old value.
bool Recordset::seekKeyed(bool ascending, qint64 from, qint64 end)
{
    Q_ASSERT(m_keyset && m_asc && m_desc);
    sqlite3_stmt *st = ascending ? m_asc : m_desc;
    resetCursor();
    bindRange(st, from, end);
    // The first try covers the whole range. If it outlasts the slice time its progress is lost,
    // and the slices start again at from.
    Step got = stepSliced();
    if (got == Step::Interrupted)
        got = seekInSlices(ascending, from, end);
    if (got != Step::Row)
        return false;
    m_key = sqlite3_column_int64(st, 0);
    m_haveKey = true;
    return true;
}

// Steps the cursor for about one slice at most. With no pump set, or inside the pump, the step
// runs to its end and does not report Interrupted.
Recordset::Step Recordset::stepSliced()
{
    if (!g_pump || g_pumping)
        return stepCursor() ? Step::Row : Step::Done;
    Q_ASSERT(m_cursor);
    SliceClock clock;
    clock.limitMs = g_sliceMs;
    clock.elapsed.start();
    // Checked every few thousand virtual machine steps: a fraction of a millisecond.
    sqlite3_progress_handler(m_conn->db, 4000, EndOfSlice, &clock);
    const int rc = sqlite3_step(m_cursor);
    // The handler points at the local clock, so it must be removed before this function returns.
    // Left in place, it would also interrupt other statements on the connection.
    sqlite3_progress_handler(m_conn->db, 0, nullptr, nullptr);
    if (rc == SQLITE_ROW)
        return Step::Row;
    // An interrupted statement cannot be resumed, so it is reset like a finished one and the
    // caller has to seek again by key.
    sqlite3_reset(m_cursor);
    m_cursor = nullptr;
    if (rc == SQLITE_DONE)
        return Step::Done;
    if (rc == SQLITE_INTERRUPT)
        return Step::Interrupted;
    m_conn->raise(rc);
}

// The filter is left out, so the result bounds the set without having to belong to it. Over an
// empty table max and min still return one row, holding NULL, which gives an empty optional.
std::optional<qint64> Recordset::lastKey(bool ascending) const
{
    sqlite3_stmt *st = m_conn->prepare(QStringLiteral("SELECT %1(%2) FROM %3")
                                           .arg(ascending ? QStringLiteral("max") : QStringLiteral("min"),
                                               m_rowKey, m_keyTable));
    std::optional<qint64> out;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW)
        m_conn->raise(rc, QStringLiteral("reading the last key"));
    return out;
}

Recordset::Step Recordset::seekInSlices(bool ascending, qint64 from, qint64 end)
{
    // Each slice reads the rows of one key range, bounded by the key `span` rows further on,
    // so a slice covers the same number of rows however sparse the keys are; the span adapts
    // so that a slice takes about the slice time.
    sqlite3_stmt *st = ascending ? m_asc : m_desc;
    const std::optional<qint64> last = lastKey(ascending);
    if (!last)
        return Step::Done;
    // Keeps the loop out of empty key space: with end at kMaxKey and a last key of 5000, stop is
    // 5000.
    const qint64 stop = ascending ? std::min(end, *last) : std::max(end, *last);
    sqlite3_stmt *boundary = m_conn->prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 %3 ?1 ORDER BY %1 %4 LIMIT 1 OFFSET ?2")
            .arg(m_rowKey, m_keyTable, ascending ? QStringLiteral(">=") : QStringLiteral("<="),
                ascending ? QStringLiteral("ASC") : QStringLiteral("DESC")));
    // Gives the key at which span rows, counted from lo before filtering, are complete. For keys
    // 10, 20, 30 with lo 10 and span 2, the offset is 1 and the result 20. When fewer rows are
    // left it is stop.
    const auto sliceEnd = [&](qint64 lo, qint64 span) {
        sqlite3_reset(boundary);
        sqlite3_bind_int64(boundary, 1, lo);
        sqlite3_bind_int64(boundary, 2, span - 1);
        const int rc = sqlite3_step(boundary);
        if (rc == SQLITE_ROW) {
            const qint64 k = sqlite3_column_int64(boundary, 0);
            return ascending ? std::min(stop, k) : std::max(stop, k);
        }
        if (rc != SQLITE_DONE)
            m_conn->raise(rc, QStringLiteral("reading a key range"));
        return stop;
    };
    const qint64 target = std::max(g_sliceMs, 1);
    qint64 span = 4096;
    qint64 lo = from;
    Step out = Step::Done;
    try {
        while (ascending ? lo <= stop : lo >= stop) {
            // The pump runs before the range is worked out, so rows it adds or deletes up to stop
            // are taken into account.
            Pump(this);
            const qint64 hi = sliceEnd(lo, span);
            resetCursor();
            bindRange(st, lo, hi);
            QElapsedTimer took;
            took.start();
            // A hit leaves the cursor bounded at hi, not at the end of the set; stepKeyed later
            // seeks on from that bound.
            if (stepCursor()) {
                out = Step::Row;
                break;
            }
            if (hi == stop)
                break;
            const qint64 ms = took.elapsed();
            if (ms > 4 * std::max(target, qint64(10))) {
                // Even a short range is slow (the filter itself costs, such as a large IN
                // list built afresh for every range): more slices would only repeat that.
                resetCursor();
                // This last range runs to end in one go, without the pump. Because m_rangeEnd is
                // then end, later steps need no further seek.
                bindRange(st, KeyPlus(hi, ascending ? 1 : -1), end);
                out = stepCursor() ? Step::Row : Step::Done;
                break;
            }
            // With a target of 25 ms, a range done within 6 ms doubles the span and one over 25 ms
            // halves it. The span stays between 64 and 1 << 24 rows.
            if (ms * 4 < target && span < (1 << 24))
                span *= 2;
            else if (ms > target && span > 64)
                span /= 2;
            // Ranges include both ends, so the next one starts a key further: after 10 to 20 comes
            // 21. As hi is short of stop here, the addition cannot overflow.
            lo = KeyPlus(hi, ascending ? 1 : -1);
        }
    } catch (...) {
        sqlite3_finalize(boundary);
        throw;
    }
    sqlite3_finalize(boundary);
    return out;
}

// Goes on with the cursor already standing on the current row, which saves a new seek for each
// move. False means that no row is left in this direction.
bool Recordset::stepKeyed(bool ascending)
{
    sqlite3_stmt *st = ascending ? m_asc : m_desc;
    const qint64 end = ascending ? kMaxKey : kMinKey;
    // After reseekCurrent(7) the cursor's range is just 7 to 7. The step then finds nothing,
    // sliceEnd is 7, and a new seek runs from 8 to the end.
    const qint64 sliceEnd = m_rangeEnd;
    const Step got = stepSliced();
    if (got == Step::Row) {
        m_key = sqlite3_column_int64(st, 0);
        return true;
    }
    // m_key is still the last row delivered, so the seek starts right behind it; at the outermost
    // key nothing can follow.
    if (got == Step::Interrupted)
        return m_key != end && seekKeyed(ascending, KeyPlus(m_key, ascending ? 1 : -1), end);
    // The cursor ended at its slice's bound: the rest of the set lies beyond it.
    if (sliceEnd != end)
        return seekKeyed(ascending, KeyPlus(sliceEnd, ascending ? 1 : -1), end);
    return false;
}

void Recordset::MoveFirst()
{
    RECORDSET_ASSERT_NOT_SEEKING();
    // As in the other moves, an unsaved AddNew or Edit is dropped, not stored.
    CancelUpdate();
    m_noMatch = false;
    if (m_keyset) {
        m_state = seekAsc(kMinKey) ? State::OnRow : State::Empty;
        return;
    }
    // A stream already on its first row is left alone, so a call right after opening does not run
    // the query again.
    if (m_streamIndex != 0 || m_state != State::OnRow) {
        sqlite3_reset(m_stream);
        m_cursor = m_stream;
        m_streamIndex = 0;
        m_state = stepCursor() ? State::OnRow : State::Empty;
    }
}

void Recordset::MoveLast()
{
    RECORDSET_ASSERT_NOT_SEEKING();
    CancelUpdate();
    // Once the result is copied, its end is one descending seek away.
    if (!m_keyset)
        materialize();
    m_state = seekDesc(kMaxKey) ? State::OnRow : State::Empty;
}

void Recordset::MoveNext()
{
    RECORDSET_ASSERT_NOT_SEEKING();
    CancelUpdate();
    if (m_state == State::AfterLast || m_state == State::Empty)
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("No current record."));
    if (!m_keyset) {
        if (stepCursor()) {
            ++m_streamIndex;
        } else {
            // The step past the end counts too: after three rows the index is 3, which materialize
            // turns into key 4, one beyond the last row.
            ++m_streamIndex;
            m_state = State::AfterLast;
        }
        return;
    }
    bool got;
    const bool fromStart = m_state == State::BeforeFirst;
    // Only an ascending cursor standing on the row can be stepped. After MovePrevious the cursor
    // is the descending one, and after a deletion there is none, so the last branch seeks from the
    // key instead.
    if (m_state == State::OnRow && m_cursor == m_asc) {
        got = stepKeyed(true);
    } else if (fromStart) {
        got = seekAsc(kMinKey);
    } else {
        got = m_key != kMaxKey && seekAsc(m_key + 1);
    }
    // Finding nothing from the very start means the set is empty; from elsewhere the move just ran
    // off its end.
    if (got)
        m_state = State::OnRow;
    else
        m_state = fromStart ? State::Empty : State::AfterLast;
}

// Mirrors MoveNext with the descending statement. reseekCurrent leaves an ascending cursor, so the
// first step back after it is a fresh seek.
void Recordset::MovePrevious()
{
    RECORDSET_ASSERT_NOT_SEEKING();
    CancelUpdate();
    if (m_state == State::BeforeFirst || m_state == State::Empty)
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("No current record."));
    if (!m_keyset)
        materialize();
    bool got;
    const bool fromEnd = m_state == State::AfterLast;
    if (m_state == State::OnRow && m_cursor == m_desc) {
        got = stepKeyed(false);
    } else if (fromEnd) {
        got = seekDesc(kMaxKey);
    } else {
        // The comparison comes first because kMinKey - 1 would overflow.
        got = m_key != kMinKey && seekDesc(m_key - 1);
    }
    if (got)
        m_state = State::OnRow;
    else
        m_state = fromEnd ? State::Empty : State::BeforeFirst;
}

void Recordset::materialize()
{
    // Copies the result once into a temporary table whose row keys are the row numbers, so that
    // every later move is a key seek. The stream position becomes the same row's key.
    const QString name = QStringLiteral("papyrion_snapshot_%1").arg(++m_conn->snapshotCounter);
    // The copy runs the SELECT anew from its first row instead of taking up the stream, which is
    // why the position is carried over as a row number.
    sqlite3_reset(m_stream);
    m_cursor = nullptr;
    m_conn->exec(QStringLiteral("CREATE TEMP TABLE %1 AS %2").arg(name, m_streamSql));
    // Recorded only once the table exists, since the destructor drops the table named here.
    m_snapshotTable = name;
    sqlite3_finalize(m_stream);
    m_stream = nullptr;
    initKeyset(QStringLiteral("temp"), name, QStringLiteral("temp.") + name, QStringLiteral("*"), QString());
    // Only a streamed set is copied, and the copy stays as read-only as the stream was.
    Q_ASSERT(!m_updatable);
    // Row keys of the copy count from 1 and m_streamIndex from 0, so the row at index 2 has key 3.
    m_key = m_streamIndex + 1;
    m_haveKey = true;
    if (m_state == State::OnRow)
        reseekCurrent(m_key);
}

// Seeks a single key through the filtered statement and restores a cursor on it. If the row is
// gone its key is still kept, so MoveNext and MovePrevious can go on from its place.
void Recordset::reseekCurrent(qint64 key)
{
    if (seekKeyed(true, key, key)) {
        m_state = State::OnRow;
        return;
    }
    // The row left the set (deleted, or changed so that it no longer matches).
    resetCursor();
    m_key = key;
    m_state = State::Deleted;
}

// A row in the Deleted state fails this check too, although its key is still held.
void Recordset::requireCurrent() const
{
    if (m_state != State::OnRow)
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("No current record."));
}

void Recordset::requireUpdatable() const
{
    if (!m_updatable)
        throw DbError(DbError::Kind::NotUpdatable,
            m_conn->readOnly ? QStringLiteral("The database \"%1\" is open read-only.").arg(m_conn->path)
                             : QStringLiteral("This record set cannot be updated."));
}

// A buffered value comes first during an edit. A field not set yet reads as an invalid QVariant in
// AddNew, which needs no current row, and as the stored value in Edit.
QVariant Recordset::Value(int i) const
{
    if (i < 0 || i >= m_fields.size())
        throw DbError(DbError::Kind::NoSuchField, QStringLiteral("Item %1 not found in this collection.").arg(i));
    if (m_editMode != EditMode::None) {
        const auto it = m_buffer.constFind(i);
        if (it != m_buffer.constEnd())
            return *it;
        if (m_editMode == EditMode::Adding)
            return {};
    }
    requireCurrent();
    // A current row is always one the cursor stands on.
    Q_ASSERT(m_cursor);
    return ColumnValue(m_cursor, i + m_valueOffset);
}

QVariant Recordset::Value(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(DbError::Kind::NoSuchField, QStringLiteral("Item \"%1\" not found in this collection.").arg(name));
    return Value(i);
}

// The cursor and position stay untouched, so after CancelUpdate the set is still where it was.
void Recordset::AddNew()
{
    requireUpdatable();
    m_buffer.clear();
    m_editMode = EditMode::Adding;
}

void Recordset::Edit()
{
    requireUpdatable();
    requireCurrent();
    m_buffer.clear();
    m_editMode = EditMode::Editing;
}

// Only fills the buffer; the value itself is not checked until Update. Computed columns and the
// fields of a stream have no base column and are refused here.
void Recordset::setValue(int i, const QVariant &value)
{
    if (i < 0 || i >= m_fields.size())
        throw DbError(DbError::Kind::NoSuchField, QStringLiteral("Item %1 not found in this collection.").arg(i));
    if (m_editMode == EditMode::None)
        throw DbError(DbError::Kind::InvalidOperation, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (m_baseColumns.value(i).isEmpty())
        throw DbError(DbError::Kind::NotUpdatable,
            QStringLiteral("The field %1 cannot be changed.").arg(m_fields.at(i).Name));
    m_buffer.insert(i, value);
}

void Recordset::setValue(const QString &name, const QVariant &value)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(DbError::Kind::NoSuchField, QStringLiteral("Item \"%1\" not found in this collection.").arg(name));
    setValue(i, value);
}

void Recordset::CancelUpdate()
{
    m_editMode = EditMode::None;
    m_buffer.clear();
}

void Recordset::Update()
{
    if (m_editMode == EditMode::None)
        throw DbError(DbError::Kind::InvalidOperation, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    RECORDSET_ASSERT_NOT_SEEKING();
    // AddNew and Edit let only an updatable set into an edit, and only keyed sets are
    // updatable: the row key below names the edited row.
    Q_ASSERT(m_updatable && m_keyset);
    Q_ASSERT(m_editMode != EditMode::Editing || m_haveKey);
    // Every value is checked before anything is written, so a refused value stores nothing.
    QList<int> order = m_buffer.keys();
    // Columns are written in field order, whatever order they were set in; values and columns must
    // stay parallel, since parameters are bound by position.
    std::sort(order.begin(), order.end());
    QVariantList values;
    QStringList columns;
    for (int i : order) {
        values << CheckedFieldValue(m_fields.at(i), m_buffer.value(i));
        columns << QuoteIdentifier(m_baseColumns.at(i));
    }

    const State oldState = m_state;
    const qint64 oldKey = m_key;
    // The read ends before the write starts. Each way out below seeks back if the set stood on a
    // row.
    resetCursor();
    QString sql;
    if (m_editMode == EditMode::Adding) {
        // SQLite accepts no empty column list, so a new record with no field set is inserted this
        // way.
        if (columns.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table);
        } else {
            QStringList marks;
            for (int k = 0; k < columns.size(); ++k)
                marks << QStringLiteral("?%1").arg(k + 1);
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
    } else {
        if (columns.isEmpty()) {
            CancelUpdate();
            reseekCurrent(oldKey);
            return;
        }
        QStringList sets;
        for (int k = 0; k < columns.size(); ++k)
            sets << QStringLiteral("%1 = ?%2").arg(columns.at(k)).arg(k + 1);
        // Changing columns a and b gives SET "a" = ?1, "b" = ?2 with the row key as ?3, which is
        // why oldKey is appended after the values.
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4").arg(m_table, sets.join(QStringLiteral(", ")), m_rowKey).arg(columns.size() + 1);
        values << oldKey;
    }

    sqlite3_stmt *st = nullptr;
    int rc = SQLITE_OK;
    try {
        st = prepare(sql);
        for (int k = 0; k < values.size(); ++k)
            BindValue(st, k + 1, values.at(k));
        rc = sqlite3_step(st);
    } catch (...) {
        // The edit mode and the buffer survive a failure here and below, so the caller can correct
        // a value and call Update again.
        if (oldState == State::OnRow)
            reseekCurrent(oldKey);
        throw;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        // The error is taken before the reseek, which runs another statement on the same
        // connection and would replace its message.
        const DbError err = m_conn->error(rc);
        if (oldState == State::OnRow)
            reseekCurrent(oldKey);
        throw err;
    }
    const bool adding = m_editMode == EditMode::Adding;
    // An UPDATE that matches no row still succeeds in SQLite; only the change count shows that the
    // row has gone.
    if (!adding && sqlite3_changes(m_conn->db) == 0) {
        CancelUpdate();
        reseekCurrent(oldKey);
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("The record no longer exists; nothing was stored."));
    }
    const qint64 newKey = adding ? sqlite3_last_insert_rowid(m_conn->db) : oldKey;
    CancelUpdate();
    // Reading the row back makes Value return what the table now holds. An added row that belongs
    // to the set becomes the current one.
    reseekCurrent(newKey);
    if (adding && m_state != State::OnRow) {
        // The new row is not part of this set: stay where the set was.
        m_key = oldKey;
        // A position on a row needs its cursor back; states such as Empty or AfterLast have none
        // and are simply restored.
        if (oldState == State::OnRow)
            reseekCurrent(oldKey);
        else
            m_state = oldState;
    }
}

// Values cannot be read afterwards, but the key is kept as a position: with row 5 deleted,
// MoveNext seeks from 6.
void Recordset::Delete()
{
    requireUpdatable();
    RECORDSET_ASSERT_NOT_SEEKING();
    CancelUpdate();
    requireCurrent();
    Q_ASSERT(m_keyset && m_haveKey);
    const qint64 key = m_key;
    resetCursor();
    sqlite3_stmt *st = prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(m_table, m_rowKey));
    sqlite3_bind_int64(st, 1, key);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        const DbError err = m_conn->error(rc);
        reseekCurrent(key);
        throw err;
    }
    m_key = key;
    m_state = State::Deleted;
}

// Resolves the name to the columns Seek uses. A real index wins over the special name PrimaryKey,
// which otherwise stands for the table's key columns. The members are set last, so a refused name
// leaves the earlier index in force.
void Recordset::setIndex(const QString &indexName)
{
    if (m_tableName.isEmpty())
        throw DbError(DbError::Kind::InvalidOperation,
            QStringLiteral("An index can only be set on a record set opened over a table."));
    QStringList columns;
    QString found;
    sqlite3_stmt *st = prepare(QStringLiteral("SELECT name FROM pragma_index_list(?1)"));
    const QByteArray t8 = m_tableName.toUtf8();
    sqlite3_bind_text(st, 1, t8.constData(), int(t8.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString n = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (n.compare(indexName, Qt::CaseInsensitive) == 0)
            found = n;
    }
    sqlite3_finalize(st);
    if (!found.isEmpty()) {
        st = prepare(QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"));
        const QByteArray i8 = found.toUtf8();
        sqlite3_bind_text(st, 1, i8.constData(), int(i8.size()), SQLITE_TRANSIENT);
        // SQLite gives no name for an indexed expression, so such entries are left out.
        while (sqlite3_step(st) == SQLITE_ROW)
            if (const unsigned char *c = sqlite3_column_text(st, 0))
                columns << QString::fromUtf8(reinterpret_cast<const char *>(c));
        sqlite3_finalize(st);
    } else if (indexName.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0) {
        // pk is a column's place in the primary key, counted from 1, and 0 for columns outside it.
        st = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk"));
        sqlite3_bind_text(st, 1, t8.constData(), int(t8.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    if (columns.isEmpty())
        throw DbError(DbError::Kind::NoSuchIndex,
            QStringLiteral("\"%1\" is not an index of the table %2.").arg(indexName, m_tableName));
    m_indexName = found.isEmpty() ? indexName : found;
    m_indexColumns = columns;
}

// A hit moves to the row found. A miss sets m_noMatch and leaves the position alone, though a
// pending edit is dropped either way.
void Recordset::Seek(const QString &comparison, const QVariant &key)
{
    if (m_indexColumns.isEmpty())
        throw DbError(DbError::Kind::InvalidOperation, QStringLiteral("Seek needs an index; set one first."));
    if (comparison.trimmed() != QLatin1String("="))
        throw DbError(DbError::Kind::InvalidOperation,
            QStringLiteral("Seek supports the comparison \"=\" only, not \"%1\".").arg(comparison));
    RECORDSET_ASSERT_NOT_SEEKING();
    CancelUpdate();
    // Only the first index column is compared. Of several equal rows the one with the lowest row
    // key is taken, and the collation lets SMITH find Smith.
    const QString col = QuoteIdentifier(m_indexColumns.first());
    sqlite3_stmt *st = prepare(QStringLiteral("SELECT %4 FROM %1 WHERE %2 = ?1 COLLATE %3 ORDER BY %4 LIMIT 1")
                                   .arg(m_table, col, QString::fromLatin1(kNoCaseCollation), m_rowKey));
    BindValue(st, 1, key);
    const int rc = sqlite3_step(st);
    // The key must be copied out before the statement is finalized. The 0 is a mere filler:
    // m_noMatch decides whether found is used.
    const qint64 found = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        m_conn->raise(rc);
    m_noMatch = rc != SQLITE_ROW;
    if (!m_noMatch)
        reseekCurrent(found);
}

// The returned value belongs to the cursor and is valid only until that is stepped, reset or
// finalized.
sqlite3_value *Recordset::currentValue(int i) const
{
    requireCurrent();
    Q_ASSERT(m_cursor);
    // One column look-up, then the value's own accessors: the connection is confined to this
    // thread, which is all that reading an unprotected value needs.
    return sqlite3_column_value(m_cursor, i + m_valueOffset);
}

// Dates stored by this layer are ISO already; only other spellings need parsing for their text.
static bool storedTextIsFinal(int fieldType, const char *p, int n)
{
    // 2024-03-15 passes as it is, while 3/15/2024 has only 9 characters and goes to the parser.
    // Testing the length first keeps the indexes inside the text.
    return fieldType != FieldType::Date || (n >= 10 && p[4] == '-' && p[7] == '-');
}

QString Recordset::Text(int i) const
{
    // Value handles the buffer and throws for a bad index. The index is tested again for the type
    // because C++ may evaluate that argument before Value gets to throw.
    if (m_editMode != EditMode::None || i < 0 || i >= m_fields.size())
        return ValueText(Value(i), i >= 0 && i < m_fields.size() ? m_fields.at(i).Type : FieldType::Memo);
    sqlite3_value *v = currentValue(i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        // Gives the fewest digits that read back as the same double, so 0.1 stays 0.1.
        return QString::number(sqlite3_value_double(v), 'g', QLocale::FloatingPointShortest);
    case SQLITE_TEXT: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        // The length is asked for after the text, so that it counts the bytes of the UTF-8 form
        // just obtained.
        const int n = sqlite3_value_bytes(v);
        if (!storedTextIsFinal(m_fields.at(i).Type, p, n))
            return ValueText(QString::fromUtf8(p, n), FieldType::Date);
        return QString::fromUtf8(p, n);
    }
    default:
        return ValueText(ColumnValue(m_cursor, i + m_valueOffset));
    }
}

// Avoids a copy where it can: the view points either into SQLite's own memory or into scratch. It
// therefore holds only until the set moves or scratch is changed, and scratch must outlive it.
QByteArrayView Recordset::Utf8(int i, QByteArray &scratch) const
{
    if (m_editMode == EditMode::None && i >= 0 && i < m_fields.size()) {
        sqlite3_value *v = currentValue(i);
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER: {
            // Written into the scratch buffer in place: reading an integer value as text would
            // change what SQLite reports as its type afterwards.
            scratch.resize(24);
            // The longest value, -9223372036854775808, takes 20 characters, so 24 bytes are
            // enough. to_chars writes no terminator; the resize below cuts the buffer to the
            // digits, two bytes for 42.
            const auto r = std::to_chars(scratch.data(), scratch.data() + scratch.size(), sqlite3_value_int64(v));
            scratch.resize(r.ptr - scratch.constData());
            return scratch;
        }
        case SQLITE_TEXT: {
            const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
            const int n = sqlite3_value_bytes(v);
            if (storedTextIsFinal(m_fields.at(i).Type, p, n))
                return QByteArrayView(p, n);
            break;
        }
        default:
            break;
        }
    }
    // Floats, blobs, dates in other spellings and values under edit take this slower way through a
    // QString; a bad index throws from Text.
    scratch = Text(i).toUtf8();
    return scratch;
}

/*
 * Turns an Access database into an SQLite file by running a separate reader program and parsing
 * the binary records on its standard output. run() checks the source, makes a locked temporary
 * file beside the target, feeds the stream to the parser and renames the file once the closing
 * record has come and the reader has ended without complaint. A table arrives as header, indexes,
 * rows and end record, and is created late because its primary key comes from the index records.
 * Failures are thrown to one catch in run(), which cleans up. Free functions recognise Access
 * files, cache imported copies and serve the command line.
 */
#include "data/accessimport.h"

#include "common/filelock.h"
#include "data/accessstreamlimits.h"
#include "data/dberror.h"
#include "data/fielddef.h"
#include "data/filehead.h"
#include "data/log.h"
#include "data/sqldialect.h"
#include "data/textparse.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTime>
#include <QThread>
#include <QtEndian>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The Access library's type numbers as the reader sends them.
enum JetType {
    JetBool = 0x01,
    JetByte = 0x02,
    JetInt = 0x03,
    JetLong = 0x04,
    JetMoney = 0x05,
    JetFloat = 0x06,
    JetDouble = 0x07,
    JetDateTime = 0x08,
    JetBinary = 0x09,
    JetText = 0x0a,
    JetOle = 0x0b,
    JetMemo = 0x0c,
    JetRepId = 0x0f,
    JetNumeric = 0x10,
    JetComplex = 0x12,
};

// One field as the stream's table header describes it. Size, precision and scale matter for some
// types only; declaredType is worked out from them once and used in CREATE TABLE.
struct ImportField {
    QString name;
    int jetType = 0;
    quint32 size = 0;
    int precision = 0;
    int scale = 0;
    QString declaredType;
};

struct ImportIndex {
    QString name;
    bool primary = false;
    bool unique = false;
    QList<QPair<int, bool>> keys; // field position, descending
};

// The declared type that gives the field the type code and size the windows already use for
// the Access type (see the type table in README.md).
QString declaredTypeFor(const ImportField &f)
{
    switch (f.jetType) {
    case JetBool:
        return DeclaredTypeFor(FieldType::Boolean, 1);
    case JetByte:
        return DeclaredTypeFor(FieldType::Byte, 1);
    case JetInt:
        return DeclaredTypeFor(FieldType::Integer, 2);
    case JetLong:
    // A JetComplex value arrives as a whole number like a JetLong, and insertRow() binds both the
    // same way.
    case JetComplex:
        return DeclaredTypeFor(FieldType::Long, 4);
    case JetMoney:
        return DeclaredTypeFor(FieldType::Currency, 8);
    case JetFloat:
        return DeclaredTypeFor(FieldType::Single, 4);
    case JetDouble:
        return DeclaredTypeFor(FieldType::Double, 8);
    case JetDateTime:
        return DeclaredTypeFor(FieldType::Date, 8);
    case JetText:
        // A size of 0 falls back to 255, the longest text field Access allows.
        return DeclaredTypeFor(FieldType::Text, int(f.size > 0 ? f.size : 255));
    case JetRepId:
        // A GUID written out takes 38 characters: 32 hexadecimal digits, 4 hyphens and 2 braces.
        return DeclaredTypeFor(FieldType::Text, 38);
    case JetNumeric:
        return QStringLiteral("DECIMAL(%1,%2)").arg(f.precision).arg(f.scale);
    case JetBinary:
        return QStringLiteral("BINARY(%1)").arg(f.size);
    case JetOle:
        return DeclaredTypeFor(FieldType::Binary, 0);
    // Types not listed, JetMemo among them, become memo text; insertRow() has the matching default
    // and binds them as text.
    default:
        return DeclaredTypeFor(FieldType::Memo, 0);
    }
}

// Access keeps a date as days since 30 December 1899 with the time of day as the fraction; a
// date before 1900 counts its days backwards but its time forwards. Rounded to the second.
QString accessDateText(double days)
{
    // For -1.25, trunc gives -1, which is 29 December 1899, and the fraction loses its sign: 0.25
    // * 86400 = 21600 seconds, or 06:00.
    const double whole = std::trunc(days);
    qint64 seconds = qint64(std::fabs(days - whole) * 86400.0 + 0.5);
    QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    // Rounding can fill up the day: 0.999999 gives 86399.91 + 0.5, cut to 86400 seconds. QTime
    // wraps round at midnight, so without this step the time would be 00:00 on the wrong day.
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds -= 86400;
    }
    return IsoDateText(QDateTime(date, QTime(0, 0).addSecs(int(seconds))));
}

// Something in the stream larger than a real Access file can hold.
struct TooLarge {
    QString what;
};

// Reads the reader's stream record by record; a record that has not wholly arrived yet leaves
// the position where it was.
class Reader {
public:
    // The bytes received and not yet dropped; pos is the first one not taken in.
    QByteArray data;
    qsizetype pos = 0;

    bool has(qsizetype n) const { return data.size() - pos >= n; }
    // u8(), u32() and u64() do not check what is left: callers first ask has() for the bytes they
    // are about to take.
    quint8 u8() { return quint8(data[pos++]); }
    quint32 u32()
    {
        quint32 v;
        // Copied rather than read through a pointer, because a number in the stream can start at
        // an address that is not aligned for its type.
        std::memcpy(&v, data.constData() + pos, 4);
        pos += 4;
        return qFromLittleEndian(v);
    }
    quint64 u64()
    {
        quint64 v;
        std::memcpy(&v, data.constData() + pos, 8);
        pos += 8;
        return qFromLittleEndian(v);
    }
    // A length and that many bytes; nullopt when they have not all arrived. A length beyond
    // `most` is refused at once, before anything is held for it.
    std::optional<QByteArrayView> bytes(quint32 most, const char *what)
    {
        // The length is looked at without moving pos, so a nullopt leaves the position in front of
        // the length and the caller can try again.
        if (!has(4))
            return std::nullopt;
        quint32 n;
        std::memcpy(&n, data.constData() + pos, 4);
        n = qFromLittleEndian(n);
        if (n > most)
            throw TooLarge{QStringLiteral("%1 of %2 bytes, more than an Access file holds").arg(QLatin1String(what)).arg(n)};
        if (!has(4 + qsizetype(n)))
            return std::nullopt;
        // The view points into data and is good only until the buffer is appended to or compacted.
        QByteArrayView v(data.constData() + pos + 4, n);
        pos += 4 + n;
        return v;
    }
    void compact()
    {
        // Removing from the front may move the bytes that remain, so it waits until more than 1 MB
        // has been taken in or nothing remains to be moved.
        if (pos > (1 << 20) || pos == data.size()) {
            data.remove(0, pos);
            pos = 0;
        }
    }
};

class Importer {
public:
    Importer(const QString &source, const QString &target, const AccessImportOptions &options)
        : m_source(source)
        , m_target(target)
        , m_options(options)
    {
    }
    ~Importer() { cleanUp(); }

    AccessImportResult run();

private:
    enum class Step { More,
        Done };
    // An empty message is a signal within the parser: beginTable() throws it when the header has
    // not wholly arrived, and parseRecords() then waits for more.
    struct Failure {
        QString message;
    };

    Step parse(); // throws Failure
    Step parseRecords();
    void beginTable(Reader &r);
    void createTable();
    void insertRow(Reader &r, qsizetype rowStart, bool &complete);
    void endTable();
    void exec(const QString &sql);
    [[noreturn]] void sqliteFailure(const QString &what);
    void cleanUp();
    QString uniqueIndexName(const QString &wanted);
    QString readerFailure(const QString &fallback) const;
    void makeTemporaryFile();

    QString m_source, m_target;
    AccessImportOptions m_options;
    AccessImportResult m_result;
    QProcess m_process;
    Reader m_in;
    QString m_tempPath;
    int m_tempLock = -1; // holds a lock on the temporary file while the import runs
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    bool m_sawHeader = false;
    bool m_finished = false;
    QString m_table;
    QList<ImportField> m_fields;
    QList<ImportIndex> m_indexes;
    QString m_indexesUnreadable; // what the reader said when it could not read the table's indexes
    // False from the table's header until createTable() has run, so that index records can still
    // add a primary key.
    bool m_tableCreated = false;
    qint64 m_tableRows = 0;
    qint64 m_declaredRows = 0;
    // The row count of the whole file as the 'N' record gives it; it serves the progress report,
    // not the check for lost rows.
    qint64 m_totalRows = 0;
    qint64 m_records = 0; // records of the stream taken in, for a progress that must move
    quint32 m_tableCount = 0;
    QSet<QString> m_indexNames; // lower case: SQLite's index names are one set per database
};

// The order counts: SQLite refuses to close a connection that still has a statement, and the
// temporary file is removed while its lock is held, so that no other import takes it for an
// abandoned one. The members are reset because the destructor calls this again after a failed run.
void Importer::cleanUp()
{
    if (m_insert)
        sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        QFile::remove(m_tempPath + QStringLiteral("-journal"));
        m_tempPath.clear();
    }
    if (m_tempLock >= 0)
        ::close(m_tempLock);
    m_tempLock = -1;
}

void Importer::exec(const QString &sql)
{
    char *error = nullptr;
    // SQLite allocates the error text, which may also stay null; it is copied into a QString
    // before it is freed.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = QString::fromUtf8(error ? error : "unknown error");
        sqlite3_free(error);
        throw Failure{QStringLiteral("Writing %1 failed: %2.").arg(QDir::toNativeSeparators(m_target), text)};
    }
}

void Importer::sqliteFailure(const QString &what)
{
    throw Failure{QStringLiteral("Writing %1 failed (%2): %3.")
                      .arg(QDir::toNativeSeparators(m_target), what, QString::fromUtf8(sqlite3_errmsg(m_db)))};
}

QString Importer::uniqueIndexName(const QString &wanted)
{
    // Access lets several tables use one index name. If "Name" is taken, the index of table Docs
    // becomes Docs_Name, then Docs_Name2, Docs_Name3 and so on. Lower case is compared because
    // SQLite ignores case in names.
    QString name = wanted;
    if (m_indexNames.contains(name.toLower())) {
        name = m_table + u'_' + wanted;
        for (int n = 2; m_indexNames.contains(name.toLower()); ++n)
            name = m_table + u'_' + wanted + QString::number(n);
        m_result.notes << QStringLiteral("Index %1 of table %2 is named %3 (the name is taken).").arg(wanted, m_table, name);
    }
    m_indexNames.insert(name.toLower());
    return name;
}

void Importer::beginTable(Reader &r)
{
    auto name = r.bytes(AccessStreamLimits::MaxNameBytes, "a table name");
    // The 8 bytes are the row count and the field count; when they or the name are still missing,
    // the empty Failure asks for more data.
    if (!name || !r.has(8))
        throw Failure{};
    m_table = QString::fromUtf8(*name);
    m_declaredRows = r.u32();
    const quint32 count = r.u32();
    // Checked before the loop, so that a damaged count is refused at once instead of being read as
    // that many fields.
    if (count > AccessStreamLimits::MaxFields)
        throw TooLarge{QStringLiteral("a table (%1) of %2 fields, more than an Access table holds").arg(m_table).arg(count)};
    if (++m_tableCount > AccessStreamLimits::MaxTables)
        throw TooLarge{QStringLiteral("more tables than an Access file holds (over %1)").arg(AccessStreamLimits::MaxTables)};
    m_fields.clear();
    for (quint32 i = 0; i < count; ++i) {
        auto fieldName = r.bytes(AccessStreamLimits::MaxNameBytes, "a field name");
        // Seven bytes follow a field's name: one for the type, four for the size and one each for
        // precision and scale.
        if (!fieldName || !r.has(7))
            throw Failure{};
        ImportField f;
        f.name = QString::fromUtf8(*fieldName);
        f.jetType = r.u8();
        f.size = r.u32();
        f.precision = r.u8();
        f.scale = r.u8();
        f.declaredType = declaredTypeFor(f);
        m_fields << f;
    }
    // The index records of this table follow its header, so what the table before left is dropped
    // here.
    m_indexes.clear();
    m_indexesUnreadable.clear();
    m_tableCreated = false;
    m_tableRows = 0;
}

void Importer::createTable()
{
    // Each row record calls this, so all but the first call for a table return here.
    if (m_tableCreated)
        return;
    if (m_fields.isEmpty())
        throw Failure{QStringLiteral("Table %1 has no fields.").arg(m_table)};
    QStringList columns;
    for (const ImportField &f : m_fields)
        columns << QuoteIdentifier(f.name) + u' ' + f.declaredType;
    // The primary key becomes the table's own, so that an index named PrimaryKey is found on
    // every table although SQLite's index names are shared by all of them.
    for (const ImportIndex &i : m_indexes)
        if (i.primary) {
            QStringList keys;
            for (const auto &k : i.keys)
                keys << QuoteIdentifier(m_fields.at(k.first).name) + (k.second ? QStringLiteral(" DESC") : QString());
            columns << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
            break;
        }
    // Names the engine refuses (two fields alike, say) come from a damaged table definition.
    char *error = nullptr;
    const QByteArray create = QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdentifier(m_table), columns.join(QStringLiteral(", "))).toUtf8();
    if (sqlite3_exec(m_db, create.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString why = QString::fromUtf8(error ? error : "unknown error");
        sqlite3_free(error);
        throw Failure{QStringLiteral("%1 is damaged: the table %2 cannot be made (%3).")
                          .arg(QDir::toNativeSeparators(m_source), m_table, why)};
    }
    // The marks are numbered ?1, ?2 and so on, so that field c belongs to parameter c + 1, as
    // insertRow() binds it.
    QStringList marks;
    for (int i = 0; i < m_fields.size(); ++i)
        marks << QStringLiteral("?%1").arg(i + 1);
    const QByteArray sql = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QuoteIdentifier(m_table), marks.join(u',')).toUtf8();
    // The statement fits one table only; the one for the table before is finalized before its
    // pointer is overwritten.
    if (m_insert)
        sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_insert, nullptr) != SQLITE_OK)
        sqliteFailure(QStringLiteral("table %1").arg(m_table));
    m_tableCreated = true;
    m_result.tables << m_table;
}

// Binds a row straight from the buffer and inserts it. When part of the row is missing, pos goes
// back to rowStart, the record's tag, and complete stays false; the parser then repeats the whole
// row once more data is there.
void Importer::insertRow(Reader &r, qsizetype rowStart, bool &complete)
{
    complete = false;
    sqlite3_reset(m_insert);
    // A reset keeps the old bindings, so without this a null field would get the value of the row
    // before.
    sqlite3_clear_bindings(m_insert);
    for (int c = 0; c < m_fields.size(); ++c) {
        // A value is a presence byte, followed by a length and that many bytes unless the presence
        // byte is 0.
        if (!r.has(1)) {
            r.pos = rowStart;
            return;
        }
        if (r.u8() == 0)
            continue; // null: the binding stays null
        const auto v = r.bytes(AccessStreamLimits::MaxValueBytes, "a value");
        if (!v) {
            r.pos = rowStart;
            return;
        }
        const int at = c + 1;
        const ImportField &f = m_fields.at(c);
        // Whole numbers, money, floating-point numbers and dates all arrive as 8 little-endian
        // bytes, whatever the field's own width, so a JetByte takes 8 bytes too. Another length
        // means a broken stream.
        auto i64 = [&]() -> qint64 {
            if (v->size() != 8)
                throw Failure{QStringLiteral("The reader sent a malformed value for %1.%2.").arg(m_table, f.name)};
            quint64 x;
            std::memcpy(&x, v->data(), 8);
            return qint64(qFromLittleEndian(x));
        };
        auto f64 = [&]() -> double {
            // The 8 bytes are the double's bit pattern, so they are copied as bits; a conversion
            // would turn them into a huge whole number.
            const qint64 bits = i64();
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        };
        switch (f.jetType) {
        case JetBool:
            // True is stored as -1, the value Access itself gives it; an empty value counts as
            // false.
            sqlite3_bind_int(m_insert, at, !v->isEmpty() && v->at(0) ? -1 : 0);
            break;
        case JetByte:
        case JetInt:
        case JetLong:
        case JetComplex:
            sqlite3_bind_int64(m_insert, at, i64());
            break;
        // A stored 123450 becomes 12.345.
        case JetMoney:
            // Ten-thousandths exactly as stored; one division gives the double nearest to the
            // decimal value, which prints back to the same four decimals.
            sqlite3_bind_double(m_insert, at, double(i64()) / 10000.0);
            break;
        case JetFloat:
        case JetDouble:
            sqlite3_bind_double(m_insert, at, f64());
            break;
        // The text lives only in this block, so SQLite has to copy it (SQLITE_TRANSIENT). The
        // binary and text cases below point into the stream buffer, which stays put until the
        // step, and need no copy (SQLITE_STATIC).
        case JetDateTime: {
            const QByteArray text = accessDateText(f64()).toUtf8();
            sqlite3_bind_text(m_insert, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        // The number arrives as decimal text; when it cannot be read as a number, nothing is bound
        // and the column stays null.
        case JetNumeric: {
            bool ok = false;
            const double d = QByteArray(v->data(), v->size()).toDouble(&ok);
            if (ok)
                sqlite3_bind_double(m_insert, at, d);
            break;
        }
        case JetBinary:
        case JetOle:
            sqlite3_bind_blob64(m_insert, at, v->data(), sqlite3_uint64(v->size()), SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_text64(m_insert, at, v->data(), sqlite3_uint64(v->size()), SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
    }
    // The values point into the buffer: step before it can move.
    if (sqlite3_step(m_insert) != SQLITE_DONE)
        sqliteFailure(QStringLiteral("a row of table %1").arg(m_table));
    complete = true;
    // Counted only after the insert, so that repeated attempts at a partial row do not add to it.
    // With 100 rows declared, the limit below is 10200, and row 10201 ends the import.
    ++m_tableRows;
    ++m_result.rows;
    // A damaged page chain can lead the reader round in a circle; far more rows than the
    // table declares is taken as that.
    if (m_tableRows > 2 * m_declaredRows + 10000)
        throw Failure{QStringLiteral("Table %1 of %2 is damaged: it yields far more rows than it holds.")
                          .arg(m_table, QDir::toNativeSeparators(m_source))};
}

void Importer::endTable()
{
    // A table without rows has had no row record to create it, so it is made here.
    createTable();
    // Too few rows and too many both fail the whole import; a table is never handed over in part.
    if (m_tableRows != m_declaredRows)
        throw Failure{QStringLiteral("Table %1 of %2 is damaged: %3 of its %4 rows could be read.")
                          .arg(m_table, QDir::toNativeSeparators(m_source))
                          .arg(m_tableRows)
                          .arg(m_declaredRows)};
    if (!m_indexesUnreadable.isEmpty())
        m_result.warnings << QStringLiteral("The indexes of table %1 cannot be read (%2); its rows were imported without them.")
                                 .arg(m_table, m_indexesUnreadable);
    // The indexes are built after the rows, which spares SQLite from updating them at each insert.
    // The primary key is already part of CREATE TABLE.
    for (const ImportIndex &i : m_indexes) {
        if (i.primary)
            continue;
        QStringList keys;
        for (const auto &k : i.keys)
            keys << QuoteIdentifier(m_fields.at(k.first).name) + (k.second ? QStringLiteral(" DESC") : QString());
        const QString name = uniqueIndexName(i.name);
        // The rows are what the user needs; an index the rows do not fit is left out and named.
        char *error = nullptr;
        const QByteArray create = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                      .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), QuoteIdentifier(name),
                                          QuoteIdentifier(m_table), keys.join(QStringLiteral(", ")))
                                      .toUtf8();
        if (sqlite3_exec(m_db, create.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            m_result.warnings << QStringLiteral("Index %1 of table %2 cannot be made (%3); the rows were imported without it.")
                                     .arg(i.name, m_table, QString::fromUtf8(error ? error : "unknown error"));
            sqlite3_free(error);
        }
    }
}

// TooLarge says only what was too large, since Reader does not know the source; the file's name is
// added here, so that run() has one type of exception to catch.
Importer::Step Importer::parse()
{
    try {
        return parseRecords();
    } catch (const TooLarge &t) {
        throw Failure{QStringLiteral("%1 is damaged: it claims %2.").arg(QDir::toNativeSeparators(m_source), t.what)};
    }
}

// Takes in as many whole records as have arrived. A record is a tag byte and its contents; if it
// is cut off, pos returns to the tag and More asks run() for the next chunk. m_records counts
// finished records only, which lets run() notice a reader that sends bytes but completes nothing.
Importer::Step Importer::parseRecords()
{
    Reader &r = m_in;
    if (!m_sawHeader) {
        if (!r.has(8))
            return Step::More;
        // The stream has to begin with these 8 bytes, so the output of some other program is
        // refused before it is read as records.
        if (r.data.mid(r.pos, 8) != "PAPMDB1\n")
            throw Failure{QStringLiteral("The Access reader sent something unexpected.")};
        r.pos += 8;
        m_sawHeader = true;
    }
    for (;;) {
        const qsizetype start = r.pos;
        if (!r.has(1))
            return Step::More;
        const char tag = char(r.u8());
        switch (tag) {
        case 'N':
            if (!r.has(8)) {
                r.pos = start;
                return Step::More;
            }
            m_totalRows = qint64(r.u64());
            break;
        case 'T': {
            // A table header is small; parse it on a copy so that a partial one is retried.
            Reader probe{r.data, r.pos};
            // The copy shares its bytes with r.data until one of them is changed, so it is cheap
            // even with a large buffer.
            try {
                beginTable(probe);
            } catch (const Failure &f) {
                // Only the empty message stands for missing bytes; a real failure goes on to
                // run().
                if (!f.message.isEmpty())
                    throw;
                r.pos = start;
                return Step::More;
            }
            r.pos = probe.pos;
            break;
        }
        case 'I': {
            const auto name = r.bytes(AccessStreamLimits::MaxNameBytes, "an index name");
            // Six bytes follow the name: the primary flag, the unique flag and a four-byte count
            // of keys.
            if (!name || !r.has(6)) {
                r.pos = start;
                return Step::More;
            }
            ImportIndex index;
            index.name = QString::fromUtf8(*name);
            index.primary = r.u8() != 0;
            index.unique = r.u8() != 0;
            const quint32 keys = r.u32();
            if (keys > AccessStreamLimits::MaxIndexKeys)
                throw TooLarge{QStringLiteral("an index (%1) of %2 fields, more than an Access index holds").arg(index.name).arg(keys)};
            // A key takes five bytes, four for the field's position and one for the direction, so
            // 3 keys need 15. The limit is tested first; otherwise a damaged count would wait for
            // bytes that never come.
            if (!r.has(qsizetype(keys) * 5)) {
                r.pos = start;
                return Step::More;
            }
            for (quint32 k = 0; k < keys; ++k) {
                // A position above 2147483647 turns negative as an int, so both ends are tested.
                // createTable() and endTable() later use the position in m_fields.at() without a
                // test of their own.
                const int field = int(r.u32());
                const bool desc = r.u8() != 0;
                if (field < 0 || field >= m_fields.size())
                    throw Failure{QStringLiteral("The Access reader sent an index on a missing field.")};
                index.keys << qMakePair(field, desc);
            }
            // This has to come before the table's first row, because createTable() looks for the
            // primary key just once.
            m_indexes << index;
            break;
        }
        case 'W': {
            if (!r.has(1)) {
                r.pos = start;
                return Step::More;
            }
            // Kind 1, unreadable indexes, is the one message accepted. It does not stop the rows;
            // endTable() turns it into a warning.
            const quint8 what = r.u8();
            const auto said = r.bytes(AccessStreamLimits::MaxNameBytes, "a message");
            if (!said) {
                r.pos = start;
                return Step::More;
            }
            if (what != 1)
                throw Failure{QStringLiteral("The Access reader sent something unexpected.")};
            // The library's words, without its own "ERROR:" in front or the full stop.
            static const QRegularExpression shout(QStringLiteral("^[A-Z]+:\\s*|\\.$"));
            // "ERROR: bad page." becomes "bad page".
            m_indexesUnreadable = QString::fromUtf8(*said).trimmed().remove(shout);
            break;
        }
        case 'R': {
            createTable();
            bool complete = false;
            insertRow(r, start, complete);
            // insertRow() has already put pos back to the record's tag.
            if (!complete)
                return Step::More;
            break;
        }
        case 'E':
            endTable();
            break;
        // Without this record run() treats the stream as cut short, even when the reader exits
        // normally.
        case 'Z':
            return Step::Done;
        default:
            throw Failure{QStringLiteral("The Access reader sent something unexpected.")};
        }
        ++m_records;
    }
}

QString Importer::readerFailure(const QString &fallback) const
{
    // Reading takes the text out of the process's buffer, so a second call would find nothing;
    // that is also why the constness has to be cast away.
    QString said = QString::fromUtf8(const_cast<QProcess &>(m_process).readAllStandardError()).trimmed();
    if (said.isEmpty())
        return fallback;
    const QStringList lines = said.split(u'\n', Qt::SkipEmptyParts);
    return fallback + QStringLiteral(" The reader said: ") + lines.first().trimmed();
}

// Temporary files of imports into the target, running or killed: ".<target name>.<n>.part".
QStringList temporaryFilesOf(const QFileInfo &target)
{
    // The names begin with a dot, so they are listed only with QDir::Hidden.
    return QDir(target.absolutePath())
        .entryList({QStringLiteral(".") + target.fileName() + QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
}

// Whether a running import holds the file; one that no process holds was left by a killed import.
// A child that a killed import had just forked (its reader) shares the lock until it starts its
// program, a moment later; only a lock that stays for a while is a running import's.
bool heldByAnImport(const QString &path)
{
    // O_NOFOLLOW refuses a link of this name, and O_NONBLOCK keeps the open from hanging on a
    // named pipe. A file that cannot be opened counts as not held.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool held = true;
    // Twenty attempts with 19 pauses of 50 ms wait about 950 ms before the file counts as held.
    // Getting the lock ends the loop at once, and closing the descriptor gives it back.
    for (int attempt = 0; held && attempt < 20; ++attempt) {
        if (attempt > 0)
            QThread::msleep(50);
        held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    ::close(fd);
    return held;
}

// The temporary file lies beside the target so that the last step is a rename on one file
// system. It is made, and what killed imports left is cleared, while the folder is locked, so
// that two imports of one target never both begin.
void Importer::makeTemporaryFile()
{
    const QFileInfo targetInfo(m_target);
    const QString folder = targetInfo.absolutePath();
    FileLock lock(m_target);
    if (!lock.isLocked())
        throw Failure{lock.errorString()};
    // run() has tested this already, but without the lock; the target may have appeared since.
    if (QFileInfo::exists(m_target))
        throw Failure{QStringLiteral("%1 already exists.").arg(QDir::toNativeSeparators(m_target))};
    for (const QString &name : temporaryFilesOf(targetInfo)) {
        const QString path = folder + u'/' + name;
        // One running import is enough to give up. CachedAccessImport() tells this case from a
        // real failure by anotherImport and waits for the other one.
        if (heldByAnImport(path)) {
            m_result.anotherImport = true;
            throw Failure{QStringLiteral("Another import is making %1 right now; wait until it has finished and open it then.")
                              .arg(QDir::toNativeSeparators(m_target))};
        }
        qCInfo(lcData) << "removing what a killed import left:" << path;
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
    }
    // Created new with the usual permissions (a temporary file's would be the owner's alone,
    // and the rename keeps them).
    for (int n = 0; m_tempPath.isEmpty(); ++n) {
        // For archive.db and process 4711 the first candidate is ".archive.db.4711-0.part"; a
        // taken name raises the number, up to 100.
        const QString candidate = folder + QStringLiteral("/.") + targetInfo.fileName()
            + QStringLiteral(".%1-%2.part").arg(QCoreApplication::applicationPid()).arg(n);
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_tempPath = candidate;
            // The descriptor stays open until cleanUp(), since closing it would end the lock by
            // which other imports know that this file is in use.
            m_tempLock = fd;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
                qCWarning(lcData) << "cannot lock" << candidate << std::strerror(errno);
        } else if (errno != EEXIST || n >= 100) {
            throw Failure{QStringLiteral("Cannot write in %1: %2.")
                              .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(errno)))};
        }
    }
}

AccessImportResult Importer::run()
{
    const QString shownSource = QDir::toNativeSeparators(m_source);
    // Worked out before the try block, because the catch needs it for its message.
    const AccessKind kind = AccessFileKind(m_source);
    try {
        QFile probe(m_source);
        if (!QFileInfo::exists(m_source))
            throw Failure{QStringLiteral("%1 does not exist.").arg(shownSource)};
        if (!probe.open(QIODevice::ReadOnly))
            throw Failure{QStringLiteral("%1 cannot be read: %2.").arg(shownSource, probe.errorString())};
        probe.close();
        if (kind == AccessKind::None)
            throw Failure{QStringLiteral("%1 is not an Access database.").arg(shownSource)};
        // Pages are 2 KB in Jet 3 files and 4 KB in later ones; a file that ends inside a page
        // has been cut short, and the library would read on past its end.
        const qint64 pageSize = kind == AccessKind::Jet3 ? 2048 : 4096;
        const qint64 size = QFileInfo(m_source).size();
        // A Jet 4 file of 10000 bytes fails here, as 10000 % 4096 leaves 1808; fewer than two
        // pages fail as well.
        if (size < 2 * pageSize || size % pageSize != 0)
            throw Failure{QStringLiteral("%1 is damaged: the file is cut short (%2 bytes, not whole %3-byte pages).")
                              .arg(shownSource)
                              .arg(size)
                              .arg(pageSize)};
        if (QFileInfo::exists(m_target))
            throw Failure{QStringLiteral("%1 already exists.").arg(QDir::toNativeSeparators(m_target))};
        const QString reader = m_options.readerProgram.isEmpty() ? AccessReaderProgram() : m_options.readerProgram;
        if (reader.isEmpty() || !QFileInfo(reader).isExecutable())
            throw Failure{QStringLiteral("The Access database reader (mdbread) is not installed beside the program.")};

        makeTemporaryFile();
        // The empty file exists already. Without SQLITE_OPEN_CREATE a missing one is an error
        // rather than a new, unlocked file.
        if (sqlite3_open_v2(QFile::encodeName(m_tempPath).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            sqliteFailure(QStringLiteral("opening"));
        // Nothing of the file counts until the rename, so it needs no journal of its own.
        exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN"));

        m_process.setProgram(reader);
        m_process.setArguments({m_source});
        m_process.start(QIODevice::ReadOnly);
        if (!m_process.waitForStarted(10000))
            throw Failure{QStringLiteral("The Access database reader could not be started: %1.").arg(m_process.errorString())};

        // Three clocks limit the import: silence since the last bytes, sinceRecord since the last
        // finished record, and total since the start. sinceReport only spaces out the progress
        // calls.
        QElapsedTimer silence;
        silence.start();
        QElapsedTimer total;
        total.start();
        QElapsedTimer sinceRecord;
        sinceRecord.start();
        qint64 recordsSeen = 0;
        QElapsedTimer sinceReport;
        sinceReport.start();
        AccessImportProgress progress;
        Step step = Step::More;
        while (step == Step::More) {
            // The state is taken before the output is read, so bytes that arrive together with the
            // reader's end are still parsed. The loop breaks only when an ended reader has nothing
            // left.
            const bool running = m_process.state() == QProcess::Running;
            if (running)
                m_process.waitForReadyRead(50);
            const QByteArray chunk = m_process.readAllStandardOutput();
            if (!chunk.isEmpty()) {
                silence.restart();
                m_in.data.append(chunk);
                // A chunk can hold many records or a part of one. compact() may move the buffer,
                // so it has to wait until parse() has inserted the rows whose values point into
                // it.
                step = parse();
                m_in.compact();
            } else if (!running) {
                break; // ended without the closing record
            } else if (silence.elapsed() > m_options.silenceLimitMs) {
                m_process.kill();
                m_process.waitForFinished(2000);
                throw Failure{QStringLiteral("%1 cannot be read: the Access database reader stopped answering (the file may be damaged).")
                                  .arg(shownSource)};
            }
            // A reader that keeps sending without ever finishing a record, or never finishes at
            // all, is ended as well.
            if (m_records != recordsSeen) {
                recordsSeen = m_records;
                sinceRecord.restart();
            } else if (step == Step::More && sinceRecord.elapsed() > m_options.stallLimitMs) {
                // The reader is still running here; the cleanUp() in the catch below kills it.
                throw Failure{QStringLiteral("%1 cannot be read: the Access database reader makes no progress (the file may be damaged).")
                                  .arg(shownSource)};
            }
            if (step == Step::More && total.elapsed() > m_options.totalLimitMs)
                throw Failure{QStringLiteral("%1 cannot be read: the import did not finish within %2 minutes.")
                                  .arg(shownSource)
                                  .arg(m_options.totalLimitMs / 60000.0, 0, 'g', 3)};
            // At most about ten reports a second, and one more at the end so that the final count
            // is shown.
            if (m_options.progress && (sinceReport.elapsed() >= 100 || step == Step::Done)) {
                sinceReport.restart();
                progress.rowsDone = m_result.rows;
                progress.rowsTotal = m_totalRows;
                progress.table = m_table;
                // False from the callback means stop; stopped lets the caller tell this from a
                // failure.
                if (!m_options.progress(progress)) {
                    m_result.stopped = true;
                    throw Failure{QStringLiteral("The import of %1 was stopped.").arg(shownSource)};
                }
            }
        }
        if (step != Step::Done) {
            // The reader quit before its closing record. The wait makes its exit status and its
            // last words on standard error available for the message.
            m_process.waitForFinished(5000);
            const QString why = m_process.exitStatus() == QProcess::CrashExit
                ? QStringLiteral("%1 cannot be read: the Access database reader failed on it (the file may be damaged).")
                : QStringLiteral("%1 cannot be read.");
            throw Failure{readerFailure(why.arg(shownSource))};
        }
        // The exit code means something only after the process has ended, hence the wait. Even a
        // complete stream is rejected when the code is not 0 or something was said.
        m_process.waitForFinished(5000);
        // The library speaks on standard error only when something in the file is wrong.
        const QString said = QString::fromUtf8(m_process.readAllStandardError()).trimmed();
        if (m_process.exitCode() != 0 || !said.isEmpty())
            throw Failure{QStringLiteral("%1 is damaged: %2").arg(shownSource, said.isEmpty() ? QStringLiteral("the reader failed.") : said.split(u'\n').first())};
        if (m_result.tables.isEmpty())
            throw Failure{QStringLiteral("%1 holds no tables.").arg(shownSource)};

        // The commit comes first, then the statement, then the connection: with the statement
        // still there, sqlite3_close() would answer SQLITE_BUSY.
        exec(QStringLiteral("COMMIT"));
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
        if (sqlite3_close(m_db) != SQLITE_OK)
            sqliteFailure(QStringLiteral("closing"));
        m_db = nullptr;
        {
            // QFile::rename would not replace a file, but it looks first and renames after.
            FileLock folder(m_target);
            if (!folder.isLocked())
                throw Failure{folder.errorString()};
            // std::rename() replaces an existing file without asking, so the test and the rename
            // are done under one lock.
            if (QFileInfo::exists(m_target))
                throw Failure{QStringLiteral("%1 was made by another program while the import ran; it was left as it is.")
                                  .arg(QDir::toNativeSeparators(m_target))};
            if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0)
                throw Failure{QStringLiteral("%1 cannot be created: %2.")
                                  .arg(QDir::toNativeSeparators(m_target), QString::fromLocal8Bit(std::strerror(errno)))};
        }
        // The temporary name no longer exists; with the path empty, cleanUp() leaves files alone
        // and just closes the lock's descriptor.
        m_tempPath.clear();
        m_result.ok = true;
    } catch (const Failure &f) {
        m_result.ok = false;
        m_result.message = f.message.isEmpty() ? QStringLiteral("%1 cannot be read.").arg(shownSource) : f.message;
        // The reader manages only some files of the newest kind; say which kind it was.
        if (kind == AccessKind::Ace && !m_result.stopped)
            m_result.message += QStringLiteral(" The file is of the kind %1, which can be read only in part.").arg(AccessKindName(kind));
        qCInfo(lcData) << "Access import of" << m_source << "failed:" << m_result.message;
        cleanUp();
    }
    return m_result;
}

} // namespace

AccessKind AccessFileKind(const QString &path)
{
    // The file tested is often a database this process has open (the selection window tests
    // the chosen file before it opens it).
    if (!QFileInfo(path).isFile())
        return AccessKind::None;
    const FileHead start = ReadFileHead(path, 0x18);
    if (!start.ok)
        return AccessKind::None;
    const QByteArray &head = start.bytes;
    // At least 21 bytes are needed for the version at offset 0x14. The comparison gives its length
    // of 4 explicitly because the bytes contain zeros, at which a plain C string would end.
    if (head.size() < 0x15 || head.mid(0, 4) != QByteArray("\x00\x01\x00\x00", 4))
        return AccessKind::None;
    const QByteArray signature = head.mid(4, 15);
    const quint8 version = quint8(head.at(0x14));
    // Jet 3 and Jet 4 files share one signature, so the version byte decides: 0 is Jet 3, and any
    // other value is taken as Jet 4.
    if (signature == "Standard Jet DB")
        return version == 0 ? AccessKind::Jet3 : AccessKind::Jet4;
    if (signature == "Standard ACE DB")
        return AccessKind::Ace;
    return AccessKind::None;
}

QString AccessKindName(AccessKind kind)
{
    switch (kind) {
    case AccessKind::Jet3:
        return QStringLiteral("Access 97 (Jet 3)");
    case AccessKind::Jet4:
        return QStringLiteral("Access 2000-2003 (Jet 4)");
    case AccessKind::Ace:
        return QStringLiteral("Access 2007 or later (ACE)");
    case AccessKind::None:
        break;
    }
    return QStringLiteral("not an Access database");
}

QString ImportTargetFor(const QString &accessPath)
{
    const QFileInfo info(accessPath);
    // Only the last suffix is replaced: /data/archive.2003.mdb gives /data/archive.2003.db.
    return info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".db");
}

QString AccessImportQuestion(const QString &accessPath)
{
    return QStringLiteral("%1 is an Access database. Import it into %2 beside it and work on the copy? The original is not changed.")
        .arg(QFileInfo(accessPath).fileName(), QFileInfo(ImportTargetFor(accessPath)).fileName());
}

QString AccessReaderProgram()
{
    // Named in the environment first, so that tests and unusual installations can point to it.
    const QString named = qEnvironmentVariable("PAPYRION_MDBREAD");
    // A named reader that cannot be run gives an empty result; there is no fallback to the one
    // beside the program, which would hide a wrong setting.
    if (!named.isEmpty())
        return QFileInfo(named).isExecutable() ? named : QString();
    // applicationDirPath() needs an application object, so without one no reader is found.
    if (!QCoreApplication::instance())
        return QString();
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/mdbread");
    return QFileInfo(beside).isExecutable() ? beside : QString();
}

AccessImportResult ImportAccessDatabase(const QString &source, const QString &target, const AccessImportOptions &options)
{
    Importer importer(source, target, options);
    return importer.run();
}

QString AccessFileStamp(const QString &accessPath)
{
    const QFileInfo info(accessPath);
    // Size and modification time in milliseconds: a change in either gives another stamp, and with
    // it another name for the cached copy.
    return QStringLiteral("%1-%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

QString CachedAccessImport(const QString &accessPath, const QString &cacheDirectory)
{
    const QFileInfo info(accessPath);
    if (!info.exists())
        throw DbError(DbError::Kind::NoSuchFile, QStringLiteral("%1 does not exist.").arg(QDir::toNativeSeparators(accessPath)));
    QString folder = cacheDirectory;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (folder.isEmpty())
            folder = QDir::tempPath() + QStringLiteral("/papyrion-cache");
        folder += QStringLiteral("/access");
    }
    if (!QDir().mkpath(folder))
        throw DbError(DbError::Kind::CannotOpen, QStringLiteral("Cannot create %1.").arg(QDir::toNativeSeparators(folder)));
    // All copies share one folder, so 16 hexadecimal digits of the path's hash keep files of the
    // same name from different folders apart.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    const QString prefix = info.completeBaseName() + u'-' + key + u'-';
    const QString copy = folder + u'/' + prefix + AccessFileStamp(accessPath) + QStringLiteral(".db");
    // The stamp is part of the name, so a copy found here was made from a source of the same size
    // and time and needs no further test.
    if (QFileInfo::exists(copy))
        return copy;
    // The outdated copy goes with the files the engine keeps beside an open database.
    for (const QString &old : QDir(folder).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden))
        if (!QFile::remove(folder + u'/' + old))
            qCWarning(lcData) << "cannot remove the outdated copy" << old << "in" << folder;
    // So do the temporary files of imports of it that were killed (a running one holds its own).
    for (const QString &part : QDir(folder).entryList({u'.' + prefix + QStringLiteral("*.part")}, QDir::Files | QDir::Hidden))
        if (!heldByAnImport(folder + u'/' + part)) {
            QFile::remove(folder + u'/' + part);
            QFile::remove(folder + u'/' + part + QStringLiteral("-journal"));
        }
    AccessImportResult r = ImportAccessDatabase(accessPath, copy);
    // Another instance of the program may be making the same copy: its copy is as good, once it
    // is there.
    if (r.anotherImport) {
        QElapsedTimer waited;
        waited.start();
        const QFileInfo copyInfo(copy);
        // The wait ends when the copy is there, when no running import holds a temporary file for
        // it any more, or after the time one import may take.
        while (!QFileInfo::exists(copy) && waited.elapsed() < AccessImportOptions().totalLimitMs) {
            bool running = false;
            for (const QString &name : temporaryFilesOf(copyInfo))
                running = running || heldByAnImport(folder + u'/' + name);
            if (!running)
                break;
            QThread::msleep(100);
        }
        // Nothing came of the other import, so this process tries once more itself.
        if (!QFileInfo::exists(copy))
            r = ImportAccessDatabase(accessPath, copy);
    }
    // A failed import does not matter if the copy exists by now: another instance may have
    // finished it first, and an import refuses a target that exists.
    if (!r.ok && !QFileInfo::exists(copy)) {
        QFile readable(accessPath);
        // The result carries only a text, so the kind is found from the file: unreadable gives
        // CannotOpen, no Access header gives NotADatabase, and what remains is reported as
        // Damaged.
        const DbError::Kind kind = !readable.open(QIODevice::ReadOnly) ? DbError::Kind::CannotOpen
            : AccessFileKind(accessPath) == AccessKind::None           ? DbError::Kind::NotADatabase
                                                                       : DbError::Kind::Damaged;
        throw DbError(kind, r.message);
    }
    return copy;
}

// Progress, notes and errors go to err and the closing summary to out, so a script can read the
// summary alone. The return value is the exit code, 0 for success and 1 for wrong arguments or a
// failed import.
int RunImportMdbCommand(const QStringList &args, FILE *out, FILE *err)
{
    if (args.size() != 2) {
        std::fputs("Usage: papyrion --import-mdb SOURCE.mdb TARGET.db\n", err);
        return 1;
    }
    const QString source = args.at(0);
    const QString target = args.at(1);
    AccessImportOptions options;
    int lastPercent = -1;
    options.progress = [&](const AccessImportProgress &p) {
        // 120 of 480 rows gives 25. An unknown total of 0 gives 0 instead of a division by zero,
        // and more rows than announced stay at 100.
        const int percent = p.rowsTotal > 0 ? int(std::min<qint64>(100, p.rowsDone * 100 / p.rowsTotal)) : 0;
        // Written only when the percentage changes; the carriage return at its start makes the new
        // text overwrite the old line.
        if (percent != lastPercent) {
            lastPercent = percent;
            std::fprintf(err, "\rImporting %s: %d%% (%lld of %lld rows)", qPrintable(p.table), percent,
                static_cast<long long>(p.rowsDone), static_cast<long long>(p.rowsTotal));
            std::fflush(err);
        }
        return true;
    };
    const AccessImportResult r = ImportAccessDatabase(source, target, options);
    // The progress line has no line end of its own, so one is added if any progress was shown.
    if (lastPercent >= 0)
        std::fputs("\n", err);
    if (!r.ok) {
        std::fprintf(err, "papyrion: %s\n", r.message.toUtf8().constData());
        return 1;
    }
    // Notes and warnings belong to a successful import and leave the exit code at 0.
    for (const QString &note : r.notes)
        std::fprintf(err, "%s\n", note.toUtf8().constData());
    for (const QString &warning : r.warnings)
        std::fprintf(err, "papyrion: warning: %s\n", warning.toUtf8().constData());
    std::fprintf(out, "Imported %lld rows of %lld tables (%s) into %s\n", static_cast<long long>(r.rows),
        static_cast<long long>(r.tables.size()), r.tables.join(QStringLiteral(", ")).toUtf8().constData(),
        QDir::toNativeSeparators(target).toUtf8().constData());
    return 0;
}

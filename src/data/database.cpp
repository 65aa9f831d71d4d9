#include "data/database.h"

#include "data/dbconnection.h"
#include "data/filehead.h"
#include "data/likepattern.h"
#include "data/log.h"
#include "data/sqldialect.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// What a file that is not an SQLite database looks like, for the error text.
QString describeForeignFile(const QByteArray &head)
{
    struct Sig {
        QByteArray bytes;
        int offset;
        const char *what;
    };
    static const Sig sigs[] = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), 0, "a PNG image"},
        {QByteArray("\xff\xd8\xff", 3), 0, "a JPEG image"},
        {QByteArray("II*\0", 4), 0, "a TIFF image"},
        {QByteArray("MM\0*", 4), 0, "a TIFF image"},
        {QByteArray("GIF8"), 0, "a GIF image"},
        {QByteArray("BM"), 0, "a BMP image"},
        {QByteArray("%PDF"), 0, "a PDF document"},
        {QByteArray("PK\x03\x04", 4), 0, "a ZIP archive"},
        {QByteArray("Standard Jet DB"), 4, "a database of another engine"},
        {QByteArray("Standard ACE DB"), 4, "a database of another engine"},
    };
    for (const Sig &s : sigs)
        if (head.mid(s.offset, s.bytes.size()) == s.bytes)
            return QString::fromLatin1(s.what);
    bool text = !head.contains('\0');
    if (text)
        for (char c : head)
            if (static_cast<unsigned char>(c) < 32 && c != '\n' && c != '\r' && c != '\t' && c != '\f') {
                text = false;
                break;
            }
    return text ? QStringLiteral("a text file") : QStringLiteral("of an unknown kind");
}

void checkFile(const QString &path)
{
    const QFileInfo fi(path);
    if (path.isEmpty())
        throw DbError(DbError::Kind::NoSuchFile, QStringLiteral("No database file was named."));
    if (!fi.exists())
        throw DbError(DbError::Kind::NoSuchFile, QStringLiteral("The file \"%1\" does not exist.").arg(path));
    if (fi.isDir())
        throw DbError(DbError::Kind::NotADatabase,
            QStringLiteral("\"%1\" is a folder, not a database file.").arg(path));
    // Opening a named pipe or a device would wait for a writer, or read without end.
    if (!fi.isFile())
        throw DbError(DbError::Kind::NotADatabase,
            QStringLiteral("\"%1\" is not a regular file, so it cannot be a database.").arg(path));
    // Another connection of this process may have the file open: its own descriptor would drop
    // that connection's locks when it closed.
    const FileHead start = ReadFileHead(path, 512);
    if (!start.ok)
        throw DbError(DbError::Kind::CannotOpen,
            QStringLiteral("The file \"%1\" cannot be read (%2).").arg(path, start.error));
    const QByteArray &head = start.bytes;
    if (head.isEmpty())
        throw DbError(DbError::Kind::NotADatabase,
            QStringLiteral("The file \"%1\" is empty; it is not a database.").arg(path));
    static const QByteArray magic("SQLite format 3\0", 16);
    if (!head.startsWith(magic))
        throw DbError(DbError::Kind::NotADatabase,
            QStringLiteral("The file \"%1\" is not a database: it is %2.")
                .arg(path, describeForeignFile(head)));
    if (head.size() < 100)
        throw DbError(DbError::Kind::Damaged,
            QStringLiteral("The database \"%1\" is damaged (the file is cut short).").arg(path));
}

std::shared_ptr<DbConnection> connect(const QString &path, bool exclusive, bool readOnly, bool create)
{
    auto conn = std::make_shared<DbConnection>();
    conn->path = path;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    // A connection and its record sets are used by one thread at a time (the thread that opened
    // it), so the per-call connection mutex would only cost time on every value read.
    flags |= SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &conn->db, flags, nullptr);
    if (rc != SQLITE_OK)
        conn->raise(rc);
    conn->hold = std::make_unique<DatabaseFileHold>(path);
    sqlite3_extended_result_codes(conn->db, 1);
    sqlite3_busy_timeout(conn->db, 2000);
    RegisterDialectFunctions(conn->db);
    // A misspelt "name" must be an error, not silently read as a text literal.
    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);

    // Reading the schema now turns a damaged or locked file into an error at open, where the
    // caller reports it, instead of at the first statement.
    if (const int readRc = sqlite3_exec(conn->db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        readRc != SQLITE_OK) {
        // A writer that was killed mid-transaction leaves a journal that the next writer must
        // play back; a read-only connection may not. Let one short read-write open do that, as
        // any writer would, and then read as asked.
        const bool interrupted = readRc == SQLITE_READONLY_ROLLBACK || readRc == SQLITE_READONLY_RECOVERY;
        if (!interrupted || !readOnly)
            conn->raise(readRc);
        if (!QFileInfo(path).isWritable())
            throw DbError(DbError::Kind::NotUpdatable,
                QStringLiteral("The database \"%1\" was left half-written by a program that stopped; "
                               "it can be repaired only by opening it with the right to write.")
                    .arg(path));
        qCInfo(lcData) << "playing back the interrupted transaction of" << path;
        sqlite3 *writer = nullptr;
        int replay = sqlite3_open_v2(QFile::encodeName(path).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr);
        if (replay == SQLITE_OK) {
            sqlite3_busy_timeout(writer, 2000);
            replay = sqlite3_exec(writer, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(writer);
        if (replay != SQLITE_OK)
            conn->raise(replay);
        return connect(path, exclusive, readOnly, create);
    }
    conn->readOnly = readOnly || sqlite3_db_readonly(conn->db, "main") == 1;
    if (!conn->readOnly) {
        // The write-ahead journal keeps readers going during a write, and FULL sync makes each
        // commit survive a crash of the process or the machine.
        // A file system without shared memory keeps the old journal; the database still works.
        if (const int walRc = sqlite3_exec(conn->db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr); walRc != SQLITE_OK)
            qCWarning(lcData) << "write-ahead journal refused for" << path << ":" << sqlite3_errstr(walRc);
        conn->exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    if (exclusive) {
        conn->exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        // The lock is taken by the first transaction; take it now so that a database in use
        // elsewhere fails here.
        conn->exec(conn->readOnly ? QStringLiteral("BEGIN; SELECT count(*) FROM sqlite_master; COMMIT")
                                  : QStringLiteral("BEGIN EXCLUSIVE; COMMIT"));
    }
    return conn;
}

} // namespace

Database::Database(std::shared_ptr<DbConnection> connection)
    : m_conn(std::move(connection))
{
}
Database::~Database() = default;

std::unique_ptr<Database> Database::open(const QString &path, bool exclusive, bool readOnly)
{
    checkFile(path);
    return std::unique_ptr<Database>(new Database(connect(path, exclusive, readOnly, false)));
}

std::unique_ptr<Database> Database::CreateDatabase(const QString &path, const QString &tableName,
    const QList<FieldDef> &fields)
{
    if (QFileInfo::exists(path))
        throw DbError(DbError::Kind::CannotOpen,
            QStringLiteral("The file \"%1\" already exists; no database was created.").arg(path));
    std::unique_ptr<Database> db(new Database(connect(path, false, false, true)));
    try {
        db->createTable(tableName, fields);
    } catch (...) {
        db.reset();
        for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
            if (QFile::exists(file) && !QFile::remove(file))
                qCWarning(lcData) << "could not remove" << file << "after a failed create";
        throw;
    }
    return db;
}

std::unique_ptr<Database> Database::CreateEmptyDatabase(const QString &path)
{
    if (QFileInfo::exists(path))
        throw DbError(DbError::Kind::CannotOpen,
            QStringLiteral("The file \"%1\" already exists; no database was created.").arg(path));
    return std::unique_ptr<Database>(new Database(connect(path, false, false, true)));
}

void Database::inTransaction(const std::function<void()> &work)
{
    m_conn->exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        m_conn->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        if (sqlite3_get_autocommit(m_conn->db) == 0)
            if (const int rc = sqlite3_exec(m_conn->db, "ROLLBACK", nullptr, nullptr, nullptr); rc != SQLITE_OK)
                qCWarning(lcData) << "rollback failed in" << m_conn->path << ":" << sqlite3_errstr(rc);
        throw;
    }
}

void Database::executeNative(const QString &sql)
{
    m_conn->exec(sql);
}

QList<QVariantList> Database::queryNative(const QString &sql, const QVariantList &values) const
{
    sqlite3_stmt *st = m_conn->prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        BindValue(st, i + 1, values.at(i));
    QList<QVariantList> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            row << ColumnValue(st, c);
        rows << row;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        m_conn->raise(rc);
    return rows;
}

QString Database::Name() const { return m_conn->path; }
bool Database::isReadOnly() const { return m_conn->readOnly; }
sqlite3 *Database::handle() const { return m_conn->db; }

QStringList Database::tableNames() const
{
    QStringList names;
    sqlite3_stmt *st = m_conn->prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid"));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        m_conn->raise(rc);
    return names;
}

QList<TableDef> Database::tableDefs() const
{
    QList<TableDef> defs;
    for (const QString &name : tableNames())
        defs << tableDef(name);
    return defs;
}

bool Database::hasTable(const QString &name) const
{
    for (const QString &n : tableNames())
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TableDef Database::tableDef(const QString &name) const
{
    TableDef def;
    for (const QString &n : tableNames())
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            def.Name = n;
    if (def.Name.isEmpty())
        throw DbError(DbError::Kind::NoSuchTable,
            QStringLiteral("The table \"%1\" does not exist in \"%2\".").arg(name, m_conn->path));
    sqlite3_stmt *st = m_conn->prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
    const QByteArray n8 = def.Name.toUtf8();
    sqlite3_bind_text(st, 1, n8.constData(), int(n8.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        def.Fields << FieldDefFromDeclaredType(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        m_conn->raise(rc);
    return def;
}

std::unique_ptr<Recordset> Database::openRecordset(const QString &source)
{
    return openReading(source, true);
}

std::unique_ptr<Recordset> Database::openForwardOnly(const QString &source)
{
    return openReading(source, false);
}

std::unique_ptr<Recordset> Database::openReading(const QString &source, bool keyed)
{
    std::unique_ptr<Recordset> rs(new Recordset(m_conn, source));
    const QString trimmed = source.trimmed();
    const QString name = UnbracketName(trimmed);
    // A name wins over a statement: a table may be called anything, even "Select list".
    if (const QString stored = name.isEmpty() ? QString() : tableOrViewName(name); !stored.isEmpty()) {
        if (keyed)
            rs->openTable(stored);
        else
            rs->openSelect(QStringLiteral("SELECT * FROM %1").arg(QuoteIdentifier(stored)), {}, {}, {}, {});
        return rs;
    }
    // Whether the text is a statement is the tokenizer's call, so that a leading comment or a
    // SELECT written against its select list reads as SQLite would read it.
    TranslatedStatement t;
    try {
        t = translateForReading(source);
    } catch (const DbError &) {
        if (!trimmed.contains(QLatin1String("select"), Qt::CaseInsensitive))
            tableDef(name); // reports the missing table
        throw;
    }
    if (!t.isSelect) {
        if (t.isStatement)
            throw DbError(DbError::Kind::Statement, QStringLiteral("Only a SELECT statement opens a record set."));
        tableDef(name); // reports the missing table
    }
    rs->openSelect(t.sql, keyed && t.singleTable ? t.table : QString(), t.selectList, t.alias, t.where);
    return rs;
}

TranslatedStatement Database::translateForReading(const QString &source) const
{
    TranslatedStatement t = TranslateSql(source);
    if (!t.singleTable || !source.contains(QLatin1String("like"), Qt::CaseInsensitive))
        return t;
    // Once the table is known, LIKE prefixes on its plain text columns can be given to an index.
    LikePrefixIndex index;
    index.table = t.table;
    index.rowKey = RowKeyName(*m_conn, QStringLiteral("main"), t.tableName);
    if (index.rowKey.isEmpty())
        return t;
    // Byte order is code point order only for UTF-8; a UTF-16 database compares otherwise.
    sqlite3_stmt *enc = m_conn->prepare(QStringLiteral("PRAGMA encoding"));
    const bool utf8 = sqlite3_step(enc) == SQLITE_ROW
        && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(enc, 0)), "UTF-8") == 0;
    sqlite3_finalize(enc);
    if (!utf8)
        return t;
    const QByteArray table = t.tableName.toUtf8();
    // Only a column that leads an index is worth the key subqueries: without one, each range
    // would read the whole table once more before the first row.
    QStringList leading;
    sqlite3_stmt *ix = m_conn->prepare(QStringLiteral(
        "SELECT x.name, x.coll FROM pragma_index_list(?1) AS l, pragma_index_xinfo(l.name) AS x "
        "WHERE l.partial = 0 AND x.seqno = 0 AND x.key = 1"));
    sqlite3_bind_text(ix, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(ix) == SQLITE_ROW) {
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(ix, 0));
        const auto *coll = reinterpret_cast<const char *>(sqlite3_column_text(ix, 1));
        // An index in another order cannot answer byte-order ranges.
        if (name && coll && qstricmp(coll, "BINARY") == 0)
            leading << QString::fromUtf8(name);
    }
    sqlite3_finalize(ix);
    if (leading.isEmpty())
        return t;
    sqlite3 *db = m_conn->db;
    index.isPlainTextColumn = [db, table, leading](const QString &column) {
        if (!leading.contains(column, Qt::CaseInsensitive))
            return false;
        const char *declared = nullptr;
        const char *collation = nullptr;
        if (sqlite3_table_column_metadata(db, "main", table.constData(), column.toUtf8().constData(), &declared,
                &collation, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            return false;
        // Text affinity, as SQLite decides it from the declared type; other affinities turn a
        // number-like bound into a number and the ranges would miss rows.
        const QString type = QString::fromUtf8(declared ? declared : "").toUpper();
        const bool text = !type.contains(QLatin1String("INT"))
            && (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
                || type.contains(QLatin1String("TEXT")));
        const QString coll = QString::fromUtf8(collation ? collation : "BINARY");
        return text && coll.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0;
    };
    return TranslateSql(source, &index);
}

QString Database::tableOrViewName(const QString &name) const
{
    sqlite3_stmt *st = m_conn->prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE"));
    const QByteArray n8 = name.toUtf8();
    sqlite3_bind_text(st, 1, n8.constData(), int(n8.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    const QString stored = rc == SQLITE_ROW
        ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
        : QString();
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        m_conn->raise(rc);
    return stored;
}

int Database::Execute(const QString &statement, const QVariantList &values)
{
    const TranslatedStatement t = TranslateSql(statement);
    sqlite3_stmt *st = m_conn->prepare(t.sql);
    for (int i = 0; i < values.size(); ++i)
        BindValue(st, i + 1, values.at(i));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        m_conn->raise(rc);
    return sqlite3_changes(m_conn->db);
}

void Database::createTable(const QString &tableName, const QList<FieldDef> &fields)
{
    if (fields.isEmpty())
        throw DbError(DbError::Kind::InvalidOperation,
            QStringLiteral("The table \"%1\" needs at least one field.").arg(tableName));
    QStringList cols;
    for (const FieldDef &f : fields)
        cols << QuoteIdentifier(f.Name) + QLatin1Char(' ') + DeclaredTypeFor(f.Type, f.Size);
    m_conn->exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdentifier(tableName), cols.join(QStringLiteral(", "))));
}

void Database::createIndex(const QString &tableName, const QString &indexName, const QStringList &columns,
    bool unique)
{
    QStringList cols;
    for (const QString &c : columns)
        cols << QuoteIdentifier(c);
    m_conn->exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                     .arg(unique ? QStringLiteral("UNIQUE ") : QString(), QuoteIdentifier(indexName),
                         QuoteIdentifier(tableName), cols.join(QStringLiteral(", "))));
}

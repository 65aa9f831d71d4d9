#include "data/database.h"

#include "data/dbconnection.h"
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(DbError::Kind::CannotOpen,
                      QStringLiteral("The file \"%1\" cannot be read (%2).").arg(path, f.errorString()));
    const QByteArray head = f.read(512);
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
    sqlite3_extended_result_codes(conn->db, 1);
    sqlite3_busy_timeout(conn->db, 2000);
    RegisterDialectFunctions(conn->db);
    // A misspelt "name" must be an error, not silently read as a text literal.
    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);

    // Reading the schema now turns a damaged or locked file into an error at open, where the
    // caller reports it, instead of at the first statement.
    conn->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    conn->readOnly = readOnly || sqlite3_db_readonly(conn->db, "main") == 1;
    if (!conn->readOnly) {
        // The write-ahead journal keeps readers going during a write, and FULL sync makes each
        // commit survive a crash of the process or the machine.
        // A file system without shared memory keeps the old journal; the database still works.
        if (const int rc = sqlite3_exec(conn->db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr); rc != SQLITE_OK)
            qCWarning(lcData) << "write-ahead journal refused for" << path << ":" << sqlite3_errstr(rc);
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

Database::Database(std::shared_ptr<DbConnection> connection) : m_conn(std::move(connection)) {}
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
    std::unique_ptr<Recordset> rs(new Recordset(m_conn, source));
    QString trimmed = source.trimmed();
    const bool looksSelect = trimmed.section(QRegularExpression(QStringLiteral("\\s")), 0, 0)
                                 .compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0;
    if (!looksSelect) {
        rs->openTable(tableDef(UnbracketName(trimmed)).Name);
        return rs;
    }
    TranslatedStatement t = TranslateSql(source);
    if (!t.isSelect)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Only a SELECT statement opens a record set."));
    if (t.singleTable && t.where.contains(QLatin1String("like"), Qt::CaseInsensitive)) {
        const QStringList columns = rangeSearchColumns(t.tableName);
        if (!columns.isEmpty()) {
            const LikeIndexColumns index{t.table, [&columns](const QString &c) { return columns.contains(c, Qt::CaseInsensitive); }};
            t = TranslateSql(source, &index);
        }
    }
    rs->openSelect(t.sql, t.singleTable ? t.table : QString(), t.selectList, t.alias, t.where);
    return rs;
}

QStringList Database::rangeSearchColumns(const QString &tableName) const
{
    // Ranges of text mean code point order only where text is compared as UTF-8 bytes.
    QStringList out;
    sqlite3_stmt *st = m_conn->prepare(QStringLiteral("PRAGMA encoding"));
    const bool utf8 = sqlite3_step(st) == SQLITE_ROW
                      && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "UTF-8") == 0;
    sqlite3_finalize(st);
    if (!utf8 || !hasTable(tableName))
        return out;
    const TableDef table = tableDef(tableName);
    // First key columns of the whole-table indexes that compare with the binary collation, on
    // columns of text affinity: in any other a number is stored as a number and would fall
    // outside text ranges while its text matches the pattern.
    st = m_conn->prepare(QStringLiteral("SELECT x.name, c.type FROM pragma_index_list(?1) AS l, "
                                        "pragma_index_xinfo(l.name) AS x, pragma_table_info(?1) AS c "
                                        "WHERE l.partial = 0 AND x.seqno = 0 AND x.key = 1 AND x.coll = 'BINARY' "
                                        "AND c.name = x.name"));
    const QByteArray t8 = table.Name.toUtf8();
    sqlite3_bind_text(st, 1, t8.constData(), int(t8.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString column = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        const QString declared = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).toUpper();
        const bool textAffinity = !declared.contains(QLatin1String("INT"))
                                  && (declared.contains(QLatin1String("CHAR")) || declared.contains(QLatin1String("CLOB"))
                                      || declared.contains(QLatin1String("TEXT")));
        if (textAffinity)
            out << column;
    }
    sqlite3_finalize(st);
    return out;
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

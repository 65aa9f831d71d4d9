/*
 * Wraps the SQLite C calls: preparing and running statements, moving values between QVariant and
 * SQLite, and closing the connection. Result codes other than SQLITE_OK from prepare and exec go
 * through raise, which throws the DbError that error builds. BindValue and ColumnValue are the two
 * directions of value conversion and need just a statement, not the connection object.
 */
#include "data/dbconnection.h"

#include "data/log.h"

DbConnection::~DbConnection()
{
    // sqlite3_close_v2 accepts a connection that still has unfinalized statements and frees it
    // once the last one is finalized. The members, hold among them, are destroyed after this body
    // has run.
    if (db)
        if (const int rc = sqlite3_close_v2(db); rc != SQLITE_OK)
            qCWarning(lcData) << "closing" << path << "failed:" << sqlite3_errstr(rc);
}

DbError DbConnection::error(int rc, const QString &context) const
{
    // Extended codes keep the primary code in the low byte: 2067 (a UNIQUE violation) & 0xff is
    // 19, SQLITE_CONSTRAINT.
    const int primary = rc & 0xff;
    // The message belongs to the latest call on the connection, so build the error before making
    // another one.
    const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    const QString where = context.isEmpty() ? QString() : context + QStringLiteral(": ");
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError(DbError::Kind::Locked,
            QStringLiteral("The database \"%1\" is locked by another program; try again later.").arg(path));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbError(DbError::Kind::Damaged,
            QStringLiteral("The database \"%1\" is damaged (%2).").arg(path, msg));
    case SQLITE_READONLY:
        return DbError(DbError::Kind::NotUpdatable,
            QStringLiteral("The database \"%1\" is read-only; nothing was changed.").arg(path));
    case SQLITE_CONSTRAINT:
        return DbError(DbError::Kind::Constraint, where + msg);
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return DbError(DbError::Kind::CannotOpen,
            QStringLiteral("The database \"%1\" cannot be read or written (%2).").arg(path, msg));
    default:
        return DbError(DbError::Kind::Statement, where + msg);
    }
}

void DbConnection::raise(int rc, const QString &context) const
{
    throw error(rc, context);
}

sqlite3_stmt *DbConnection::prepare(const QString &sql) const
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raise(rc);
    }
    // Blank text or a lone comment compiles without an error but yields no statement. A statement
    // that is returned belongs to the caller, who must finalize it.
    if (!stmt)
        throw DbError(DbError::Kind::Statement, QStringLiteral("The statement is empty."));
    return stmt;
}

void DbConnection::exec(const QString &sql) const
{
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // Freed before raise, which throws and would leak it; error reads the message from the
    // connection instead.
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        raise(rc);
}

void BindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case QMetaType::Bool:
        // Yes is stored as -1, so SQL that compares such a column with 1 does not find it.
        sqlite3_bind_int64(stmt, index, value.toBool() ? -1 : 0);
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because b is gone before the
        // statement is stepped.
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray t = value.toString().toUtf8();
        sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

QVariant ColumnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(stmt, column);
        return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(stmt, column));
    }
    default: {
        // Fetch the text before asking for its length: the fetch may convert the value to UTF-8,
        // and the byte count must be that of the converted text.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const int n = sqlite3_column_bytes(stmt, column);
        // Empty text stays a non-null, empty string: it is not the same as null.
        return n == 0 ? QVariant(QStringLiteral("")) : QVariant(QString::fromUtf8(p, n));
    }
    }
}

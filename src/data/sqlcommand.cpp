/*
 * Streams a query result out as tab-separated text: the statement is checked first, then each row
 * goes from a forward-only record set through one reused buffer, written in chunks. A DbError from
 * any step becomes one message on `err` and status 1.
 */
#include "data/sqlcommand.h"

#include "data/database.h"
#include "data/sqldialect.h"
#include "data/valuecheck.h"

namespace {

// Tabs and line breaks inside a value would break the row apart; they become spaces. These
// bytes never occur inside a multi-byte UTF-8 sequence, so the text itself is untouched.
void appendCell(QByteArray &buffer, QByteArrayView text)
{
    const qsizetype start = buffer.size();
    buffer.append(text);
    // Fetched after the append, which may reallocate; scanning from `start` spares the separators
    // already in the buffer.
    char *p = buffer.data();
    for (qsizetype i = start; i < buffer.size(); ++i)
        if (p[i] == '\t' || p[i] == '\n' || p[i] == '\r')
            p[i] = ' ';
}

} // namespace

int RunSqlCommand(const QStringList &arguments, std::FILE *out, std::FILE *err)
{
    if (arguments.size() != 2) {
        std::fputs("Usage: papyrion --sql DATABASE STATEMENT\n", err);
        return 1;
    }
    const QString &path = arguments.at(0);
    const QString &statement = arguments.at(1);
    try {
        auto db = Database::open(path, false, true);
        // TranslateSql itself throws on text after a semicolon, so `SELECT 1; DROP TABLE t` stops
        // here too.
        if (!TranslateSql(statement).isSelect)
            throw DbError(DbError::Kind::Statement, QStringLiteral("Only a SELECT statement can be run here."));
        auto rs = db->openForwardOnly(statement);
        QByteArray buffer;
        buffer.reserve(1 << 17);
        for (int i = 0; i < rs->fieldCount(); ++i) {
            if (i)
                buffer += '\t';
            appendCell(buffer, rs->field(i).Name.toUtf8());
        }
        buffer += '\n';
        QByteArray scratch;
        for (; !rs->isEOF(); rs->MoveNext()) {
            for (int i = 0; i < rs->fieldCount(); ++i) {
                if (i)
                    buffer += '\t';
                // The view may point into the row or `scratch`, so it is copied before the next
                // Utf8() or MoveNext().
                appendCell(buffer, rs->Utf8(i, scratch));
            }
            buffer += '\n';
            if (buffer.size() > 1 << 16) {
                std::fwrite(buffer.constData(), 1, size_t(buffer.size()), out);
                buffer.resize(0); // keeps the capacity: no allocation per chunk
            }
        }
        // Writes the rest below the 65536-byte threshold; for an empty set, just the header.
        std::fwrite(buffer.constData(), 1, size_t(buffer.size()), out);
        std::fflush(out);
        return 0;
    } catch (const DbError &e) {
        std::fflush(out);
        std::fprintf(err, "papyrion: %s\n", e.text().toUtf8().constData());
        return 1;
    }
}

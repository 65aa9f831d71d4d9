#include "data/sqlcommand.h"

#include "data/database.h"
#include "data/sqldialect.h"
#include "data/valuecheck.h"

namespace {

QByteArray cell(const QString &text)
{
    QString t = text;
    for (QChar &c : t)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return t.toUtf8();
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
        if (!TranslateSql(statement).isSelect)
            throw DbError(DbError::Kind::Statement, QStringLiteral("Only a SELECT statement can be run here."));
        auto rs = db->openRecordset(statement);
        QByteArray buffer;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            if (i)
                buffer += '\t';
            buffer += cell(rs->field(i).Name);
        }
        buffer += '\n';
        for (; !rs->isEOF(); rs->MoveNext()) {
            for (int i = 0; i < rs->fieldCount(); ++i) {
                if (i)
                    buffer += '\t';
                buffer += cell(rs->Text(i));
            }
            buffer += '\n';
            if (buffer.size() > 1 << 16) {
                std::fwrite(buffer.constData(), 1, size_t(buffer.size()), out);
                buffer.clear();
            }
        }
        std::fwrite(buffer.constData(), 1, size_t(buffer.size()), out);
        std::fflush(out);
        return 0;
    } catch (const DbError &e) {
        std::fflush(out);
        std::fprintf(err, "papyrion: %s\n", e.text().toUtf8().constData());
        return 1;
    }
}

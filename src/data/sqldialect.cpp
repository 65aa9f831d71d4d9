#include "data/sqldialect.h"

#include "data/dberror.h"
#include "data/likepattern.h"
#include "data/textparse.h"

#include <QList>

namespace {

enum class Tok { Space, Word, Name, Text, Date, Number, Punct, Comment };

struct Token {
    Tok kind;
    QString text;   // translated text
    QString raw;    // as written (for words: the word; for names: the bare name)
};

[[noreturn]] void fail(const QString &why)
{
    throw DbError(DbError::Kind::Statement, why);
}

bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && s.at(i).isSpace())
                ++i;
            out.append({Tok::Space, s.mid(start, i - start), {}});
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            out.append({Tok::Comment, s.mid(start, i - start), {}});
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                fail(QStringLiteral("Unterminated comment in the statement."));
            i = end + 2;
            out.append({Tok::Comment, s.mid(start, i - start), {}});
        } else if (c == QLatin1Char('[')) {
            // A doubled ]] or [[ inside the brackets is a ] or [ of the name (see BracketName); a
            // single [ is remembered, so that a forgotten ] is reported once the name has ended.
            QString name;
            qsizetype stray = -1;
            qsizetype end = i + 1;
            for (; end < n; ++end) {
                const QChar ch = s.at(end);
                const bool doubled = end + 1 < n && s.at(end + 1) == ch;
                if (ch == QLatin1Char(']') && !doubled)
                    break;
                if (ch == QLatin1Char('[') && !doubled && stray < 0)
                    stray = name.size();
                name += ch;
                if ((ch == QLatin1Char(']') || ch == QLatin1Char('[')) && doubled)
                    ++end;
            }
            if (end >= n)
                fail(QStringLiteral("Missing closing bracket ] after \"%1\".").arg(s.mid(i, 30)));
            if (name.isEmpty())
                fail(QStringLiteral("Empty name [] in the statement."));
            if (stray >= 0)
                fail(QStringLiteral("Missing closing bracket ] after \"[%1\".").arg(name.left(stray)));
            i = end + 1;
            out.append({Tok::Name, QuoteIdentifier(name), name});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s.at(i) == c) {
                    if (i + 1 < n && s.at(i + 1) == c) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s.at(i++);
            }
            if (!closed)
                fail(c == QLatin1Char('\'')
                         ? QStringLiteral("Missing closing apostrophe in the statement.")
                         : QStringLiteral("Missing closing quotation mark in the statement."));
            QString quoted = value;
            quoted.replace(QLatin1Char('\''), QLatin1String("''"));
            out.append({Tok::Text, QLatin1Char('\'') + quoted + QLatin1Char('\''), value});
        } else if (c == QLatin1Char('#')) {
            const qsizetype end = s.indexOf(QLatin1Char('#'), i + 1);
            if (end < 0)
                fail(QStringLiteral("Missing closing # of a date in the statement."));
            const QString inner = s.mid(i + 1, end - i - 1);
            // Date literals are month/day/year whatever the user's locale.
            const auto date = ParseDateText(inner, QLocale::c());
            if (!date)
                fail(QStringLiteral("Invalid date #%1# in the statement.").arg(inner));
            i = end + 1;
            out.append({Tok::Date, QLatin1Char('\'') + IsoDateText(*date) + QLatin1Char('\''), inner});
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s.at(i)))
                ++i;
            const QString word = s.mid(start, i - start);
            QString text = word;
            if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                text = QStringLiteral("-1");
            else if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                text = QStringLiteral("0");
            out.append({Tok::Word, text, word.toUpper()});
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            while (i < n && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('.')
                             || ((s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))
                                 && (s.at(i - 1) == QLatin1Char('e') || s.at(i - 1) == QLatin1Char('E')))))
                ++i;
            out.append({Tok::Number, s.mid(start, i - start), {}});
        } else if (c == QLatin1Char('&')) {
            ++i;
            out.append({Tok::Punct, QStringLiteral("||"), QStringLiteral("&")});
        } else if (c == QLatin1Char('`')) {
            // Back-quoted names are still names; translate them like brackets.
            const qsizetype end = s.indexOf(QLatin1Char('`'), i + 1);
            if (end < 0)
                fail(QStringLiteral("Missing closing ` in the statement."));
            const QString name = s.mid(i + 1, end - i - 1);
            i = end + 1;
            out.append({Tok::Name, QuoteIdentifier(name), name});
        } else {
            ++i;
            // Two-character operators stay together so that analysis sees them whole.
            if (i < n) {
                const QString two = s.mid(start, 2);
                if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=")
                    || two == QLatin1String("!=") || two == QLatin1String("||") || two == QLatin1String("=="))
                    ++i;
            }
            out.append({Tok::Punct, s.mid(start, i - start), s.mid(start, i - start)});
        }
    }
    return out;
}

bool isWord(const Token &t, const char *w)
{
    return t.kind == Tok::Word && t.raw == QLatin1String(w);
}

bool isAggregate(const QString &upperWord)
{
    static const char *names[] = {"COUNT", "SUM", "AVG", "MIN", "MAX", "TOTAL", "GROUP_CONCAT",
                                  "FIRST", "LAST", "STDEV", "VAR"};
    for (const char *n : names)
        if (upperWord == QLatin1String(n))
            return true;
    return false;
}

QString joinText(const QList<Token> &toks, qsizetype from, qsizetype to)
{
    QString out;
    for (qsizetype i = from; i < to; ++i)
        out += toks.at(i).text;
    return out.trimmed();
}

QString textLiteral(const QString &value)
{
    return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// `column LIKE 'pattern'` standing alone between AND/OR/NOT/WHERE and parentheses becomes
// `(column LIKE 'pattern' AND _rowid_ IN (SELECT _rowid_ FROM table WHERE column >= 'low' AND
// column < 'high' UNION ALL ...))`. One range per subquery, because SQLite gives up the index for
// an OR of several ranges; the key list it builds keeps the rows in key order. Binary collation
// is named, so that the ranges mean code point order whatever the column declares.
bool addLikeRanges(QList<Token> &toks, const LikeIndexColumns &index)
{
    bool added = false;
    QList<qsizetype> sig;
    for (qsizetype i = 0; i < toks.size(); ++i)
        if (toks.at(i).kind != Tok::Space && toks.at(i).kind != Tok::Comment)
            sig.append(i);
    auto isPunct = [](const Token &t, const char *p) { return t.kind == Tok::Punct && t.raw == QLatin1String(p); };
    for (qsizetype k = 0; k + 2 < sig.size(); ++k) {
        Token &name = toks[sig.at(k)];
        const Token &like = toks.at(sig.at(k + 1));
        Token &pattern = toks[sig.at(k + 2)];
        if ((name.kind != Tok::Name && name.kind != Tok::Word) || !isWord(like, "LIKE") || pattern.kind != Tok::Text)
            continue;
        if (k > 0) {
            const Token &before = toks.at(sig.at(k - 1));
            if (!isWord(before, "WHERE") && !isWord(before, "AND") && !isWord(before, "OR") && !isWord(before, "NOT")
                && !isPunct(before, "("))
                continue;
        }
        if (k + 3 < sig.size()) {
            const Token &after = toks.at(sig.at(k + 3));
            if (!isWord(after, "AND") && !isWord(after, "OR") && !isWord(after, "ORDER") && !isWord(after, "GROUP")
                && !isWord(after, "LIMIT") && !isPunct(after, ")"))
                continue;
        }
        const QString column = name.kind == Tok::Name ? name.raw : name.text;
        if (!index.indexed(column))
            continue;
        const std::optional<QList<LikeRange>> ranges = LikePrefixRanges(pattern.raw);
        if (!ranges)
            continue;
        const QString n = name.text;
        QStringList parts;
        for (const LikeRange &r : *ranges)
            parts << QStringLiteral("SELECT _rowid_ FROM %1 WHERE %2 >= %3 COLLATE BINARY AND %2 < %4 COLLATE BINARY")
                         .arg(index.table, n, textLiteral(r.low), textLiteral(r.high));
        name.text = QLatin1Char('(') + n;
        pattern.text += QStringLiteral(" AND _rowid_ IN (") + parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral("))");
        added = true;
        k += 2;
    }
    return added;
}

} // namespace

QString BracketName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char(']'), QLatin1String("]]")).replace(QLatin1Char('['), QLatin1String("[["));
    return QLatin1Char('[') + q + QLatin1Char(']');
}

QString UnbracketName(const QString &text)
{
    if (text.size() < 2 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
        return text;
    return text.mid(1, text.size() - 2).replace(QLatin1String("]]"), QLatin1String("]")).replace(QLatin1String("[["), QLatin1String("["));
}

QString QuoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

TranslatedStatement TranslateSql(const QString &statement, const LikeIndexColumns *index)
{
    QList<Token> toks = tokenize(statement);

    // One statement only: a semicolon may close it, nothing may follow.
    int depth = 0;
    qsizetype end = toks.size();
    for (qsizetype i = 0; i < toks.size(); ++i) {
        const Token &t = toks.at(i);
        if (t.kind != Tok::Punct)
            continue;
        if (t.raw == QLatin1String("("))
            ++depth;
        else if (t.raw == QLatin1String(")"))
            --depth;
        else if (t.raw == QLatin1String(";") && end == toks.size()) {
            end = i;
            for (qsizetype j = i + 1; j < toks.size(); ++j)
                if (toks.at(j).kind != Tok::Space && toks.at(j).kind != Tok::Comment
                    && !(toks.at(j).kind == Tok::Punct && toks.at(j).raw == QLatin1String(";")))
                    fail(QStringLiteral("Only one statement may be given; text follows the semicolon."));
        }
    }
    toks.resize(end);
    const bool likeRanges = index && addLikeRanges(toks, *index);

    TranslatedStatement r;
    r.likeRanges = likeRanges;
    for (const Token &t : toks)
        r.sql += t.text;
    r.sql = r.sql.trimmed();

    // The significant tokens at parenthesis depth 0, for the shape of the statement.
    QList<qsizetype> top;
    QList<qsizetype> all;
    depth = 0;
    bool aggregate = false;
    for (qsizetype i = 0; i < toks.size(); ++i) {
        const Token &t = toks.at(i);
        if (t.kind == Tok::Space || t.kind == Tok::Comment)
            continue;
        if (t.kind == Tok::Punct && t.raw == QLatin1String(")"))
            --depth;
        if (depth == 0)
            top.append(i);
        all.append(i);
        if (t.kind == Tok::Punct && t.raw == QLatin1String("("))
            ++depth;
    }
    if (top.isEmpty())
        fail(QStringLiteral("The statement is empty."));
    r.isSelect = isWord(toks.at(top.first()), "SELECT");
    if (!r.isSelect)
        return r;

    // Aggregates anywhere in the select list make one row out of many.
    for (qsizetype k = 0; k + 1 < all.size(); ++k) {
        const Token &t = toks.at(all.at(k));
        if (isWord(t, "FROM"))
            break;
        const Token &next = toks.at(all.at(k + 1));
        if (t.kind == Tok::Word && isAggregate(t.raw) && next.kind == Tok::Punct && next.raw == QLatin1String("("))
            aggregate = true;
    }
    if (aggregate)
        return r;

    qsizetype fromPos = -1, wherePos = -1;
    for (qsizetype k = 1; k < top.size(); ++k) {
        const Token &t = toks.at(top.at(k));
        if (t.kind != Tok::Word && !(t.kind == Tok::Punct && t.raw == QLatin1String(",") && fromPos >= 0 && wherePos < 0))
            continue;
        if (t.kind == Tok::Punct)
            return r; // FROM a, b
        static const char *blockers[] = {"DISTINCT", "DISTINCTROW", "TOP", "GROUP", "ORDER", "HAVING",
                                         "LIMIT", "UNION", "INTERSECT", "EXCEPT", "JOIN", "WINDOW",
                                         "INTO", "OFFSET"};
        for (const char *b : blockers)
            if (t.raw == QLatin1String(b))
                return r;
        if (t.raw == QLatin1String("FROM") && fromPos < 0)
            fromPos = k;
        else if (t.raw == QLatin1String("WHERE") && fromPos >= 0 && wherePos < 0)
            wherePos = k;
    }
    if (fromPos < 0 || fromPos + 1 >= top.size())
        return r;
    const Token &tableTok = toks.at(top.at(fromPos + 1));
    if (tableTok.kind != Tok::Name && tableTok.kind != Tok::Word)
        return r;
    // After the table: nothing, an alias (with or without AS), then WHERE.
    const qsizetype tailEnd = wherePos >= 0 ? wherePos : top.size();
    qsizetype k = fromPos + 2;
    QString alias;
    if (k < tailEnd && isWord(toks.at(top.at(k)), "AS"))
        ++k;
    if (k < tailEnd) {
        const Token &a = toks.at(top.at(k));
        if (a.kind != Tok::Name && a.kind != Tok::Word)
            return r;
        alias = a.text;
        ++k;
    }
    if (k != tailEnd)
        return r;

    r.singleTable = true;
    r.table = tableTok.kind == Tok::Name ? tableTok.text : QuoteIdentifier(tableTok.text);
    r.tableName = tableTok.kind == Tok::Name ? tableTok.raw : tableTok.text;
    r.alias = alias;
    r.selectList = joinText(toks, top.at(0) + 1, top.at(fromPos));
    r.where = wherePos >= 0 ? joinText(toks, top.at(wherePos) + 1, toks.size()) : QString();
    return r;
}

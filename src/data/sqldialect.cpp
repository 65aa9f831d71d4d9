#include "data/sqldialect.h"

#include "data/dberror.h"
#include "data/likepattern.h"
#include "data/textparse.h"

#include <QList>

namespace {

enum class Tok { Space,
    Word,
    Name,
    Text,
    Date,
    Number,
    Punct,
    Comment };

struct Token {
    Tok kind;
    QString text; // translated text
    QString raw;  // as written (for words: the word; for names: the bare name)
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
            out.append({Tok::Text, SqlTextLiteral(value), value});
        } else if (c == QLatin1Char('#')) {
            const qsizetype end = s.indexOf(QLatin1Char('#'), i + 1);
            if (end < 0)
                fail(QStringLiteral("Missing closing # of a date in the statement."));
            const QString inner = s.mid(i + 1, end - i - 1);
            // Date literals are month/day/year (day.month.year with dots) whatever the user's locale.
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
            while (i < n && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('.') || ((s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')) && (s.at(i - 1) == QLatin1Char('e') || s.at(i - 1) == QLatin1Char('E')))))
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

// The spellings a character of a LIKE prefix can have in matching text: LIKE ignores case by
// simple case folding, which also folds the Kelvin sign into k and the long s into s.
QList<char32_t> caseVariants(char32_t c)
{
    QList<char32_t> v{c};
    for (char32_t x : {QChar::toLower(c), QChar::toUpper(c)})
        if (!v.contains(x))
            v << x;
    if (c == U'k' || c == U'K')
        v << 0x212A;
    if (c == U's' || c == U'S')
        v << 0x017F;
    return v;
}

QString sqlText(const std::u32string &s)
{
    return SqlTextLiteral(QString::fromUcs4(s.data(), qsizetype(s.size())));
}

// Every text beginning with `prefix` in any case lies in one of these half-open ranges of the
// column, each of which an index on it answers. Only the first few cased characters are spread
// into spellings (the LIKE that stays beside them checks the rest); empty when the prefix gives
// nothing a plain byte order can bound.
QList<std::pair<std::u32string, std::u32string>> prefixRanges(const QString &prefix)
{
    QList<std::u32string> spellings{std::u32string()};
    for (const char32_t c : prefix.toUcs4()) {
        // Beyond ASCII, simple folding has pairs that no upper/lower pair lists; stop there.
        if (c >= 0x80)
            break;
        const QList<char32_t> variants = caseVariants(c);
        if (spellings.size() * variants.size() > 27)
            break;
        QList<std::u32string> next;
        for (const std::u32string &s : std::as_const(spellings))
            for (char32_t v : variants)
                next << s + v;
        spellings = next;
    }
    QList<std::pair<std::u32string, std::u32string>> ranges;
    if (spellings.first().empty())
        return ranges;
    for (const std::u32string &low : std::as_const(spellings)) {
        std::u32string high = low;
        high.back() += 1; // code point order is the byte order of UTF-8
        ranges.append({low, high});
    }
    return ranges;
}

// `column LIKE 'Smi*'` standing alone in a condition becomes
// `(column LIKE 'Smi*' AND key IN (SELECT key FROM table WHERE column >= 'SMI' AND column < 'SMJ'
// UNION ALL ...))`, so that SQLite's planner can find the candidates through an index: the
// program's own like() is opaque to it. One range per subquery, because a record set moved by
// row key would otherwise read the whole table in key order; the key list keeps that order.
// Only for text columns of plain byte order, where the ranges hold exactly the candidates, and
// only where the condition's neighbours bind more loosely than LIKE, so the parentheses change
// nothing.
void spreadLikePrefixes(QList<Token> &toks, const LikePrefixIndex &index)
{
    QList<qsizetype> sig;
    int selects = 0;
    for (qsizetype i = 0; i < toks.size(); ++i)
        if (toks.at(i).kind != Tok::Space && toks.at(i).kind != Tok::Comment) {
            sig << i;
            selects += isWord(toks.at(i), "SELECT");
        }
    // Inside a subquery a name may belong to another table.
    if (selects != 1)
        return;
    auto boundary = [&](qsizetype k, bool before) {
        if (k < 0 || k >= sig.size())
            return !before;
        const Token &t = toks.at(sig.at(k));
        if (t.kind == Tok::Punct)
            return t.raw == QLatin1String(before ? "(" : ")") || (!before && t.raw == QLatin1String(";"));
        static const char *left[] = {"WHERE", "AND", "OR", "NOT", "HAVING"};
        static const char *right[] = {"AND", "OR", "ORDER", "GROUP", "LIMIT", "HAVING"};
        if (before) {
            for (const char *w : left)
                if (isWord(t, w))
                    return true;
        } else {
            for (const char *w : right)
                if (isWord(t, w))
                    return true;
        }
        return false;
    };
    for (qsizetype k = 1; k + 1 < sig.size(); ++k) {
        if (!isWord(toks.at(sig.at(k)), "LIKE"))
            continue;
        Token &col = toks[sig.at(k - 1)];
        Token &pattern = toks[sig.at(k + 1)];
        if ((col.kind != Tok::Name && col.kind != Tok::Word) || pattern.kind != Tok::Text)
            continue;
        if (!boundary(k - 2, true) || !boundary(k + 2, false))
            continue;
        const QString name = col.kind == Tok::Name ? col.raw : col.text;
        if (col.kind == Tok::Word && boundary(k - 1, true))
            continue; // a keyword, not a column
        if (!index.isPlainTextColumn(name))
            continue;
        const QString column = col.kind == Tok::Name ? col.text : QuoteIdentifier(col.text);
        const auto ranges = prefixRanges(LikePattern(pattern.raw).literalPrefix());
        if (ranges.isEmpty())
            continue;
        // The pattern inside each range too: it is tested on the index entry, so only the keys of
        // matching rows come out and no other row is fetched.
        QStringList parts;
        for (const auto &[low, high] : ranges)
            parts << QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= %4 AND %3 < %5 AND %3 LIKE %6")
                         .arg(index.rowKey, index.table, column, sqlText(low), sqlText(high), pattern.text);
        col.text = QLatin1Char('(') + col.text;
        pattern.text += QStringLiteral(" AND %1 IN (%2))").arg(index.rowKey, parts.join(QStringLiteral(" UNION ALL ")));
    }
}

} // namespace

QString BracketName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char(']'), QLatin1String("]]")).replace(QLatin1Char('['), QLatin1String("[["));
    return QLatin1Char('[') + q + QLatin1Char(']');
}

QString SqlTextLiteral(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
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

TranslatedStatement TranslateSql(const QString &statement, const LikePrefixIndex *likeIndex)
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
    if (likeIndex)
        spreadLikePrefixes(toks, *likeIndex);

    TranslatedStatement r;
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
    if (!r.isSelect) {
        static const char *starters[] = {"INSERT", "UPDATE", "DELETE", "REPLACE", "CREATE", "DROP", "ALTER",
            "PRAGMA", "WITH", "VALUES", "ATTACH", "DETACH", "BEGIN", "COMMIT",
            "ROLLBACK", "VACUUM", "ANALYZE", "REINDEX", "EXPLAIN", "TRANSFORM"};
        for (const char *w : starters)
            r.isStatement = r.isStatement || isWord(toks.at(top.first()), w);
        return r;
    }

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

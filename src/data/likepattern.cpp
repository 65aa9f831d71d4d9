/*
 * Gives SQLite a LIKE with the wildcards *, ?, # and [..], ignoring case, and a collation that
 * ignores case too. RegisterDialectFunctions installs both on a connection; from then on LIKE in
 * SQL reaches likeFunction, which calls LikeMatch. LikeMatch walks text and pattern together and
 * leaves single elements to matchOne and sets to matchSet. LikePrefixRanges serves a different
 * purpose: it turns the literal start of a pattern into text ranges that cover every possible
 * match.
 */
#include "data/likepattern.h"

#include <QHash>
#include <sqlite3.h>

namespace {

// One [..] set at pattern position p (just after '['). Returns the position after ']' or -1
// for an unclosed set, which then stands for a literal '['.
qsizetype matchSet(const QString &pattern, qsizetype p, QChar c, bool &matched)
{
    bool negate = false;
    if (p < pattern.size() && pattern.at(p) == QLatin1Char('!')) {
        negate = true;
        ++p;
    }
    bool any = false;
    bool first = true;
    const QChar fc = c.toCaseFolded();
    // A ']' in first place is a member of the set, not its end: "[]a]" matches ']' or 'a'.
    while (p < pattern.size() && (first || pattern.at(p) != QLatin1Char(']'))) {
        first = false;
        QChar lo = pattern.at(p);
        QChar hi = lo;
        // A '-' just before the closing ']' is an ordinary member, so "[a-]" matches 'a' or '-'.
        if (p + 2 < pattern.size() && pattern.at(p + 1) == QLatin1Char('-')
            && pattern.at(p + 2) != QLatin1Char(']')) {
            hi = pattern.at(p + 2);
            p += 3;
        } else {
            ++p;
        }
        const QChar flo = lo.toCaseFolded();
        const QChar fhi = hi.toCaseFolded();
        // Both forms are tested because folding can turn a range around: "[Z-a]" folds to z..a,
        // which is empty, yet '_' lies between the unfolded ends.
        if ((fc >= flo && fc <= fhi) || (c >= lo && c <= hi))
            any = true;
    }
    if (p >= pattern.size())
        return -1;
    // True when exactly one of the two holds: a member was found, or the set is negated.
    matched = any != negate;
    return p + 1;
}

// Matches one pattern element at p against c; returns the position after the element or -1.
qsizetype matchOne(const QString &pattern, qsizetype p, QChar c)
{
    // The caller must make sure p is inside the pattern. LikeMatch takes '*' out before calling,
    // so it has no case here.
    const QChar pc = pattern.at(p);
    if (pc == QLatin1Char('?'))
        return p + 1;
    if (pc == QLatin1Char('#'))
        return c.isDigit() ? p + 1 : -1;
    if (pc == QLatin1Char('[')) {
        bool matched = false;
        const qsizetype next = matchSet(pattern, p + 1, c, matched);
        if (next < 0)
            return c == pc ? p + 1 : -1;
        return matched ? next : -1;
    }
    if (pc == c || pc.toCaseFolded() == c.toCaseFolded())
        return p + 1;
    return -1;
}

// The pattern comes first in SQL's call but second in LikeMatch, hence the swap at the end. A null
// on either side makes the result null, neither true nor false.
void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // SQLite calls like(pattern, text[, escape]).
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc > 2) {
        sqlite3_result_error(ctx, "ESCAPE is not supported in LIKE; use [*], [?], [#] or [[]", -1);
        return;
    }
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int pn = sqlite3_value_bytes(argv[0]);
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const int tn = sqlite3_value_bytes(argv[1]);
    sqlite3_result_int(ctx, LikeMatch(QString::fromUtf8(t, tn), QString::fromUtf8(p, pn)) ? 1 : 0);
}

// SQLite passes lengths in bytes and the text need not end in a zero, so both lengths must be
// used.
int noCaseCompare(void *, int an, const void *a, int bn, const void *b)
{
    const QString sa = QString::fromUtf8(static_cast<const char *>(a), an);
    const QString sb = QString::fromUtf8(static_cast<const char *>(b), bn);
    return sa.compare(sb, Qt::CaseInsensitive);
}

} // namespace

namespace {

// Every character that matches c in a pattern: those with the same case folding as c.
const QList<char16_t> &caseVariants(QChar c)
{
    // Built once, on first use, over the 16-bit characters. Some foldings have more than two
    // members: 'k' also gets the Kelvin sign, U+212A.
    static const QHash<char16_t, QList<char16_t>> byFolding = [] {
        QHash<char16_t, QList<char16_t>> map;
        for (char32_t u = 1; u < 0x10000; ++u) {
            if (u >= 0xD800 && u < 0xE000)
                continue;
            const QChar ch{char16_t(u)};
            map[ch.toCaseFolded().unicode()].append(char16_t(u));
        }
        return map;
    }();
    static const QList<char16_t> none;
    const auto it = byFolding.constFind(c.toCaseFolded().unicode());
    return it == byFolding.constEnd() ? none : *it;
}

// A character that can bound a range: no wildcard, no surrogate half, and one above it that is
// a character again.
bool boundsRange(QChar c)
{
    const char16_t u = c.unicode();
    if (u == 0 || u == u'*' || u == u'?' || u == u'#' || u == u'[')
        return false;
    // Excludes U+D7FF and U+FFFD, whose successors are a surrogate and a noncharacter.
    return u < 0xD7FF || (u >= 0xE000 && u < 0xFFFD);
}

} // namespace

// For "ab*" and a maxRanges of at least 4 this gives AB to AC, aB to aC, Ab to Ac and ab to ac.
// Text starting with a low end sorts at or above it and below its high end by character code. The
// ranges can hold text that does not match, so LikeMatch must still decide.
std::optional<QList<LikeRange>> LikePrefixRanges(const QString &pattern, int maxRanges)
{
    QList<QList<char16_t>> columns;
    qsizetype combinations = 1;
    for (const QChar c : pattern) {
        if (!boundsRange(c))
            break;
        const QList<char16_t> &variants = caseVariants(c);
        bool usable = !variants.isEmpty();
        for (char16_t v : variants)
            usable = usable && boundsRange(QChar(v));
        // Stopping early just shortens the prefix and widens the ranges. Dropping a single variant
        // instead would lose matches.
        if (!usable || combinations * variants.size() > maxRanges)
            break;
        combinations *= variants.size();
        columns.append(variants);
    }
    // The pattern is empty, starts with a wildcard, or its first character already exceeds the
    // limit.
    if (columns.isEmpty())
        return std::nullopt;
    QList<LikeRange> ranges;
    for (qsizetype n = 0; n < combinations; ++n) {
        QString low;
        // Reads n as a number with one digit per column, so each n picks a different combination
        // of variants.
        qsizetype rest = n;
        for (const QList<char16_t> &variants : columns) {
            low += QChar(variants.at(rest % variants.size()));
            rest /= variants.size();
        }
        QString high = low;
        high.back() = QChar(char16_t(high.back().unicode() + 1));
        ranges.append({low, high});
    }
    return ranges;
}

bool LikeMatch(const QString &text, const QString &pattern)
{
    // Greedy matching with one remembered star: on a mismatch the last star absorbs one more
    // character. That is linear for all practical patterns and never recurses.
    qsizetype t = 0, p = 0;
    qsizetype starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            // The star first absorbs nothing; starT marks where the text after it begins.
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            const qsizetype next = matchOne(pattern, p, text.at(t));
            if (next >= 0) {
                p = next;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        // Text "aab" with "*ab": the second 'a' fails against 'b', the star takes the first 'a',
        // and "ab" then matches from position 1.
        p = starP;
        t = ++starT;
    }
    // Stars left at the end match nothing, which also lets "*" match empty text.
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

void RegisterDialectFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    // Without the three-argument form, LIKE with ESCAPE would run SQLite's built-in version and
    // its % and _ wildcards instead of giving the error.
    sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_collation(db, kNoCaseCollation, SQLITE_UTF8, nullptr, noCaseCompare);
}

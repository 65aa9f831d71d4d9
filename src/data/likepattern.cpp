#include "data/likepattern.h"

#include <QList>

#include <sqlite3.h>

namespace {

char32_t fold(char32_t c) { return QChar::toCaseFolded(c); }

std::u32string codePoints(const QString &s)
{
    std::u32string out;
    out.reserve(size_t(s.size()));
    for (const uint c : s.toUcs4())
        out.push_back(c);
    return out;
}

// SQLite hands text over as UTF-8 that nobody checked; a broken sequence becomes U+FFFD.
void decodeUtf8(const unsigned char *p, int n, std::u32string &out)
{
    out.clear();
    int i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        int k = 1;
        for (; k <= extra && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k)
            c = (c << 6) | (p[i + k] & 0x3F);
        if (k <= extra) {
            out.push_back(0xFFFD);
            i += k;
            continue;
        }
        out.push_back(c);
        i += k;
    }
}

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
    thread_local std::u32string text;
    decodeUtf8(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), text);
    // The pattern of a statement is the same on every row: read it once and let SQLite keep it.
    if (const auto *pattern = static_cast<const LikePattern *>(sqlite3_get_auxdata(ctx, 0))) {
        sqlite3_result_int(ctx, pattern->matches(text) ? 1 : 0);
        return;
    }
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    auto *fresh = new LikePattern(QString::fromUtf8(p, sqlite3_value_bytes(argv[0])));
    sqlite3_result_int(ctx, fresh->matches(text) ? 1 : 0);
    // SQLite may free it at once when the pattern is not a constant of the statement.
    sqlite3_set_auxdata(ctx, 0, fresh, [](void *x) { delete static_cast<LikePattern *>(x); });
}

int noCaseCompare(void *, int an, const void *a, int bn, const void *b)
{
    const QString sa = QString::fromUtf8(static_cast<const char *>(a), an);
    const QString sb = QString::fromUtf8(static_cast<const char *>(b), bn);
    return sa.compare(sb, Qt::CaseInsensitive);
}

} // namespace

LikePattern::LikePattern(const QString &text)
{
    const std::u32string p = codePoints(text);
    const size_t n = p.size();
    // Where the next ] stands from each position on, so that an unclosed [ is known at once
    // instead of by a walk to the end of the pattern for every one of them.
    std::vector<size_t> nextClose(n + 1, n);
    for (size_t i = n; i-- > 0;)
        nextClose[i] = p[i] == U']' ? i : nextClose[i + 1];

    size_t i = 0;
    while (i < n) {
        const char32_t c = p[i];
        Element e{};
        if (c == U'*') {
            // A run of stars is one star.
            if (m_elements.empty() || m_elements.back().kind != Kind::Star)
                m_elements.push_back({Kind::Star});
            ++i;
            continue;
        }
        if (c == U'?') {
            m_elements.push_back({Kind::Any});
            ++i;
            continue;
        }
        if (c == U'#') {
            m_elements.push_back({Kind::Digit});
            ++i;
            continue;
        }
        if (c == U'[') {
            size_t q = i + 1;
            const bool negate = q < n && p[q] == U'!';
            if (negate)
                ++q;
            // The first member may be a ], so the set closes at the first ] after it.
            const size_t close = q + 1 <= n ? nextClose[std::min(q + 1, n)] : n;
            if (q < n && close < n) {
                e.kind = Kind::Set;
                e.negate = negate;
                e.first = int(m_ranges.size());
                while (q < close) {
                    char32_t lo = p[q];
                    char32_t hi = lo;
                    if (q + 2 < close && p[q + 1] == U'-') {
                        hi = p[q + 2];
                        q += 3;
                    } else {
                        ++q;
                    }
                    m_ranges.push_back({lo, hi, fold(lo), fold(hi)});
                }
                e.count = int(m_ranges.size()) - e.first;
                m_elements.push_back(e);
                i = close + 1;
                continue;
            }
            // No ] closes it: a literal [.
        }
        e.kind = Kind::Char;
        e.c = c;
        e.folded = fold(c);
        m_elements.push_back(e);
        ++i;
    }
}

bool LikePattern::matchesOne(const Element &e, char32_t c) const
{
    switch (e.kind) {
    case Kind::Any:
        return true;
    case Kind::Digit:
        return QChar::isDigit(c);
    case Kind::Char:
        return c == e.c || fold(c) == e.folded;
    case Kind::Set: {
        const char32_t fc = fold(c);
        bool any = false;
        for (int k = e.first; k < e.first + e.count && !any; ++k) {
            const Range &r = m_ranges[size_t(k)];
            any = (fc >= r.foldedLo && fc <= r.foldedHi) || (c >= r.lo && c <= r.hi);
        }
        return any != e.negate;
    }
    case Kind::Star:
        break;
    }
    return false;
}

bool LikePattern::matches(std::u32string_view text) const
{
    // Greedy matching with one remembered star: on a mismatch the last star absorbs one more
    // character. Elements are single characters, so that is all the backtracking needed.
    size_t t = 0, p = 0;
    size_t starP = SIZE_MAX, starT = 0;
    const size_t np = m_elements.size();
    while (t < text.size()) {
        if (p < np && m_elements[p].kind == Kind::Star) {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < np && matchesOne(m_elements[p], text[t])) {
            ++p;
            ++t;
            continue;
        }
        if (starP == SIZE_MAX)
            return false;
        p = starP;
        t = ++starT;
    }
    while (p < np && m_elements[p].kind == Kind::Star)
        ++p;
    return p == np;
}

bool LikePattern::matches(const QString &text) const
{
    return matches(codePoints(text));
}

QString LikePattern::literalPrefix() const
{
    QString prefix;
    for (const Element &e : m_elements) {
        if (e.kind != Kind::Char)
            break;
        prefix += QString::fromUcs4(&e.c, 1);
    }
    return prefix;
}

bool LikeMatch(const QString &text, const QString &pattern)
{
    return LikePattern(pattern).matches(text);
}

void RegisterDialectFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_collation(db, kNoCaseCollation, SQLITE_UTF8, nullptr, noCaseCompare);
}

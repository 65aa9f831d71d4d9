#pragma once

#include <QList>
#include <QString>
#include <optional>

struct sqlite3;

// Pattern match of the dialect's LIKE: * any run, ? one character, # one digit, [abc] [a-z]
// one of, [!abc] none of; [*] matches a literal star. Letters match without regard to case.
bool LikeMatch(const QString &text, const QString &pattern);

// A half-open range of texts in code point order: low <= text < high.
struct LikeRange {
    QString low;
    QString high;
};
// Ranges that together hold every text the pattern matches, from the pattern's leading
// characters before its first wildcard, one range per way of writing them in upper and lower
// case, at most `maxRanges` of them. A condition on these ranges lets an index on the column
// find the candidates; the pattern still decides. Nothing when the pattern begins with a
// wildcard or a character that cannot bound a range.
std::optional<QList<LikeRange>> LikePrefixRanges(const QString &pattern, int maxRanges = 16);

// Replaces like() on the connection with LikeMatch and adds the case-blind collation used by
// index seeks. Called on every connection the layer opens.
void RegisterDialectFunctions(sqlite3 *db);

// Collation name registered by RegisterDialectFunctions.
inline constexpr const char *kNoCaseCollation = "papyrion_nocase";

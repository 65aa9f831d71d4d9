#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// Pattern of the dialect's LIKE: * any run, ? one character, # one digit, [abc] [a-z] one of,
// [!abc] none of; [*] matches a literal star, and a [ that no ] closes is a literal [. Letters
// match without regard to case. Characters are Unicode code points, so an emoji is one `?`.
//
// The pattern is read once into elements; matching is then greedy with one remembered star,
// which keeps it linear in the text for a given pattern whatever the pattern holds.
class LikePattern {
public:
    explicit LikePattern(const QString &pattern);

    bool matches(std::u32string_view text) const;
    bool matches(const QString &text) const;

    // The characters every match must begin with, as written (empty when the pattern starts
    // with a wildcard or a set).
    QString literalPrefix() const;

private:
    enum class Kind { Star,
        Any,
        Digit,
        Char,
        Set };
    struct Element {
        Kind kind;
        char32_t c = 0;      // Char: as written
        char32_t folded = 0; // Char: case-folded
        bool negate = false; // Set
        int first = 0;       // Set: its ranges in m_ranges
        int count = 0;
    };
    struct Range {
        char32_t lo, hi, foldedLo, foldedHi;
    };
    bool matchesOne(const Element &e, char32_t c) const;

    std::vector<Element> m_elements;
    std::vector<Range> m_ranges;
};

bool LikeMatch(const QString &text, const QString &pattern);

// Replaces like() on the connection with LikePattern and adds the case-blind collation used by
// index seeks. Called on every connection the layer opens.
void RegisterDialectFunctions(sqlite3 *db);

// Collation name registered by RegisterDialectFunctions.
inline constexpr const char *kNoCaseCollation = "papyrion_nocase";

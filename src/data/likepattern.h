#pragma once

#include <QString>

struct sqlite3;

// Pattern match of the dialect's LIKE: * any run, ? one character, # one digit, [abc] [a-z]
// one of, [!abc] none of; [*] matches a literal star. Letters match without regard to case.
bool LikeMatch(const QString &text, const QString &pattern);

// Replaces like() on the connection with LikeMatch and adds the case-blind collation used by
// index seeks. Called on every connection the layer opens.
void RegisterDialectFunctions(sqlite3 *db);

// Collation name registered by RegisterDialectFunctions.
inline constexpr const char *kNoCaseCollation = "papyrion_nocase";

#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Statements in the program's dialect, translated for SQLite by a tokenizer, so that nothing
// inside a literal is ever taken for syntax:
//   [name]            -> "name"      (a doubled ]] or [[ inside is one ] or [)
//   'text'            -> 'text'      (doubled apostrophes kept)
//   "text"            -> 'text'      (a text literal, as the dialect reads it)
//   #3/4/97#, #1997-03-04#, #3/4/97 10:30 PM#  -> '1997-03-04', '1997-03-04 22:30:00'
//   &                 -> ||          (text concatenation)
//   True / False      -> -1 / 0
// LIKE patterns keep their own wildcards (* ? # [..] [!..]); the connection's like() function
// reads them. One statement only: text after a closing semicolon is refused.
struct TranslatedStatement {
    QString sql; // for SQLite
    bool isSelect = false;
    // Begins with a word that starts an SQL statement (INSERT, UPDATE, ...), not with a name.
    bool isStatement = false;
    // Filled when the statement is a SELECT over a single table without ORDER BY, GROUP BY,
    // HAVING, DISTINCT, LIMIT, compound parts or aggregates: it can be moved by row key.
    bool singleTable = false;
    QString table;      // translated, e.g. "Letters"
    QString tableName;  // the table's own name, e.g. Letters
    QString alias;      // translated alias or empty
    QString selectList; // translated text between SELECT and FROM
    QString where;      // translated condition, empty without WHERE
};

// Throws DbError(Statement) for an unterminated literal, a bad date literal or a second statement.
// With `likeIndex`, a LIKE whose pattern begins with literal characters, on a column for which
// isPlainTextColumn is true (a text column of the statement's table compared byte by byte), is
// given key ranges that an index on the column can answer; the rows found are the same.
struct LikePrefixIndex {
    QString table;  // as SQLite names it, "Letters"
    QString rowKey; // a name of the table's row key that no column hides
    std::function<bool(const QString &column)> isPlainTextColumn;
};
TranslatedStatement TranslateSql(const QString &statement, const LikePrefixIndex *likeIndex = nullptr);

// A table or field name as statements of the dialect write it: [name], with every ] and [
// inside doubled. Every statement the program builds puts its names in through this.
QString BracketName(const QString &name);
// A text literal of the dialect (and of SQLite): in apostrophes, every apostrophe inside doubled.
QString SqlTextLiteral(const QString &text);
// The name that BracketName wrote; text without the brackets is returned as it is.
QString UnbracketName(const QString &text);

// Quotes a name for SQLite: "name" with inner quotes doubled. Only the translation and the
// layer's own statements to SQLite use it; statements in the dialect use BracketName.
QString QuoteIdentifier(const QString &name);

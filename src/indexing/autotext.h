#pragma once

#include <QString>
#include <memory>
#include <optional>

struct AppState;
class Database;
class Recordset;

// AutoText: a short code typed in front of the caret is replaced by its expansion from the
// AutoText database, a table AUTOTEXT in AUTOTEXT.MDB of the program directory whose index
// index1 keys the code and whose second field holds the expansion.

namespace autotext {
inline constexpr int CodeWindow = 12; // a code is taken from at most this many characters
inline const QString FileName = QStringLiteral("AUTOTEXT.MDB");
inline const QString TableName = QStringLiteral("AUTOTEXT");
inline const QString IndexName = QStringLiteral("index1");
} // namespace autotext

// The database's path in a program directory (with or without its closing separator).
QString AutoTextDatabasePath(const QString &programDirectory);

// The code in front of the caret: of the last 12 characters before the caret, those after the
// last space, tab or line feed. A longer word gives its last 12 characters.
QString AutoTextCode(const QString &textBeforeCaret);

// The expansion as it is inserted for a code: a code that begins with a character up to 'Z'
// (capital letters, digits, most signs) turns an expansion that begins beyond '[' (small
// letters, accented letters) into one with a capital first letter.
QString CasedExpansion(const QString &code, const QString &expansion);

// The AutoText table, opened shared and read-only, its record set kept on index1. An
// AUTOTEXT.MDB that is an Access file is read through an imported copy in the cache folder,
// made again when the file changes (checked on every lookup), so codes added to it while the
// program runs are found as with the program's own kind of database.
class AutoTextTable {
public:
    // Throws DbError when the file, the table or the index is missing or unreadable.
    explicit AutoTextTable(const QString &path);
    ~AutoTextTable();
    AutoTextTable(const AutoTextTable &) = delete;
    AutoTextTable &operator=(const AutoTextTable &) = delete;

    // The second field of the record whose key is the code (keys match without regard to
    // case, as the index compares them); nullopt when no record has it, an empty text for a
    // null or missing expansion. Throws DbError.
    std::optional<QString> expansion(const QString &code);

private:
    std::unique_ptr<Recordset> openIndexed();
    void open();
    QString m_path;
    QString m_accessStamp; // empty unless the file is an Access database
    std::unique_ptr<Database> m_db;
};

// What an AutoText lookup asks of the text field.
struct AutoTextResult {
    enum class Outcome {
        NoDatabase, // the database could not be opened; the message has been shown
        NoCode,     // nothing but blanks in front of the caret
        NotFound,   // the code has no expansion; the beep has sounded
        Expand,     // replace [start, start + length) by `replacement`, caret behind it, then Tab
        Failed,     // the lookup failed (logged); nothing changes
    };
    Outcome outcome = Outcome::Failed;
    int start = 0;
    int length = 0;
    QString replacement;
};

// Opens the database on the first use (kept in the shared state until the program ends; a
// failed open is tried again next time) and looks up the code in front of `caret` in `text`.
// A missing database shows the upper-cased path + " database does not exist."; an unknown code
// beeps. An expansion that is empty is treated as unknown: replacing the code by nothing would
// only lose what was typed.
AutoTextResult LookupAutoText(AppState &state, const QString &text, int caret);

// The first step alone: the open table, or nullptr after the message has been shown.
AutoTextTable *OpenAutoText(AppState &state);

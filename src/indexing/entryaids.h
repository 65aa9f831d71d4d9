#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class EntryRecordSource;

// The typing aids of the entry window that need no window: Repeat, the template, the
// character list, Hard Return and the search by leading characters.

namespace entryaids {
inline constexpr int RememberedEntries = 16; // Repeat and the template cover the first 16 entries
inline constexpr int FirstListedCode = 161;  // the character list: 161 to 255
inline constexpr int LastListedCode = 255;
inline const QString NoCharacterItem = QStringLiteral("(none)");
inline const QString SearchTitle = QStringLiteral("Search");
inline const QString NoActiveField = QStringLiteral("Please activate the field that you wish to search");
inline const QString NoRecordsFound = QStringLiteral("No records found.");
} // namespace entryaids

// Repeat: the text remembered for the entry, or nothing for entries beyond the first 16,
// which keep what they hold (there is no value to repeat, and emptying them would lose it).
std::optional<QString> RepeatText(const std::array<QString, 16> &repeatValues, int entryIndex);

// Post Template: the texts of the first entries (`current`, at most 16 are changed) after the
// template is posted. Every entry takes its template text, an empty one included, except the
// Imagefile entry, which takes it only while it is empty.
QStringList PostedTemplate(const std::array<QString, 16> &templateValues, const QStringList &current,
    int imagefileIndex);

// The character with a code of the Windows-1252 character set; a null QChar for the codes
// that set leaves unassigned.
QChar Windows1252Character(int code);
// The items of the character list: "(none)", then a space and the character for 161 to 255.
QStringList AsciiListItems();
// The character that choosing an item inserts; nothing for "(none)" and rows outside the list.
std::optional<QChar> AsciiListCharacter(int row);

// A text with the caret, as an edit leaves it.
struct TextAtCaret {
    QString text;
    int caret = 0;
};
// Hard Return: a carriage return and a line feed at the caret; the caret goes behind them.
TextAtCaret InsertHardReturn(const QString &text, int caret);

// The input box of Search for a field.
QString SearchPrompt(const QString &fieldName);
// What is searched for: the typed leading characters, "*" when nothing was typed or the box
// was cancelled.
QString SearchInput(const std::optional<QString> &typed);
// The record source of a search: every record whose field begins with the input. The input
// goes in as a text literal, so nothing typed can change the statement; its wildcards keep
// their meaning as wildcards.
QString SearchStatement(const QString &tableName, const QString &fieldName, const QString &input);

// Runs the statement as the window's record source. Found: the set stands on its first
// record. NoRecords: the set is empty (the caller says so and starts a new record); the search
// stays the record source. Failed: logged, and the earlier record source is put back, so that
// the window does not go on over a statement that cannot run.
enum class SearchOutcome { Found,
    NoRecords,
    Failed };
SearchOutcome RunSearch(EntryRecordSource &source, const QString &statement);

/*
 * Supplies the text work behind the entry window's typing aids and its search, mostly as functions
 * that take texts and return new ones without keeping state. A search passes through
 * SearchInput(), then SearchStatement(), then RunSearch(), which alone changes something: the
 * record source it is given.
 */
#include "indexing/entryaids.h"

#include "data/dberror.h"
#include "data/sqldialect.h"
#include "indexing/entryrecordsource.h"
#include "indexing/entryvalues.h"
#include "indexing/log.h"

std::optional<QString> RepeatText(const std::array<QString, 16> &repeatValues, int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= int(repeatValues.size()))
        return std::nullopt;
    return repeatValues.at(std::size_t(entryIndex));
}

QStringList PostedTemplate(const std::array<QString, 16> &templateValues, const QStringList &current,
    int imagefileIndex)
{
    QStringList out = current;
    const int n = std::min(int(out.size()), entryaids::RememberedEntries);
    for (int i = 0; i < n; ++i) {
        // A filled Imagefile entry is skipped because the template would otherwise replace the
        // path of the record's own image.
        if (i != imagefileIndex || out.at(i).isEmpty())
            out[i] = templateValues.at(std::size_t(i));
    }
    return out;
}

QChar Windows1252Character(int code)
{
    // 0x80 to 0x9F are the set's own; everything else is Latin-1.
    static const char16_t high[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    if (code < 0 || code > 255)
        return QChar();
    // The zeros in the table become null characters, so 0x81 gives a null QChar while 0x80 gives
    // the euro sign (0x20AC).
    if (code >= 0x80 && code < 0xA0)
        return QChar(high[code - 0x80]);
    return QChar(char16_t(code));
}

QStringList AsciiListItems()
{
    QStringList items{entryaids::NoCharacterItem};
    for (int code = entryaids::FirstListedCode; code <= entryaids::LastListedCode; ++code)
        items << QStringLiteral(" ") + Windows1252Character(code);
    return items;
}

std::optional<QChar> AsciiListCharacter(int row)
{
    // Row 0 is "(none)", so row 1 is code 161 and row 95 is code 255, the last one.
    const int code = entryaids::FirstListedCode - 1 + row;
    if (row < 1 || code > entryaids::LastListedCode)
        return std::nullopt;
    return Windows1252Character(code);
}

TextAtCaret InsertHardReturn(const QString &text, int caret)
{
    // The caret may lie outside the text; clamping it keeps left() and mid() on the same split
    // point.
    caret = std::clamp(caret, 0, int(text.size()));
    return {text.left(caret) + QStringLiteral("\r\n") + text.mid(caret), caret + 2};
}

QString SearchPrompt(const QString &fieldName)
{
    return QStringLiteral("Enter one or several leading character(s).\r\n\r\nSearch field: ") + fieldName.toUpper();
}

QString SearchInput(const std::optional<QString> &typed)
{
    if (!typed || typed->trimmed().isEmpty())
        return QStringLiteral("*");
    return *typed;
}

QString SearchStatement(const QString &tableName, const QString &fieldName, const QString &input)
{
    // The added asterisk makes the input a prefix: "AB" searches for AB*. One arg() call with all
    // three values fills the places in a single pass, so a "%1" inside a name or the input is not
    // replaced again.
    return QStringLiteral("SELECT * FROM %1 WHERE %2 LIKE %3")
        .arg(BracketName(tableName), BracketName(fieldName), SqlTextLiteral(input + u'*'));
}

SearchOutcome RunSearch(EntryRecordSource &source, const QString &statement)
{
    // Has to be a copy, since recordSource() returns a reference to the very string that the next
    // line overwrites.
    const QString before = source.recordSource();
    source.setRecordSource(statement);
    try {
        source.refresh();
    } catch (const DbError &e) {
        qCWarning(lcIndexing) << "search: the statement" << statement << "failed:" << e.text();
        // refresh() swaps the record set only after the new one has opened, so the old set is
        // still there and putting the text back makes the two agree again.
        source.setRecordSource(before);
        return SearchOutcome::Failed;
    }
    return source.isEmpty() ? SearchOutcome::NoRecords : SearchOutcome::Found;
}

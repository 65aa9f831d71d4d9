/*
 * Tests typed entries against their fields' types and looks for another record that already holds
 * an image file. CheckEntriesStorable reports a misfit by throwing, while OtherRecordOfFile reads
 * the first matching record and lets RecordName put it into words.
 */
#include "indexing/commitchecks.h"

#include "data/database.h"
#include "data/recordset.h"
#include "data/valuecheck.h"
#include "indexing/entryvalues.h"

void CheckEntriesStorable(const TableDef &table, const QStringList &texts, const QLocale &locale)
{
    // The shorter list sets the end, so fields without an entry are not checked.
    for (int i = 0; i < texts.size() && i < table.fieldCount(); ++i) {
        const FieldDef &field = table.field(i);
        if (field.Type == FieldType::Binary)
            continue;
        CheckedFieldValue(field, storedValueForEntry(field.Type, texts.at(i), locale), locale);
    }
}

QString RecordName(const TableDef &table, const QVector<QVariant> &values, int imagefileIndex)
{
    // A long memo would fill the question; its start names the record well enough.
    constexpr int Longest = 60;
    auto textOf = [&](int i) {
        // Runs of white space are folded first, so a value of nothing but blanks counts as empty
        // and is passed over.
        const QString t = ValueText(values.at(i), table.field(i).Type).simplified();
        return t.size() > Longest ? t.left(Longest) + QStringLiteral("...") : t;
    };
    const int count = int(qMin<qsizetype>(values.size(), table.fieldCount()));
    for (int i = 0; i < count; ++i) {
        const int type = table.field(i).Type;
        if (i != imagefileIndex && (type == FieldType::Text || type == FieldType::Memo) && !textOf(i).isEmpty())
            return textOf(i);
    }
    for (int i = 0; i < count; ++i)
        if (i != imagefileIndex && table.field(i).Type != FieldType::Binary && !textOf(i).isEmpty())
            return textOf(i);
    return QString();
}

std::optional<QString> OtherRecordOfFile(Database &db, const TableDef &table, int imagefileIndex, const QString &path,
    const QString &editedImagefile)
{
    if (imagefileIndex < 0 || path.isEmpty() || editedImagefile == path)
        return std::nullopt;
    const std::unique_ptr<Recordset> rs =
        db.openForwardOnly(imageRecordsSql(table.Name, table.field(imagefileIndex).Name, path));
    if (rs->isEOF())
        return std::nullopt;
    QVector<QVariant> values;
    // RecordName pairs values with fields by position, so they are collected in the table's field
    // order.
    for (const FieldDef &f : table.Fields)
        values << rs->Value(f.Name);
    // This can be an empty text, which still means a record was found, unlike nullopt.
    return RecordName(table, values, imagefileIndex);
}

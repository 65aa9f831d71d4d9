/*
 * Translates between the text typed in an entry and the value a field stores, in both directions,
 * by field type. checkLeavingEntry() judges a text when the focus leaves, storedValueForEntry()
 * converts it for saving with the same parse functions, and entryTextForValue() turns a stored
 * value back into text. Typed numbers and dates are read in the given locale.
 */
#include "indexing/entryvalues.h"

#include "data/fielddef.h"
#include "data/sqldialect.h"
#include "data/textparse.h"

#include <cmath>

LeaveCheck checkLeavingEntry(int typeCode, const QString &text, const QLocale &locale)
{
    // An empty text is accepted for every type; one of blanks only is reported as Emptied, so that
    // the caller can clear it.
    if (text.trimmed().isEmpty())
        return text.isEmpty() ? LeaveCheck::Accept : LeaveCheck::Emptied;
    if (typeCode == FieldType::Boolean) {
        if (!ParseYesNoText(text, locale))
            return LeaveCheck::Refuse;
    } else if (IsNumericFieldType(typeCode) && !ParseNumberText(text, locale)) {
        return LeaveCheck::Refuse;
    }
    if (typeCode == FieldType::Date && !ParseDateText(text, locale))
        return LeaveCheck::Refuse;
    return LeaveCheck::Accept;
}

QString expectedEntryText(int typeCode, int size)
{
    switch (typeCode) {
    case FieldType::Text:
        return size > 0 ? QStringLiteral("text of at most %1 characters").arg(size) : QString();
    case FieldType::Boolean:
        return QStringLiteral("yes or no (or -1 for yes, 0 for no)");
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
        return QStringLiteral("a whole number");
    case FieldType::Date:
        return QStringLiteral("a date such as 1997-03-04 or 3/4/97");
    default:
        return IsNumericFieldType(typeCode) ? QStringLiteral("a number") : QString();
    }
}

QString entryTextForValue(const QVariant &value, int typeCode)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide the binary rounding of a double: 0.1 shows as 0.1 and
        // not as 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString();
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        // The value's own type picks the format here, not the field's type code.
        return IsoDateText(value.toDateTime());
    default:
        break;
    }
    (void)typeCode;
    return value.toString();
}

QVariant storedValueForEntry(int typeCode, const QString &text, const QLocale &locale)
{
    if (text.isEmpty())
        return QVariant();
    if (typeCode == FieldType::Boolean) {
        const auto yesNo = ParseYesNoText(text, locale);
        // Unreadable text goes on unchanged instead of becoming null, which would silently empty
        // the field.
        return yesNo ? QVariant::fromValue(static_cast<qlonglong>(*yesNo)) : QVariant(text);
    }
    if (IsNumericFieldType(typeCode)) {
        const auto v = ParseNumberText(text, locale);
        if (!v)
            return text;
        // Whole numbers become integers, so "3.0" is stored as 3 while "2.5" stays a double. The
        // limit lies just below 2^53 (about 9.007e15), up to which a double holds every whole
        // number exactly.
        if (*v == std::floor(*v) && std::fabs(*v) < 9.0e15)
            return QVariant::fromValue(static_cast<qlonglong>(*v));
        return *v;
    }
    if (typeCode == FieldType::Date) {
        const auto d = ParseDateText(text, locale);
        if (!d)
            return text;
        return IsoDateText(*d);
    }
    return text;
}

QString imageRecordsSql(const QString &tableName, const QString &imagefileField, const QString &path)
{
    // All three values go into one arg() call: with chained calls, a path containing "%1" could be
    // filled in again.
    return QStringLiteral("SELECT * FROM %1 WHERE %2 = %3")
        .arg(BracketName(tableName), BracketName(imagefileField), SqlTextLiteral(path));
}

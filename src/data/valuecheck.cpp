/*
 * Turns a loosely typed value into the one form a field stores, and a stored value back into text.
 * CheckedFieldValue branches on the field's type; numbers pass through toNumber, and wholeNumber
 * adds rounding and a range check for the integer types. A value that does not fit ends in
 * mismatch, which throws, so a caller gets a storable value or a DbError. An invalid QVariant
 * means no value and passes through without an error in both directions.
 */
#include "data/valuecheck.h"

#include "data/dberror.h"
#include "data/textparse.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// Because this never returns, callers may dereference their optional right after the check that
// calls it.
[[noreturn]] void mismatch(const FieldDef &field, const QVariant &value, const QString &why = QString())
{
    QString shown = value.toString();
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    // The three texts go in through one arg call, so a "%2" typed inside the value stays literal;
    // chained calls would replace it.
    QString text = QStringLiteral("Type mismatch: the value \"%1\" does not fit the field %2 (%3)")
                       .arg(shown, field.Name, FieldTypeName(field.Type));
    if (!why.isEmpty())
        text += QStringLiteral("; ") + why;
    throw DbError(DbError::Kind::TypeMismatch, text + QLatin1Char('.'), field.Name);
}

std::optional<double> toNumber(const QVariant &v, const QLocale &locale)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return v.toDouble();
    case QMetaType::Bool:
        // True counts as -1, the same form a Boolean field stores. A Long field therefore takes
        // true as -1, while a Byte field refuses it as out of range.
        return v.toBool() ? -1.0 : 0.0;
    default:
        break;
    }
    return ParseNumberText(v.toString(), locale);
}

QVariant wholeNumber(const FieldDef &field, const QVariant &value, double lo, double hi, const QLocale &locale)
{
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
        const qlonglong n = value.toLongLong();
        if (n < lo || n > hi)
            mismatch(field, value, QStringLiteral("out of range"));
        return n;
    }
    const auto d = toNumber(value, locale);
    if (!d)
        mismatch(field, value);
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    // The range is tested after rounding, so a Byte takes 255.4 as 255 but refuses 255.5, which
    // becomes 256.
    const double r = std::nearbyint(*d);
    if (r < lo || r > hi)
        mismatch(field, value, QStringLiteral("out of range"));
    return qlonglong(r);
}

} // namespace

QVariant CheckedFieldValue(const FieldDef &field, const QVariant &value, const QLocale &locale)
{
    if (!value.isValid())
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    // Blank text clears a number, date or yes/no field, while the text and binary types keep it as
    // a real value.
    if (isText && field.Type != FieldType::Text && field.Type != FieldType::Memo
        && field.Type != FieldType::Binary && value.toString().trimmed().isEmpty())
        return {};

    switch (field.Type) {
    case FieldType::Boolean: {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? -1 : 0;
        if (isText) {
            const auto yesNo = ParseYesNoText(value.toString(), locale);
            if (!yesNo)
                mismatch(field, value);
            return *yesNo;
        }
        const auto d = toNumber(value, locale);
        if (!d)
            mismatch(field, value);
        return *d != 0 ? -1 : 0;
    }
    case FieldType::Byte:
        return wholeNumber(field, value, 0, 255, locale);
    case FieldType::Integer:
        return wholeNumber(field, value, -32768, 32767, locale);
    case FieldType::Long:
        return wholeNumber(field, value, -2147483648.0, 2147483647.0, locale);
    case FieldType::Currency: {
        const auto d = toNumber(value, locale);
        if (!d || std::fabs(*d) > 922337203685477.0)
            mismatch(field, value);
        // Keeps four decimals: 1.23456 becomes 12345.6, then 12346, then 1.2346.
        return std::round(*d * 10000.0) / 10000.0;
    }
    case FieldType::Single: {
        const auto d = toNumber(value, locale);
        if (!d || std::fabs(*d) > double(std::numeric_limits<float>::max()))
            mismatch(field, value);
        // The trip through float drops the digits a Single cannot hold, so 0.1 becomes about
        // 0.100000001. The range check must come first, since narrowing a larger double is
        // undefined.
        return double(float(*d));
    }
    case FieldType::Double: {
        const auto d = toNumber(value, locale);
        if (!d)
            mismatch(field, value);
        return *d;
    }
    case FieldType::Date: {
        if (value.typeId() == QMetaType::QDate) {
            // A valid QVariant can still hold an invalid date, which would otherwise be stored as
            // empty text.
            if (!value.toDate().isValid())
                mismatch(field, value);
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        }
        if (value.typeId() == QMetaType::QDateTime) {
            if (!value.toDateTime().isValid())
                mismatch(field, value);
            return IsoDateText(value.toDateTime());
        }
        const auto dt = ParseDateText(value.toString(), locale);
        if (!dt)
            mismatch(field, value, QStringLiteral("not a valid date"));
        return IsoDateText(*dt);
    }
    case FieldType::Text: {
        if (value.typeId() == QMetaType::QByteArray)
            mismatch(field, QStringLiteral("(binary data)"));
        const QString t = value.toString();
        // A Size of zero means no limit. The length counts UTF-16 units, so a character outside
        // the basic plane uses two.
        if (field.Size > 0 && t.size() > field.Size)
            mismatch(field, value, QStringLiteral("longer than %1 characters").arg(field.Size));
        return t;
    }
    case FieldType::Binary:
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        return value.toString().toUtf8();
    default:
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        return value.toString();
    }
}

QString ValueText(const QVariant &value, int fieldType)
{
    if (!value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
        // Writes the fewest digits that read back as the same double, with a point in every
        // locale.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::QByteArray:
        // Bytes 0A FF show as "0aff". This is for display: given back to a Binary field, that text
        // is stored as its four characters.
        return QString::fromLatin1(value.toByteArray().toHex());
    default:
        break;
    }
    const QString text = value.toString();
    // Stored text is not typing: a date kept in another spelling is read in the statement
    // dialect's month/day/year form whatever the user's locale.
    if (fieldType == FieldType::Date)
        if (const auto dt = ParseDateText(text, QLocale::c()))
            return IsoDateText(*dt);
    // A date text that cannot be parsed is shown as it stands.
    return text;
}

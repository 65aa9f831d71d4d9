#include "indexing/entryvalues.h"

#include "data/fielddef.h"

#include <cmath>

namespace {

// Two-digit years follow the usual windowing rule rather than Qt's 1900 base.
QDate windowTwoDigitYear(QDate d)
{
    const int yy = d.year() % 100;
    return QDate(yy < 30 ? 2000 + yy : 1900 + yy, d.month(), d.day());
}

std::optional<QDateTime> parseWithFormat(const QString &text, QString format, const QLocale &locale)
{
    const bool twoDigitYear = format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
    const QDateTime dt = locale.toDateTime(text, format);
    if (dt.isValid())
        return twoDigitYear ? QDateTime(windowTwoDigitYear(dt.date()), dt.time()) : dt;
    const QDate d = locale.toDate(text, format);
    if (d.isValid())
        return QDateTime(twoDigitYear ? windowTwoDigitYear(d) : d, QTime(0, 0));
    return std::nullopt;
}

} // namespace

std::optional<double> parseNumberEntry(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    double v = locale.toDouble(t, &ok);
    if (ok && std::isfinite(v))
        return v;
    v = QLocale::c().toDouble(t, &ok);
    if (ok && std::isfinite(v))
        return v;
    return std::nullopt;
}

std::optional<QDateTime> parseDateEntry(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const char *iso : {"yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss",
                            "yyyy-MM-ddTHH:mm"}) {
        const QString f = QString::fromLatin1(iso);
        if (t.size() != f.size())
            continue;
        if (auto r = parseWithFormat(t, f, QLocale::c()))
            return r;
    }
    // The C locale's own short form is month/day/year, as POSIX writes it.
    const QString shortDate = locale.language() == QLocale::C ? QStringLiteral("M/d/yy")
                                                               : locale.dateFormat(QLocale::ShortFormat);
    QStringList formats{shortDate};
    if (!shortDate.contains(QLatin1String("yyyy")))
        formats << QString(shortDate).replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    const QStringList dateOnly = formats;
    for (const QString &f : dateOnly)
        formats << f + u' ' + shortTime;
    for (const QString &f : formats)
        if (auto r = parseWithFormat(t, f, locale))
            return r;
    return std::nullopt;
}

LeaveCheck checkLeavingEntry(int typeCode, const QString &text, const QLocale &locale)
{
    if (text.trimmed().isEmpty())
        return text.isEmpty() ? LeaveCheck::Accept : LeaveCheck::Emptied;
    if (IsNumericFieldType(typeCode) && !parseNumberEntry(text, locale))
        return LeaveCheck::Refuse;
    if (typeCode == FieldType::Date && !parseDateEntry(text, locale))
        return LeaveCheck::Refuse;
    return LeaveCheck::Accept;
}

QString entryTextForValue(const QVariant &value, int typeCode)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString();
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate)
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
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
    if (IsNumericFieldType(typeCode)) {
        const auto v = parseNumberEntry(text, locale);
        if (!v)
            return text;
        if (*v == std::floor(*v) && std::fabs(*v) < 9.0e15)
            return QVariant::fromValue(static_cast<qlonglong>(*v));
        return *v;
    }
    if (typeCode == FieldType::Date) {
        const auto d = parseDateEntry(text, locale);
        if (!d)
            return text;
        return d->time() == QTime(0, 0) ? d->date().toString(Qt::ISODate)
                                        : d->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return text;
}

QString sqlTextLiteral(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
}

QString imageRecordsSql(const QString &tableName, const QString &imagefileField, const QString &path)
{
    return QStringLiteral("SELECT * FROM [%1] WHERE [%2] = %3")
        .arg(tableName, imagefileField, sqlTextLiteral(path));
}

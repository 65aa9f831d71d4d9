/*
 * Turns typed date text into a QDateTime and a QDateTime back into stored text. ParseDateText
 * tries the year-first pattern, then month/day/year, and hands whatever follows the date to
 * parseTime; a bad date or time makes the whole text yield nothing. IsoDateText goes the other way
 * and writes midnight as a plain date.
 */
#include "data/datetext.h"

#include <QRegularExpression>

namespace {

// Goes by the number of digits, not the value: "7" gives 2007, but "0007" stays 7 and
// ParseDateText then refuses it.
int fullYear(const QString &digits)
{
    const int y = digits.toInt();
    if (digits.size() <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

// "10:30", "10:30:15", "10:30 PM", "10 PM"; empty text is midnight.
std::optional<QTime> parseTime(const QString &text)
{
    if (text.isEmpty())
        return QTime(0, 0);
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,2})(?::(\\d{1,2}))?(?::(\\d{1,2}))?\\s*(AM|PM|A|P)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    // A lone number such as "10" is no time: it needs minutes or an AM/PM mark.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(4).isEmpty()))
        return std::nullopt;
    int h = m.captured(1).toInt();
    const int mi = m.captured(2).toInt();
    const int s = m.captured(3).toInt();
    const QString ampm = m.captured(4).toUpper();
    if (!ampm.isEmpty()) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // 12 AM is hour 0 and 12 PM stays 12, while 3 PM becomes 15.
        if (ampm.startsWith(QLatin1Char('A')))
            h = h == 12 ? 0 : h;
        else
            h = h == 12 ? 12 : h + 12;
    }
    const QTime t(h, mi, s);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

} // namespace

std::optional<QDateTime> ParseDateText(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ]\\s*(.*))?$"));
    static const QRegularExpression mdy(QStringLiteral(
        "^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{1,4})(?:\\s+(.*))?$"));

    int y = 0, mo = 0, d = 0;
    QString timeText;
    if (const auto m = iso.match(text); m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        timeText = m.captured(4).trimmed();
    } else if (const auto m2 = mdy.match(text); m2.hasMatch()) {
        if (m2.captured(3).size() == 3)
            return std::nullopt;
        mo = m2.captured(1).toInt();
        d = m2.captured(2).toInt();
        y = fullYear(m2.captured(3));
        timeText = m2.captured(4).trimmed();
    } else {
        return std::nullopt;
    }
    const QDate date(y, mo, d);
    // The lower bound stops years typed with leading zeros, such as "0050-01-01".
    if (!date.isValid() || y < 100)
        return std::nullopt;
    const auto time = parseTime(timeText);
    if (!time)
        return std::nullopt;
    return QDateTime(date, *time);
}

QString IsoDateText(const QDateTime &value)
{
    // Midnight doubles as "no time given", so "1/5/2024 12 AM" comes out as "2024-01-05".
    if (value.time() == QTime(0, 0))
        return value.date().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

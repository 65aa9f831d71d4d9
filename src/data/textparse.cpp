/*
 * Turns text typed by a user into a number, a yes/no value or a date, and writes dates back as ISO
 * text. Each reader trims its input and answers nullopt for blank or unreadable text instead of a
 * default. A date passes through the ISO pattern, then the dotted pattern, then the locale's own
 * form; the hand-written patterns split the text and hand the parts to dateAndTime, which checks
 * day and time together. Yes/no reading falls back on number reading. Nothing is kept between
 * calls but constant patterns and word lists.
 */
#include "data/textparse.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

// Expects 0 to 99: 29 gives 2029 and 30 gives 1930.
int windowedYear(int twoDigits)
{
    return twoDigits < 30 ? 2000 + twoDigits : 1900 + twoDigits;
}

// Goes by the count of digits, not the value: "97" gives 1997, but "0097" gives the year 97, which
// dateAndTime then refuses. Callers turn away three digits first.
int fullYear(const QString &digits)
{
    return digits.size() <= 2 ? windowedYear(digits.toInt()) : digits.toInt();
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
    // The pattern also fits a bare "10", so a text needs minutes or an AM/PM mark to count as a
    // time. Parts left out read as 0.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(4).isEmpty()))
        return std::nullopt;
    int h = m.captured(1).toInt();
    const int mi = m.captured(2).toInt();
    const int s = m.captured(3).toInt();
    const QString ampm = m.captured(4).toUpper();
    if (!ampm.isEmpty()) {
        // On the twelve-hour clock 12 AM is hour 0 and 12 PM stays 12, while 10 PM becomes 22.
        // Hours such as 0 or 13 make no sense beside a mark and are refused.
        if (h < 1 || h > 12)
            return std::nullopt;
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

std::optional<QDateTime> dateAndTime(int y, int mo, int d, const QString &timeText)
{
    const QDate date(y, mo, d);
    // QDate refuses days such as 30 February; the year limit refuses years written as "0097".
    if (!date.isValid() || y < 100)
        return std::nullopt;
    const auto time = parseTime(timeText.trimmed());
    if (!time)
        return std::nullopt;
    return QDateTime(date, *time);
}

std::optional<QDateTime> parseIso(const QString &text)
{
    // Asking for four digits in the year leaves "03-04-1997" to the month/day/year form.
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ]\\s*(.*))?$"));
    const auto m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return dateAndTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4));
}

// Month/day/year with / or -, as POSIX and the statement dialect write dates.
std::optional<QDateTime> parseMonthDayYear(const QString &text)
{
    static const QRegularExpression mdy(QStringLiteral(
        "^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{1,4})(?:\\s+(.*))?$"));
    const auto m = mdy.match(text);
    if (!m.hasMatch() || m.captured(3).size() == 3)
        return std::nullopt;
    return dateAndTime(fullYear(m.captured(3)), m.captured(1).toInt(), m.captured(2).toInt(), m.captured(4));
}

// Day.month.year: wherever dates are written with dots the day comes first, so "03.11.2026"
// is the 3rd of November under every locale.
const QRegularExpression &dottedDate()
{
    static const QRegularExpression dmy(QStringLiteral(
        "^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{1,4})(?:\\s+(.*))?$"));
    return dmy;
}

std::optional<QDateTime> parseWithFormat(const QString &text, const QString &format, const QLocale &locale)
{
    // Qt reads a two-digit year as 19yy; the usual window applies instead.
    const bool twoDigitYear = format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
    auto windowed = [twoDigitYear](QDate d) {
        return twoDigitYear ? QDate(windowedYear(d.year() % 100), d.month(), d.day()) : d;
    };
    const QDateTime dt = locale.toDateTime(text, format);
    if (dt.isValid())
        return QDateTime(windowed(dt.date()), dt.time());
    const QDate d = locale.toDate(text, format);
    if (d.isValid())
        return QDateTime(windowed(d), QTime(0, 0));
    return std::nullopt;
}

// The locale's short date form, also with a four-digit year, each alone or followed by the
// locale's short time form.
std::optional<QDateTime> parseLocaleShortForm(const QString &text, const QLocale &locale)
{
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    QStringList formats{shortDate};
    // Without this test, replacing "yy" in a format that already has "yyyy" would double its year
    // to eight letters.
    if (!shortDate.contains(QLatin1String("yyyy")))
        formats << QString(shortDate).replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    // A copy, because the loop appends to formats and would upset iteration over that same list.
    const QStringList dateOnly = formats;
    for (const QString &f : dateOnly)
        formats << f + u' ' + shortTime;
    for (const QString &f : formats)
        if (auto r = parseWithFormat(text, f, locale))
            return r;
    return std::nullopt;
}

// One row of words; AnyLanguage marks the row that counts under every locale.
struct YesNoWords {
    QLocale::Language language;
    QStringList yes;
    QStringList no;
};

// The words of a language beside the English ones that are always taken.
const QList<YesNoWords> &yesNoWords()
{
    // Unaccented spellings such as "si" and "nao" have entries of their own, since the comparison
    // ignores case but not accents.
    static const QList<YesNoWords> words{
        {QLocale::AnyLanguage, {QStringLiteral("yes"), QStringLiteral("true"), QStringLiteral("on")},
            {QStringLiteral("no"), QStringLiteral("false"), QStringLiteral("off")}},
        {QLocale::German, {QStringLiteral("ja"), QStringLiteral("wahr"), QStringLiteral("ein")},
            {QStringLiteral("nein"), QStringLiteral("falsch"), QStringLiteral("aus")}},
        {QLocale::French, {QStringLiteral("oui"), QStringLiteral("vrai")}, {QStringLiteral("non"), QStringLiteral("faux")}},
        {QLocale::Spanish, {QStringLiteral("sí"), QStringLiteral("si"), QStringLiteral("verdadero")},
            {QStringLiteral("no"), QStringLiteral("falso")}},
        {QLocale::Italian, {QStringLiteral("sì"), QStringLiteral("si"), QStringLiteral("vero")},
            {QStringLiteral("no"), QStringLiteral("falso")}},
        {QLocale::Portuguese, {QStringLiteral("sim"), QStringLiteral("verdadeiro")},
            {QStringLiteral("não"), QStringLiteral("nao"), QStringLiteral("falso")}},
        {QLocale::Dutch, {QStringLiteral("ja"), QStringLiteral("waar"), QStringLiteral("aan")},
            {QStringLiteral("nee"), QStringLiteral("onwaar"), QStringLiteral("uit")}},
    };
    return words;
}

} // namespace

std::optional<int> ParseYesNoText(const QString &input, const QLocale &locale)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (const YesNoWords &w : yesNoWords()) {
        if (w.language != QLocale::AnyLanguage && w.language != locale.language())
            continue;
        for (const QString &word : w.yes)
            if (text.compare(word, Qt::CaseInsensitive) == 0)
                return -1;
        for (const QString &word : w.no)
            if (text.compare(word, Qt::CaseInsensitive) == 0)
                return 0;
    }
    if (const auto n = ParseNumberText(text, locale))
        return *n != 0 ? -1 : 0;
    return std::nullopt;
}

std::optional<double> ParseNumberText(const QString &input, const QLocale &locale)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    double v = locale.toDouble(text, &ok);
    if (ok && std::isfinite(v))
        return v;
    v = QLocale::c().toDouble(text, &ok);
    if (ok && std::isfinite(v))
        return v;
    return std::nullopt;
}

std::optional<QDateTime> ParseDateText(const QString &input, const QLocale &locale)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (auto iso = parseIso(text))
        return iso;
    // A dotted text that is no valid day.month.year is refused, never read another way round.
    if (const auto m = dottedDate().match(text); m.hasMatch()) {
        if (m.captured(3).size() == 3)
            return std::nullopt;
        // Day and month change places here: "03.11.2026" has its month in the second group.
        return dateAndTime(fullYear(m.captured(3)), m.captured(2).toInt(), m.captured(1).toInt(), m.captured(4));
    }
    if (locale.language() == QLocale::C)
        return parseMonthDayYear(text);
    return parseLocaleShortForm(text, locale);
}

QString IsoDateText(const QDateTime &value)
{
    // A value at midnight is written without a time, and ParseDateText reads such text back as
    // midnight.
    if (value.time() == QTime(0, 0))
        return value.date().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

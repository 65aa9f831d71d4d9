#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

// Numbers and dates as users type them. The entry window's check on leaving an entry and the
// check on storing a value both read text through these two functions, so a text that one of
// them takes is never refused by the other.

// The locale's own form first ("1.234,5" under German), then the plain form ("1234.5"), so a
// user may always type a number the way a program would print it. Blank text is no number.
std::optional<double> ParseNumberText(const QString &text, const QLocale &locale = QLocale());

// A yes/no value as users type it: -1 for yes, 0 for no. The words yes/no, true/false and
// on/off in any case, those of the locale's language where it has its own (ja/nein, oui/non,
// ...), or a number, which is yes unless it is 0. Nothing for other text.
std::optional<int> ParseYesNoText(const QString &text, const QLocale &locale = QLocale());

// ISO form first (1997-03-04, optionally with a time), then day.month.year wherever the parts
// are parted by dots (03.11.2026 is the 3rd of November under every locale; a dotted text that
// is no valid day.month.year is no date), then the locale's short date form with an optional
// time. The C locale's short form is month/day/year with / or - between the parts and an
// optional time such as 10:30, 22:30:15 or 10:30 PM; statements write dates in that form
// whatever the user's locale. Two-digit years 00-29 are 2000-2029, 30-99 are 1930-1999.
// Nothing for text that is not a valid date.
std::optional<QDateTime> ParseDateText(const QString &text, const QLocale &locale = QLocale());

// The one stored form: "yyyy-MM-dd", or "yyyy-MM-dd HH:mm:ss" when there is a time of day.
// Text comparison of these orders them by time.
QString IsoDateText(const QDateTime &value);

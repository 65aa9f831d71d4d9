#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Dates as users type them (month/day/year, 2- or 4-digit years, optional time with AM/PM)
// and as ISO 8601 (yyyy-mm-dd, optional time). Two-digit years 00-29 are 2000-2029, 30-99 are
// 1930-1999. Returns nothing for text that is not a valid date.
std::optional<QDateTime> ParseDateText(const QString &text);

// The one stored form: "yyyy-MM-dd", or "yyyy-MM-dd HH:mm:ss" when there is a time of day.
// Text comparison of these orders them by time.
QString IsoDateText(const QDateTime &value);

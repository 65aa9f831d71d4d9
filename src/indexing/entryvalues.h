#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

// Texts of the record entry window and the field values behind them.

// Numbers as the user's locale writes them ("1.234,5") or in the plain form ("1234.5").
std::optional<double> parseNumberEntry(const QString &text, const QLocale &locale = QLocale::system());

// Dates in ISO form (2026-12-13, optionally with a time) or in the locale's short date form.
// Two-digit years 00-29 are 2000-2029, 30-99 are 1930-1999.
std::optional<QDateTime> parseDateEntry(const QString &text, const QLocale &locale = QLocale::system());

// What happens when an entry loses the focus.
enum class LeaveCheck {
    Accept,  // kept as typed
    Emptied, // blanks only: the entry becomes empty
    Refuse,  // not a number or date its field needs: beep, the focus stays
};
LeaveCheck checkLeavingEntry(int typeCode, const QString &text, const QLocale &locale = QLocale::system());

// The text an entry shows for a stored value: dates in ISO form, numbers in the plain form.
QString entryTextForValue(const QVariant &value, int typeCode);

// The value stored for an entry's text. Empty text is null. A number or date that does not
// parse is passed on as typed, so that the store refuses it as a type mismatch.
QVariant storedValueForEntry(int typeCode, const QString &text, const QLocale &locale = QLocale::system());

// A text literal of the statement dialect: in apostrophes, every apostrophe inside doubled.
QString sqlTextLiteral(const QString &text);

// The SELECT of all records of a table whose image file field holds the path.
QString imageRecordsSql(const QString &tableName, const QString &imagefileField, const QString &path);

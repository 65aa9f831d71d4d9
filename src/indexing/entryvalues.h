#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

// Texts of the record entry window and the field values behind them.

// What happens when an entry loses the focus. Numbers and dates are read by the same functions
// as the store reads them (data/textparse.h), so the two agree on which texts are numbers and
// dates and on what they mean.
enum class LeaveCheck {
    Accept,  // kept as typed
    Emptied, // blanks only: the entry becomes empty
    Refuse,  // not a number or date its field needs: beep, the focus stays
};
LeaveCheck checkLeavingEntry(int typeCode, const QString &text, const QLocale &locale = QLocale());

// What an entry of the field type takes, as the cue of a refused value says it ("a whole
// number"); for text of a known size, how long it may be; empty for other types.
QString expectedEntryText(int typeCode, int size = 0);

// The text an entry shows for a stored value: dates in ISO form, numbers in the plain form.
QString entryTextForValue(const QVariant &value, int typeCode);

// The value stored for an entry's text. Empty text is null. A number or date that does not
// parse is passed on as typed, so that the store refuses it as a type mismatch.
QVariant storedValueForEntry(int typeCode, const QString &text, const QLocale &locale = QLocale());

// The SELECT of all records of a table whose image file field holds the path.
QString imageRecordsSql(const QString &tableName, const QString &imagefileField, const QString &path);

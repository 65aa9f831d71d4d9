#pragma once

#include "data/fielddef.h"

#include <QLocale>
#include <QVariant>

// Converts a value for storage in a field, or throws DbError(TypeMismatch) naming the field.
// Null stays null; blank text in a field that is not text or memo is null; numbers and dates
// typed as text are read as the entry window reads them (textparse.h), under the given locale;
// dates become ISO text; yes/no becomes -1/0; text longer than the field's size is refused.
QVariant CheckedFieldValue(const FieldDef &field, const QVariant &value, const QLocale &locale = QLocale());

// A value as text for entry fields, grids and exports: empty for null, dates of a date/time
// field in ISO form, numbers in their shortest exact form.
QString ValueText(const QVariant &value, int fieldType = FieldType::Memo);

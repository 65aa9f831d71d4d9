#pragma once

#include "data/fielddef.h"

#include <QList>
#include <QString>

// A table of the database: its name with the letters as the database has them, and its fields
// in table order.
struct TableDef {
    QString Name;
    QList<FieldDef> Fields;

    int fieldCount() const { return int(Fields.size()); }
    const FieldDef &field(int i) const { return Fields.at(i); }
    // 0-based position of the field, matched without regard to case; -1 when missing.
    int fieldIndex(const QString &name) const
    {
        for (int i = 0; i < Fields.size(); ++i)
            if (Fields.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

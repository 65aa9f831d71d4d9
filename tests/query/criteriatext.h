#pragma once

#include "query/querysql.h"

#include <QStringList>

// Criteria written as the window's boxes show them, "Field|OPERATOR|filter" per criterion: an
// empty field or operator is a box with nothing chosen, an empty text a criterion left alone.
inline void setCriteria(QuerySearch &s, const QStringList &criteria)
{
    for (int k = 0; k < criteria.size() && k < 3; ++k) {
        if (criteria.at(k).isEmpty())
            continue;
        const QString field = criteria.at(k).section(u'|', 0, 0);
        const QString op = criteria.at(k).section(u'|', 1, 1);
        QueryCriterion &c = s.criteria.at(k);
        c.filter = criteria.at(k).section(u'|', 2);
        c.field = -1;
        for (int i = 0; i < s.fields.size(); ++i)
            if (s.fields.at(i).Name == field)
                c.field = i;
        c.op = op.isEmpty() ? -1 : int(QueryOperatorNames().indexOf(op));
    }
}

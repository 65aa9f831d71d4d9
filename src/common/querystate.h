#pragma once

#include <QString>

// The query window's last search.
struct QueryState {
    int ImagefileColumn = -1;
    QString LastQuerySql;
};

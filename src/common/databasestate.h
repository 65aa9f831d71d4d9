#pragma once

#include <QString>

// The database and table the program works on.
struct DatabaseState {
    QString DatabasePath;
    QString TableName;
    QString DatabaseDirectory;
};

#pragma once

#include <QString>
#include <QStringList>

// What start-up learns about the program itself and the master window shows.
struct ProgramState {
    QString ApplicationTitle = QStringLiteral("Tabulion Documents 5.2");
    QString VersionDate = QStringLiteral(" (2-Aug-97)");
    QString AppDirectory; // always ends in a separator
    QString ExecutableBaseName = QStringLiteral("papyrion");
    QString IniFilePath;
    QString HelpFilePath;
    int ScreenColorBits = 24;
    QStringList GraphicsFormats;
    bool NoDatabaseNotice = false;
};

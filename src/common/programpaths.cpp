#include "common/programpaths.h"

#include "common/appdirectory.h"
#include "common/appstate.h"

void SetProgramPaths(AppState &state, const QString &executableDirectory,
                     const QString &executableBaseName, const QString &homeOverride)
{
    state.AppDirectory = appDirectoryFor(executableDirectory, homeOverride);
    state.ExecutableBaseName = executableBaseName;
    state.IniFilePath = state.AppDirectory + executableBaseName + QStringLiteral(".ini");
    state.HelpFilePath = state.AppDirectory + executableBaseName + QStringLiteral(".hlp");
}

QString takeHomeOption(QStringList &arguments)
{
    QString home;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--home") && i + 1 < arguments.size()) {
            home = arguments[i + 1];
            arguments.remove(i, 2);
            --i;
        } else if (arguments[i].startsWith(QLatin1String("--home="))) {
            home = arguments[i].mid(7);
            arguments.removeAt(i);
            --i;
        }
    }
    return home;
}

#include "common/programpaths.h"

#include "common/moduledirectories.h"

#include "common/appdirectory.h"
#include "common/appstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

void SetProgramPaths(AppState &state, const QString &executableDirectory,
    const QString &executableBaseName, const QString &homeOverride)
{
    state.program.AppDirectory = appDirectoryFor(executableDirectory,
        homeOverride.isEmpty() ? installedHomeFor(executableDirectory, executableBaseName)
                               : homeOverride);
    state.program.ExecutableBaseName = executableBaseName;
    state.program.IniFilePath = state.program.AppDirectory + executableBaseName + QStringLiteral(".ini");
    state.program.HelpFilePath = helpFileFor(state.program.AppDirectory, executableDirectory, executableBaseName);
}

QString installedHomeFor(const QString &executableDirectory, const QString &executableBaseName)
{
    const QDir exe(executableDirectory);
    // A settings file beside the program keeps that directory the home, as in the build folder.
    if (QFileInfo::exists(exe.filePath(executableBaseName + QStringLiteral(".ini"))))
        return QString();
    if (exe.dirName() != QLatin1String("bin") || !QFileInfo(exe.filePath(QStringLiteral("../share/papyrion"))).isDir())
        return QString();
    // Installed under a prefix (often not writable for the user): each user keeps the settings
    // and the demo archive in a folder of their own.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return QString();
    const QString home = QDir(data).filePath(QStringLiteral("papyrion"));
    if (!QDir().mkpath(home))
        return QString();
    return home;
}

QString helpFileFor(const QString &appDirectory, const QString &executableDirectory, const QString &executableBaseName)
{
    const QString name = executableBaseName + QStringLiteral(".hlp");
    const QString own = appDirectory + name;
    const QDir exe(executableDirectory);
    // An installed program keeps its data apart from the executable, in the prefix's share
    // folder; a program home (--home) or the build folder has the manual beside it.
    const QString candidates[] = {own, exe.filePath(name),
        QDir::cleanPath(exe.filePath(QStringLiteral("../share/papyrion/") + name))};
    for (const QString &path : candidates)
        if (QFileInfo::exists(path))
            return path;
    // Where none is found, the message names the place the manual belongs.
    return own;
}

QStringList moduleDirectoriesFor(const QString &executableDirectory, const QString &configuredDirectory,
    const QString &overrideDirectory)
{
    QStringList dirs;
    for (const std::string &dir : ModuleDirectoryCandidates(QFile::encodeName(executableDirectory).toStdString(),
             QFile::encodeName(configuredDirectory).toStdString(),
             QFile::encodeName(overrideDirectory).toStdString()))
        dirs << QFile::decodeName(QByteArray::fromStdString(dir));
    return dirs;
}

QString runningExecutableDirectory()
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!exe.isEmpty())
        return QFileInfo(exe).absolutePath();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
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

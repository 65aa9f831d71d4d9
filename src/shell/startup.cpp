#include "shell/startup.h"

#include "common/appstate.h"
#include "common/settings.h"
#include "common/numbertext.h"

#include <QDir>
#include <QFile>

StartupOutcome RunStartup(AppState &state, const StartupEnvironment &env)
{
    StartupOutcome out;
    state.ApplicationTitle = QStringLiteral("Tabulion Documents 5.2");
    state.VersionDate = QStringLiteral(" (2-Aug-97)");
    state.CommitFormat = QStringLiteral("TIF");
    state.ScreenColorBits = env.screenColorBits;

    state.ImageWindowSlots = QVector<QPointer<QObject>>(2);
    state.ImageSlotState = QVector<int>(2, 0);
    state.ImageSlotState[1] = -1;

    state.GraphicsFormats = graphicsFormatNames();

    LoadSettings(state, env.screenWidthTwips, env.screenHeightTwips);
    ReadDatabaseChoice(state);

    out.showSubstituteDrive = !state.SubstituteDrive.isEmpty();

    QFile probe(state.AppDirectory + QStringLiteral("database.exe"));
    out.databaseProgramPresent = probe.open(QIODevice::ReadOnly);

    state.CurrentMagnification = numbertext::clampInt16(numbertext::roundHalfEven(state.DefaultMagnification));
    if (state.CurrentMagnification == 0)
        state.CurrentMagnification = 48;

    if (!state.DatabasePath.isEmpty() && !state.TableName.isEmpty()) {
        switch (state.StartupWindow) {
        case 1: out.startWindow = StartWindow::DefaultImage; break;
        case 2: out.startWindow = StartWindow::Query; break;
        case 3: out.startWindow = StartWindow::DataEdit; break;
        default: break;
        }
    } else {
        state.NoDatabaseNotice = true;
    }
    return out;
}

void ReadDatabaseChoice(AppState &state)
{
    state.DatabasePath = ReadSetting(state, QStringLiteral("Database"), QStringLiteral("Database"), QString(), PathSettingCapacity);
    state.TableName = ReadSetting(state, QStringLiteral("Database"), QStringLiteral("Table"), QString(), 30);
}

ToolbarLayout layoutToolbar(int buttonCount, int buttonWidth, int buttonHeight)
{
    ToolbarLayout l;
    int left = 60;
    for (int i = 0; i < buttonCount; ++i) {
        if (i > 0)
            left += buttonWidth + (i == 10 ? 360 : 0);
        l.buttonLeft.append(left);
    }
    l.stripHeight = buttonHeight + 60;
    l.helpboxLeft = l.buttonLeft.isEmpty() ? 60 : l.buttonLeft.last() + 600;
    return l;
}

QString masterCaption(const AppState &state)
{
    return state.ApplicationTitle + QStringLiteral("   ") + state.DatabasePath;
}

QStringList imageFileArguments(const QStringList &args, const QString &workingDirectory)
{
    QStringList files;
    bool optionsEnded = false;
    const QDir base(workingDirectory);
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (a.isEmpty() || (!optionsEnded && a.startsWith(QLatin1Char('-'))))
            continue;
        files << QDir::cleanPath(base.absoluteFilePath(a));
    }
    return files;
}

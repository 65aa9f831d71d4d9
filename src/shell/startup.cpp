/*
 * Fills the shared state at start-up and works out the toolbar geometry, the caption and the image
 * files on the command line. RunStartup sets the fixed values, loads the settings and the database
 * choice, and then derives the magnification and the start window from them. It opens no window:
 * the choice goes back in a StartupOutcome for the caller to act on.
 */
#include "shell/startup.h"

#include "common/appstate.h"
#include "common/settings.h"
#include "common/numbertext.h"

#include <QDir>
#include <QFile>

StartupOutcome RunStartup(AppState &state, const StartupEnvironment &env)
{
    StartupOutcome out;
    state.program.ApplicationTitle = QStringLiteral("Tabulion Documents 5.2");
    state.program.VersionDate = QStringLiteral(" (2-Aug-97)");
    state.indexing.CommitFormat = QStringLiteral("TIF");
    state.program.ScreenColorBits = env.screenColorBits;

    state.imaging.ImageWindowSlots = QVector<QPointer<QObject>>(2);
    // Runs parallel to the window slots above: slot 0 counts as in use from the start, although
    // its pointer is still null.
    state.imaging.ImageSlotState = {SlotState::InUse, SlotState::Free};

    state.program.GraphicsFormats = graphicsFormatNames();

    // The steps below read the preferences and database names these two calls fill in, so they
    // must stay after them.
    LoadSettings(state, env.screenWidthTwips, env.screenHeightTwips);
    ReadDatabaseChoice(state);

    out.showSubstituteDrive = !state.preferences.SubstituteDrive.isEmpty();

    // Opened rather than tested for existence, so an unreadable file counts as absent. The name is
    // appended without a separator, so AppDirectory must end in one.
    QFile probe(state.program.AppDirectory + QStringLiteral("database.exe"));
    out.databaseProgramPresent = probe.open(QIODevice::ReadOnly);

    // A setting that rounds to 0, such as 0.4, ends up as 48 through the test below.
    state.imaging.CurrentMagnification = numbertext::clampInt16(numbertext::roundHalfEven(state.preferences.DefaultMagnification));
    if (state.imaging.CurrentMagnification == 0)
        state.imaging.CurrentMagnification = 48;

    // A start window needs both a database path and a table name. With either empty the preference
    // is ignored and the notice is raised for the master window to show later. Values outside 1 to
    // 3 keep the outcome's default, None.
    if (!state.database.DatabasePath.isEmpty() && !state.database.TableName.isEmpty()) {
        switch (state.preferences.StartupWindow) {
        case 1:
            out.startWindow = StartWindow::DefaultImage;
            break;
        case 2:
            out.startWindow = StartWindow::Query;
            break;
        case 3:
            out.startWindow = StartWindow::DataEdit;
            break;
        default:
            break;
        }
    } else {
        state.program.NoDatabaseNotice = true;
    }
    return out;
}

void ReadDatabaseChoice(AppState &state)
{
    state.database.DatabasePath = ReadSetting(state, QStringLiteral("Database"), QStringLiteral("Database"), QString(), PathSettingCapacity);
    state.database.TableName = ReadSetting(state, QStringLiteral("Database"), QStringLiteral("Table"), QString(), 30);
}

ToolbarLayout layoutToolbar(int buttonCount, int buttonWidth, int buttonHeight)
{
    ToolbarLayout l;
    int left = 60;
    for (int i = 0; i < buttonCount; ++i) {
        // With a width of 360, button 9 lies at 3300, button 10 at 4020 after the extra gap,
        // button 16 at 6180 and the help box at 6780.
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
    return state.program.ApplicationTitle + QStringLiteral("   ") + state.database.DatabasePath;
}

QStringList imageFileArguments(const QStringList &args, const QString &workingDirectory)
{
    QStringList files;
    bool optionsEnded = false;
    const QDir base(workingDirectory);
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // Just the first "--" is taken off; a second one counts as a file name. From /work, "-x
        // a.tif -- -b.tif" gives /work/a.tif and /work/-b.tif.
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // An empty argument would otherwise resolve to the working directory itself.
        if (a.isEmpty() || (!optionsEnded && a.startsWith(QLatin1Char('-'))))
            continue;
        files << QDir::cleanPath(base.absoluteFilePath(a));
    }
    return files;
}

/*
 * Reads and writes preferences in the settings file named by AppState and turns their texts into
 * the numbers, sizes and lists that the windows use. Reads build on each other: ReadSetting gives
 * trimmed text, ReadNumberSetting its leading number, ReadIntSetting that number rounded and
 * limited. LoadSettings fills the preferences first and derives window sizes and magnifications
 * last, since these need values just read. The document directory functions keep numbered pairs of
 * database and directory, searched from 1 up to the first free number, beside the one directory in
 * use.
 */
#include "common/settings.h"

#include "common/appstate.h"
#include "common/inifile.h"
#include "common/log.h"
#include "common/numbertext.h"

#include <QFileInfo>

QString ReadSetting(const AppState &state, const QString &section, const QString &key,
    const QString &defaultValue, int capacity)
{
    QString v = IniFile(state.program.IniFilePath).read(section, key, defaultValue, capacity).trimmed();
    if (v.endsWith(QChar(0)))
        v.chop(1);
    return v;
}

double ReadNumberSetting(const AppState &state, const QString &section, const QString &key,
    const QString &defaultValue, int capacity)
{
    return numbertext::leadingNumber(ReadSetting(state, section, key, defaultValue, capacity));
}

int ReadIntSetting(const AppState &state, const QString &section, const QString &key,
    const QString &defaultValue, int capacity)
{
    // Rounding comes before the 16-bit limit; halves go to the even neighbour, so 2.5 gives 2 and
    // 3.5 gives 4.
    return numbertext::clampInt16(numbertext::roundHalfEven(ReadNumberSetting(state, section, key, defaultValue, capacity)));
}

bool WriteSetting(const AppState &state, const QString &section, const QString &key,
    const QString &value)
{
    // The program goes on without the write (a read-only program directory, a full disk), so
    // the failure is only logged.
    if (IniFile(state.program.IniFilePath).write(section, key, value))
        return true;
    qCWarning(lcCommon) << "could not write setting" << section << key << "to" << state.program.IniFilePath;
    return false;
}

namespace {

const QString DocumentDirectoriesSection = QStringLiteral("DocumentDirectories");

// Paths as keys would meet the settings file's rules (names without regard to case, no "="),
// so the pairs are numbered; the number of the database's pair, or of the first free one.
int documentDirectorySlot(const AppState &state, const QString &databasePath, bool *found)
{
    // The pairs hold absolute paths, so a relative path is made absolute before the comparison,
    // which goes by the exact text.
    const QString wanted = QFileInfo(databasePath).absoluteFilePath();
    // The first empty number ends the search, so the pairs must have no gaps: with Database1 and
    // Database2 filled, an unknown database gets n = 3 and found = false.
    for (int n = 1;; ++n) {
        const QString db = ReadSetting(state, DocumentDirectoriesSection, QStringLiteral("Database%1").arg(n), QString(),
            PathSettingCapacity);
        if (db.isEmpty() || db == wanted) {
            *found = !db.isEmpty();
            return n;
        }
    }
}

} // namespace

QString RememberedDocumentDirectory(const AppState &state, const QString &databasePath)
{
    if (databasePath.trimmed().isEmpty())
        return {};
    bool found = false;
    const int n = documentDirectorySlot(state, databasePath, &found);
    return found ? ReadSetting(state, DocumentDirectoriesSection, QStringLiteral("DestFile%1").arg(n), QString(),
               PathSettingCapacity)
                 : QString();
}

bool RememberDocumentDirectory(const AppState &state, const QString &databasePath, const QString &directory)
{
    // A blank path names no database and must not take up a number.
    if (databasePath.trimmed().isEmpty())
        return false;
    bool found = false;
    const int n = documentDirectorySlot(state, databasePath, &found);
    // With nothing stored and nothing to store, no number is used up. A known database does get
    // the empty directory written over its old one.
    if (!found && directory.isEmpty())
        return true;
    // The directory first: a pair cut short by a failed write names no database.
    return WriteSetting(state, DocumentDirectoriesSection, QStringLiteral("DestFile%1").arg(n), directory)
        && (found
            || WriteSetting(state, DocumentDirectoriesSection, QStringLiteral("Database%1").arg(n),
                QFileInfo(databasePath).absoluteFilePath()));
}

QString SwitchDocumentDirectory(AppState &state, const QString &previousDatabase, const QString &newDatabase)
{
    // Read before anything is written, because DestFile still names the old database's directory
    // here and is overwritten below.
    const QString current = ReadSetting(state, QStringLiteral("EditSetup"), QStringLiteral("DestFile"), QString(),
        PathSettingCapacity);
    // A blank previous database never counts as the same one, so a first choice still looks up the
    // new database's directory.
    if (QFileInfo(previousDatabase).absoluteFilePath() == QFileInfo(newDatabase).absoluteFilePath()
        && !previousDatabase.trimmed().isEmpty())
        return current;
    // The result is ignored: a blank previous database stores nothing, and a failed write must not
    // hold up the switch.
    RememberDocumentDirectory(state, previousDatabase, current);
    const QString next = RememberedDocumentDirectory(state, newDatabase);
    WriteSetting(state, QStringLiteral("EditSetup"), QStringLiteral("DestFile"), next);
    // The state has to follow the settings file, or the running program would go on with the old
    // database's directory.
    state.indexing.DocumentDirectory = next;
    return next;
}

int deriveImageWindowSize(double settingValue, double screenTwips, double margin)
{
    double size = settingValue;
    // A value above 2 and up to 100 is a percentage of the screen: 75 on 15360 twips with a margin
    // of 60 gives 11520 - 60 = 11460. A value outside that range, such as 9000, is passed on
    // without scaling and without the margin.
    if (settingValue > 2 && settingValue <= 100)
        size = screenTwips * settingValue / 100.0 - margin;
    return numbertext::clampInt16(numbertext::roundHalfEven(size));
}

std::array<std::optional<double>, 10> parseMagnificationList(const QString &text)
{
    std::array<std::optional<double>, 10> mags{};
    QString rest = text.trimmed();
    // A text of at most two characters, "48" for example, is not taken as a list; the six defaults
    // fill slots 0 to 5 and the other four stay without a value.
    if (rest.size() <= 2) {
        const double defaults[] = {32, 48, 96, 150, 200, 300};
        for (int i = 0; i < 6; ++i)
            mags[i] = defaults[i];
        return mags;
    }
    // Values beyond the tenth have no slot and are dropped.
    size_t next = 0;
    while (!rest.isEmpty() && next < mags.size()) {
        int comma = rest.indexOf(u',');
        if (comma >= 0) {
            // A part in front of a comma takes a slot even when it reads as 0, while the last part
            // takes one only when it is not 0. "32,48," fills two slots, since nothing is left
            // after the second comma.
            mags[next++] = numbertext::leadingNumber(rest.left(comma));
            rest = rest.mid(comma + 1);
        } else {
            double v = numbertext::leadingNumber(rest);
            if (v != 0)
                mags[next++] = v;
            break;
        }
    }
    return mags;
}

void LoadSettings(AppState &s, double screenWidthTwips, double screenHeightTwips)
{
    const QString W = QStringLiteral("Windows");
    // A capacity of 5 keeps at most four characters, so "12.75" is read as 12.7.
    s.preferences.StartupWidthPercent = ReadNumberSetting(s, W, QStringLiteral("Width"), QStringLiteral("75"), 5);
    s.preferences.StartupHeightPercent = ReadNumberSetting(s, W, QStringLiteral("Height"), QStringLiteral("90"), 5);
    s.preferences.StartupWindowState = ReadIntSetting(s, W, QStringLiteral("State"), QStringLiteral("2"), 5);
    s.preferences.DefaultMagnification = ReadNumberSetting(s, W, QStringLiteral("Magnification"), QStringLiteral("48"), 5);
    s.preferences.StartupWindow = ReadIntSetting(s, W, QStringLiteral("Startup"), QString(), 20);
    s.preferences.MagnificationListText = ReadSetting(s, W, QStringLiteral("MagnificationList"),
        QStringLiteral("32,48,96,150,200,300"), 100);
    // Held in lower case, so whoever searches these options must use lower case too.
    s.preferences.SetupOptions = ReadSetting(s, W, QStringLiteral("Options"), QString(), 100).toLower();
    s.preferences.ScaleMethod = ReadIntSetting(s, W, QStringLiteral("ScaleMethod"), QStringLiteral("3"), 5);
    s.preferences.NewFrameMethod = ReadIntSetting(s, W, QStringLiteral("NewFrameMethod"), QStringLiteral("0"), 5);
    s.preferences.LastImageDirectory = ReadSetting(s, W, QStringLiteral("InitDir"), QString(), PathSettingCapacity);

    const QString P = QStringLiteral("Print");
    s.preferences.PrintLeftOffset = ReadNumberSetting(s, P, QStringLiteral("LeftOffset"), QStringLiteral("0"), 5);
    s.preferences.PrintTopOffset = ReadNumberSetting(s, P, QStringLiteral("TopOffset"), QStringLiteral("0"), 5);
    s.preferences.PrintScale = ReadNumberSetting(s, P, QStringLiteral("Scale"), QStringLiteral("0"), 5);

    const QString D = QStringLiteral("Database");
    s.preferences.SubstituteDrive = ReadSetting(s, D, QStringLiteral("Substitution"), QString(), PathSettingCapacity);
    s.preferences.SubstituteDriveSetting = s.preferences.SubstituteDrive;
    s.preferences.FixedPath = ReadSetting(s, D, QStringLiteral("FixedPath"), QString(), PathSettingCapacity);
    s.preferences.ScannerDevice = ReadSetting(s, QStringLiteral("Scanner"), QStringLiteral("Device"), QString(), 100);

    // The margins of 60 and 1020 twips count only when the setting is a percentage, as the
    // defaults 75 and 90 are.
    s.preferences.ImageWindowWidth = deriveImageWindowSize(s.preferences.StartupWidthPercent, screenWidthTwips, 60);
    s.preferences.ImageWindowHeight = deriveImageWindowSize(s.preferences.StartupHeightPercent, screenHeightTwips, 1020);
    s.preferences.MagnificationList = parseMagnificationList(s.preferences.MagnificationListText);
}

QStringList graphicsFormatNames()
{
    // The "(res)" entries hold positions 5 to 9, so that gif stays at 10 and TIFF at 14; dropping
    // one would shift the names behind it.
    return {QStringLiteral("tif"), QStringLiteral("bmp"), QStringLiteral("pcx"),
        QStringLiteral("dcx"), QStringLiteral("jpg"), QStringLiteral("(res)"),
        QStringLiteral("(res)"), QStringLiteral("(res)"), QStringLiteral("(res)"),
        QStringLiteral("(res)"), QStringLiteral("gif"), QStringLiteral("tga"),
        QStringLiteral("img"), QStringLiteral("COPY"), QStringLiteral("TIFF")};
}

void ExitWithSettingsSave(AppState &state)
{
    // An empty directory is not written, so the one stored earlier stays. The write has to come
    // before exitProcess(), which ends the program.
    if (!state.preferences.LastImageDirectory.isEmpty())
        WriteSetting(state, QStringLiteral("Windows"), QStringLiteral("InitDir"), state.preferences.LastImageDirectory);
    state.exitProcess(0);
}

#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

struct AppState;

// Text rule of every settings read: the value cut to capacity - 1 characters, trimmed, and one
// trailing NUL dropped.
//
// Keys that hold paths are read with this capacity, that is whole: a directory cut to a fixed
// length would be written back cut on exit and lost for good.
inline constexpr int PathSettingCapacity = 32768;
QString ReadSetting(const AppState &state, const QString &section, const QString &key,
    const QString &defaultValue, int capacity);
// Numeric reads take the leading number of that text.
double ReadNumberSetting(const AppState &state, const QString &section, const QString &key,
    const QString &defaultValue, int capacity);
// Integer reads round that number halves to even into the 16-bit range.
int ReadIntSetting(const AppState &state, const QString &section, const QString &key,
    const QString &defaultValue, int capacity);

// Writes one key; callers ignore failures, the result is for those that care.
bool WriteSetting(const AppState &state, const QString &section, const QString &key,
    const QString &value);

// The document directory belongs to the archive: the one last used with each database is kept in
// section "DocumentDirectories" (pairs DatabaseN / DestFileN), beside "EditSetup"/"DestFile",
// which goes on naming the directory of the database chosen now.
// Empty when nothing is remembered for the database.
QString RememberedDocumentDirectory(const AppState &state, const QString &databasePath);
bool RememberDocumentDirectory(const AppState &state, const QString &databasePath, const QString &directory);
// Another database takes the place of the one the settings name: the directory in "DestFile" is
// remembered for the old database, and the new one's directory (or none) becomes "DestFile" and
// the shared DocumentDirectory. Returns the new one's directory. Choosing the same database again
// changes nothing.
QString SwitchDocumentDirectory(AppState &state, const QString &previousDatabase, const QString &newDatabase);

// Reads the general preferences into the state and derives the image window size and the
// magnification list. Screen sizes are in twips.
void LoadSettings(AppState &state, double screenWidthTwips, double screenHeightTwips);

// The derivations of LoadSettings, on their own for the windows that repeat them.
int deriveImageWindowSize(double settingValue, double screenTwips, double margin);
std::array<std::optional<double>, 10> parseMagnificationList(const QString &text);

// The names of the graphics formats offered for commits, in list order.
QStringList graphicsFormatNames();

// The exit of the master and image windows: remembers the browsing directory, then ends at once.
void ExitWithSettingsSave(AppState &state);

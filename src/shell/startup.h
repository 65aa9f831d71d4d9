#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

struct AppState;

// What the display and the file system told start-up; the window layer asks them.
struct StartupEnvironment {
    int screenColorBits = 24;
    double screenWidthTwips = 15360;
    double screenHeightTwips = 11520;
};

// The window that start-up opens after the master window.
enum class StartWindow { None,
    DefaultImage,
    Query,
    DataEdit };

struct StartupOutcome {
    StartWindow startWindow = StartWindow::None;
    bool showSubstituteDrive = false;
    bool databaseProgramPresent = false;
};

// Start-up before any window is drawn: fills the shared state from the settings file and
// decides the start window. The program paths must already be set.
StartupOutcome RunStartup(AppState &state, const StartupEnvironment &env);

// The database and table the settings file names, into DatabasePath and TableName.
void ReadDatabaseChoice(AppState &state);

// Toolbar geometry in twips: seventeen buttons in a row with a gap before the page buttons.
struct ToolbarLayout {
    QVector<int> buttonLeft;
    int stripHeight = 0;
    int helpboxLeft = 0;
};
ToolbarLayout layoutToolbar(int buttonCount, int buttonWidth, int buttonHeight);

// Text of the master window's caption: title, three blanks, database path.
QString masterCaption(const AppState &state);

// The image files named on the command line (the program name and the options already taken
// off are not among args[1..]): every argument that is not an option, made absolute against
// workingDirectory; after "--" every argument is a file, even one starting with a dash.
QStringList imageFileArguments(const QStringList &args, const QString &workingDirectory);

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class Prompter;

// The state shared by the whole run: one instance in the program, a fresh one in every test.
// Windows receive it by reference; nothing else of the program is global.
struct AppState {
    // Start-up and master window
    QString ApplicationTitle = QStringLiteral("Tabulion Documents 5.2");
    QString VersionDate = QStringLiteral(" (2-Aug-97)");
    QString AppDirectory;   // always ends in a separator
    QString ExecutableBaseName = QStringLiteral("papyrion");
    QString IniFilePath;
    QString HelpFilePath;
    int ScreenColorBits = 24;
    QStringList GraphicsFormats;
    bool NoDatabaseNotice = false;

    // General preferences, filled by LoadSettings
    double StartupWidthPercent = 75;
    double StartupHeightPercent = 90;
    int StartupWindowState = 2;
    double DefaultMagnification = 48;
    int StartupWindow = 0;
    QString MagnificationListText;
    std::array<std::optional<double>, 10> MagnificationList{};
    QString SetupOptions; // lower-cased
    int ScaleMethod = 3;
    int NewFrameMethod = 0;
    QString LastImageDirectory;
    double PrintLeftOffset = 0;
    double PrintTopOffset = 0;
    double PrintScale = 0;
    QString SubstituteDrive;
    QString SubstituteDriveSetting;
    QString FixedPath;
    QString ScannerDevice;
    int ImageWindowWidth = 0;  // twips; 1 and 2 are the state codes minimised and maximised
    int ImageWindowHeight = 0;

    // Database selection
    QString DatabasePath;
    QString TableName;
    QString DatabaseDirectory;

    // Record entry and commit
    int CurrentEntryIndex = 0;
    int ChainAborted = 0;
    QString DocumentDirectory;
    QString CommitFormat = QStringLiteral("TIF");
    double CommitFormatIndex = 99;
    QString RememberedFileName;          // the commit file name box, kept across reloads
    std::array<QString, 16> RepeatValues; // last values saved in the first 16 entries
    std::array<QString, 16> TemplateValues; // the first 16 entries as Create Template found them
    // The AutoText database once a lookup opened it; kept open until the program ends.
    std::shared_ptr<void> AutoTextDatabase;
    QString LastActivatedImage;          // image of the entry window's last record lookup

    // Query
    int ImagefileColumn = -1;
    QString LastQuerySql;

    // Image windows
    // Index 0 is unused: slots count from 1. A slot keeps its window after the window closes,
    // so that the next allocation of the slot reuses it.
    QVector<QPointer<QObject>> ImageWindowSlots = QVector<QPointer<QObject>>(2);
    QVector<int> ImageSlotState{0, -1};  // -1 free, 0 in use
    QPointer<QObject> ActiveImageWindow; // the image window activated last
    QString CurrentImageFile;
    QString PageStatusText;
    int CurrentMagnification = 48;
    bool FitToWindow = false;
    QString ImageFileToOpen;
    QString LastImageFile;
    QString PendingImageAction;         // "copy", "zoom", "blankout" or empty
    std::array<float, 4> LastSelection{}; // left, top, right, bottom in image pixels

    // Printing
    QString ChosenPrinter;
    QString ChosenPaperBin;
    int ChosenOrientation = 0;

    // Seams
    Prompter *prompter = nullptr;
    // Ends the process at once: no close steps, no settings writes. Tests replace it.
    std::function<void(int)> exitProcess;

    bool hasOption(const QString &word) const { return SetupOptions.contains(word); }
};

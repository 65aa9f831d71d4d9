#pragma once

#include <QString>
#include <array>
#include <optional>

// The general preferences, filled by LoadSettings and edited in the setup window.
struct Preferences {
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
    int ImageWindowWidth = 0; // twips; 1 and 2 are the state codes minimised and maximised
    int ImageWindowHeight = 0;

    bool hasOption(const QString &word) const { return SetupOptions.contains(word); }
};

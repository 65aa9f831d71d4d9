#pragma once

#include <QSizeF>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

// The arithmetic of the View menu and the mouse on an image view: zoom steps, the magnifier's
// sizes and magnification, the check mark among the magnification entries and the Info text.
// Sizes are in twips, magnifications in percent.

// A zoom step from the view's current magnification: the value is read as a whole number first
// (halves to even, as the engine's integer conversion does), so 93.75 steps on from 94.
double SteppedZoom(double currentPercent, double factor);
constexpr double ZoomInFactor = 1.25;
constexpr double ZoomOutFactor = 0.8;

// A rubber band smaller than 10 pixels in both directions is a click, not a selection.
bool IsSelectionTooSmall(double left, double top, double right, double bottom);

// The position of the magnification entry that carries the check mark in a new window, or -1:
// none while the window fits pages to itself, otherwise the first entry equal to the magnification.
int CheckedMagnificationEntry(const std::array<std::optional<double>, 10> &list, int currentMagnification,
    bool fitToWindow);

// The number of magnification entries a window shows: the first always, then one for each
// following position up to the first empty one.
int MagnificationEntryCount(const std::array<std::optional<double>, 10> &list);

// The answer to "Enter magnification.": nothing when it is not a number (Cancel gives an empty
// answer); otherwise whether it fits a 16-bit magnification, and that magnification.
struct CustomMagnification {
    bool numeric = false;
    std::optional<int> value; // empty when the number is out of range
};
CustomMagnification ParseCustomMagnification(const QString &answer);

// The magnifier's magnification. A fitted page is shown small, so the enlargement starts from
// the page's natural size on this screen (its resolution against the screen's); a page that
// knows no resolution starts from the set magnification.
double MagnifierZoomPercent(int fitMode, int currentMagnification, double resolutionX, double screenPixelsPerInch);

// AutoZoom: the overlay shows the selection at twice its printed size. Nothing when there is no
// selection of 10 pixels or the resolution is unknown.
std::optional<QSizeF> AutoZoomOverlayTwips(const std::array<float, 4> &selection, double resolutionX,
    QSizeF viewTwips);

// The Info box: eight lines, each ended by CR LF; every number is written with a blank in
// front unless it is negative.
struct ImageInfoValues {
    qint64 height = 0;
    qint64 width = 0;
    double resolutionX = 0;
    double resolutionY = 0;
    qint64 colors = 0;
    qint64 palette = 0;
    int scaleMethod = 0;
    double unsquash = 1;
};
QString ImageInfoText(const ImageInfoValues &v);
QString SignedNumberText(double value);

// The rotation mark left in the view's tag: the path, "page", and the 0-based page shown.
QString RotationTag(const QString &imagePath, int currentPage);

// Zooming around a point: the scroll offset that keeps the image point under the pointer in
// place when the page's scale changes from oldScale to newScale.
int ScrollKeepingPoint(int scroll, double pointerInView, int oldOrigin, int newOrigin, double oldScale,
    double newScale);

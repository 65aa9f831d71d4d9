#pragma once

#include <QRectF>
#include <QString>
#include <optional>

// Where a page lands on the paper, in twips from the top left of the printable area.
//
//     PrintGeometryInput in;
//     in.twipsPerPixel = 15; in.imageWidth = 1728; in.imageHeight = 2200;
//     in.resolutionX = in.resolutionY = 200; in.scaleText = "50";
//     in.printableWidth = 11520; in.printableHeight = 15120;
//     QString error;
//     auto g = ComputePrintGeometry(in, &error);   // g->rect: 0, 0, 12960, 16500
struct PrintGeometryInput {
    double twipsPerPixel = 15; // of the screen: pages are sized as the screen shows them at 100%
    int imageWidth = 0;        // pixels of the page shown
    int imageHeight = 0;
    double resolutionX = 0; // dots per inch, 0 when the file does not say
    double resolutionY = 0;
    QString offsetXText; // as typed, in the unit below
    QString offsetYText;
    int offsetUnitTwips = 1440;
    bool scaleToFit = false;
    QString scaleText;         // percent, as typed
    double printableWidth = 0; // twips
    double printableHeight = 0;
};

struct PrintGeometry {
    double W = 0; // page at screen scale, twips
    double H = 0;
    int c = 0; // offsets, twips
    int d = 0;
    double w = 0; // printed size before the height's resolution correction
    double h = 0;
    QRectF rect; // the print rectangle: left c, top d, right w + c, bottom as corrected
};

// Null with the reason in error ("Type mismatch" for a scale that is no number, "Overflow" for
// an offset beyond what the printer's coordinates hold).
std::optional<PrintGeometry> ComputePrintGeometry(const PrintGeometryInput &in, QString *error);

// The print rectangle in the pixels of a device of the given resolution.
QRectF TwipsToDevice(const QRectF &twipsRect, double dpiX, double dpiY);

#pragma once

#include "demo/demoletters.h"

#include <QImage>

// Draws the sheets of a demo letter as a scanner or a fax would deliver them: 2550 x 3300
// two-colour pages at 300 dpi, fax pages at 204 x 98 dpi (TIFF and DCX), 200 dpi PCX pages,
// or a grey page for a JPEG scan.
//
// Text is drawn straight into the two-colour image, in the bit order the writers take: painting
// a grey page and thresholding it costs ten times as much, and a 300 dpi scan is two-colour
// anyway. Safe to call from several threads at once.
class LetterPagePainter {
public:
    // page counts from 0; the result is null for a page the letter does not have.
    static QImage paint(const DemoLetter &letter, int page);

    // Layout units: a letter sheet at 300 dpi.
    static constexpr int PageWidth = 2550;
    static constexpr int PageHeight = 3300;
    static constexpr int Dpi = 300;

    struct Geometry {
        int width;
        int height;
        int dpiX;
        int dpiY;
    };
    static Geometry geometryFor(DemoFileKind kind);
};

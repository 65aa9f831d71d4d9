#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

// Draws a decoded page onto a printer or PDF at the device's own resolution. Two-colour pages
// are scaled without smoothing and reach a PDF as a one-bit image, so their strokes stay black
// on white at any resolution; grey and colour pages are smoothed.
void DrawPageOnDevice(QPainter &painter, const QImage &page, const QRectF &deviceRect);

// A two-colour page as a one-bit image whose index 0 is black and 1 white: the form a PDF
// keeps as one-bit data instead of re-encoding it in colour (and lossily).
QImage BlackOnWhiteBitmap(const QImage &page);

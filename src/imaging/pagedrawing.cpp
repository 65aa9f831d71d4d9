/*
 * Paints a page image into a rectangle, choosing smoothing and the form of the image by its depth.
 * One-bit pages pass through BlackOnWhiteBitmap first.
 */
#include "imaging/pagedrawing.h"

#include <QPainter>

QImage BlackOnWhiteBitmap(const QImage &page)
{
    if (page.depth() != 1)
        return page;
    QImage bits = page.format() == QImage::Format_Mono ? page : page.convertToFormat(QImage::Format_Mono);
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    const QList<QRgb> table = bits.colorTable();
    if (table.size() != 2)
        return bits;
    // Rebuilding the colours with qRgb keeps alpha out of the comparison.
    if (qRgb(qRed(table[0]), qGreen(table[0]), qBlue(table[0])) == white && qRgb(qRed(table[1]), qGreen(table[1]), qBlue(table[1])) == black) {
        // Pixels and table are swapped together, so the picture looks the same: a white pixel goes
        // from index 0 to index 1.
        bits.invertPixels();
        bits.setColorTable({black, white});
    }
    return bits;
}

void DrawPageOnDevice(QPainter &painter, const QImage &page, const QRectF &deviceRect)
{
    painter.save();
    const bool twoColour = page.depth() == 1;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !twoColour);
    // A PDF paints a one-bit image with the pen's colour.
    painter.setPen(Qt::black);
    painter.drawImage(deviceRect, twoColour ? BlackOnWhiteBitmap(page) : page);
    painter.restore();
}

#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>
#include <vector>

// Colour pages for formats that hold at most 256 colours, made a row at a time so that a large
// page needs little more memory than the page itself: the search for a palette works on a fixed
// histogram, not on the pixels, and the mapping keeps two rows of error terms.

// Pixels less than half opaque count as transparent; the others count as their colour, opaque.
constexpr int TransparentBelowAlpha = 128;

// At most maxColours colours for the opaque pixels of an RGB32 or ARGB32 page, by splitting a
// histogram of 64 levels a channel into boxes, always the box whose pixels lie furthest from
// their mean, at the cut that leaves the two halves' pixels closest to their own means. Each
// colour is the mean of the pixels in its box. Empty when the page has no opaque pixels.
QVector<QRgb> ChoosePalette(const QImage &page, int maxColours);

// A page that is not two-colour, grey or indexed as rows of palette indices. A page of at most
// 256 colours (255 when some pixels are transparent) keeps them exactly; any other page gets a
// palette from ChoosePalette and is mapped to it with Floyd-Steinberg error diffusion, in
// alternate directions row by row. Transparent pixels take one extra entry, white for readers
// that do not show transparency, and neither take nor pass on any error.
class PalettedRows {
public:
    explicit PalettedRows(const QImage &page);

    // False when the page could not be turned into 32-bit pixels (out of memory).
    bool usable() const { return !m_page.isNull(); }
    bool exact() const { return m_exact; }
    const QVector<QRgb> &palette() const { return m_palette; }
    // The transparent entry, or -1 when no pixel is transparent.
    int transparentIndex() const { return m_transparent; }
    // Rows of a dithered page must be asked for in order from the top, each once.
    const uchar *row(int y);

private:
    bool scanExact();
    bool anyTransparent() const;
    int nearest(int r, int g, int b);
    void ditherRow(int y);

    QImage m_page; // RGB32 or ARGB32
    bool m_alpha = false;
    bool m_exact = false;
    int m_transparent = -1;
    QVector<QRgb> m_palette;
    std::vector<QRgb> m_exactColours;  // sorted, for exact pages
    std::vector<uchar> m_exactIndices; // the palette index of each of m_exactColours
    std::vector<qint16> m_nearest;     // nearest entry by 6 bits a channel, -1 until asked
    std::vector<int> m_errors;         // two rows of error terms, sixteen times the error
    QByteArray m_row;
};

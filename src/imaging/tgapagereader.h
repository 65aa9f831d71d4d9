#pragma once

#include "imaging/singlepagereader.h"

#include <QByteArray>

// Truevision TGA through the engine's own codec: colour-mapped, true-colour and grey pages,
// plain or run-length coded, in any of the four row orders. The image library's reader refused
// colour maps that start above entry 0 and grey pages with alpha, both of which are common.

// The outline from the header; false with a reason when the header is bad or the size absurd.
bool ReadTgaHeader(const uchar *data, qint64 size, PageInfo *info, QString *error);
// The page: two-colour maps give a two-colour page (darker colour as ink), grey gives grey,
// everything else RGB32 or ARGB32 when the file has alpha.
QImage DecodeTga(const uchar *data, qint64 size, QString *error);

class TgaPageReader : public SinglePageCodecReader {
public:
    static constexpr qint64 MaxFileBytes = 1024LL * 1024 * 1024;
    // The header with the longest possible image id and colour map.
    static constexpr qint64 HeadBytes = 18 + 255 + 65536 * 4;

    TgaPageReader()
        : SinglePageCodecReader(ReadTgaHeader, DecodeTga, HeadBytes, MaxFileBytes)
    {
    }
};

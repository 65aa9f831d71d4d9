#pragma once

#include "imaging/pageinfo.h"

#include <QByteArray>
#include <QImage>

// GEM raster (IMG): a small big-endian header, then run-length coded scan lines with vertical
// repeats. No library covers it, so the engine carries its own reader and writer.

// The outline from the header; false with a reason when the header is bad or the size absurd.
bool ReadGemImgHeader(const uchar *data, qint64 size, PageInfo *info, QString *error);
// One plane gives a two-colour page (index 1 black, or the darker colour of an XIMG palette);
// 2 to 8 planes give the XIMG palette's colours, or grey levels without one; 24 planes give RGB.
QImage DecodeGemImg(const uchar *data, qint64 size, QString *error);
// Writes one plane: two-colour pages as they are, grey and colour pages dithered to dots.
QByteArray EncodeGemImg(const QImage &page);

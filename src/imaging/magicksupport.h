#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "imaging/pageinfo.h"

// The bridge to GraphicsMagick++. Every call goes through these functions, which start the
// library once, cap its resources, and name the format explicitly so that the library never
// guesses a format (and a delegate program) from a file's content or name. The library lives in
// a module opened on the first call (magickcodec.h); without the module each call fails with a
// message naming the kind of file.

// Header facts of an image held in memory, without decoding its pixels.
bool MagickPing(const QByteArray &data, const char *magick, PageInfo *info, QString *error);
QImage MagickDecode(const QByteArray &data, const char *magick, QString *error);
// Encodes a page; two-colour pages are written with two colours.
QByteArray MagickEncode(const QImage &page, const char *magick, int quality, QString *error);

// True once the module is open (for tests and diagnostics; never opens it).
bool MagickModuleLoaded();

#pragma once

#include <QByteArray>
#include <QString>

// Bitmaps come in more header variants than Qt's reader takes: rows stored top-down (negative
// height), the 52- and 56-byte info headers that carry the colour masks, OS/2 2.x headers cut
// short after any field, and .dib files that are a bare info header without the file header.
// These are rewritten into the plain bottom-up form with a 40-byte (or, with an alpha mask,
// 108-byte) header, which every reader takes. Plain files come back unchanged.
//
// Returns the bytes to decode, or empty with a reason in error when the file is damaged or of a
// kind the engine does not read.
QByteArray NormalizeBmp(const QByteArray &data, QString *error);

// True when these first bytes look like a bitmap info header without a file header.
bool LooksLikeHeaderlessDib(const QByteArray &head);

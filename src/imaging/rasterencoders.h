#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Writers for formats whose library writer first turns the page into its own pixels of several
// bytes each: a two-colour page of 30000 x 6000 became gigabytes there. These go a line at a
// time from the page as it is, so that writing takes little more than the page itself and the
// file being made.

// PCX: two-colour pages in one bit, grey and indexed pages in 8 bits with a palette, others in
// three 8-bit planes. Pages must be opaque (the caller draws them on white). Empty with a
// reason on failure.
QByteArray EncodePcx(const QImage &page, QString *error);
// TGA, run-length coded, rows from the top: two-colour and indexed pages with a colour map, grey
// pages as grey, others as 24-bit colour or 32 bits with alpha.
QByteArray EncodeTga(const QImage &page, QString *error);
// EPS of one image, run-length coded in ASCII85; the box in points from the page's resolution
// (72 dpi when it has none). Pages must be opaque.
QByteArray EncodeEps(const QImage &page, QString *error);
// GIF of any page. Pages of at most 256 colours keep them exactly; others get a palette of 256
// chosen from the page and are dithered against it (colourquantizer.h). Pixels less than half
// opaque are written as one transparent entry. Empty with a reason on failure.
QByteArray EncodeGif(const QImage &page, QString *error);

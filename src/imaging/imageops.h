#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

// Operations on a decoded page. None of them touches a file.

// A two-colour page with colour index 1 black and 0 white, whatever the source's palette says.
QImage ToBlackOnWhiteMono(const QImage &image);
// A page of exactly two colours as a two-colour page with the darker colour as ink (transparent
// pixels count as white paper); any other page comes back unchanged.
QImage TwoColourPage(const QImage &page);

// Fast scale to a target size. Two-colour pages are area-averaged straight from the 1-bit data
// into grey levels, so that text stays readable when a 300 dpi page fits a window; other pages
// are scaled smoothly. An empty target or one larger than the page gives a plain scaled copy.
QImage ScaleToGray(const QImage &page, QSize target);
// The same with the height given and the width following the page's proportion.
QImage ScaleToHeight(const QImage &page, int height);

// A small picture of a page for a list of pages: the page fitted into box as it is on paper
// (a page whose resolutions differ is drawn true to scale), two-colour pages in grey. Null for a
// null page or an empty box.
QImage PageThumbnail(const QImage &page, double resolutionX, double resolutionY, QSize box);

// 90, 180 or 270 degrees clockwise; other angles give the page unchanged.
QImage RotatePage(const QImage &page, int degrees);
QImage InvertPage(const QImage &page);
// At most 256 colours in an indexed image; two-colour and indexed pages stay as they are.
QImage ReduceToColors(const QImage &page, int colors = 256);
// The region, inclusive pixel bounds as the view holds them, clipped to the page. An empty or
// invalid region gives the whole page.
QImage CopyPageRegion(const QImage &page, const QRect &region);

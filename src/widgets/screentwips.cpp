/*
 * Converts twips to pixels, asking for the primary screen's DPI on each call.
 */
#include "widgets/screentwips.h"

#include "common/twips.h"

#include <QGuiApplication>
#include <QScreen>

double screenDpi()
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() : 96.0;
}

int screenPx(double twipValue)
{
    return twips::toPixels(twipValue, screenDpi());
}

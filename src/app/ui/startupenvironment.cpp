/*
 * Reads the primary screen's colour depth and its size, converted from pixels to twips at
 * screenDpi(); without a primary screen the fields keep their initial values.
 */
#include "app/ui/startupenvironment.h"

#include "app/twips.h"
#include "app/ui/screentwips.h"

#include <QGuiApplication>
#include <QScreen>

StartupEnvironment currentStartupEnvironment()
{
    StartupEnvironment env;
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        env.screenColorBits = s->depth();
        const double dpi = screenDpi();
        env.screenWidthTwips = twips::fromPixels(s->geometry().width(), dpi);
        env.screenHeightTwips = twips::fromPixels(s->geometry().height(), dpi);
    }
    return env;
}

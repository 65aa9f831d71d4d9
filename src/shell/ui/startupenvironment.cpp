/*
 * Reads depth and pixel size from the primary screen and turns both sides into twips with one dpi;
 * without a primary screen the struct keeps its initial values.
 */
#include "shell/ui/startupenvironment.h"

#include "common/twips.h"
#include "widgets/screentwips.h"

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

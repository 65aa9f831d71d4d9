#pragma once

#include <QKeySequence>
#include <functional>

class QAction;
class QMenu;
class QObject;
class QString;
class WindowSwitcher;
enum class MainTarget;

// The function key of a destination: F9, F11, F8, and F12 for both ways of showing images.
QKeySequence switchKey(MainTarget target);

// The one builder of the entries that switch between the main windows; every window reaches
// it through MainFrame::addSwitchEntry.
QAction *addSwitchEntry(WindowSwitcher &switcher, QMenu *menu, MainTarget target, const QString &caption,
    QObject *owner, std::function<void()> run);

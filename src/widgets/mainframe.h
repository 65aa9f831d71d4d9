#pragma once

#include <QList>
#include <functional>

struct AppState;
class QAction;
class QMdiArea;
class QMenu;
class QObject;
class QString;
class QWidget;
class WindowSwitcher;
enum class MainTarget; // widgets/windowswitcher.h

// MDI children that bring their own menus: while such a child is active, its menus take the
// place of the master's in the menu bar, and with them its function keys.
class ChildMenuProvider {
public:
    virtual ~ChildMenuProvider() = default;
    virtual QList<QMenu *> childMenus() const = 0;
};

// What the windows of a subsystem may ask of the master window. The shell implements it, so
// that a subsystem's window never includes the shell or another subsystem's windows.
class MainFrame {
public:
    virtual ~MainFrame() = default;

    virtual AppState &state() const = 0;
    // The master window itself, as the parent of the windows the subsystems open.
    virtual QWidget *frameWidget() = 0;
    virtual QMdiArea *mdiArea() const = 0;
    virtual WindowSwitcher &switcher() const = 0;
    // Adds to a window's menu the entry that shows `target` with its function key (F9, F11,
    // F8, F12), owned by `owner`. The entry is enabled while the target is registered with the
    // switcher. Where a window's key does more than show the target, `run` does it instead.
    virtual QAction *addSwitchEntry(QMenu *menu, MainTarget target, const QString &caption, QObject *owner,
        std::function<void()> run = {}) = 0;
    virtual void setMasterCaption() = 0;
    virtual void showTechInfo() = 0;
    virtual void showSupport() = 0;
    // The Setup window, read afresh from the settings file.
    virtual void showSetup() = 0;
    // The help window at a topic (a window's name); an empty topic shows the contents.
    virtual void showHelp(const QString &topic) = 0;
    // A line of news in the master's status strip (what a companion program did); empty clears it.
    virtual void showStatus(const QString &text) = 0;
    // The status labels of the drive substitution: the substitute and the notice that it is in
    // effect, or both empty for none.
    virtual void showDiskSubstitution(const QString &substitute) = 0;
};

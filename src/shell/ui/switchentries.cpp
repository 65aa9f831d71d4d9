/*
 * Makes menu entries that lead to a main window and keeps them enabled only while the switcher has
 * their target. The key comes from the target alone, so an entry has the same key in whichever
 * menu it is built.
 */
#include "shell/ui/switchentries.h"

#include "widgets/windowswitcher.h"

#include <QAction>
#include <QMenu>

QKeySequence switchKey(MainTarget target)
{
    switch (target) {
    case MainTarget::DatabaseSelection:
        return QKeySequence(Qt::Key_F9);
    case MainTarget::DataEdit:
        return QKeySequence(Qt::Key_F11);
    case MainTarget::Query:
        return QKeySequence(Qt::Key_F8);
    case MainTarget::DefaultImage:
    case MainTarget::ImagingFromMaster:
        return QKeySequence(Qt::Key_F12);
    case MainTarget::DatabaseDesign:
    case MainTarget::NewArchive:
        // An empty sequence leaves the entry without a shortcut.
        return {};
    }
    return {};
}

QAction *addSwitchEntry(WindowSwitcher &switcher, QMenu *menu, MainTarget target, const QString &caption,
    QObject *owner, std::function<void()> run)
{
    auto *a = new QAction(caption, owner);
    a->setShortcut(switchKey(target));
    menu->addAction(a);
    // A given run replaces the switcher's plain show.
    if (run)
        QObject::connect(a, &QAction::triggered, owner, std::move(run));
    else
        QObject::connect(a, &QAction::triggered, &switcher, [&switcher, target] { switcher.show(target); });
    auto follow = [a, &switcher, target] { a->setEnabled(switcher.has(target)); };
    follow();
    // The signal reports later changes only, hence the direct call before it. With the action as
    // context, the connection ends when the action is deleted.
    QObject::connect(&switcher, &WindowSwitcher::registrationsChanged, a, follow);
    return a;
}

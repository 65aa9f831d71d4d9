#pragma once

// The entry window still builds its menus entry by entry with these; every other window writes
// its commands as a table (widgets/commandtable.h), which finds unnamed entries by caption too.

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QString>

// Adds a menu entry with its key (none when empty) whose triggering runs slot on receiver.
template <typename Slot>
QAction *AddMenuEntry(QMenu *menu, QObject *receiver, const char *caption, const QKeySequence &key, Slot slot)
{
    QAction *a = menu->addAction(QString::fromLatin1(caption));
    if (!key.isEmpty())
        a->setShortcut(key);
    QObject::connect(a, &QAction::triggered, receiver, slot);
    return a;
}

// The entry with this caption in a window's own menus, for windows whose entries have no object
// names of their own; null when no menu has it.
inline QAction *FindMenuEntry(const QList<QMenu *> &menus, const QString &caption)
{
    for (QMenu *m : menus)
        for (QAction *a : m->actions())
            if (a->text() == caption)
                return a;
    return nullptr;
}

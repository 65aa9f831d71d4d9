#pragma once

#include <QAction>
#include <QList>
#include <QMenu>
#include <QString>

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

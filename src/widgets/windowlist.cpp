/*
 * Rebuilds part of a menu in place: entries tagged by an earlier call go, then one tagged,
 * checkable entry per visible subwindow is appended.
 */
#include "widgets/windowlist.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

void FillWindowList(QMenu *menu, QMdiArea *mdi)
{
    const char *const listEntry = "windowListEntry";
    const QList<QAction *> before = menu->actions();
    for (QAction *a : before)
        if (a->property(listEntry).toBool()) {
            menu->removeAction(a);
            // removeAction only detaches the action; deleteLater frees it once control returns to
            // the event loop.
            a->deleteLater();
        }
    int n = 1;
    for (QMdiSubWindow *sub : mdi->subWindowList()) {
        if (sub->isHidden())
            continue;
        const QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        // The title is filled in last, so a "%1" inside it stays as it is.
        QAction *a = menu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(title));
        a->setProperty(listEntry, true);
        a->setCheckable(true);
        a->setChecked(sub == mdi->activeSubWindow());
        QObject::connect(a, &QAction::triggered, mdi, [mdi, sub] {
            if (sub->isMinimized())
                sub->showNormal();
            mdi->setActiveSubWindow(sub);
        });
    }
}

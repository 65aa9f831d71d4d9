/*
 * Posts an F1 press and release to the focused widget, else to the active window.
 */
#include "widgets/helpkey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

void SendHelpKey()
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        return;
    // The event queue takes ownership, so both events must be heap-allocated.
    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
}

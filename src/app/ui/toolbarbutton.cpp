/*
 * Draws a toolbar picture chosen by index, size and pressed state, and reports hovering and clicks
 * by index. A left press sets m_pressedLook, the clicked handler clears it, and paintEvent() reads
 * it.
 */
#include "app/ui/toolbarbutton.h"

#include "app/ui/toolbaricons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

ToolbarButton::ToolbarButton(int index, const QString &hoverText, QSize size, QWidget *parent)
    : QAbstractButton(parent), m_index(index), m_hoverText(hoverText), m_size(size)
{
    setObjectName(QStringLiteral("Thebutton(%1)").arg(index));
    setAccessibleName(hoverText);
    setFixedSize(size);
    // Without tracking, Qt delivers moves only while a mouse button is held, and hovered would
    // miss a plain pass of the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_pressedLook = false;
        repaint();
        // The normal picture is drawn before the action starts.
        QApplication::processEvents();
        emit activated(m_index);
    });
}

void ToolbarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, toolbarPicture(m_index, size(), m_pressedLook));
}

void ToolbarButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressedLook = true;
        update();
    }
    // The base class must see the press as well, since it tracks the down state that leads to
    // clicked.
    QAbstractButton::mousePressEvent(e);
}

void ToolbarButton::mouseMoveEvent(QMouseEvent *e)
{
    emit hovered(m_index);
    QAbstractButton::mouseMoveEvent(e);
    // Kept from the strip, whose own moves clear the hover text.
    e->accept();
}

#include "widgets/picturebutton.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(int index, const QString &hoverText, QSize size, Painter painter, QWidget *parent)
    : QAbstractButton(parent)
    , m_index(index)
    , m_painter(painter)
    , m_hoverText(hoverText)
    , m_size(size)
{
    setObjectName(QStringLiteral("Thebutton(%1)").arg(index));
    setAccessibleName(hoverText);
    setFixedSize(size);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_pressedLook = false;
        repaint();
        // The normal picture is drawn before the action starts.
        QApplication::processEvents();
        if (m_action)
            m_action->trigger();
    });
}

void PictureButton::setAction(QAction *action)
{
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (!action)
        return;
    // The action is deliberately not added to the button's actions: its key belongs to the
    // menu entry, and a second widget carrying it would make the key ambiguous.
    connect(action, &QAction::changed, this, &PictureButton::followAction);
    followAction();
}

void PictureButton::followAction()
{
    setVisible(m_action->isVisible());
    setEnabled(m_action->isEnabled());
}

bool PictureButton::event(QEvent *e)
{
    // A disabled widget drops mouse moves, and the strip beneath would clear the hover text;
    // the text tells what the button is for even while its command is unavailable.
    if (e->type() == QEvent::MouseMove && !isEnabled()) {
        emit hovered(m_index);
        return true;
    }
    return QAbstractButton::event(e);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_painter(m_index, size(), m_pressedLook));
}

void PictureButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressedLook = true;
        update();
    }
    QAbstractButton::mousePressEvent(e);
}

void PictureButton::mouseMoveEvent(QMouseEvent *e)
{
    emit hovered(m_index);
    QAbstractButton::mouseMoveEvent(e);
    // Kept from the strip, whose own moves clear the hover text.
    e->accept();
}

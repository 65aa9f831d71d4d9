#include "widgets/picturebutton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(int index, const QString &hoverText, QSize size, Painter painter, QWidget *parent)
    : QAbstractButton(parent), m_index(index), m_painter(painter), m_hoverText(hoverText), m_size(size)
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
        emit activated(m_index);
    });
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

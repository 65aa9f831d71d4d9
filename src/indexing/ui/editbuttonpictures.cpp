/*
 * Draws the toolbar's button faces in code instead of loading them from image files. One call
 * makes a complete picture: a grey face, a bevelled edge, then the symbol chosen by the index. The
 * pressed form differs only in the swapped edge colours and a symbol moved by one pixel.
 */
#include "indexing/ui/editbuttonpictures.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

QPixmap editButtonPicture(int index, QSize size, bool pressed)
{
    // The pixmap holds device pixels while the painter works in logical ones: a 28 by 24 button at
    // a ratio of 2 gets 56 by 48 pixels. Without an application object the ratio is 1.
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, size.width(), size.height());
    p.fillRect(r, QColor(0xc0, 0xc0, 0xc0));
    // Swapping the two edge colours makes the face look sunken when pressed.
    const QColor light = pressed ? QColor(0x80, 0x80, 0x80) : Qt::white;
    const QColor dark = pressed ? Qt::white : QColor(0x80, 0x80, 0x80);
    p.setPen(QPen(light, 1));
    p.drawLine(QPointF(0.5, 0.5), QPointF(r.width() - 0.5, 0.5));
    p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, r.height() - 0.5));
    p.setPen(QPen(dark, 1));
    p.drawLine(QPointF(0.5, r.height() - 0.5), QPointF(r.width() - 0.5, r.height() - 0.5));
    p.drawLine(QPointF(r.width() - 0.5, 0.5), QPointF(r.width() - 0.5, r.height() - 0.5));

    // The symbol scales with the shorter side: 28 by 24 gives a box of 14.88, centred on the face.
    const double s = std::min(r.width(), r.height()) * 0.62;
    QPointF c = r.center();
    if (pressed)
        c += QPointF(1, 1);
    const QRectF box(c.x() - s / 2, c.y() - s / 2, s, s);
    switch (index) {
    case 0: { // clear screen: a blank sheet with an eraser stroke
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(box.adjusted(s * 0.1, 0, -s * 0.1, 0));
        p.setPen(QPen(QColor(0xc0, 0x20, 0x20), s * 0.14, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(box.topLeft() + QPointF(s * 0.25, s * 0.25), box.bottomRight() - QPointF(s * 0.25, s * 0.25));
        p.drawLine(box.topRight() + QPointF(-s * 0.25, s * 0.25), box.bottomLeft() + QPointF(s * 0.25, -s * 0.25));
        break;
    }
    case 1: { // confirm: a green tick
        QPainterPath tick;
        tick.moveTo(box.left(), box.center().y());
        tick.lineTo(box.left() + s * 0.38, box.bottom() - s * 0.1);
        tick.lineTo(box.right(), box.top() + s * 0.08);
        p.setPen(QPen(QColor(0x00, 0x80, 0x00), s * 0.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        break;
    }
    case 2:
    case 3: { // next and prior record: a blue arrow
        const bool right = index == 2;
        QPolygonF tri;
        if (right)
            tri << QPointF(box.right(), c.y()) << QPointF(box.left() + s * 0.2, box.top())
                << QPointF(box.left() + s * 0.2, box.bottom());
        else
            tri << QPointF(box.left(), c.y()) << QPointF(box.right() - s * 0.2, box.top())
                << QPointF(box.right() - s * 0.2, box.bottom());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x00, 0x80));
        p.drawPolygon(tri);
        break;
    }
    // An unknown index yields the bare bevelled face.
    default:
        break;
    }
    return pm;
}

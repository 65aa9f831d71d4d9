/*
 * Paints toolbar pictures in code, choosing the symbol by button number. toolbarPicture draws the
 * bevelled face first and then the symbol inside an inner rectangle, using the shared page, arrow
 * and magnifier shapes. These helpers leave their pen, brush and font set on the painter, so
 * whatever is drawn next must set its own.
 */
#include "widgets/toolbaricons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Pressing swaps the two edge colours: grey moves to the top and left and white to the bottom and
// right, which makes the face look sunken.
void bevel(QPainter &p, QRectF r, bool pressed)
{
    p.fillRect(r, QColor(0xc0, 0xc0, 0xc0));
    QColor light = pressed ? QColor(0x80, 0x80, 0x80) : Qt::white;
    QColor dark = pressed ? Qt::white : QColor(0x80, 0x80, 0x80);
    p.setPen(QPen(light, 1));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QPen(dark, 1));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void page(QPainter &p, QRectF r)
{
    QPainterPath path;
    // The top right corner is cut off by 30% of the width on both sides.
    const double fold = r.width() * 0.3;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    // Text lines start 35% down and stop 2 short of the bottom: a page 20 high gets them at 7,
    // 10.6, 14.2 and 17.8.
    for (double y = r.top() + r.height() * 0.35; y < r.bottom() - 2; y += r.height() * 0.18)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// The tip is the fixed point and the base lies size behind it, twice as tall as the arrow is long:
// a right arrow with tip (20, 10) and size 4 has base corners (16, 6) and (16, 14).
void arrow(QPainter &p, QPointF tip, double size, bool right, QColor colour)
{
    QPolygonF tri;
    const double d = right ? -size : size;
    tri << tip << QPointF(tip.x() + d, tip.y() - size) << QPointF(tip.x() + d, tip.y() + size);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(tri);
}

void magnifier(QPainter &p, QRectF r, const QString &mark)
{
    const double d = r.width() * 0.62;
    QRectF lens(r.left(), r.top(), d, d);
    p.setPen(QPen(QColor(0x60, 0x40, 0x20), r.width() * 0.14, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about 0.495 d from the lens centre, just inside the radius of 0.5 d, and
    // is drawn first so that the lens covers its inner end.
    p.drawLine(lens.center() + QPointF(d * 0.35, d * 0.35), r.bottomRight());
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(0xd8, 0xf0, 0xff));
    p.drawEllipse(lens);
    if (!mark.isEmpty()) {
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(int(d * 0.8));
        p.setFont(f);
        p.setPen(QColor(0x00, 0x00, 0x80));
        p.drawText(lens, Qt::AlignCenter, mark);
    }
}

} // namespace

QPixmap toolbarPicture(int button, QSize size, bool pressed)
{
    QPixmap pm(size);
    // A new pixmap has undefined contents, so it is cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres one-pixel lines on pixels; on whole coordinates antialiasing
    // would spread them over two.
    QRectF frame(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    bevel(p, frame, pressed);
    const double off = pressed ? 1.0 : 0.0;
    // Pressing adds 1 to all four edges, so the symbol moves right and down without changing size.
    QRectF in = frame.adjusted(4 + off, 3 + off, -4 + off, -3 + off);
    const QColor navy(0x00, 0x00, 0x80), green(0x00, 0x80, 0x00), red(0xa0, 0x00, 0x00);

    switch (button) {
    case 0: { // database: a cylinder
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0xff, 0xd0, 0x60));
        QRectF body(in.left() + 1, in.top() + 2, in.width() - 2, in.height() - 4);
        p.drawRect(body);
        // Each ellipse is 4 high and centred on an edge of the body, so it reaches 2 beyond it,
        // the room body leaves at the top and bottom.
        p.drawEllipse(QRectF(body.left(), body.bottom() - 2, body.width(), 4));
        p.drawEllipse(QRectF(body.left(), body.top() - 2, body.width(), 4));
        break;
    }
    case 1: { // edit: a form with a pencil
        // The page gives up 3 on the right so that the pencil's upper end sticks out past it.
        page(p, in.adjusted(0, 0, -3, 0));
        p.setPen(QPen(red, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(in.right() - 1, in.top() + 2), QPointF(in.left() + 5, in.bottom() - 2));
        break;
    }
    case 2: // query: magnifier with a question mark
        magnifier(p, in, QStringLiteral("?"));
        break;
    case 3: { // imaging window: a landscape picture
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0x90, 0xc8, 0xff));
        p.drawRect(in);
        QPolygonF hill;
        hill << QPointF(in.left(), in.bottom()) << QPointF(in.left() + in.width() * 0.4, in.top() + in.height() * 0.4)
             << QPointF(in.left() + in.width() * 0.7, in.bottom() - 3) << QPointF(in.right(), in.top() + in.height() * 0.55)
             << QPointF(in.right(), in.bottom());
        p.setBrush(green);
        p.drawPolygon(hill);
        break;
    }
    case 4: { // open: a folder
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0xf0, 0xd0, 0x50));
        QRectF f(in.left(), in.top() + 3, in.width(), in.height() - 3);
        p.drawRect(f);
        p.drawRect(QRectF(in.left(), in.top() + 1, in.width() * 0.4, 2));
        break;
    }
    case 5:
    case 6: { // prior / next file
        // The page takes the middle half of the width, leaving a quarter on either side for the
        // arrow.
        page(p, QRectF(in.left() + in.width() * 0.25, in.top(), in.width() * 0.5, in.height()));
        const bool right = button == 6;
        arrow(p, QPointF(right ? in.right() : in.left(), in.center().y()), 4, right, navy);
        break;
    }
    case 7:
    case 8: { // prior / next query image
        magnifier(p, QRectF(in.left() + in.width() * 0.2, in.top(), in.width() * 0.6, in.height() * 0.8), QString());
        const bool right = button == 8;
        arrow(p, QPointF(right ? in.right() : in.left(), in.center().y()), 4, right, red);
        break;
    }
    case 9: { // print: a printer
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(in.left() + 3, in.top(), in.width() - 6, in.height() * 0.45));
        p.setBrush(QColor(0x70, 0x70, 0x70));
        p.drawRect(QRectF(in.left(), in.top() + in.height() * 0.4, in.width(), in.height() * 0.45));
        p.setBrush(Qt::white);
        // Painted back to front: the printer body starts at 40% and covers the foot of the upper
        // sheet, which ends at 45%; this sheet starts at 75% and covers the body's end at 85%.
        p.drawRect(QRectF(in.left() + 3, in.bottom() - in.height() * 0.25, in.width() - 6, in.height() * 0.25));
        break;
    }
    case 10:
    case 11:
    case 12:
    case 13: { // page moves: first, previous, next, last
        const bool right = button >= 12;
        const double cy = in.center().y();
        const double s = in.height() * 0.38;
        // x is the arrow's tip, 0.6 s past the centre; with s = 10 the arrow runs from 4 behind
        // the centre to 6 beyond it.
        const double x = right ? in.center().x() + s * 0.6 : in.center().x() - s * 0.6;
        arrow(p, QPointF(x, cy), s, right, navy);
        // First and last also get a bar just beyond the tip; arrow has left no pen set, so one is
        // needed here.
        if (button == 10 || button == 13) {
            p.setPen(QPen(navy, 2));
            const double bar = right ? x + 1.5 : x - 1.5;
            p.drawLine(QPointF(bar, cy - s), QPointF(bar, cy + s));
        }
        break;
    }
    case 14:
        magnifier(p, in, QString());
        break;
    case 15:
        magnifier(p, in, QStringLiteral("+"));
        break;
    case 16:
        magnifier(p, in, QStringLiteral("-"));
        break;
    // An unknown number leaves just the bevelled face.
    default:
        break;
    }
    return pm;
}

/*
 * Wraps the running style in a proxy that answers two standard icons itself and passes the others
 * to the base style. Those two get an engine that holds a direction and a colour and draws the
 * chevrons anew at each request, without a cache. The style has to be installed after the
 * application object exists, since it starts from the application's current style.
 */
#include "widgets/appstyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Two chevrons pointing right (or down), in the palette's text colour.
QPixmap chevrons(int size, bool down, const QColor &colour)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Turning the grid about its origin would carry it off the pixmap, so it is first shifted
    // right by its size. At size 16 a point (x, y) lands on (16 - y, x): the first tip, (7.5, 8),
    // goes to (8, 7.5) and points down.
    if (down) {
        p.translate(size, 0);
        p.rotate(90);
    }
    p.scale(size / 16.0, size / 16.0);
    QPen pen(colour, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    for (double x : {4.0, 8.5}) {
        QPainterPath arrow;
        arrow.moveTo(x, 4.5);
        arrow.lineTo(x + 3.5, 8);
        arrow.lineTo(x, 11.5);
        p.drawPath(arrow);
    }
    return pixmap;
}

} // namespace

void ApplicationStyle::install()
{
    // A fresh instance of the style is wrapped, because setStyle deletes the style it replaces. If
    // the factory does not know the name it returns null and the current style stays.
    if (QStyle *base = QStyleFactory::create(QApplication::style()->name()))
        QApplication::setStyle(new ApplicationStyle(base));
}

namespace {

// Paints when the arrows are shown, which is seldom: a menu bar overflows only in a narrow window.
class ChevronIconEngine : public QIconEngine {
public:
    ChevronIconEngine(bool down, QColor colour)
        : m_down(down)
        , m_colour(colour)
    {
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->drawPixmap(rect, chevrons(qMax(rect.width(), rect.height()), m_down, m_colour));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // The chevrons are square with the longer side, so a request for 16 x 12 returns 16 x 16.
        return chevrons(qMax(size.width(), size.height()), m_down, m_colour);
    }
    QIconEngine *clone() const override { return new ChevronIconEngine(m_down, m_colour); }

private:
    bool m_down;
    QColor m_colour;
};

} // namespace

QIcon ApplicationStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
    const QWidget *widget) const
{
    if (standardIcon == SP_ToolBarHorizontalExtensionButton || standardIcon == SP_ToolBarVerticalExtensionButton) {
        // The colour is fixed when the icon is made; after a palette change the icon must be asked
        // for again.
        const QColor colour = (option ? option->palette : QApplication::palette()).color(QPalette::ButtonText);
        return QIcon(new ChevronIconEngine(standardIcon == SP_ToolBarVerticalExtensionButton, colour));
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

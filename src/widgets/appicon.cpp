/*
 * Draws the icon with painter calls on a fixed grid and lets an icon engine scale that drawing to
 * whatever size is requested. A request for a pixmap is answered from a list of sizes already
 * painted, or painted once and added to it. Mode and state do not change the drawing, so a
 * disabled icon looks like a normal one.
 */
#include "widgets/appicon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Draws on the 64 x 64 grid of desktop/papyrion.svg.
void paintIcon(QPainter &p)
{
    const QColor ink(0x3d, 0x5a, 0x80);
    const QColor tab(0xe0, 0x7a, 0x1f);
    QPen outline(ink, 2.5);
    outline.setJoinStyle(Qt::RoundJoin);
    p.setPen(outline);

    QPainterPath sheet;
    sheet.moveTo(14, 5);
    sheet.lineTo(40, 5);
    sheet.lineTo(52, 17);
    sheet.lineTo(52, 59);
    sheet.lineTo(14, 59);
    sheet.closeSubpath();
    p.setBrush(QColor(0xfd, 0xfc, 0xf7));
    p.drawPath(sheet);

    QPainterPath fold;
    fold.moveTo(40, 5);
    fold.lineTo(40, 17);
    fold.lineTo(52, 17);
    fold.closeSubpath();
    p.setBrush(QColor(0xdf, 0xe6, 0xee));
    p.drawPath(fold);

    p.setPen(Qt::NoPen);
    const double rows[] = {24, 33, 42};
    const double lineWidth[] = {17, 17, 13};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(tab);
        p.drawRoundedRect(QRectF(20, rows[i], 6, 4), 1, 1);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(29, rows[i] + 0.5, lineWidth[i], 3), 1.5, 1.5);
    }
    p.setBrush(QColor(0x98, 0xa8, 0xbb));
    p.drawRoundedRect(QRectF(20, 51, 26, 2), 1, 1);
}

} // namespace

namespace {

// Paints the drawing at the size asked for, when it is asked for: painting every size up front
// cost each start of the program a few milliseconds, mostly for sizes seldom shown.
class PaintedIconEngine : public QIconEngine {
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Moving before scaling keeps the offset in the caller's units. At 32 x 32 the factor is
        // 0.5, so the outline of 2.5 becomes 1.25 wide.
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 64.0, rect.height() / 64.0);
        paintIcon(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // A painter cannot open on a pixmap without area, so an empty size ends here with a null
        // pixmap.
        if (size.isEmpty())
            return {};
        for (const auto &[cachedSize, pixmap] : m_cache)
            if (cachedSize == size)
                return pixmap;
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        // Painting has to end before the pixmap is copied into the cache, because copies share
        // their data.
        p.end();
        m_cache.append({size, pixmap});
        return pixmap;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }

    // A clone starts with an empty cache and paints its sizes again.
    QIconEngine *clone() const override { return new PaintedIconEngine; }
    QString key() const override { return QStringLiteral("papyrion.painted"); }

private:
    QList<std::pair<QSize, QPixmap>> m_cache;
};

} // namespace

QIcon applicationIcon()
{
    return QIcon(new PaintedIconEngine);
}

/*
 * Replays a drag of the overlay as plain numbers, without a window. Each row's positions go
 * through NoteOverlayDragOver, which settles the grab point, and OverlayPositionAfterDrop then
 * turns that point and the drop position into the overlay's new corner.
 */
#include "imaging/overlaydrag.h"

#include <QTest>

// The grab point and the drop position of the dragged magnifier.
class TestOverlayDrag : public QObject {
    Q_OBJECT
private slots:
    void drop_data();
    void drop();
};

void TestOverlayDrag::drop_data()
{
    QTest::addColumn<QList<QPointF>>("dragOvers"); // in the overlay's pixels, in order
    QTest::addColumn<QPoint>("overlayAt");
    QTest::addColumn<bool>("onOverlay");
    QTest::addColumn<QPointF>("dropAt");
    QTest::addColumn<QPoint>("grab");
    QTest::addColumn<QPoint>("result");

    // Only the first position sets the grab point; the later ones change nothing. The corner is
    // 500 - 20 = 480 and 300 - 15 = 285.
    QTest::newRow("grabbed 20 from the left, dropped at 500")
        << QList<QPointF>{{20, 15}, {34, 40}, {60, 2}} << QPoint(50, 60) << false << QPointF(500, 300)
        << QPoint(20, 15) << QPoint(480, 285);
    QTest::newRow("no drag-over: the corner goes to the drop point")
        << QList<QPointF>{} << QPoint(50, 60) << false << QPointF(500, 300) << QPoint(0, 0) << QPoint(500, 300);
    // On the overlay the drop point counts from the overlay's own corner, so that corner is added:
    // 100 + 70 - 20 = 150 and 100 + 5 - 15 = 90.
    QTest::newRow("dropped on itself moves by the distance from the grab point")
        << QList<QPointF>{{20, 15}} << QPoint(100, 100) << true << QPointF(70, 5) << QPoint(20, 15)
        << QPoint(150, 90);
    QTest::newRow("dropped on itself where it was grabbed stays")
        << QList<QPointF>{{20, 15}} << QPoint(100, 100) << true << QPointF(20, 15) << QPoint(20, 15)
        << QPoint(100, 100);
    // A grab at 0 reads as "not yet known", so the next position in that direction counts.
    QTest::newRow("grab on the left edge")
        << QList<QPointF>{{0, 10}, {7, 30}} << QPoint(0, 0) << false << QPointF(100, 100) << QPoint(7, 10)
        << QPoint(93, 90);
    // Both 19.5 and 20.5 become 20. Rounding halves up would give a grab of 21 in the second
    // direction.
    QTest::newRow("halves round to even")
        << QList<QPointF>{{19.5, 20.5}} << QPoint(0, 0) << false << QPointF(100.5, 101.5) << QPoint(20, 20)
        << QPoint(80, 82);
    // Negative results are expected as they are, with no clamping to the view.
    QTest::newRow("left of and above the view")
        << QList<QPointF>{{40, 40}} << QPoint(10, 10) << false << QPointF(5, 5) << QPoint(40, 40)
        << QPoint(-35, -35);
}

void TestOverlayDrag::drop()
{
    QFETCH(QList<QPointF>, dragOvers);
    QFETCH(QPoint, overlayAt);
    QFETCH(bool, onOverlay);
    QFETCH(QPointF, dropAt);
    QFETCH(QPoint, grab);
    QFETCH(QPoint, result);
    // Zero means not yet known, separately for x and y, so both have to start at 0 in each row.
    int x = 0;
    int y = 0;
    for (const QPointF &p : dragOvers)
        NoteOverlayDragOver(x, y, p);
    QCOMPARE(QPoint(x, y), grab);
    const OverlayDropTarget target = onOverlay ? OverlayDropTarget::Overlay : OverlayDropTarget::View;
    QCOMPARE(OverlayPositionAfterDrop(target, overlayAt, dropAt, x, y), result);
}

QTEST_GUILESS_MAIN(TestOverlayDrag)
#include "test_overlaydrag.moc"

// The view on a screen of device pixel ratio 2: pages are drawn in the screen's real pixels.

#include "imaging/documentcache.h"
#include "imaging/imagingfixtures.h"
#include "imaging/ui/imageview.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

class TestHiDpiView : public QObject {
    Q_OBJECT
private slots:
    void pageUsesRealPixels_data();
    void pageUsesRealPixels();
};

void TestHiDpiView::pageUsesRealPixels_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("sharp");
    // At 50% each scan column has a screen pixel of its own: no grey at all.
    QTest::newRow("half size, scale to grey") << 50.0 << 3 << true;
    QTest::newRow("half size, nearest") << 50.0 << 0 << true;
    // At 25% two columns share a real pixel: scaled to grey, at the real pixels.
    QTest::newRow("quarter size, scale to grey") << 25.0 << 3 << false;
}

void TestHiDpiView::pageUsesRealPixels()
{
    QFETCH(double, zoom);
    QFETCH(int, method);
    QFETCH(bool, sharp);
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    QTemporaryDir dir;
    fixtures::TiffPage page;
    page.image = fixtures::stripes(800, 600);
    const QString path = dir.filePath(QStringLiteral("stripes.tif"));
    QVERIFY(fixtures::writeTiff(path, {page}));

    DocumentCache::instance().clear();
    ImageView view;
    view.resize(600, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setZoomPercent(zoom);
    view.setScalingMethod(method);
    QVERIFY(view.setImagePath(path));
    QTRY_VERIFY(!view.isBusy());
    view.Display();
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Sizes stay logical: the page covers zoom percent of its pixels in logical pixels.
    const ViewGeometry g = view.geometryNow();
    const QSize logical(int(800 * zoom / 100), int(600 * zoom / 100));
    QCOMPARE(g.displaySize, logical);

    const QPoint origin = g.origin * 2;
    int grey = 0;
    int changes = 0;
    for (int y = origin.y() + 4; y < origin.y() + 2 * logical.height() - 4; ++y) {
        for (int x = origin.x() + 4; x < origin.x() + 2 * logical.width() - 4; ++x) {
            const int v = qGray(shot.pixel(x, y));
            if (v > 30 && v < 225)
                ++grey;
            if (y == origin.y() + 4 && qGray(shot.pixel(x - 1, y)) / 128 != v / 128)
                ++changes;
        }
    }
    if (sharp) {
        QCOMPARE(grey, 0);
        // Black and white alternate from one real pixel to the next, not in 2 x 2 blocks.
        QVERIFY2(changes >= 2 * logical.width() - 10, qPrintable(QString::number(changes)));
    } else {
        QVERIFY(grey > logical.width() * logical.height());
    }
    // Drawn with twice as many real pixels in each direction as logical ones.
    QCOMPARE(view.renderedPixels(), logical * 2);
    QCOMPARE(view.renderedRatio(), 2.0);
}

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestHiDpiView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_hidpiview.moc"

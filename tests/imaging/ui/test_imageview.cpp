#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imagingfixtures.h"
#include "imaging/pagecache.h"
#include "imaging/testcodecs.h"
#include "imaging/ui/imageview.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace fixtures;

namespace {

// Share of the view's pixels that are the light placeholder and the dark text of "Loading ...".
struct LoadingLook {
    double light = 0;
    double dark = 0;
};

LoadingLook lookOf(const QImage &shot)
{
    const QImage img = shot.convertToFormat(QImage::Format_RGB32);
    int light = 0, dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int g = qGray(img.pixel(x, y));
            light += g >= 0xe0;
            dark += g < 0xc0;
        }
    const double n = double(img.width()) * img.height();
    return {light / n, dark / n};
}

// Opens a gate the first time the view paints while its file is still being opened.
class PaintWatch : public QObject {
public:
    PaintWatch(ImageView *view, Gate *gate)
        : m_view(view)
        , m_gate(gate)
    {
        view->viewport()->installEventFilter(this);
    }
    bool paintedWhileOpening = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && m_view->isOpening() && !paintedWhileOpening) {
            paintedWhileOpening = true;
            m_gate->open();
        }
        return false;
    }

private:
    ImageView *m_view;
    Gate *m_gate;
};

} // namespace

class TestImageView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void asyncOpenReturnsBeforeOutlinesAreRead();
    void setImagePathSaysLoadingWhileItWaits();
    void laterLoadReplacesASlowOne();
    void unreadableFileAfterAsyncOpen_data();
    void unreadableFileAfterAsyncOpen();
    void closingTheFileLetsItsDocumentGo();

private:
    QString threePages(const QString &name)
    {
        const QString file = m_dir.filePath(name);
        writeTiff(file, {{bilevelPage(300, 200, 1)}, {bilevelPage(310, 200, 2)}, {bilevelPage(320, 200, 3)}});
        return file;
    }
    QTemporaryDir m_dir;
};

void TestImageView::init()
{
    DocumentCache::instance().clear();
    PageCache::instance().clear();
}

void TestImageView::asyncOpenReturnsBeforeOutlinesAreRead()
{
    const QString file = threePages("slow.tif");
    HeldCodecs codecs({.holdOpen = true});
    ImageView view;
    view.resize(400, 300);
    view.show();
    QSignalSpy loaded(&view, &ImageView::imagePathLoaded);
    view.setImagePathAsync(file);
    // Returned while the outlines are still being read: they cannot be read before the gate opens.
    QVERIFY(codecs.atOpen.arrivals(1));
    QVERIFY(view.isOpening());
    QVERIFY(view.isBusy());
    QCOMPARE(view.PageCount(), 0);
    QCOMPARE(view.ImagePath(), file);
    QImage paper(40, 30, QImage::Format_RGB32);
    QVERIFY(!view.PrintPage(&paper, QRectF(0, 0, 40, 30)));
    QVERIFY2(view.ErrString().contains("being opened"), qPrintable(view.ErrString()));
    // Painting does not wait for the outlines: the view shows that it is loading.
    const LoadingLook look = lookOf(view.viewport()->grab().toImage());
    QVERIFY2(look.light > 0.9 && look.dark > 0, qPrintable(QString("%1 %2").arg(look.light).arg(look.dark)));
    QCOMPARE(loaded.count(), 0);
    codecs.atOpen.open();
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loaded.first().at(0).toBool(), true);
    QVERIFY(!view.isOpening());
    QCOMPARE(view.PageCount(), 3);
    QCOMPARE(view.ImageWidth(), 300);
    QTRY_VERIFY(!view.isBusy());
    QCOMPARE(view.shownImage().size(), QSize(300, 200));
    QVERIFY(view.setCurrentPage(2));
    QTRY_COMPARE(view.shownImage().size(), QSize(320, 200));
}

void TestImageView::setImagePathSaysLoadingWhileItWaits()
{
    const QString file = threePages("slow.tif");
    HeldCodecs codecs({.holdOpen = true});
    ImageView view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The outlines are held until the view paints that it is loading; a view that never did
    // would leave them held until the gate gives up, and fail below.
    PaintWatch watch(&view, &codecs.atOpen);
    QSignalSpy loaded(&view, &ImageView::imagePathLoaded);
    QVERIFY(view.setImagePath(file));
    QVERIFY(watch.paintedWhileOpening);
    // The caller has the outlines as soon as the call returns.
    QCOMPARE(view.PageCount(), 3);
    QCOMPARE(view.ImagePath(), file);
    QCOMPARE(loaded.count(), 1);
    QTRY_VERIFY(!view.isBusy());
    QCOMPARE(view.shownImage().size(), QSize(300, 200));
}

void TestImageView::laterLoadReplacesASlowOne()
{
    const QString slow = threePages("slow.tif");
    const QString quick = m_dir.filePath("quick.tif");
    QVERIFY(writeTiff(quick, {{bilevelPage(120, 90, 4)}}));
    HeldCodecs codecs({.only = "slow", .holdOpen = true});
    ImageView view;
    view.resize(400, 300);
    QSignalSpy loaded(&view, &ImageView::imagePathLoaded);
    view.setImagePathAsync(slow);
    QVERIFY(codecs.atOpen.arrivals(1));
    QVERIFY(view.setImagePath(quick));
    QCOMPARE(view.PageCount(), 1);
    // The slow file's outlines arrive after the quick one replaced it: they are dropped.
    codecs.atOpen.open();
    QVERIFY(DocumentCache::instance().openAsync(slow).result().document);
    QTest::qWait(50); // time for a wrongly kept opening to deliver and show up below
    QCOMPARE(view.ImagePath(), quick);
    QCOMPARE(view.PageCount(), 1);
    QCOMPARE(loaded.count(), 1);
    QTRY_VERIFY(!view.isBusy());
    QCOMPARE(view.shownImage().size(), QSize(120, 90));
}

void TestImageView::unreadableFileAfterAsyncOpen_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("corrupt") << QByteArray("II*\0garbage that is no directory", 32);
}

void TestImageView::unreadableFileAfterAsyncOpen()
{
    QFETCH(QByteArray, content);
    const QString file = m_dir.filePath("bad.tif");
    QFile::remove(file);
    if (!content.isEmpty())
        QVERIFY(writeBytes(file, content));
    ImageView view;
    QSignalSpy loaded(&view, &ImageView::imagePathLoaded);
    view.setImagePathAsync(file);
    QTRY_COMPARE(loaded.count(), 1);
    QCOMPARE(loaded.first().at(0).toBool(), false);
    QVERIFY(!view.isOpening());
    QVERIFY(!view.isBusy());
    QVERIFY(view.ImagePath().isEmpty());
    QVERIFY(!view.failureText().isEmpty());
    QCOMPARE(view.ErrString(), view.failureText());
    QCOMPARE(view.PageCount(), 0);
}

void TestImageView::closingTheFileLetsItsDocumentGo()
{
    const QString file = threePages("closed.tif");
    ImageView view;
    QVERIFY(view.setImagePath(file));
    QTRY_VERIFY(!view.isBusy());
    QString error;
    std::weak_ptr<ImageDocument> doc = DocumentCache::instance().open(file, &error);
    QVERIFY(!doc.expired());
    // The page shown and the one after it, decoded ahead.
    QTRY_COMPARE(PageCache::instance().count(), 2);
    view.setImagePath(QString());
    // Nothing keeps the file open or its pages held once no window shows it.
    QTRY_VERIFY(doc.expired());
    QTRY_COMPARE(PageCache::instance().count(), 0);
}

QTEST_MAIN(TestImageView)
#include "test_imageview.moc"

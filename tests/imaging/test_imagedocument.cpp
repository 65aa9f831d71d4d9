/*
 * Tests opening image files, decoding their pages, caching both, and a few operations on page
 * images. The sequential tests write a small file into a temporary directory, read it back through
 * ImageDocument or DocumentCache and compare the page with the picture it was made from. The
 * concurrency tests put HeldCodecs in place before the file is opened, wait until a request has
 * arrived at its gate, issue further requests while the first is held, then open the gate and
 * check how many opens or decodes took place. DocumentCache and PageCache are process-wide and
 * shared by all tests, so they are emptied before each one.
 */
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imageops.h"
#include "imaging/pagecache.h"
#include "imagingfixtures.h"
#include "testcodecs.h"

#include <QFutureWatcher>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

using namespace fixtures;

// Qt Test fills a test's rows from the slot of the same name ending in _data, then calls init()
// before each row or each test without rows. The private members are not slots, so they are not
// run as tests.
class TestImageDocument : public QObject {
    Q_OBJECT
private slots:
    void init();
    void multiPageTiffOutlinesAndPages();
    void tiffCompressions_data();
    void tiffCompressions();
    void minIsBlackIsNormalised();
    void qtFormats_data();
    void qtFormats();
    void cacheSharesOneDocumentPerFile();
    void cacheReopensAChangedFile();
    void asyncDecodeDeliversThePage();
    void concurrentRequestsShareOneDecode_data();
    void concurrentRequestsShareOneDecode();
    void blockingDecodesLeaveTheSharedPoolFree();
    void prefetchDecodesAheadOnce();
    void openAsyncReturnsBeforeOutlinesAreRead();
    void invalidatedOpeningIsNotKept();
    void pageCacheStaysWithinBudget();
    void scaleToGrayAveragesInk();
    void pageOperations();

private:
    // One directory serves the whole run, so files from earlier tests are still there. A name used
    // twice, such as fax.tif, is written afresh by each test before it opens it.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void TestImageDocument::init()
{
    // Without this, decode counts and the comparisons of document and buffer addresses would
    // depend on which tests ran earlier.
    PageCache::instance().clear();
    DocumentCache::instance().clear();
}

void TestImageDocument::multiPageTiffOutlinesAndPages()
{
    const QString file = path("fax.tif");
    QList<TiffPage> pages;
    // Each page gets its own size (200 x 120, 208 x 121, 216 x 122), so an outline or page
    // returned for the wrong index shows up at once.
    for (int i = 0; i < 3; ++i)
        pages.append({bilevelPage(200 + i * 8, 120 + i, i), COMPRESSION_CCITTFAX4, 204, 98});
    // The pages differ in compression and vertical resolution too, so values read from the first
    // directory and reused for the rest would fail.
    pages[1].compression = COMPRESSION_CCITTFAX3;
    pages[2].resY = 196;
    QVERIFY(writeTiff(file, pages));

    QString error;
    auto doc = ImageDocument::open(file, &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const PageInfo &info = doc->pageInfo(i);
        QCOMPARE(info.ImageWidth, 200 + i * 8);
        QCOMPARE(info.ImageHeight, 120 + i);
        QCOMPARE(qRound(info.ResolutionX), 204);
        QCOMPARE(qRound(info.ResolutionY), i == 2 ? 196 : 98);
        QCOMPARE(info.ColorCount, qint64(2));
        QCOMPARE(info.ImageKind, 0);
    }
    // Last page first: the remembered directory offsets reach it without walking the chain.
    for (int i : {2, 0, 1}) {
        const QImage img = doc->page(i, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(img.format(), QImage::Format_Mono);
        QVERIFY(samePixels(img, pages[i].image));
        // QImage stores dots per metre as an integer: 204 dpi is about 8031.5, and either
        // neighbouring integer times 0.0254 rounds back to 204.
        QCOMPARE(qRound(img.dotsPerMeterX() * 0.0254), 204);
    }
    // Indices count from 0 but messages count from 1, so index 3, the first one past the end, is
    // reported as page 4.
    QVERIFY(doc->page(3, &error).isNull());
    QVERIFY(error.contains("page 4"));
}

void TestImageDocument::tiffCompressions_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("kind"); // 0 grey, 1 colour
    // Largest difference passed to closeEnough(). Only JPEG loses detail, so the other rows demand
    // an exact match.
    QTest::addColumn<int>("tolerance");
    // Two to the power of the bits per pixel: 256 for 8-bit grey, 16777216 for 24-bit colour.
    QTest::addColumn<qint64>("colors");
    QTest::newRow("grey lzw") << int(COMPRESSION_LZW) << 0 << 0 << qint64(256);
    QTest::newRow("grey packbits") << int(COMPRESSION_PACKBITS) << 0 << 0 << qint64(256);
    QTest::newRow("colour none") << int(COMPRESSION_NONE) << 1 << 0 << qint64(16777216);
    QTest::newRow("colour lzw") << int(COMPRESSION_LZW) << 1 << 0 << qint64(16777216);
    QTest::newRow("colour jpeg") << int(COMPRESSION_JPEG) << 1 << 8 << qint64(16777216);
}

void TestImageDocument::tiffCompressions()
{
    QFETCH(int, compression);
    QFETCH(int, kind);
    QFETCH(int, tolerance);
    QFETCH(qint64, colors);
    QImage src = colourPage(64, 48);
    if (kind == 0)
        src = src.convertToFormat(QImage::Format_Grayscale8);
    // Compression and kind are both in the name because LZW appears in two rows, giving c5_0.tif
    // for grey and c5_1.tif for colour.
    const QString file = path(QString("c%1_%2.tif").arg(compression).arg(kind));
    QVERIFY(writeTiff(file, {{src, compression, 150, 150}}));
    QString error;
    auto doc = ImageDocument::open(file, &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->pageInfo(0).ColorCount, colors);
    const QImage img = doc->page(0, &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QVERIFY(closeEnough(img, src, tolerance));
}

void TestImageDocument::minIsBlackIsNormalised()
{
    const QString file = path("minisblack.tif");
    // A width of 37 is not a multiple of 8: a row takes 5 bytes and its last 3 bits are padding,
    // which must not be mistaken for pixels.
    const QImage page = bilevelPage(37, 11, 2);
    TiffPage p{page, COMPRESSION_NONE, 200, 200, true};
    QVERIFY(writeTiff(file, {p}));
    QString error;
    auto doc = ImageDocument::open(file, &error);
    QVERIFY2(doc, qPrintable(error));
    const QImage img = doc->page(0, &error);
    QCOMPARE(img.format(), QImage::Format_Mono);
    // The page handed out must have black at index 1, the same convention the scaling test below
    // uses for its ink.
    QCOMPARE(img.color(1), qRgb(0, 0, 0));
    QVERIFY(samePixels(img, page));
}

void TestImageDocument::qtFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("png") << "a.png" << 0;
    QTest::newRow("bmp") << "a.bmp" << 0;
    QTest::newRow("jpeg") << "a.jpg" << 8;
}

void TestImageDocument::qtFormats()
{
    QFETCH(QString, name);
    QFETCH(int, tolerance);
    QImage src = colourPage(80, 50);
    // Horizontal and vertical resolution differ so that swapping them is noticed. 200 dpi becomes
    // 7874 dots per metre and 100 dpi becomes 3937, and both round back to the original value.
    src.setDotsPerMeterX(qRound(200 / 0.0254));
    src.setDotsPerMeterY(qRound(100 / 0.0254));
    QVERIFY(src.save(path(name)));
    QString error;
    auto doc = ImageDocument::open(path(name), &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->pageCount(), 1);
    QCOMPARE(doc->pageInfo(0).ImageWidth, 80);
    QCOMPARE(doc->pageInfo(0).ImageHeight, 50);
    QCOMPARE(qRound(doc->pageInfo(0).ResolutionX), 200);
    QCOMPARE(qRound(doc->pageInfo(0).ResolutionY), 100);
    const QImage img = doc->page(0, &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QVERIFY(closeEnough(img, src, tolerance));
}

void TestImageDocument::cacheSharesOneDocumentPerFile()
{
    const QString file = path("shared.tif");
    QVERIFY(writeTiff(file, {{bilevelPage(40, 30, 1)}}));
    QString error;
    auto a = DocumentCache::instance().open(file, &error);
    // The same file under another spelling of its path must lead to the same document.
    auto b = DocumentCache::instance().open(m_dir.path() + "/./shared.tif", &error);
    QVERIFY(a);
    QCOMPARE(a.get(), b.get());
    // Holding this image keeps its buffer allocated, so an equal address below can only mean
    // sharing and not memory that was freed and reused.
    const QImage first = a->page(0);
    // The second window gets the page already decoded: same pixel buffer, no second decode.
    QCOMPARE(b->page(0).constBits(), first.constBits());
    QVERIFY(!DocumentCache::instance().open(path("missing.tif"), &error));
    QVERIFY(error.contains("missing.tif"));
}

void TestImageDocument::cacheReopensAChangedFile()
{
    const QString file = path("grows.tif");
    QVERIFY(writeTiff(file, {{bilevelPage(40, 30, 1)}}));
    QString error;
    auto a = DocumentCache::instance().open(file, &error);
    QCOMPARE(a->pageCount(), 1);
    // The first document is still held while its file is replaced, so the new one cannot take its
    // address and the pointer comparison below is meaningful.
    QVERIFY(writeTiff(file, {{bilevelPage(40, 30, 1)}, {bilevelPage(40, 30, 2)}}));
    auto b = DocumentCache::instance().open(file, &error);
    QVERIFY(b);
    QVERIFY(a.get() != b.get());
    QCOMPARE(b->pageCount(), 2);
}

void TestImageDocument::asyncDecodeDeliversThePage()
{
    const QString file = path("async.tif");
    const QImage page = bilevelPage(300, 200, 4);
    QVERIFY(writeTiff(file, {{bilevelPage(30, 20, 1)}, {page}}));
    QString error;
    auto doc = ImageDocument::open(file, &error);
    QFutureWatcher<PageResult> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(doc->pageAsync(1));
    // The watcher reports through the event loop, which wait() runs; blocking on the future here
    // instead would not deliver the signal.
    QVERIFY(finished.wait(10000));
    const PageResult r = watcher.result();
    QCOMPARE(r.page, 1);
    QVERIFY(samePixels(r.image, page));

    // A page outside the file must still complete the future, with a null image and a message, or
    // result() would never return.
    const PageResult bad = doc->pageAsync(9).result();
    QVERIFY(bad.image.isNull());
    QVERIFY(!bad.error.isEmpty());
}

void TestImageDocument::concurrentRequestsShareOneDecode_data()
{
    // How each request asks: on a worker (pageAsync, as the view does) or by waiting for the
    // page on its own thread (page(), as printing and saving do).
    QTest::addColumn<bool>("firstAsync");
    QTest::addColumn<bool>("secondAsync");
    QTest::newRow("worker, then worker") << true << true;
    QTest::newRow("worker, then waiting thread") << true << false;
    QTest::newRow("waiting thread, then worker") << false << true;
    QTest::newRow("waiting thread, then waiting thread") << false << false;
}

void TestImageDocument::concurrentRequestsShareOneDecode()
{
    QFETCH(bool, firstAsync);
    QFETCH(bool, secondAsync);
    const QString file = path("shared-decode.tif");
    const QImage page = bilevelPage(640, 480, 3);
    QVERIFY(writeTiff(file, {{bilevelPage(30, 20, 1)}, {page}}));
    // The images, futures and document are declared before codecs and so destroyed after it,
    // because the functions given to codecs.run() refer to them. The document itself is opened
    // only once codecs exists.
    QImage images[2];
    QFuture<PageResult> futures[2];
    std::shared_ptr<ImageDocument> doc;
    HeldCodecs codecs({.holdDecode = true});
    QString error;
    doc = ImageDocument::open(file, &error);
    QVERIFY2(doc, qPrintable(error));
    // Issues request i in the chosen way. The inner lambda copies i because it may run on its
    // thread after this call has returned, when a reference to the parameter would dangle.
    auto ask = [&](int i, bool async) {
        if (async)
            futures[i] = doc->pageAsync(1);
        else
            codecs.run([&, i] { images[i] = doc->page(1); });
    };
    ask(0, firstAsync);
    QVERIFY(codecs.atDecode.arrivals(1)); // the first request is decoding, held at the gate
    ask(1, secondAsync);
    if (!secondAsync)
        // Time for the waiting thread to ask while the decode is held. Asking later would find
        // the page in the cache, which passes too; nothing here can make the row fail wrongly.
        QThread::msleep(100);
    codecs.atDecode.open();
    // The waiting threads write into images, so they must have ended before it is read.
    codecs.join();
    // Only requests made with pageAsync() have a valid future; for the others images[i] was filled
    // by the thread that called page().
    for (int i = 0; i < 2; ++i)
        if (futures[i].isValid())
            images[i] = futures[i].result().image;
    QVERIFY(!images[0].isNull() && !images[1].isNull());
    QCOMPARE(codecs.decodes.load(), 1);
    QVERIFY(samePixels(images[0], page));
    // Both got the one decoded buffer.
    QCOMPARE(images[1].constBits(), images[0].constBits());
}

void TestImageDocument::blockingDecodesLeaveTheSharedPoolFree()
{
    QThreadPool *shared = QThreadPool::globalInstance();
    const int threads = shared->maxThreadCount();
    // The global pool belongs to the whole process. The guard restores its size even when a failed
    // check returns early, so later tests do not run with two threads.
    const auto restore = qScopeGuard([&] { shared->setMaxThreadCount(threads); });
    shared->setMaxThreadCount(2); // a 2-core machine
    const QImage page = bilevelPage(300, 200, 5);
    for (const char *name : {"slow-a.tif", "slow-b.tif"})
        QVERIFY(writeTiff(path(name), {{bilevelPage(100, 80, 2)}}));
    QVERIFY(writeTiff(path("fax.tif"), {{page}}));
    // Only the files with "slow" in their names are held and marked as blocking; fax.tif decodes
    // normally and can finish while the gate is closed.
    HeldCodecs codecs({.only = "slow", .holdDecode = true, .mayBlock = true});
    QString error;
    auto a = ImageDocument::open(path("slow-a.tif"), &error);
    auto b = ImageDocument::open(path("slow-b.tif"), &error);
    auto fax = ImageDocument::open(path("fax.tif"), &error);
    QVERIFY(a && b && fax);
    QVERIFY(a->decodeMayBlock() && !fax->decodeMayBlock());
    QFuture<PageResult> slowA = a->pageAsync(0), slowB = b->pageAsync(0);
    // Both must arrive before the gate opens, so the two slow decodes have to run side by side.
    // Run one after the other, the second would never get here.
    QVERIFY(codecs.atDecode.arrivals(2)); // both renders are running and held
    QFuture<PageResult> quick = fax->pageAsync(0);
    // Were the renders on the shared pool, they would hold both of its threads and this page
    // would wait behind them.
    QTRY_VERIFY_WITH_TIMEOUT(quick.isFinished(), 10000);
    QVERIFY(samePixels(quick.result().image, page));
    // The slow pages are still pending, which shows that the quick one finished during the hold
    // and not after it.
    QVERIFY(!slowA.isFinished() && !slowB.isFinished());
    // This has to come before result(), which blocks until the decode has passed the gate.
    codecs.atDecode.open();
    QCOMPARE(slowA.result().image.size(), QSize(100, 80));
    QCOMPARE(slowB.result().image.size(), QSize(100, 80));
}

void TestImageDocument::prefetchDecodesAheadOnce()
{
    const QString file = path("ahead.tif");
    const QImage second = bilevelPage(320, 200, 9);
    QVERIFY(writeTiff(file, {{bilevelPage(100, 80, 1)}, {second}, {bilevelPage(100, 80, 3)}}));
    HeldCodecs codecs({.holdDecode = true});
    QString error;
    auto doc = ImageDocument::open(file, &error);
    QVERIFY2(doc, qPrintable(error));
    // prefetch() returns true only when it starts a decode, which the refusals below rely on.
    QVERIFY(doc->prefetch(1));
    QVERIFY(codecs.atDecode.arrivals(1));
    // While it is under way, neither another prefetch nor the page asked for decodes it again.
    QVERIFY(!doc->prefetch(1));
    QFuture<PageResult> asked = doc->pageAsync(1);
    QVERIFY(!asked.isFinished());
    codecs.atDecode.open();
    QVERIFY(samePixels(asked.result().image, second));
    QCOMPARE(codecs.decodes.load(), 1);
    // Polled, because the result may reach the caller before the page is in the cache.
    QTRY_VERIFY(PageCache::instance().contains(doc->id(), 1));
    // Held already, or outside the file: nothing to start.
    QVERIFY(!doc->prefetch(1));
    // The file has pages 0 to 2, so 3 and -1 are the nearest indices outside it at either end.
    QVERIFY(!doc->prefetch(3));
    QVERIFY(!doc->prefetch(-1));
    QVERIFY(samePixels(doc->page(1), second));
    QCOMPARE(codecs.decodes.load(), 1);
}

void TestImageDocument::openAsyncReturnsBeforeOutlinesAreRead()
{
    const QString file = path("outlines.tif");
    QVERIFY(writeTiff(file, {{bilevelPage(40, 30, 1)}, {bilevelPage(50, 30, 2)}, {bilevelPage(60, 30, 3)}}));
    HeldCodecs codecs({.holdOpen = true});
    DocumentCache &cache = DocumentCache::instance();
    QFuture<OpenResult> first = cache.openAsync(file);
    QVERIFY(codecs.atOpen.arrivals(1)); // the outlines are being read on another thread
    QVERIFY(!first.isFinished());
    // Asking again meanwhile, by another spelling of the path or waiting, joins that reading.
    QFuture<OpenResult> second = cache.openAsync(m_dir.path() + "/./outlines.tif");
    std::shared_ptr<ImageDocument> waited;
    codecs.run([&] {
        QString e;
        waited = cache.open(file, &e);
    });
    // The waiting thread may not have asked by now. It should then find the document already open,
    // so the checks below hold either way.
    codecs.atOpen.open();
    const OpenResult r = first.result();
    QVERIFY2(r.document, qPrintable(r.error));
    QCOMPARE(r.document->pageCount(), 3);
    QCOMPARE(r.document->pageInfo(2).ImageWidth, 60);
    QCOMPARE(second.result().document.get(), r.document.get());
    codecs.join();
    QCOMPARE(waited.get(), r.document.get());
    // Three requests, two asynchronous and one waiting, cost a single opening.
    QCOMPARE(codecs.opens.load(), 1);
    // A file already open answers at once.
    QVERIFY(cache.openAsync(file).isFinished());
    // A failure to open arrives as an ordinary result with a null document and a message naming
    // the file.
    const OpenResult missing = cache.openAsync(path("missing.tif")).result();
    QVERIFY(!missing.document);
    QVERIFY(missing.error.contains("missing.tif"));
}

void TestImageDocument::invalidatedOpeningIsNotKept()
{
    const QString file = path("rewritten.tif");
    QVERIFY(writeTiff(file, {{bilevelPage(40, 30, 1)}}));
    HeldCodecs codecs({.holdOpen = true});
    DocumentCache &cache = DocumentCache::instance();
    QFuture<OpenResult> before = cache.openAsync(file);
    QVERIFY(codecs.atOpen.arrivals(1));
    // The program writes the file while it is being opened.
    cache.invalidate(file);
    // The gate opens only after the invalidation, so the opening is certain to finish with its
    // result already out of date.
    codecs.atOpen.open();
    const std::shared_ptr<ImageDocument> old = before.result().document;
    QVERIFY(old); // those who asked still get an answer
    QString error;
    const std::shared_ptr<ImageDocument> fresh = cache.open(file, &error);
    QVERIFY(fresh);
    // The file itself was not changed, so only the invalidation can account for a second document.
    // As old is still held, the two cannot share an address by reuse.
    QVERIFY(fresh.get() != old.get());
    QCOMPARE(codecs.opens.load(), 2);
}

void TestImageDocument::pageCacheStaysWithinBudget()
{
    // A cache of its own with a budget of 102400 bytes: two images of 40000 bytes fit, while a
    // third would bring it to 120000 and force one out.
    PageCache cache(100 * 1024);
    QImage img(100, 100, QImage::Format_RGB32); // 40000 bytes
    img.fill(Qt::white);
    cache.insert(1, 0, img);
    cache.insert(1, 1, img);
    // A lookup counts as a use. Without it page 0 would be the oldest and would be dropped instead
    // of page 1.
    QVERIFY(!cache.find(1, 0).isNull()); // page 0 is now the most recently used
    cache.insert(1, 2, img);
    QVERIFY(cache.usedBytes() <= 100 * 1024);
    QCOMPARE(cache.count(), 2);
    QVERIFY(cache.find(1, 1).isNull()); // the least recently used went
    QVERIFY(!cache.find(1, 0).isNull());
    // 400 x 400 x 4 is 640000 bytes, more than the whole budget, so the image must not be kept.
    // Its pixels are left unset because only the size matters.
    QImage huge(400, 400, QImage::Format_RGB32);
    cache.insert(2, 0, huge);
    QVERIFY(cache.find(2, 0).isNull());
    // The count falling to 0 also shows that the oversized image of document 2 left nothing
    // behind.
    cache.removeDocument(1);
    QCOMPARE(cache.count(), 0);
    QCOMPARE(cache.usedBytes(), qint64(0));
}

void TestImageDocument::scaleToGrayAveragesInk()
{
    QImage half(64, 64, QImage::Format_Mono);
    // Index 1 is black, so a set pixel is ink.
    half.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            half.setPixel(x, y, (x + y) % 2);
    // Left quarter solid ink, the rest a fine checkerboard: grey levels must follow the ink share.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 16; ++x)
            half.setPixel(x, y, 1);
    // Each grey pixel stands for an 8 x 8 block. The solid 16 columns become output columns 0 and
    // 1, so pixel (0, 0) is black.
    const QImage gray = ScaleToGray(half, QSize(8, 8));
    QCOMPARE(gray.format(), QImage::Format_Grayscale8);
    QCOMPARE(gray.size(), QSize(8, 8));
    QCOMPARE(qGray(gray.pixel(0, 0)), 0);
    // Pixel (5, 5) covers 32 ink and 32 white pixels. The exact level is 127.5, so 127 and 128 are
    // both accepted.
    QVERIFY(qAbs(qGray(gray.pixel(5, 5)) - 128) <= 1);

    // Uneven ratios cover every source pixel once: total ink is kept.
    const QImage page = bilevelPage(2550, 330, 3);
    const QImage small = ScaleToHeight(page, 100);
    QCOMPARE(small.height(), 100);
    // The width follows the height's ratio: 2550 x 100 / 330 is 772.7, rounded to 773. Neither
    // ratio is a whole number, so output pixels share source pixels at their edges.
    QCOMPARE(small.width(), 773);
    qint64 ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += page.pixelIndex(x, y);
    // Each grey pixel adds the part of it that is ink: 0 for level 255, 1 for level 0, about 0.5
    // for level 128.
    double grayInk = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            grayInk += (255 - qGray(small.pixel(x, y))) / 255.0;
    // The two pictures differ in size, so ink is compared as a share of the area and not as a sum.
    const double share = double(ink) / (2550.0 * 330.0);
    QVERIFY(qAbs(grayInk / (773.0 * 100.0) - share) < 0.01);
}

void TestImageDocument::pageOperations()
{
    const QImage page = bilevelPage(30, 20, 1);
    const QImage r90 = RotatePage(page, 90);
    QCOMPARE(r90.size(), QSize(20, 30));
    // Clockwise: the top-left pixel goes to the top-right corner.
    QCOMPARE(r90.pixelIndex(19, 0), page.pixelIndex(0, 0));
    // A half turn sends (0, 0) to the opposite corner (29, 19). The 270-degree turn below gives a
    // 20 x 30 page with that pixel at the bottom left, (0, 29).
    QCOMPARE(RotatePage(page, 180).pixelIndex(29, 19), page.pixelIndex(0, 0));
    QCOMPARE(RotatePage(page, 270).pixelIndex(0, 29), page.pixelIndex(0, 0));
    QCOMPARE(InvertPage(page).pixelIndex(3, 4), 1 - page.pixelIndex(3, 4));
    // A QRect made from two points includes both corners: x from 5 to 14 is 10 columns and y from
    // 6 to 10 is 5 rows.
    const QImage part = CopyPageRegion(page, QRect(QPoint(5, 6), QPoint(14, 10)));
    QCOMPARE(part.size(), QSize(10, 5));
    QCOMPARE(part.pixelIndex(0, 0), page.pixelIndex(5, 6));
    // A region reaching past the page is cut to it: columns 20 to 29 and rows 10 to 19 remain.
    QCOMPARE(CopyPageRegion(page, QRect(QPoint(20, 10), QPoint(99, 99))).size(), QSize(10, 10));
    const QImage reduced = ReduceToColors(colourPage(40, 40), 256);
    QCOMPARE(reduced.format(), QImage::Format_Indexed8);
    QVERIFY(reduced.colorCount() <= 256);
}

// The guiless main creates a QCoreApplication, which supplies the event loop the watcher test
// needs and requires no display.
QTEST_GUILESS_MAIN(TestImageDocument)
#include "test_imagedocument.moc"

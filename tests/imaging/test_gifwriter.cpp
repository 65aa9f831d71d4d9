#include "imaging/colourquantizer.h"
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imaging/magicksupport.h"
#include "imaging/pagecache.h"
#include "imagingfixtures.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace fixtures;

// GIF pages written by the engine's own encoder: many colours reduced to a palette and dithered,
// few colours kept exactly, transparent pixels kept transparent.
class TestGifWriter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void manyColoursComeBackClose_data();
    void manyColoursComeBackClose();
    void fewColoursStayExact_data();
    void fewColoursStayExact();
    void transparentPixelsStayTransparent_data();
    void transparentPixelsStayTransparent();
    void paletteFindsClusters();
    void paletteOfFewColoursIsThoseColours();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

namespace {

// Smooth shading in every channel, as in a photograph of a sky or a face.
QImage gradientPage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), 255 - (x + y) * 255 / (w + h - 2)));
    return img;
}

// Soft shapes of several hues with grain on top, closer to a real picture than a ramp.
QImage photoPage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            const double sun = std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.3) * (v - 0.3)) * 12);
            const double leaf = std::exp(-((u - 0.25) * (u - 0.25) + (v - 0.7) * (v - 0.7)) * 20);
            const int grain = int(rng.bounded(9)) - 4;
            const int r = int(40 + 200 * sun + 30 * v) + grain;
            const int g = int(60 + 120 * sun + 150 * leaf) + grain;
            const int b = int(180 * (1 - v) + 40 * leaf) + grain;
            img.setPixel(x, y, qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255)));
        }
    return img;
}

// Exactly n colours, spread over the cube, in runs across the page.
QImage coloursPage(int n, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = (y * w + x) % n;
            img.setPixel(x, y, qRgb((i * 37) & 255, (i * 101 + 13) & 255, i * 255 / qMax(1, n - 1)));
        }
    return img;
}

int colourCount(const QImage &page)
{
    const QImage rgb = page.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> seen;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            seen.insert(rgb.pixel(x, y));
    return int(seen.size());
}

// Largest difference of any channel between the means of 8 x 8 blocks: dithering keeps each
// small area's colour though single pixels differ. Blocks at the page's edges are left out: the
// palette's outermost colours, means of their boxes, lie inside the page's range of colours, and
// the first row has no error from above to even out.
double blockMeanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double worst = 0;
    for (int by = 8; by + 16 <= x.height(); by += 8)
        for (int bx = 8; bx + 16 <= x.width(); bx += 8) {
            double d[3] = {};
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    const QRgb p = x.pixel(bx + i, by + j), q = y.pixel(bx + i, by + j);
                    d[0] += qRed(p) - qRed(q);
                    d[1] += qGreen(p) - qGreen(q);
                    d[2] += qBlue(p) - qBlue(q);
                }
            for (double v : d)
                worst = qMax(worst, std::abs(v) / 64);
        }
    return worst;
}

QImage readEngine(const QString &file)
{
    QString error;
    auto doc = ImageDocument::open(file, &error);
    if (!doc) {
        qWarning() << error;
        return {};
    }
    const QImage img = doc->page(0, &error);
    if (img.isNull())
        qWarning() << error;
    return img;
}

// The file as a reader of GIF files in general takes it, with its palette and transparency.
QImage readPlain(const QString &file)
{
    QImageReader reader(file, "gif");
    const QImage img = reader.read();
    if (img.isNull())
        qWarning() << reader.errorString();
    return img;
}

} // namespace

void TestGifWriter::init()
{
    QVERIFY(m_dir.isValid());
    PageCache::instance().clear();
    DocumentCache::instance().clear();
}

void TestGifWriter::manyColoursComeBackClose_data()
{
    QTest::addColumn<QImage>("page");
    QTest::addColumn<double>("meanBound");
    QTest::addColumn<double>("blockBound");
    // Without dithering, blocks of a smooth gradient are off by up to half the palette's
    // spacing, some 8 levels.
    QTest::newRow("gradient") << gradientPage(300, 200) << 6.0 << 3.0;
    // Where one channel peaks, the nearest colour is the mean of a box below the peak: blocks
    // there are further off.
    QTest::newRow("picture with grain") << photoPage(300, 200) << 5.0 << 6.0;
    // A page with alpha but nothing transparent is reduced like any other.
    QTest::newRow("gradient with alpha, all opaque") << gradientPage(300, 200).convertToFormat(QImage::Format_ARGB32) << 6.0 << 3.0;
    QTest::newRow("one colour more than a palette holds") << coloursPage(257, 64, 40) << 2.0 << 8.0;
    QTest::newRow("one column") << gradientPage(2, 600).copy(0, 0, 1, 600) << 4.0 << 0.0;
    QTest::newRow("one row") << photoPage(900, 1) << 5.0 << 0.0;
}

void TestGifWriter::manyColoursComeBackClose()
{
    QFETCH(QImage, page);
    QFETCH(double, meanBound);
    QFETCH(double, blockBound);
    QVERIFY(colourCount(page) > 256);
    const QString file = path(QStringLiteral("many_%1.gif").arg(QTest::currentDataTag()).replace(' ', '_'));
    QString err;
    QVERIFY2(SaveFile(page, file, SaveSettings{}, &err), qPrintable(err));
    // The engine reduces the colours itself, without the image library's module.
    QVERIFY(!MagickModuleLoaded());

    const QImage plain = readPlain(file);
    QCOMPARE(plain.size(), page.size());
    QVERIFY(!plain.hasAlphaChannel());
    // One palette for the file, none for the picture, and the palette used, not collapsed to a
    // handful of colours.
    const QByteArray bytes = readBytes(file);
    QVERIFY(uchar(bytes[10]) & 0x80);
    const qsizetype descriptor = 13 + 3 * (2 << (uchar(bytes[10]) & 7));
    QCOMPARE(bytes[descriptor], ',');
    QCOMPARE(uchar(bytes[descriptor + 9]) & 0x80, 0);
    const int used = colourCount(plain);
    QVERIFY2(used <= 256 && used > qMin(64, page.width() * page.height() / 4), qPrintable(QStringLiteral("%1 colours").arg(used)));

    const QImage back = readEngine(file);
    QCOMPARE(back.size(), page.size());
    QVERIFY(samePixels(back, plain));
    const double mean = meanChannelDifference(back, page);
    qInfo("mean difference %.2f, 8x8 blocks %.2f", mean, blockMeanDifference(back, page));
    QVERIFY2(mean <= meanBound, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
    if (blockBound > 0) {
        const double block = blockMeanDifference(back, page);
        QVERIFY2(block <= blockBound, qPrintable(QStringLiteral("8x8 block mean difference %1").arg(block)));
    }

    // Another program's reader takes the file as the same picture.
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (identify.isEmpty()) {
        qInfo("no identify program here; the file was read by Qt's GIF reader only");
        return;
    }
    const ProcessResult told = runProgram(identify, {QStringLiteral("-format"), QStringLiteral("%m %w %h %k"), file}, {}, 30000);
    QCOMPARE(told.exitCode, 0);
    const QStringList facts = QString::fromLatin1(told.out).split(' ');
    QCOMPARE(facts.size(), 4);
    QCOMPARE(facts[0], QStringLiteral("GIF"));
    QCOMPARE(QSize(facts[1].toInt(), facts[2].toInt()), page.size());
    QCOMPARE(facts[3].toInt(), colourCount(plain));
}

void TestGifWriter::fewColoursStayExact_data()
{
    QTest::addColumn<QImage>("page");
    QTest::newRow("256 colours") << coloursPage(256, 64, 40);
    QTest::newRow("three colours") << coloursPage(3, 17, 5);
    QTest::newRow("one pixel") << coloursPage(1, 1, 1);
    QImage indexed = coloursPage(200, 30, 20).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QTest::newRow("indexed") << indexed;
    QImage grey(40, 30, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uchar((x * 7 + y * 3) & 255);
    QTest::newRow("grey") << grey;
    QTest::newRow("256 colours with alpha, all opaque") << coloursPage(256, 64, 40).convertToFormat(QImage::Format_ARGB32);
}

void TestGifWriter::fewColoursStayExact()
{
    QFETCH(QImage, page);
    const QString file = path(QStringLiteral("few.gif"));
    QString err;
    QVERIFY2(SaveFile(page, file, SaveSettings{}, &err), qPrintable(err));
    const QImage back = readEngine(file);
    QVERIFY(samePixels(back, page));
    QVERIFY(samePixels(readPlain(file), page));
}

void TestGifWriter::transparentPixelsStayTransparent_data()
{
    QTest::addColumn<QImage>("page");
    QTest::addColumn<bool>("exact"); // opaque pixels keep their colours exactly

    // Holes of several shapes cut in a page; the alpha of the holes' edges goes from 0 to 255
    // so that both sides of half-opaque are there.
    auto holes = [](QImage page) {
        page = page.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QRgb p = page.pixel(x, y);
                int a = 255;
                if ((x / 10 + y / 10) % 3 == 0)
                    a = 0;
                else if (y % 10 == 0)
                    a = (x * 255 / qMax(1, page.width() - 1));
                page.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), a));
            }
        return page;
    };
    QTest::newRow("few colours") << holes(coloursPage(12, 120, 80)) << true;
    QTest::newRow("255 colours and transparency") << holes(coloursPage(255, 120, 80)) << true;
    QTest::newRow("many colours") << holes(gradientPage(300, 200)) << false;
    QTest::newRow("many colours, premultiplied") << holes(gradientPage(300, 200)).convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                                 << false;
    QImage clear(9, 4, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QTest::newRow("all transparent") << clear << true;

    QImage indexed(20, 10, QImage::Format_Indexed8);
    indexed.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 0), qRgba(0, 255, 0, 200), qRgba(9, 9, 9, 100)});
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            indexed.scanLine(y)[x] = uchar((x + y) % 4);
    QTest::newRow("indexed with transparent entries") << indexed << true;
}

void TestGifWriter::transparentPixelsStayTransparent()
{
    QFETCH(QImage, page);
    QFETCH(bool, exact);
    const QString file = path(QStringLiteral("holes.gif"));
    QString err;
    QVERIFY2(SaveFile(page, file, SaveSettings{}, &err), qPrintable(err));

    const QImage source = page.convertToFormat(QImage::Format_ARGB32);
    const QImage plain = readPlain(file).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(plain.size(), page.size());
    // The engine shows a page as on paper: transparent parts white.
    const QImage engine = readEngine(file).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(engine.size(), page.size());
    int transparent = 0;
    double difference = 0;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb s = source.pixel(x, y), b = plain.pixel(x, y);
            const bool hole = qAlpha(s) < 128;
            transparent += hole;
            QVERIFY2(qAlpha(b) == (hole ? 0 : 255),
                qPrintable(QStringLiteral("pixel %1,%2 alpha %3 came back %4").arg(x).arg(y).arg(qAlpha(s)).arg(qAlpha(b))));
            if (hole) {
                QCOMPARE(engine.pixel(x, y), qRgb(255, 255, 255));
                continue;
            }
            QCOMPARE(engine.pixel(x, y), b);
            if (exact)
                QCOMPARE(b, s | 0xFF000000u);
            difference += qAbs(qRed(s) - qRed(b)) + qAbs(qGreen(s) - qGreen(b)) + qAbs(qBlue(s) - qBlue(b));
        }
    QVERIFY(transparent > 0);
    const qint64 opaque = qint64(source.width()) * source.height() - transparent;
    if (opaque > 0)
        QVERIFY2(difference / (3.0 * opaque) <= 6, qPrintable(QStringLiteral("mean difference %1").arg(difference / (3.0 * opaque))));
}

// Four tight clusters of many colours each and four colours to spend: one colour a cluster,
// at its mean.
void TestGifWriter::paletteFindsClusters()
{
    const QRgb centres[4] = {qRgb(30, 30, 200), qRgb(220, 40, 40), qRgb(60, 200, 60), qRgb(240, 240, 240)};
    // Every offset from -3 to 3 in every channel once, so that a cluster's mean is its centre.
    QImage page(7 * 7 * 7, 4, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = centres[y];
            const int dr = x % 7 - 3, dg = x / 7 % 7 - 3, db = x / 49 - 3;
            page.setPixel(x, y, qRgb(qRed(c) + dr, qGreen(c) + dg, qBlue(c) + db));
        }
    QVERIFY(colourCount(page) > 256);
    const QVector<QRgb> palette = ChoosePalette(page, 4);
    QCOMPARE(palette.size(), 4);
    for (QRgb centre : centres) {
        int nearest = 1000;
        for (QRgb p : palette)
            nearest = qMin(nearest, qMax(qAbs(qRed(p) - qRed(centre)), qMax(qAbs(qGreen(p) - qGreen(centre)), qAbs(qBlue(p) - qBlue(centre)))));
        QVERIFY2(nearest <= 1, qPrintable(QStringLiteral("cluster %1 is %2 from its colour").arg(centre, 0, 16).arg(nearest)));
    }
}

// Colours that fall in different histogram cells are each found exactly when there is room;
// a page's transparent pixels take no colour.
void TestGifWriter::paletteOfFewColoursIsThoseColours()
{
    QImage page(10, 10, QImage::Format_ARGB32);
    page.fill(qRgba(0, 0, 0, 0));
    const QList<QRgb> colours = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(17, 130, 250), qRgb(200, 201, 8)};
    for (int i = 0; i < colours.size(); ++i)
        page.setPixel(i, i, colours[i]);
    const QVector<QRgb> palette = ChoosePalette(page, 256);
    QCOMPARE(QSet<QRgb>(palette.begin(), palette.end()), QSet<QRgb>(colours.begin(), colours.end()));
    QImage clear(4, 4, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QVERIFY(ChoosePalette(clear, 256).isEmpty());
}

QTEST_GUILESS_MAIN(TestGifWriter)
#include "test_gifwriter.moc"

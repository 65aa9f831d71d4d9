#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/pagecache.h"
#include "imagingfixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace fixtures;

// Variants of the formats the engine reads that other readers take too: each small file is made
// here, read through the engine and compared with the picture it was made from, or refused with
// a message that names what the engine does not read.
class TestImageKinds : public QObject {
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();

private:
    QTemporaryDir m_dir;
};

namespace {

void add32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
void add16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

// A small picture with odd width (rows need padding) and distinct colours.
QImage colours()
{
    QImage img(5, 3, QImage::Format_RGB32);
    const QRgb c[] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(10, 200, 90)};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            img.setPixel(x, y, c[(x + 2 * y) % 7]);
    return img;
}

QImage twoColour()
{
    QImage img(11, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 11; ++x)
            img.setPixel(x, y, (x + y) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return img;
}

int shiftOf(quint32 mask) { return mask ? qCountTrailingZeroBits(mask) : 0; }
quint32 packMasked(QRgb c, const quint32 m[4])
{
    auto part = [](int v, quint32 mask) -> quint32 {
        if (!mask)
            return 0;
        const int bits = qPopulationCount(mask);
        return (quint32(v) >> (8 - bits)) << shiftOf(mask);
    };
    return part(qRed(c), m[0]) | part(qGreen(c), m[1]) | part(qBlue(c), m[2]) | part(qAlpha(c), m[3]);
}

struct Bmp {
    int bits = 24;
    quint32 headerSize = 40;
    bool topDown = false;
    bool fileHeader = true;
    quint32 compression = 0;
    quint32 masks[4] = {};
    bool os2 = false; // OS/2 2.x: the header is cut after headerSize bytes
};

// Writes a bitmap the way the header variant lays it out, from the picture's pixels.
QByteArray makeBmp(const QImage &src, const Bmp &o)
{
    const int w = src.width(), h = src.height();
    QVector<QRgb> palette;
    if (o.bits <= 8)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!palette.contains(src.pixel(x, y)))
                    palette.append(src.pixel(x, y));
    const int stride = (w * o.bits + 31) / 32 * 4;
    QByteArray pixels;
    for (int i = 0; i < h; ++i) {
        const int y = o.topDown ? i : h - 1 - i;
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const QRgb c = src.pixel(x, y);
            if (o.bits <= 8) {
                const int idx = int(palette.indexOf(c));
                const int bit = x * o.bits;
                row[bit / 8] = char(uchar(row[bit / 8]) | (idx << (8 - o.bits - bit % 8)));
            } else if (o.bits == 24) {
                row[3 * x] = char(qBlue(c));
                row[3 * x + 1] = char(qGreen(c));
                row[3 * x + 2] = char(qRed(c));
            } else {
                const quint32 v = packMasked(c, o.masks);
                if (o.bits == 16)
                    qToLittleEndian(quint16(v), row.data() + 2 * x);
                else
                    qToLittleEndian(v, row.data() + 4 * x);
            }
        }
        pixels += row;
    }
    QByteArray info;
    add32(info, o.headerSize);
    add32(info, quint32(w));
    add32(info, quint32(o.topDown ? -h : h));
    add16(info, 1);
    add16(info, quint16(o.bits));
    add32(info, o.compression);
    add32(info, quint32(pixels.size()));
    add32(info, 11811); // 300 dpi
    add32(info, 11811);
    add32(info, quint32(palette.size()));
    add32(info, 0);
    const bool masksInHeader = o.headerSize >= 52 && !o.os2;
    if (masksInHeader)
        for (int i = 0; i < 4; ++i)
            add32(info, o.masks[i]);
    info.resize(o.headerSize, '\0');
    if (o.headerSize == 40 && o.compression == 3)
        for (int i = 0; i < 3; ++i)
            add32(info, o.masks[i]);
    for (QRgb c : palette) {
        info.append(char(qBlue(c)));
        info.append(char(qGreen(c)));
        info.append(char(qRed(c)));
        info.append('\0');
    }
    QByteArray file;
    if (o.fileHeader) {
        file = "BM";
        add32(file, quint32(14 + info.size() + pixels.size()));
        add32(file, 0);
        add32(file, quint32(14 + info.size()));
    }
    return file + info + pixels;
}

} // namespace

void TestImageKinds::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected"); // null when the file must be refused
    QTest::addColumn<QString>("reason");  // words of the refusal
    QTest::addColumn<int>("tolerance");   // largest channel difference, for samples of fewer bits

    const QImage pic = colours();
    const QImage mono = twoColour();
    QTest::newRow("bmp plain 24-bit") << "plain.bmp" << makeBmp(pic, {}) << pic << "" << 0;
    QTest::newRow("bmp top-down 24-bit") << "td24.bmp" << makeBmp(pic, {.topDown = true}) << pic << "" << 0;
    QTest::newRow("bmp top-down 8-bit") << "td8.bmp" << makeBmp(pic, {.bits = 8, .topDown = true}) << pic << "" << 0;
    QTest::newRow("bmp top-down 4-bit") << "td4.bmp" << makeBmp(pic, {.bits = 4, .topDown = true}) << pic << "" << 0;
    QTest::newRow("bmp top-down 1-bit") << "td1.bmp" << makeBmp(mono, {.bits = 1, .topDown = true}) << mono << "" << 0;
    QTest::newRow("bmp 52-byte header, 16-bit 565 masks")
        << "h52.bmp" << makeBmp(pic, {.bits = 16, .headerSize = 52, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F, 0}})
        << pic << "" << 8;
    QTest::newRow("bmp 56-byte header, 32-bit masks, top-down")
        << "h56.bmp" << makeBmp(pic, {.bits = 32, .headerSize = 56, .topDown = true, .compression = 3, .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0}})
        << pic << "" << 0;
    QTest::newRow("bmp 52-byte header, 32-bit swapped masks")
        << "h52s.bmp" << makeBmp(pic, {.bits = 32, .headerSize = 52, .compression = 3, .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0}})
        << pic << "" << 0;
    QTest::newRow("bmp OS/2 2.x 16-byte header") << "os2a.bmp" << makeBmp(pic, {.headerSize = 16, .os2 = true}) << pic << "" << 0;
    QTest::newRow("bmp OS/2 2.x 24-byte header, 8-bit") << "os2b.bmp" << makeBmp(pic, {.bits = 8, .headerSize = 24, .os2 = true}) << pic << "" << 0;
    QTest::newRow("bmp OS/2 2.x 64-byte header, 8-bit") << "os2c.bmp" << makeBmp(pic, {.bits = 8, .headerSize = 64, .os2 = true}) << pic << "" << 0;
    QTest::newRow("dib without file header") << "bare.dib" << makeBmp(pic, {.fileHeader = false}) << pic << "" << 0;
    QTest::newRow("dib without file header, 8-bit top-down") << "bare8.dib" << makeBmp(pic, {.bits = 8, .topDown = true, .fileHeader = false}) << pic << "" << 0;
    QTest::newRow("bmp OS/2 Huffman") << "huff.bmp" << makeBmp(mono, {.bits = 1, .headerSize = 64, .compression = 3, .os2 = true}) << QImage() << "Huffman" << 0;
    QTest::newRow("bmp top-down run-length") << "tdrle.bmp" << makeBmp(pic, {.bits = 8, .topDown = true, .compression = 1}) << QImage() << "top-down" << 0;
    QTest::newRow("bmp top-down cut off") << "tdcut.bmp" << makeBmp(pic, {.topDown = true}).chopped(10) << QImage() << "cut off" << 0;
}

void TestImageKinds::kinds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    QFETCH(QString, reason);
    QFETCH(int, tolerance);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeBytes(path, bytes));
    PageCache::instance().clear();
    DocumentCache::instance().clear();
    QString error;
    auto doc = ImageDocument::open(path, &error);
    QImage page;
    if (doc) {
        QCOMPARE(doc->pageCount(), 1);
        page = doc->page(0, &error);
    }
    if (reason.isEmpty()) {
        QVERIFY2(!page.isNull(), qPrintable(error));
        QCOMPARE(page.size(), expected.size());
        QCOMPARE(QSize(doc->pageInfo(0).ImageWidth, doc->pageInfo(0).ImageHeight), expected.size());
        if (maxChannelDifference(page, expected) > tolerance) {
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    if (maxChannelDifference(page.copy(x, y, 1, 1), expected.copy(x, y, 1, 1)) > tolerance)
                        qWarning("%d,%d: %08x, expected %08x", x, y, page.pixel(x, y), expected.pixel(x, y));
            QFAIL("pixels differ from the picture the file was made from");
        }
    } else {
        QVERIFY2(page.isNull(), "a file of a kind the engine does not read was accepted");
        QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(TestImageKinds)
#include "test_imagekinds.moc"

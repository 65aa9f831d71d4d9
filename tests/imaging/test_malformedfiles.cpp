/*
 * Feeds damaged image files to the reading code and bad arguments to the program, and checks the
 * complaint that comes back. initTestCase writes good TIFF, DCX, PCX and GEM samples and keeps
 * their bytes; the data functions, which Qt Test calls after it, patch copies of them, so a
 * patched row differs from a good file in a few known bytes. malformed opens its rows inside this
 * process, while the commandLine tests start the program and judge its exit code, its output and
 * the files it leaves.
 */
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imaging/pagecache.h"
#include "imaging/tiffdirectorywalk.h"
#include "imagingfixtures.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <sys/stat.h>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace fixtures;

// Damaged and hostile files: each must give a readable reason, and none may crash, hang or
// allocate without bound. This table also runs in the sanitizer build (label "asan").
class TestMalformedFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void malformed_data();
    void malformed();
    void commandLineInfo();
    void commandLineConvert();
    void commandLineErrors_data();
    void commandLineErrors();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QByteArray m_tiff2; // a good two-page G4 TIFF
    QByteArray m_dcx;   // a good one-page DCX
    QByteArray m_pcx;
    QByteArray m_img;
    // Directory offsets of both pages in m_tiff2. They fit those bytes only, so the walk has to be
    // repeated if the sample changes.
    TiffWalkResult m_walk;
};

namespace {
// The helpers check no range: the whole field has to lie inside b. data() detaches the array, so
// patching a copy leaves the shared sample as it was.
void put32(QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }
void put16(QByteArray &b, qsizetype at, quint16 v) { qToLittleEndian(v, b.data() + at); }
quint16 get16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// Position of a tag's entry in a little-endian classic TIFF directory.
qsizetype entryOf(const QByteArray &b, quint64 ifd, int tag)
{
    // A directory is a two-byte count followed by 12 bytes per entry: tag at 0, type at 2, count
    // at 4, value or offset at 8. In a directory at 1000 the second entry is at 1014.
    const int n = get16(b, qsizetype(ifd));
    for (int i = 0; i < n; ++i)
        if (get16(b, qsizetype(ifd) + 2 + 12 * i) == tag)
            return qsizetype(ifd) + 2 + 12 * i;
    // Callers add field offsets to the result without testing it, so they may ask only for tags
    // the sample has.
    return -1;
}
} // namespace

void TestMalformedFiles::initTestCase()
{
    QVERIFY(writeTiff(path("good.tif"), {{bilevelPage(300, 200, 1)}, {bilevelPage(300, 200, 2)}}));
    m_tiff2 = readBytes(path("good.tif"));
    m_walk = WalkTiffDirectories(reinterpret_cast<const uchar *>(m_tiff2.constData()), m_tiff2.size(), 100);
    // The data tables index pages[0] and pages[1] directly, so a failure has to stop the run here.
    QCOMPARE(int(m_walk.pages.size()), 2);
    QString err;
    QVERIFY(SaveFile(bilevelPage(120, 80, 1), path("good.dcx"), {}, &err));
    QVERIFY(SaveFile(bilevelPage(120, 80, 1), path("good.pcx"), {}, &err));
    QVERIFY(SaveFile(bilevelPage(120, 80, 1), path("good.img"), {}, &err));
    m_dcx = readBytes(path("good.dcx"));
    m_pcx = readBytes(path("good.pcx"));
    m_img = readBytes(path("good.img"));
}

void TestMalformedFiles::malformed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // a word of the expected message

    const quint64 ifd1 = m_walk.pages[0].offset, ifd2 = m_walk.pages[1].offset;
    // Each edit works on its own copy, so rows do not build on one another's damage.
    auto tiff = [&](auto edit) { QByteArray b = m_tiff2; edit(b); return b; };

    QTest::newRow("empty file") << "empty.tif" << QByteArray() << "empty";
    QTest::newRow("not an image") << "text.tif" << QByteArray("hello, this is plain text") << "known format";
    // The length is given because the text holds a zero byte. Four bytes are only half of the
    // eight-byte classic header.
    QTest::newRow("tiff header only") << "hdr.tif" << QByteArray("II*\0", 4) << "too short";
    // Multiplying first matters: 6 / 10 alone is 0 in integer arithmetic.
    QTest::newRow("truncated tiff") << "cut.tif" << m_tiff2.left(m_tiff2.size() * 6 / 10) << "beyond";
    // Bytes 4 to 7 of the header hold the offset of the first directory.
    QTest::newRow("first page offset past end") << "far.tif" << tiff([](QByteArray &b) { put32(b, 4, 0x7FFFFFF0); }) << "beyond";
    QTest::newRow("looping page chain") << "loop.tif" << tiff([&](QByteArray &b) {
        // The link to the next directory follows the last entry, at 2 + 12 * count; with 10
        // entries that is 122 bytes in. Here the second page leads back to the first.
        put32(b, qsizetype(ifd2) + 2 + 12 * get16(b, qsizetype(ifd2)), quint32(ifd1));
    }) << "loops";
    QTest::newRow("page links to itself") << "self.tif" << tiff([&](QByteArray &b) {
        put32(b, qsizetype(ifd1) + 2 + 12 * get16(b, qsizetype(ifd1)), quint32(ifd1));
    }) << "loops";
    // 60000 entries would take 720000 bytes, while both 300 x 200 pages need about 15000 even
    // uncompressed.
    QTest::newRow("absurd entry count") << "count.tif" << tiff([&](QByteArray &b) { put16(b, qsizetype(ifd1), 60000); }) << "damaged";
    // Tag 256 is the width. Clearing the low two bytes is enough for a 16-bit or a 32-bit value,
    // since 300 leaves the upper half zero.
    QTest::newRow("zero width") << "zero.tif" << tiff([&](QByteArray &b) { put16(b, entryOf(b, ifd1, 256) + 8, 0); }) << "no width";
    QTest::newRow("absurd size") << "huge.tif" << tiff([&](QByteArray &b) {
        put32(b, entryOf(b, ifd1, 256) + 4, 1);
        // The type becomes 4, a 32-bit number, because 4000000 does not fit in the 16-bit type.
        put16(b, entryOf(b, ifd1, 256) + 2, 4);
        put32(b, entryOf(b, ifd1, 256) + 8, 4000000);
    }) << "too large";
    // 60000 x 60000 at one bit is 3.6 billion pixels from a few bytes of compressed data.
    QTest::newRow("zip bomb page") << "bomb.tif" << tiff([&](QByteArray &b) {
        // Tags 256 and 257 are width and height. The type is changed along with the value so that
        // all four bytes written are read.
        for (int tag : {256, 257}) {
            const qsizetype e = entryOf(b, ifd1, tag);
            put16(b, e + 2, 4);
            put32(b, e + 8, 60000);
        }
    }) << "too large";
    QTest::newRow("strip data past end") << "strip.tif" << tiff([&](QByteArray &b) {
        const qsizetype e = entryOf(b, ifd1, 273);
        // Only a single strip has its offset in the entry itself. With more strips these four
        // bytes would point to a list, and the patch would damage something else.
        QVERIFY(get16(b, e + 4) == 1);
        put32(b, e + 8, 0x7FFFFF00);
    }) << "damaged";

    auto dcx = [&](auto edit) { QByteArray b = m_dcx; edit(b); return b; };
    // The page table starts at byte 4, after the signature, so this replaces the first page's
    // offset.
    QTest::newRow("dcx table past end") << "past.dcx" << dcx([](QByteArray &b) { put32(b, 4, quint32(b.size() + 1000)); }) << "past the end";
    // Offset 8 is the table's own second slot.
    QTest::newRow("dcx table into itself") << "self.dcx" << dcx([](QByteArray &b) { put32(b, 4, 8); }) << "itself";
    QTest::newRow("dcx table without end") << "noend.dcx" << dcx([](QByteArray &b) {
        // Filling all 1024 slots, bytes 4 to 4099, leaves no zero to end the table. 4200 lies
        // behind the table and inside the file, so the offsets themselves give no earlier reason
        // to refuse.
        for (int i = 0; i < 1024; ++i)
            put32(b, 4 + 4 * i, 4200);
    }) << "no end";
    // The first slot survives the cut and still points behind the table, far beyond the 100 bytes
    // left.
    QTest::newRow("dcx cut in its table") << "short.dcx" << m_dcx.left(100) << "past the end";
    // Signature and one slot holding 16, with no room for the closing zero. The cut table has to
    // be reported, although 16 is also past the end.
    QTest::newRow("dcx table ends at the file's end") << "short2.dcx" << QByteArray("\xB1\x68\xDE\x3A\x10\0\0\0", 8) << "cut off";
    // The first page's PCX header starts at 4100, right after the table, and its byte 65 is the
    // number of colour planes. The message has to name the page, counted from 1.
    QTest::newRow("dcx page with bad header") << "badpage.dcx" << dcx([](QByteArray &b) { b[4100 + 65] = 7; }) << "Page 1";

    auto pcx = [&](auto edit) { QByteArray b = m_pcx; edit(b); return b; };
    QTest::newRow("pcx bad header") << "bad.pcx" << pcx([](QByteArray &b) { b[65] = 9; }) << "unknown pixel layout";
    // Width is right edge minus left edge plus 1, here 0 - 5 + 1 = -4, so the subtraction must not
    // wrap to a large positive number.
    QTest::newRow("pcx zero size") << "zero.pcx" << pcx([](QByteArray &b) { put16(b, 8, 0); put16(b, 4, 5); }) << "no width";
    QTest::newRow("pcx absurd size") << "huge.pcx" << pcx([](QByteArray &b) {
        put16(b, 8, 65535);
        put16(b, 10, 65535);
        // 8192 bytes per line is 65536 / 8, which agrees with the new width, so the size is what
        // gets refused and not a mismatched line length.
        put16(b, 66, 8192);
    }) << "too large";
    // The header takes 128 bytes, which leaves 12 bytes of image data.
    QTest::newRow("pcx truncated") << "cut.pcx" << m_pcx.left(140) << "";

    auto img = [&](auto edit) { QByteArray b = m_img; edit(b); return b; };
    QTest::newRow("gem img truncated") << "cut.img" << m_img.left(m_img.size() / 2) << "cut off";
    // GEM headers are big-endian, unlike the put helpers, so bytes are set singly. Bytes 12 and 13
    // are the width.
    QTest::newRow("gem img zero size") << "zero.img" << img([](QByteArray &b) { b[12] = 0; b[13] = 0; }) << "no width";
    // Byte 5 is the low half of the plane count.
    QTest::newRow("gem img bad header") << "bad.img" << img([](QByteArray &b) { b[5] = 40; }) << "damaged";
    // Sixteen bytes are the eight header words with no image data behind them.
    QTest::newRow("gem img header only") << "hdr.img" << m_img.left(16) << "cut off";

    // TGA headers: type, colour map (first, length, bits), width, height, depth, descriptor.
    auto tga = [](int type, int mapLength, int w, int h, int depth, const QByteArray &rest) {
        return fixtures::tgaHeader(type, QSize(w, h), depth, 0, 0, mapLength) + rest;
    };
    // A map of 256 entries needs at least 256 bytes, and 30 follow the header.
    QTest::newRow("tga colour map cut off") << "map.tga" << tga(1, 256, 4, 4, 8, QByteArray(30, '\1')) << "colour map is cut off";
    // 48 bytes is exactly 4 x 4 pixels at three bytes, so the type is the reason for refusal and
    // not a lack of data.
    QTest::newRow("tga Huffman-coded") << "huff.tga" << tga(32, 0, 4, 4, 24, QByteArray(48, '\1')) << "Huffman";
    // At four bytes a pixel this would be about 17 GB, so the refusal has to come before the
    // pixels are allocated.
    QTest::newRow("tga absurd size") << "huge.tga" << tga(2, 0, 65535, 65535, 32, QByteArray(64, '\0')) << "too large";
    // 0xFF repeats the pixel 1, 2, 3 for 128 pixels of the 1600; 0x05 then announces six literal
    // pixels that never come.
    QTest::newRow("tga run-length data cut off") << "rle.tga" << tga(10, 0, 40, 40, 24, QByteArray("\xFF\1\2\3\x05", 5)) << "cut off";
    QTest::newRow("tga damaged header") << "bad.tga" << tga(2, 0, 4, 4, 13, QByteArray(48, '\1')) << "damaged";

    QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 9000000 9000000\nshowpage\n";
    QTest::newRow("eps absurd bounding box") << "huge.eps" << eps << "too large";
    QTest::newRow("eps that fails") << "bad.eps" << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nthis is not postscript {\n") << "Ghostscript";
    // Files in the temporary directory are the ones safe mode alone would let it delete.
    QTest::newRow("eps trying to delete a file") << "evil.eps"
                                                 << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n(") + QFile::encodeName(path("victim")) + ") deletefile\nshowpage\n"
                                                 << "Ghostscript";
    // Signature and screen descriptor only: 0x80 promises a global colour table, and the file ends
    // before it.
    QTest::newRow("truncated gif") << "cut.gif" << QByteArray("GIF89a\x10\0\x10\0\x80\0\0", 13) << "";
    // The segment claims 16 bytes, its length field included, and only 7 of them are present.
    QTest::newRow("truncated jpeg") << "cut.jpg" << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) << "";
}

void TestMalformedFiles::malformed()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Written afresh before each open, so that a script's attempt at deletion has a target and the
    // last comparison can show that it survived.
    QVERIFY(writeBytes(path("victim"), "keep"));
    QVERIFY(writeBytes(path(name), bytes));
    // Both caches outlive a row; emptying them makes sure the answer comes from the bytes just
    // written.
    PageCache::instance().clear();
    DocumentCache::instance().clear();
    QElapsedTimer timer;
    timer.start();
    QString error;
    auto doc = ImageDocument::open(path(name), &error);
    bool failed = !doc;
    if (doc) {
        // Some damage shows only when a page is decoded, so a successful open is no pass yet. All
        // pages are tried, and the last failing one supplies the message checked below.
        for (int i = 0; i < doc->pageCount(); ++i) {
            QString pageError;
            if (doc->page(i, &pageError).isNull()) {
                QVERIFY(!pageError.isEmpty());
                error = pageError;
                failed = true;
            }
        }
    }
    QVERIFY2(failed, "the damaged file was accepted");
    QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
    QVERIFY(!error.trimmed().isEmpty());
    // The time covers opening and decoding all pages together.
    QVERIFY2(timer.elapsed() < 30000, "took too long");
    QCOMPARE(readBytes(path("victim")), QByteArray("keep"));
}

void TestMalformedFiles::commandLineInfo()
{
    QImage fax = bilevelPage(1728, 300, 1);
    QVERIFY(writeTiff(path("cli.tif"), {{fax, COMPRESSION_CCITTFAX4, 204, 98}, {bilevelPage(800, 600, 2), COMPRESSION_CCITTFAX3, 200, 200}}));
    const ProcessResult r = runPapyrion({"--info", path("cli.tif")});
    QCOMPARE(r.exitCode, 0);
    // The text is compared byte for byte, so column order, tabs and number format are all fixed
    // here. Both pages are bilevel, hence 2 colours.
    QCOMPARE(r.out, QByteArray("page\twidth\theight\tresolution_x\tresolution_y\tcolors\tkind\n"
                               "1\t1728\t300\t204\t98\t2\t0\n"
                               "2\t800\t600\t200\t200\t2\t0\n"));
    QVERIFY(r.err.isEmpty());

    // The executable answers for a TIFF file alone; a name that is not plain ASCII goes to the
    // program's library. Both must print the same table, fractions and colour pages included.
    QImage colour(90, 40, QImage::Format_RGB32);
    colour.fill(qRgb(200, 40, 10));
    QImage grey(30, 20, QImage::Format_Grayscale8);
    grey.fill(128);
    // The fractions are exact in binary, so 203.25 and 97.5 can be expected in print without
    // rounding digits.
    QVERIFY(writeTiff(path("mixed.tif"), {{fax, COMPRESSION_CCITTFAX4, 203.25, 97.5}, {colour, COMPRESSION_LZW, 72, 72}, {grey, COMPRESSION_NONE, 0.5, 1200}}));
    QVERIFY(QFile::copy(path("mixed.tif"), path("gemischt-\u00e4.tif")));
    const ProcessResult alone = runPapyrion({"--info", path("mixed.tif")});
    const ProcessResult library = runPapyrion({"--info", path("gemischt-\u00e4.tif")});
    QCOMPARE(alone.exitCode, 0);
    QCOMPARE(library.exitCode, 0);
    // The leading line break ties the match to the start of a row. Colours are 2 to the power of
    // the depth: 2, 16777216 and 256 for the three pages.
    QVERIFY2(alone.out.contains("\n1\t1728\t300\t203.25\t97.5\t2\t0\n"), alone.out.constData());
    QVERIFY2(alone.out.contains("\n2\t90\t40\t72\t72\t16777216\t0\n"), alone.out.constData());
    QVERIFY2(alone.out.contains("\n3\t30\t20\t0.5\t1200\t256\t0\n"), alone.out.constData());
    QCOMPARE(library.out, alone.out);
}

void TestMalformedFiles::commandLineConvert()
{
    QVERIFY(writeTiff(path("src.tif"), {{bilevelPage(400, 300, 1)}, {bilevelPage(400, 300, 2)}}));
    ProcessResult r = runPapyrion({"--convert", path("src.tif"), path("out.dcx"), "--page", "2"});
    QCOMPARE(r.exitCode, 0);
    // Without --page the first page is taken. The target therefore ends up with source page 2
    // followed by source page 1, which shows that appending adds at the end.
    r = runPapyrion({"--convert", path("src.tif"), path("out.dcx"), "--append"});
    QCOMPARE(r.exitCode, 0);
    QString error;
    auto doc = ImageDocument::open(path("out.dcx"), &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->pageCount(), 2);
    QVERIFY(samePixels(doc->page(0), bilevelPage(400, 300, 2)));
    QVERIFY(samePixels(doc->page(1), bilevelPage(400, 300, 1)));

    r = runPapyrion({"--convert", path("src.tif"), path("small.png"), "--height", "100"});
    QCOMPARE(r.exitCode, 0);
    const QImage small(path("small.png"));
    // The width follows the height in proportion: 400 * 100 / 300 = 133.3, cut to 133.
    QCOMPARE(small.size(), QSize(133, 100));
    QVERIFY(small.isGrayscale());
    // Scale-to-gray gives levels between black and white, not a thresholded page.
    bool midGrey = false;
    for (int y = 0; y < small.height() && !midGrey; ++y)
        for (int x = 0; x < small.width() && !midGrey; ++x)
            midGrey = qGray(small.pixel(x, y)) > 30 && qGray(small.pixel(x, y)) < 225;
    QVERIFY(midGrey);
}

void TestMalformedFiles::commandLineErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    // %1 stands for the temporary directory and is filled in by commandLineErrors, which also
    // creates the damaged files named here.
    QTest::newRow("broken file") << QStringList{"--info", "%1/loop.tif"} << "loops back";
    QTest::newRow("missing file") << QStringList{"--info", "%1/nothing.tif"} << "not found";
    QTest::newRow("a folder named like a file") << QStringList{"--info", "%1/folder.tif"} << "Cannot read";
    QTest::newRow("an empty file") << QStringList{"--info", "%1/empty.tif"} << "is empty";
    // Opening a pipe for reading normally waits for a writer, so the program has to refuse it
    // without blocking.
    QTest::newRow("a pipe named like a file") << QStringList{"--info", "%1/pipe.tif"} << "Cannot read";
    QTest::newRow("cut off") << QStringList{"--info", "%1/cut.tif"} << "beyond";
    QTest::newRow("no such page") << QStringList{"--convert", "%1/good.tif", "%1/x.png", "--page", "5"} << "no page 5";
    QTest::newRow("bad page number") << QStringList{"--convert", "%1/good.tif", "%1/x.png", "--page", "0"} << "--page";
    QTest::newRow("unknown target format") << QStringList{"--convert", "%1/good.tif", "%1/x.abc"} << "no format";
    // The target has to be read before a page can be added, so its damage is what gets reported.
    QTest::newRow("append to a damaged file") << QStringList{"--convert", "%1/good.tif", "%1/cut.tif", "--append"} << "beyond";
    QTest::newRow("append to a one-page format") << QStringList{"--convert", "%1/good.tif", "%1/good.pcx", "--append"} << "one page only";
    QTest::newRow("missing target") << QStringList{"--convert", "%1/good.tif"} << "usage";
}

void TestMalformedFiles::commandLineErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    QByteArray looped = m_tiff2;
    const quint64 ifd1 = m_walk.pages[0].offset, ifd2 = m_walk.pages[1].offset;
    put32(looped, qsizetype(ifd2) + 2 + 12 * get16(looped, qsizetype(ifd2)), quint32(ifd1));
    QVERIFY(writeBytes(path("loop.tif"), looped));
    // These names are also used by malformed with other contents. Writing them for each row keeps
    // this test independent of what ran before.
    QVERIFY(writeBytes(path("cut.tif"), m_tiff2.left(m_tiff2.size() / 2)));
    const QByteArray cutBefore = readBytes(path("cut.tif"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.tif")));
    QVERIFY(writeBytes(path("empty.tif"), QByteArray()));
    // mkfifo fails on an existing name, so only the first row creates the pipe. mkpath above
    // accepts a folder that is already there.
    if (!QFileInfo::exists(path("pipe.tif")))
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe.tif")).constData(), 0600), 0);
    for (QString &a : args)
        a.replace("%1", m_dir.path());
    const ProcessResult r = runPapyrion(args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    // Unlike in malformed, upper and lower case count here.
    QVERIFY2(QString::fromLocal8Bit(r.err).contains(reason), r.err.constData());
    // No row may alter an existing target, least of all the two that try to append to these files.
    QCOMPARE(readBytes(path("cut.tif")), cutBefore);
    QCOMPARE(readBytes(path("good.pcx")), m_pcx);
}

// No display is needed, so a core application is enough. The include below supplies the
// meta-object code for a Q_OBJECT class defined in a source file.
QTEST_GUILESS_MAIN(TestMalformedFiles)
#include "test_malformedfiles.moc"

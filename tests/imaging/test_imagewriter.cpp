/*
 * Writes generated pages with SaveFile and reads them back through ImageDocument, so writer and
 * reader are checked against each other. Pages from the fixtures are compared by pixel, by mean
 * difference for lossy formats, or by share of ink for dithered ones. Appending is also checked on
 * the raw bytes of the file. Failing writes must return false, and the old file must survive them.
 * The process-wide page and document caches are emptied before each test, while the files share
 * one temporary folder for the whole run.
 */
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imageformat.h"
#include "imaging/imagewriter.h"
#include "imaging/pagecache.h"
#include "imaging/tiffdirectorywalk.h"
#include "imagingfixtures.h"
#include "support/testsupport.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace fixtures;

// One object runs all tests, so files written by one row are still there for the next. A new test
// needs a file name of its own unless it means to replace or extend an existing file.
class TestImageWriter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void appendAddsPagesWithoutRewriting_data();
    void appendAddsPagesWithoutRewriting();
    void appendToAMissingFileCreatesIt();
    void appendAfterAnOutsideChange();
    void appendToNonPageFormatReplacesIt();
    void extensionTifOption();
    void faxResolutionSurvives();
    void gemDithersShades_data();
    void gemDithersShades();
    void regionIsWritten();
    void failedWritesLeaveTheOldFile_data();
    void failedWritesLeaveTheOldFile();
    void replacingLeavesNoTemporaryFiles();

private:
    // The folder and everything in it are deleted when the test object goes.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QImage readPage(const QString &file, int page, int *pageCount = nullptr);
};

// Qt Test calls this before every test and every data row. Within a test the caches are left
// alone, so a read that follows a second SaveFile to the same path must show the new content.
void TestImageWriter::init()
{
    PageCache::instance().clear();
    DocumentCache::instance().clear();
}

// Gives a null image on failure and logs the reason, so callers must check the result before
// relying on it. The page count is stored before the page is decoded: it is valid even if decoding
// fails, but untouched if the file cannot be opened.
QImage TestImageWriter::readPage(const QString &file, int page, int *pageCount)
{
    QString error;
    auto doc = ImageDocument::open(file, &error);
    if (!doc) {
        qWarning() << error;
        return {};
    }
    if (pageCount)
        *pageCount = doc->pageCount();
    const QImage img = doc->page(page, &error);
    if (img.isNull())
        qWarning() << error;
    return img;
}

void TestImageWriter::roundTrip_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("bilevel");
    QTest::addColumn<int>("tolerance"); // 0 = exact pixels, otherwise mean channel difference
    QTest::addColumn<QString>("detected");

    // A tolerance of 0 demands exact pixels. JPEG loses detail, GIF has to bring colours down to a
    // palette, and EPS is rendered anew, so these get a margin.
    const QList<std::tuple<const char *, int, int, const char *>> rows = {
        // extension, tolerance two-colour, tolerance colour (-1: not a colour format), format read back
        {"tif", 0, 0, "TIF"}, {"dcx", 0, 0, "DCX"}, {"gif", 0, 12, "GIF"}, {"jpg", 12, 6, "JPG"},
        {"bmp", 0, 0, "BMP"}, {"pcx", 0, 0, "PCX"}, {"eps", 24, 6, "EPS"}, {"tga", 0, 0, "TGA"},
        {"img", 0, -1, "IMG"}, {"png", 0, 0, "PNG"}};
    for (const auto &[ext, monoTol, colourTol, fmt] : rows) {
        QTest::newRow(qPrintable(QString("%1 two-colour").arg(ext))) << QString(ext) << true << monoTol << QString(fmt);
        // The -1 for img leaves its colour row out, which makes ten two-colour rows and nine
        // colour ones.
        if (colourTol >= 0)
            QTest::newRow(qPrintable(QString("%1 colour").arg(ext))) << QString(ext) << false << colourTol << QString(fmt);
    }
}

void TestImageWriter::roundTrip()
{
    QFETCH(QString, ext);
    QFETCH(bool, bilevel);
    QFETCH(int, tolerance);
    QFETCH(QString, detected);
    // 150 dpi: EPS pages are rendered back at that resolution, so sizes match.
    QImage page = bilevel ? bilevelPage(301, 157, 3) : colourPage(120, 90);
    // Qt stores the resolution in whole dots per metre: 150 / 0.0254 is about 5905.5 and is
    // rounded to 5906.
    page.setDotsPerMeterX(qRound(150 / 0.0254));
    page.setDotsPerMeterY(qRound(150 / 0.0254));
    // Names come out as rt_1_tif.tif, so the two-colour and colour rows of a format do not share a
    // file.
    const QString file = path(QString("rt_%1_%2.%3").arg(bilevel).arg(ext, ext));
    QString err;
    QVERIFY2(SaveFile(page, file, SaveSettings{}, &err), qPrintable(err));
    QVERIFY(err.isEmpty());
    QCOMPARE(ImageFormatName(DetectImageFormat(file)), detected);
    int pages = 0;
    QImage back = readPage(file, 0, &pages);
    QVERIFY(!back.isNull());
    QCOMPARE(pages, 1);
    if (ext == u"eps") {
        // A drawing's bounding box is in whole points, so the rendered page may be a pixel larger.
        QVERIFY(qAbs(back.width() - page.width()) <= 2 && qAbs(back.height() - page.height()) <= 2);
        // Brought to the original size so that the comparison below sets pixel against pixel.
        back = back.scaled(page.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QVERIFY2(closeEnough(back, page, tolerance),
        qPrintable(QString("mean difference %1").arg(meanChannelDifference(back, page))));
    // Formats that keep exact two-colour pixels must also come back at one bit a pixel and not
    // widened. JPEG and EPS are left out because their decoding yields shades.
    if (bilevel && ext != u"jpg" && ext != u"eps")
        QCOMPARE(back.format(), QImage::Format_Mono);
}

void TestImageWriter::appendAddsPagesWithoutRewriting_data()
{
    QTest::addColumn<QString>("ext");
    QTest::newRow("tif") << "tif";
    QTest::newRow("dcx") << "dcx";
}

// The first pass creates the file and the next three append to it. After each save the bytes from
// before are compared with the same positions in the new file; all pages are read back only at the
// end, so damage to an earlier page by a later append shows up too.
void TestImageWriter::appendAddsPagesWithoutRewriting()
{
    QFETCH(QString, ext);
    const QString file = path("append." + ext);
    QList<QImage> pages;
    // Each page has a different size, and the third is in colour, so pages in the wrong order or
    // with mixed-up settings cannot pass.
    for (int i = 0; i < 4; ++i)
        pages.append(i == 2 ? colourPage(50 + i, 40) : bilevelPage(100 + i, 60 + i, i));
    SaveSettings settings;
    settings.AppendPage = 1;
    QString err;
    for (int i = 0; i < pages.size(); ++i) {
        const QByteArray before = readBytes(file);
        QVERIFY2(SaveFile(pages[i], file, settings, &err), qPrintable(err));
        const QByteArray after = readBytes(file);
        // The old bytes stay where they were; only the one link to the new page changes.
        QVERIFY(after.size() > before.size());
        int changed = 0;
        for (qsizetype k = 0; k < before.size(); ++k)
            changed += before[k] != after[k];
        // Four bytes are one 32-bit file offset, the size of the link to a page in both TIFF and
        // DCX. More changes would mean that old page data was moved or written again.
        QVERIFY2(changed <= 4, qPrintable(QString("%1 old bytes changed").arg(changed)));
    }
    int count = 0;
    for (int i = 0; i < pages.size(); ++i) {
        const QImage back = readPage(file, i, &count);
        QCOMPARE(count, pages.size());
        QVERIFY2(samePixels(back, pages[i]), qPrintable(QString("page %1").arg(i + 1)));
    }
}

void TestImageWriter::appendToAMissingFileCreatesIt()
{
    SaveSettings settings;
    settings.AppendPage = 1;
    QString err;
    QVERIFY(SaveFile(bilevelPage(40, 40, 1), path("fresh.dcx"), settings, &err));
    int count = 0;
    QVERIFY(!readPage(path("fresh.dcx"), 0, &count).isNull());
    QCOMPARE(count, 1);
}

void TestImageWriter::appendAfterAnOutsideChange()
{
    // The remembered end of the page chain must not be trusted once another program wrote the file.
    const QString file = path("outside.tif");
    SaveSettings settings;
    settings.AppendPage = 1;
    QString err;
    QVERIFY(SaveFile(bilevelPage(50, 40, 1), file, settings, &err));
    // The second save is an append, so by now the writer has had a two-page chain to remember.
    QVERIFY(SaveFile(bilevelPage(50, 40, 2), file, settings, &err));
    // This replaces the file without going through SaveFile. The new chain has three pages, and
    // the append below must find its end afresh to become the fourth.
    QVERIFY(writeTiff(file, {{bilevelPage(70, 30, 7)}, {bilevelPage(70, 30, 8)}, {bilevelPage(70, 30, 9)}}));
    QVERIFY2(SaveFile(bilevelPage(50, 40, 3), file, settings, &err), qPrintable(err));
    int count = 0;
    QVERIFY(samePixels(readPage(file, 3, &count), bilevelPage(50, 40, 3)));
    QCOMPARE(count, 4);
    // The outside program's last page must still be reachable, as the new page hangs on it.
    QVERIFY(samePixels(readPage(file, 2), bilevelPage(70, 30, 9)));
}

// BMP holds a single image, so the append setting has no effect: after the second save the file
// has one page, of the second size.
void TestImageWriter::appendToNonPageFormatReplacesIt()
{
    SaveSettings settings;
    settings.AppendPage = 1;
    QString err;
    QVERIFY(SaveFile(colourPage(30, 30), path("one.bmp"), settings, &err));
    QVERIFY(SaveFile(colourPage(20, 10), path("one.bmp"), settings, &err));
    int count = 0;
    QCOMPARE(readPage(path("one.bmp"), 0, &count).size(), QSize(20, 10));
    QCOMPARE(count, 1);
}

void TestImageWriter::extensionTifOption()
{
    SaveSettings settings;
    // The option makes SaveFile write TIFF whatever the extension says. The detection below
    // confirms that the format is taken from the content and not from the name.
    settings.SaveOptions = "EXTENSION = TIF";
    settings.AppendPage = 1;
    const QString file = path("scan.GIF");
    QString err;
    const QImage page = bilevelPage(64, 32, 2);
    QVERIFY2(SaveFile(page, file, settings, &err), qPrintable(err));
    QCOMPARE(DetectImageFormat(file), ImageFileFormat::Tiff);
    // With the option, the .GIF file holds pages like any TIFF file.
    QVERIFY2(SaveFile(page, file, settings, &err), qPrintable(err));
    int count = 0;
    QVERIFY(samePixels(readPage(file, 1, &count), page));
    QCOMPARE(count, 2);
    QVERIFY(FormatHoldsPages("x.gif", "EXTENSION = TIF"));
    QVERIFY(!FormatHoldsPages("x.gif", ""));
}

void TestImageWriter::faxResolutionSurvives()
{
    QImage page = bilevelPage(1728, 100, 1);
    // 204 dpi becomes 8031 dots per metre, which converts back to about 203.99. A slack of 0.001
    // is thus met only if the whole figure 204 is recovered on the way.
    page.setDotsPerMeterX(qRound(204 / 0.0254));
    page.setDotsPerMeterY(qRound(98 / 0.0254));
    for (const char *ext : {"tif", "dcx", "pcx", "img"}) {
        const QString file = path(QString("fax.") + ext);
        QString err;
        QVERIFY2(SaveFile(page, file, SaveSettings{}, &err), qPrintable(err));
        auto doc = ImageDocument::open(file, &err);
        QVERIFY2(doc, qPrintable(err));
        // GEM IMG keeps microns per pixel, so its resolution comes back within rounding; the
        // others hold exact figures.
        const double slack = QByteArray(ext) == "img" ? 1 : 0.001;
        // In whole microns 204 dpi is 125 per pixel, which reads back as 203.2. That is within the
        // slack of 1 for img but far outside the 0.001 for the others.
        QVERIFY2(qAbs(doc->pageInfo(0).ResolutionX - 204) < slack && qAbs(doc->pageInfo(0).ResolutionY - 98) < slack,
            qPrintable(QString("%1: %2 x %3").arg(ext).arg(doc->pageInfo(0).ResolutionX).arg(doc->pageInfo(0).ResolutionY)));
    }
}

// GEM IMG holds one bit a pixel: a shade comes out as a share of ink dots near its darkness,
// where a cut at half brightness would make light colours blank and dark ones solid.
void TestImageWriter::gemDithersShades_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::newRow("dark grey") << QColor(64, 64, 64);
    QTest::newRow("light grey") << QColor(192, 192, 192);
    QTest::newRow("light blue") << QColor(200, 220, 255);
    QTest::newRow("red") << QColor(255, 0, 0);
}

void TestImageWriter::gemDithersShades()
{
    QFETCH(QColor, colour);
    QImage page(64, 48, QImage::Format_RGB32);
    page.fill(colour);
    // The rows share this file, so each one after the first replaces the picture of the row
    // before.
    const QString file = path(QStringLiteral("shade.img"));
    QString err;
    QVERIFY2(SaveFile(page, file, SaveSettings{}, &err), qPrintable(err));
    // The expected share of ink: grey 64 gives 1 - 64 / 255, about 0.75, and red has a grey value
    // of 87, so about 0.66.
    const double darkness = 1.0 - qGray(colour.rgb()) / 255.0;
    auto inkShare = [](const QImage &img) {
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ink += qGray(img.pixel(x, y)) < 128;
        return double(ink) / (img.width() * img.height());
    };
    const QImage back = readPage(file, 0);
    QCOMPARE(back.size(), page.size());
    // The page has 3072 pixels, so 0.05 allows about 150 dots more or fewer than the shade asks
    // for.
    QVERIFY2(qAbs(inkShare(back) - darkness) < 0.05, qPrintable(QString("ink %1, darkness %2").arg(inkShare(back)).arg(darkness)));
    // Another reader of the format sees the same dots.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gemtopnm"));
    // The skip comes after the checks with the engine's own reader, so those count even where the
    // tool is missing.
    if (tool.isEmpty())
        QSKIP("gemtopnm is not installed");
    const ProcessResult read = runProgram(tool, {file}, {}, 30000);
    QCOMPARE(read.exitCode, 0);
    const QImage other = QImage::fromData(read.out);
    QVERIFY(samePixels(other, back));
}

void TestImageWriter::regionIsWritten()
{
    const QImage page = bilevelPage(200, 100, 5);
    SaveSettings settings;
    // A QRect made from two points includes both corners: columns 10 to 59 are 50 and rows 20 to
    // 39 are 20, which matches the copy below.
    settings.Region = QRect(QPoint(10, 20), QPoint(59, 39));
    QString err;
    QVERIFY(SaveFile(page, path("region.tif"), settings, &err));
    QVERIFY(samePixels(readPage(path("region.tif"), 0), page.copy(10, 20, 50, 20)));
}

void TestImageWriter::failedWritesLeaveTheOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("oldContent");
    QTest::addColumn<int>("append");
    QTest::addColumn<QString>("reason");
    // The length is given because the bytes contain zeros, where a plain string would end. The
    // header places the first directory at 0x40, or 64, in a file of only 15 bytes.
    QTest::newRow("append to a damaged tif") << "bad.tif" << QByteArray("II*\0\x40\0\0\0garbage", 15) << 1 << "beyond the end";
    QTest::newRow("append to a text file named tif") << "text.tif" << QByteArray("just some text, no image") << 1 << "not a TIFF";
    QTest::newRow("append to a damaged dcx") << "bad.dcx" << QByteArray("\xB1\x68\xDE\x3A\xFF\xFF\0\0\0\0\0\0", 12) << 1 << "past the end";
    QTest::newRow("unknown extension") << "page.xyz" << QByteArray("keep me") << 0 << "no format";
    QTest::newRow("metafile cannot be written") << "page.wmf" << QByteArray("keep me") << 0 << "no format";
}

void TestImageWriter::failedWritesLeaveTheOldFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, oldContent);
    QFETCH(int, append);
    QFETCH(QString, reason);
    QVERIFY(writeBytes(path(name), oldContent));
    SaveSettings settings;
    settings.AppendPage = append;
    QString err;
    QVERIFY(!SaveFile(bilevelPage(20, 20, 1), path(name), settings, &err));
    QVERIFY2(err.contains(reason), qPrintable(err));
    // The comparison is byte for byte, so a write that failed halfway, or emptied the file before
    // checking, would be noticed.
    QCOMPARE(readBytes(path(name)), oldContent);
}

void TestImageWriter::replacingLeavesNoTemporaryFiles()
{
    // A folder of its own, because the listing below must show nothing but the files of this test.
    QTemporaryDir dir;
    const QString file = dir.filePath("page.tif");
    QString err;
    QVERIFY(SaveFile(bilevelPage(20, 20, 1), file, SaveSettings{}, &err));
    QVERIFY(SaveFile(bilevelPage(30, 30, 1), file, SaveSettings{}, &err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"page.tif"});
    // Missing folders are reported and not created.
    QVERIFY(!SaveFile(bilevelPage(30, 30, 1), dir.filePath("no/such/dir/page.tif"), SaveSettings{}, &err));
    QVERIFY(err.contains("does not exist"));
    QVERIFY(!SaveFile(QImage(), file, SaveSettings{}, &err));
    // Read after both failures: the page from the second save is still there, so the refused null
    // image did not touch the file.
    QCOMPARE(readPage(file, 0).size(), QSize(30, 30));
}

QTEST_GUILESS_MAIN(TestImageWriter)
#include "test_imagewriter.moc"

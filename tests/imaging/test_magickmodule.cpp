// The image library and its decoders live in a module opened on first use: the programs do not
// link it, a run on a file the engine reads itself never loads it, a file that needs it still
// reads, and without the module the user is told which kind of file cannot be read.
#include "imaging/imagedocument.h"
#include "imaging/magicksupport.h"
#include "imagingfixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A 3 x 2 uncompressed true-colour TGA, bottom row first: red green blue / white black grey.
QByteArray smallTga()
{
    QByteArray t = fixtures::tgaHeader(2, QSize(3, 2), 24);            // uncompressed true colour
    const uchar rows[] = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, // BGR, bottom row
        0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0};                           // top row
    t.append(reinterpret_cast<const char *>(rows), sizeof rows);
    return t;
}

// The same picture as a PCX file, written by the engine (whose own codecs read the TGA and
// write the PCX); decoding a PCX page is a job for the image library.
QString smallPcx(const QTemporaryDir &dir)
{
    const QString tga = dir.filePath(QStringLiteral("small.tga"));
    QFile f(tga);
    if (!f.open(QIODevice::WriteOnly) || f.write(smallTga()) != smallTga().size())
        return {};
    f.close();
    const QString pcx = dir.filePath(QStringLiteral("small.pcx"));
    if (runPapyrion({QStringLiteral("--convert"), tga, pcx}, 60000).exitCode != 0)
        return {};
    return pcx;
}

// Runs the program with the loader telling each library it loads (on stderr).
ProcessResult runTracingLoads(const QStringList &args, const QString &moduleDir = QString())
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    if (!moduleDir.isEmpty())
        env.insert(QStringLiteral("PAPYRION_MODULE_DIR"), moduleDir);
    return runProgram(QStringLiteral(PAPYRION_EXE), args, env, 60000);
}

bool loadsImageLibrary(const QByteArray &trace)
{
    return trace.contains("libGraphicsMagick");
}

QByteArray mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

} // namespace

class TestMagickModule : public QObject {
    Q_OBJECT
private slots:
    // First: it needs a process that has not opened the module yet.
    void testsFindTheModuleInTheBuildTree();
    void programsDoNotLinkTheImageLibrary_data();
    void programsDoNotLinkTheImageLibrary();
    void commandLineLoadsTheModuleOnlyForFilesThatNeedIt_data();
    void commandLineLoadsTheModuleOnlyForFilesThatNeedIt();
    void missingModuleNamesTheKindOfFile_data();
    void missingModuleNamesTheKindOfFile();
};

void TestMagickModule::programsDoNotLinkTheImageLibrary_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("linksQt");
    const QString dir = QFileInfo(QStringLiteral(PAPYRION_EXE)).absolutePath();
    // The executable is a launcher that links neither Qt nor any image library; the program's
    // library holds the engine.
    QTest::newRow("papyrion") << QStringLiteral(PAPYRION_EXE) << false;
    QTest::newRow("program library") << dir + QStringLiteral("/lib/papyrion/libpapyrion_app.so") << true;
    QTest::newRow("printall") << dir + QStringLiteral("/printall") << true;
    QTest::newRow("this test") << QCoreApplication::applicationFilePath() << true;
}

void TestMagickModule::programsDoNotLinkTheImageLibrary()
{
    QFETCH(QString, program);
    QFETCH(bool, linksQt);
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    if (ldd.isEmpty())
        QSKIP("ldd is not on the PATH");
    const ProcessResult listed = runProgram(ldd, {program}, {}, 30000);
    QCOMPARE(listed.exitCode, 0);
    const QByteArray libs = listed.out;
    // The list is real: the C library is on every one of them.
    QVERIFY2(libs.contains("libc.so"), libs.constData());
    QCOMPARE(libs.contains("libQt6Core"), linksQt);
    // Where the engine is, the TIFF library it reads with is there too.
    QCOMPARE(libs.contains("libtiff"), linksQt);
    QVERIFY2(!libs.contains("GraphicsMagick"), libs.constData());
    QVERIFY2(!libs.contains("libheif") && !libs.contains("libjxl"), libs.constData());
}

void TestMagickModule::commandLineLoadsTheModuleOnlyForFilesThatNeedIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("needsModule");
    QTest::newRow("TIFF") << "page.tif" << false;
    QTest::newRow("PNG") << "page.png" << false;
    QTest::newRow("JPEG") << "page.jpg" << false;
    QTest::newRow("BMP") << "page.bmp" << false;
    QTest::newRow("TGA") << "small.tga" << false;
    // A PCX's outline comes from its header, read by the engine itself; its page is decoded by
    // the image library.
    QTest::newRow("PCX outline") << "page.pcx" << false;
    QTest::newRow("PCX page") << "small.pcx" << true;
}

void TestMagickModule::commandLineLoadsTheModuleOnlyForFilesThatNeedIt()
{
    QFETCH(QString, name);
    QFETCH(bool, needsModule);
    QTemporaryDir dir;
    QString path = dir.filePath(name);
    if (name == QLatin1String("small.pcx")) {
        path = smallPcx(dir);
        QVERIFY(!path.isEmpty());
    } else if (name.endsWith(QLatin1String(".tga"))) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(smallTga());
    } else {
        QCOMPARE(writeLetterPage(path, QSize(200, 100)), QString());
    }
    // Outlines for the outline cases; the page itself, converted to PNG, for the page case.
    const QString back = dir.filePath(QStringLiteral("back.png"));
    const ProcessResult r = needsModule ? runTracingLoads({QStringLiteral("--convert"), path, back})
                                        : runTracingLoads({QStringLiteral("--info"), path});
    QVERIFY2(r.exitCode == 0, r.err.right(2000).constData());
    // The trace is real: the loader reported the libraries it opened.
    QVERIFY2(r.err.contains("libc.so"), r.err.left(2000).constData());
    // A TIFF file's outline is read by the executable alone; every other file goes to the
    // program's library, and so to Qt.
    const bool alone = name == QLatin1String("page.tif");
    QCOMPARE(!r.err.contains("libpapyrion_app"), alone);
    QCOMPARE(!r.err.contains("libQt6Gui"), alone);
    QCOMPARE(loadsImageLibrary(r.err), needsModule);
    QCOMPARE(r.err.contains("libpapyrion_magick"), needsModule);
    if (needsModule) {
        const QImage page(back);
        QCOMPARE(page.size(), QSize(3, 2));
        QCOMPARE(page.pixel(0, 0), qRgb(0xFF, 0, 0));
        QCOMPARE(page.pixel(2, 1), qRgb(0x80, 0x80, 0x80));
    } else {
        QVERIFY2(r.out.startsWith("page\twidth\theight"), r.out.constData());
        const QByteArray size = name.endsWith(QLatin1String(".tga")) ? "\n1\t3\t2\t" : "\n1\t200\t100\t";
        QVERIFY2(r.out.contains(size), r.out.constData());
    }
}

void TestMagickModule::missingModuleNamesTheKindOfFile_data()
{
    QTest::addColumn<QByteArray>("moduleContent"); // empty: no module file at all
    QTest::addColumn<QString>("expected");
    QTest::newRow("absent") << QByteArray()
                            << "small.pcx: PCX files cannot be read: the image library module libpapyrion_magick.so "
                               "is not installed (looked in ";
    QTest::newRow("damaged") << QByteArray("not a library")
                             << "small.pcx: PCX files cannot be read: the image library module libpapyrion_magick.so "
                                "cannot be opened (";
}

void TestMagickModule::missingModuleNamesTheKindOfFile()
{
    QFETCH(QByteArray, moduleContent);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString pcx = smallPcx(dir);
    QVERIFY(!pcx.isEmpty());
    const QString tif = dir.filePath(QStringLiteral("page.tif"));
    QCOMPARE(writeLetterPage(tif, QSize(200, 100)), QString());
    const QString modules = dir.filePath(QStringLiteral("modules"));
    QVERIFY(QDir().mkpath(modules));
    if (!moduleContent.isEmpty()) {
        QFile f(modules + QStringLiteral("/libpapyrion_magick.so"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(moduleContent);
    }

    const ProcessResult bad = runTracingLoads({QStringLiteral("--convert"), pcx, dir.filePath(QStringLiteral("back.png"))},
        modules);
    QVERIFY(bad.exitCode != 0 && bad.exitCode != -1);
    QVERIFY2(bad.err.contains(expected.toUtf8()), bad.err.right(2000).constData());
    if (moduleContent.isEmpty())
        QVERIFY2(bad.err.contains(QFile::encodeName(modules) + ")."), bad.err.right(2000).constData());
    QVERIFY(!loadsImageLibrary(bad.err));

    // Files the engine reads itself do not miss it.
    const ProcessResult good = runTracingLoads({QStringLiteral("--info"), tif}, modules);
    QCOMPARE(good.exitCode, 0);
    QVERIFY2(good.out.contains("\n1\t200\t100\t"), good.out.constData());
}

void TestMagickModule::testsFindTheModuleInTheBuildTree()
{
    // This test, like every other, runs from the build tree's tests folder and links only the
    // engine's static libraries: the module is found there on the first file that needs it.
    QTemporaryDir dir;
    const QString path = smallPcx(dir);
    QVERIFY(!path.isEmpty());
    // Reading a TIFF, and a PCX's outline, opens nothing more.
    const QString tif = dir.filePath(QStringLiteral("page.tif"));
    QCOMPARE(writeLetterPage(tif, QSize(200, 100)), QString());
    QString error;
    QVERIFY2(ImageDocument::open(tif, &error), qPrintable(error));
    QVERIFY(!MagickModuleLoaded());
    QVERIFY(!loadsImageLibrary(mappedFiles()));

    const std::shared_ptr<ImageDocument> doc = ImageDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    QVERIFY(!MagickModuleLoaded());
    QVERIFY(!loadsImageLibrary(mappedFiles()));
    const QImage page = doc->page(0, &error);
    QVERIFY2(!page.isNull(), qPrintable(error));
    QVERIFY(MagickModuleLoaded());
    QVERIFY(loadsImageLibrary(mappedFiles()));
    QCOMPARE(page.size(), QSize(3, 2));
    QCOMPARE(page.pixel(0, 0), qRgb(0xFF, 0, 0));
    QCOMPARE(page.pixel(1, 0), qRgb(0, 0xFF, 0));
    QCOMPARE(page.pixel(2, 0), qRgb(0, 0, 0xFF));
    QCOMPARE(page.pixel(0, 1), qRgb(0xFF, 0xFF, 0xFF));
    QCOMPARE(page.pixel(1, 1), qRgb(0, 0, 0));
    QCOMPARE(page.pixel(2, 1), qRgb(0x80, 0x80, 0x80));
}

QTEST_MAIN(TestMagickModule)
#include "test_magickmodule.moc"

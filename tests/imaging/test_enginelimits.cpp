#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imagingfixtures.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QtEndian>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace fixtures;

// The engine's command line run as a separate process, as a user runs it: how much memory the
// process takes at its peak for large work, and what it does with file names that are not text.
class TestEngineLimits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void manyGifFrames_data();
    void manyGifFrames();
    // Early, while this process is small: a child's peak counts what it started from.
    void pageBeyondTheReaderIsRefusedFromItsHeader_data();
    void pageBeyondTheReaderIsRefusedFromItsHeader();
    void largeTwoColourPageWritten_data();
    void largeTwoColourPageWritten();
    void largeColourPageToGif();
    void formatLimitsRefused_data();
    void formatLimitsRefused();
    void onlyPagesThatOpenAgainAreWritten_data();
    void onlyPagesThatOpenAgainAreWritten();
    void namesThatAreNotText_data();
    void namesThatAreNotText();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

namespace {

struct ChildRun {
    int exitCode = -1;
    long peakKb = 0;   // the child's own peak resident memory
    QByteArray output; // standard output
    QByteArray errors; // standard error
};

// Runs the program with arguments given as raw bytes (so that names need not be text) and
// reads the child's own peak memory from wait4, not that of every child the test has run.
ChildRun runProgram(const QList<QByteArray> &arguments)
{
    ChildRun run;
    QTemporaryFile out, err;
    if (!out.open() || !err.open())
        return run;
    QList<QByteArray> all{QByteArray(PAPYRION_EXE)};
    all += arguments;
    QVector<char *> argv;
    for (QByteArray &a : all)
        argv.append(a.data());
    argv.append(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.handle(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.handle(), 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, PAPYRION_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    struct rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKb = usage.ru_maxrss;
    out.seek(0);
    err.seek(0);
    run.output = out.readAll();
    run.errors = err.readAll();
    return run;
}

void add16(QByteArray &b, int v)
{
    char c[2];
    qToLittleEndian(quint16(v), c);
    b.append(c, 2);
}

// A GIF of many one-pixel frames on a small screen, each with its own delay.
QByteArray manyFrames(int frames)
{
    QByteArray b("GIF89a");
    add16(b, 4);
    add16(b, 4);
    b.append(char(0x80));
    b.append('\0');
    b.append('\0');
    b.append("\0\0\0\xFF\xFF\xFF", 6);
    b.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);
    b.reserve(b.size() + qsizetype(frames) * 20);
    for (int i = 0; i < frames; ++i) {
        b.append("\x21\xF9\x04\x04\x01\0\0\0", 8);
        b.append(',');
        add16(b, i % 4);
        add16(b, (i / 4) % 4);
        add16(b, 1);
        add16(b, 1);
        b.append('\0');
        // Code size 2: clear (4), the pixel, end (5), packed in one byte.
        b.append("\x02\x02", 2);
        b.append(char(0x04 | ((i & 1) << 3) | (0x05 << 6)));
        b.append(char(0x05 >> 2));
        b.append('\0');
    }
    b.append(';');
    return b;
}

constexpr long OneGbKb = 1024L * 1024;

} // namespace

void TestEngineLimits::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(QStringLiteral(PAPYRION_EXE)).isExecutable());
}

void TestEngineLimits::manyGifFrames_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("outline") << "--info";
    QTest::newRow("page") << "--convert";
}

// Readers that took every frame held them all; a page is the first frame on its screen, and a
// file of very many frames must neither take memory without bound nor be slow to open.
void TestEngineLimits::manyGifFrames()
{
    QFETCH(QString, mode);
    const QString gif = path(QStringLiteral("frames.gif"));
    if (!QFileInfo::exists(gif))
        QVERIFY(writeBytes(gif, manyFrames(100'000)));
    QList<QByteArray> args{mode.toLatin1(), QFile::encodeName(gif)};
    if (mode == u"--convert")
        args << QFile::encodeName(path(QStringLiteral("frames.png")));
    const ChildRun run = runProgram(args);
    if (run.exitCode == 0) {
        if (mode == u"--info")
            QVERIFY2(run.output.contains("1\t4\t4\t"), run.output.constData());
        else
            QCOMPARE(QImage(path(QStringLiteral("frames.png"))).size(), QSize(4, 4));
    } else {
        QVERIFY2(run.errors.contains("frames"), run.errors.constData());
    }
    qInfo("%s: peak %ld MB", qPrintable(mode), run.peakKb / 1024);
    QVERIFY2(run.peakKb < 300 * 1024, qPrintable(QStringLiteral("peak %1 MB").arg(run.peakKb / 1024)));
}

void TestEngineLimits::largeTwoColourPageWritten_data()
{
    QTest::addColumn<QString>("ext");
    for (const char *ext : {"tif", "dcx", "gif", "jpg", "bmp", "pcx", "eps", "tga", "img", "png"})
        QTest::newRow(ext) << QString::fromLatin1(ext);
}

// A 30000 x 6000 two-colour page (22 MB as one bit a pixel) is written in every format by a
// process that never holds more than 1 GB.
void TestEngineLimits::largeTwoColourPageWritten()
{
    QFETCH(QString, ext);
    const int w = 30000, h = 6000;
    const QString source = path(QStringLiteral("source.tif"));
    if (!QFileInfo::exists(source)) {
        QImage page(w, h, QImage::Format_Mono);
        page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        page.fill(0);
        // Lines of "text": short runs of ink in bands, different on every line.
        for (int y = 0; y < h; ++y) {
            if ((y / 40) % 2)
                continue;
            uchar *line = page.scanLine(y);
            for (int x = (y * 7) % 50; x + 24 < w; x += 61)
                std::memset(line + x / 8, 0xF0 ^ (y & 0x0F), 2);
        }
        page.setDotsPerMeterX(qRound(300 / 0.0254));
        page.setDotsPerMeterY(qRound(300 / 0.0254));
        QString err;
        QVERIFY2(SaveFile(page, source, {}, &err), qPrintable(err));
    }
    const QString target = path(QStringLiteral("large.") + ext);
    QFile::remove(target);
    const ChildRun run = runProgram({"--convert", QFile::encodeName(source), QFile::encodeName(target)});
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    qInfo("%s: peak %ld MB, file %lld bytes", qPrintable(ext), run.peakKb / 1024, QFileInfo(target).size());
    QVERIFY2(run.peakKb < OneGbKb, qPrintable(QStringLiteral("peak %1 MB").arg(run.peakKb / 1024)));
    // The file holds the whole page: its outline as the engine reads it back.
    const ChildRun info = runProgram({"--info", QFile::encodeName(target)});
    QVERIFY2(info.exitCode == 0, info.errors.constData());
    // EPS pages come back rendered at 150 dpi from the 300 dpi page's box.
    const QByteArray size = ext == u"eps" ? "\t15000\t3000\t" : "\t30000\t6000\t";
    QVERIFY2(info.output.contains("1" + size), info.output.constData());
}

// A 12000 x 8000 colour page of far more than 256 colours (384 MB as 32-bit pixels) written as
// GIF has its colours reduced and dithered in a row at a time: the process holds the page, the
// file being made and little else.
void TestEngineLimits::largeColourPageToGif()
{
    const int w = 12000, h = 8000;
    const long pageKb = long(w) * h * 4 / 1024;
    const QString source = path(QStringLiteral("colour.png"));
    {
        QImage page(w, h, QImage::Format_RGB32);
        QVERIFY(!page.isNull());
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(page.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = qRgb(x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 255 / (w + h - 2));
        }
        QVERIFY(page.save(source, "PNG"));
    }
    const QString target = path(QStringLiteral("colour.gif"));
    const ChildRun run = runProgram({"--convert", QFile::encodeName(source), QFile::encodeName(target)});
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    qInfo("peak %ld MB for a page of %ld MB, file %lld bytes", run.peakKb / 1024, pageKb / 1024, QFileInfo(target).size());
    QVERIFY2(run.peakKb < pageKb * 3 / 2 + 100 * 1024,
        qPrintable(QStringLiteral("peak %1 MB").arg(run.peakKb / 1024)));
    // The file holds the whole page, as a GIF of at most 256 colours.
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(13);
    file.close();
    QVERIFY(head.startsWith("GIF89a"));
    QCOMPARE(qFromLittleEndian<quint16>(head.constData() + 6), quint16(w));
    QCOMPARE(qFromLittleEndian<quint16>(head.constData() + 8), quint16(h));
    QVERIFY(uchar(head[10]) & 0x80);
    const ChildRun info = runProgram({"--info", QFile::encodeName(target)});
    QVERIFY2(info.exitCode == 0, info.errors.constData());
    QVERIFY2(info.output.contains("1\t12000\t8000\t"), info.output.constData());
    QFile::remove(source);
    QFile::remove(target);
}

void TestEngineLimits::formatLimitsRefused_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("kind");
    QTest::newRow("gif") << "gif"
                         << "GIF";
    QTest::newRow("pcx") << "pcx"
                         << "PCX";
    QTest::newRow("dcx") << "dcx"
                         << "PCX";
    QTest::newRow("tga") << "tga"
                         << "TGA";
    QTest::newRow("jpg") << "jpg"
                         << "JPEG";
}

// A page wider than the format can say is refused by name before anything is encoded, and no
// file is left behind.
void TestEngineLimits::formatLimitsRefused()
{
    QFETCH(QString, ext);
    QFETCH(QString, kind);
    QImage page(70000, 8, QImage::Format_Mono);
    page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    page.fill(1);
    const QString target = path(QStringLiteral("wide.") + ext);
    QString err;
    QVERIFY(!SaveFile(page, target, {}, &err));
    QVERIFY2(err.contains(QStringLiteral("too large for a %1 file").arg(kind)), qPrintable(err));
    QVERIFY(!QFileInfo::exists(target));
}

namespace {

QImage blankTwoColourPage(int w, int h)
{
    QImage page(w, h, QImage::Format_Mono);
    page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    page.fill(0);
    return page;
}

// The same as a PCX file, made line by line: runs of white, 63 bytes at most.
QByteArray blankTwoColourPcx(int w, int h)
{
    const int bytesPerLine = ((w + 15) / 16) * 2;
    QByteArray head(128, '\0');
    head[0] = 10;
    head[1] = 5;
    head[2] = 1;
    head[3] = 1;
    qToLittleEndian<quint16>(quint16(w - 1), head.data() + 8);
    qToLittleEndian<quint16>(quint16(h - 1), head.data() + 10);
    qToLittleEndian<quint16>(300, head.data() + 12);
    qToLittleEndian<quint16>(300, head.data() + 14);
    head[65] = 1;
    qToLittleEndian<quint16>(quint16(bytesPerLine), head.data() + 66);
    head[68] = 1;
    QByteArray line;
    for (int left = bytesPerLine; left > 0; left -= 63)
        line.append(char(0xC0 | qMin(63, left))).append(char(0xFF));
    QByteArray out = head;
    out.reserve(head.size() + line.size() * h);
    for (int y = 0; y < h; ++y)
        out.append(line);
    return out;
}

} // namespace

void TestEngineLimits::onlyPagesThatOpenAgainAreWritten_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("written");
    // Two-colour TIFF and GEM IMG pages are read back one bit deep; the readers of the other
    // kinds decode every page to 32-bit pixels, which a page this size would exceed.
    QTest::newRow("tif") << "tif" << true;
    QTest::newRow("img") << "img" << true;
    QTest::newRow("pcx") << "pcx" << false;
    QTest::newRow("dcx") << "dcx" << false;
    QTest::newRow("gif") << "gif" << false;
    QTest::newRow("png") << "png" << false;
}

// A 20000 x 20000 two-colour page: a program that writes it must be able to read it back.
void TestEngineLimits::onlyPagesThatOpenAgainAreWritten()
{
    QFETCH(QString, ext);
    QFETCH(bool, written);
    const QImage page = blankTwoColourPage(20000, 20000);
    QVERIFY(!page.isNull());
    const QString target = path(QStringLiteral("square.") + ext);
    QFile::remove(target);
    QString err;
    const bool saved = SaveFile(page, target, {}, &err);
    QCOMPARE(saved, written);
    if (!written) {
        QVERIFY2(err.contains(QDir::toNativeSeparators(target)) && err.contains(QLatin1String("too large to be opened again")),
            qPrintable(err));
        QVERIFY(!QFileInfo::exists(target));
        return;
    }
    const auto doc = ImageDocument::open(target, &err);
    QVERIFY2(doc, qPrintable(err));
    const QImage back = doc->page(0, &err);
    QVERIFY2(!back.isNull(), qPrintable(err));
    QCOMPARE(back.size(), page.size());
    QFile::remove(target);
}

void TestEngineLimits::pageBeyondTheReaderIsRefusedFromItsHeader_data()
{
    QTest::addColumn<QString>("ext");
    QTest::newRow("pcx") << "pcx";
    // Every entry of a full page table points at the same page.
    QTest::newRow("dcx of 1023 pages") << "dcx";
}

// Files as other programs (or earlier versions) wrote them: a 20000 x 20000 two-colour page
// that the image library would decode at 32 bits a pixel. It is refused from its header, by a
// process that never holds much more than the file.
void TestEngineLimits::pageBeyondTheReaderIsRefusedFromItsHeader()
{
    QFETCH(QString, ext);
    const QByteArray pcx = blankTwoColourPcx(20000, 20000);
    QByteArray file = pcx;
    if (ext == u"dcx") {
        const quint32 table = 4 + 4 * 1024;
        file = QByteArray(qsizetype(table), '\0');
        qToLittleEndian<quint32>(987654321u, file.data());
        for (int i = 0; i < 1023; ++i)
            qToLittleEndian<quint32>(table, file.data() + 4 + 4 * i);
        file += pcx;
    }
    const QString source = path(QStringLiteral("square-in.") + ext);
    QVERIFY(writeBytes(source, file));
    for (const char *page : {"1", "1023"}) {
        if (ext == u"pcx" && qstrcmp(page, "1") != 0)
            continue;
        const QString target = path(QStringLiteral("square-out.tif"));
        const ChildRun run = runProgram({"--convert", QFile::encodeName(source), QFile::encodeName(target), "--page", page});
        qInfo("page %s: peak %ld MB", page, run.peakKb / 1024);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains("too large"), run.errors.constData());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY2(run.peakKb < 300 * 1024, qPrintable(QStringLiteral("peak %1 MB").arg(run.peakKb / 1024)));
    }
    const ChildRun info = runProgram({"--info", QFile::encodeName(source)});
    QVERIFY2(info.exitCode == 0, info.errors.constData());
    QVERIFY2(info.output.contains("\t20000\t20000\t"), info.output.constData());
}

void TestEngineLimits::namesThatAreNotText_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("convert to a name that is not text") << "convert-target";
    QTest::newRow("convert from a name that is not text") << "convert-source";
    QTest::newRow("info on a name that is not text") << "info";
    QTest::newRow("sql on a database whose name is not text") << "sql";
}

// A name that is not valid UTF-8 cannot be told to the file system again once it has become
// text: the engine would look for another file or write one under another name. Such names
// are refused with a message saying so, and nothing is written.
void TestEngineLimits::namesThatAreNotText()
{
    QFETCH(QString, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray odd = folder + "scan\xE9\xFF.png";
    const QString good = dir.filePath(QStringLiteral("good.png"));
    QImage page(8, 4, QImage::Format_RGB32);
    page.fill(Qt::red);
    QVERIFY(page.save(good));
    QList<QByteArray> args;
    if (mode == u"convert-target") {
        args = {"--convert", QFile::encodeName(good), odd};
    } else {
        // The file exists under its odd name, made byte for byte.
        const QByteArray bytes = mode == u"sql" ? QByteArray("not a database") : readBytes(good);
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
        if (mode == u"convert-source")
            args = {"--convert", odd, QFile::encodeName(dir.filePath(QStringLiteral("out.png")))};
        else if (mode == u"info")
            args = {"--info", odd};
        else
            args = {"--sql", odd, "SELECT 1"};
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    const ChildRun run = runProgram(args);
    // The directory's own clean-up cannot name the file either.
    const auto removeOdd = qScopeGuard([&] { ::unlink(odd.constData()); });
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("not valid UTF-8"), run.errors.constData());
    QVERIFY2(!run.errors.contains("does not exist") && !run.errors.contains("No such file"), run.errors.constData());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
}

QTEST_GUILESS_MAIN(TestEngineLimits)
#include "test_enginelimits.moc"

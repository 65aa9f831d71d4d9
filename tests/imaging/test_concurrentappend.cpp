#include "common/filelock.h"
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imagingfixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <tiffio.h>

using namespace fixtures;

// Several writers adding pages to one file at once: every page must arrive, every writer that
// says it succeeded must have, and the file must stay readable throughout.
class TestConcurrentAppend : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void twoProcesses_data();
    void twoProcesses();
    void twoThreads_data();
    void twoThreads();
    void rememberedTailAfterAnotherProcess();
    void heldLockTimesOut_data();
    void heldLockTimesOut();
    void killedWriterLeavesOldOrNewFile_data();
    void killedWriterLeavesOldOrNewFile();

private:
    QTemporaryDir m_dir;
    QString m_source;
    QImage m_page;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

namespace {

// Pages as libtiff sees them, each read and decoded; -1 when the file or a page cannot be read.
int tiffPagesReadWhole(const QString &file, QString *why)
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF *tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
    if (!tif) {
        *why = QStringLiteral("libtiff cannot open it");
        return -1;
    }
    const int declared = TIFFNumberOfDirectories(tif);
    int read = 0;
    do {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        QList<uint32_t> raster(qsizetype(w) * h);
        if (w == 0 || h == 0 || !TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            *why = QStringLiteral("page %1 does not decode").arg(read + 1);
            TIFFClose(tif);
            return -1;
        }
        ++read;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    if (read != declared) {
        *why = QStringLiteral("%1 directories counted but %2 read").arg(declared).arg(read);
        return -1;
    }
    return read;
}

// Pages the program's own --info lists; -1 when it fails.
int infoPages(const QString &file, QString *why)
{
    const ProcessResult r = runPapyrion({QStringLiteral("--info"), file});
    if (r.exitCode != 0) {
        *why = QString::fromLocal8Bit(r.err);
        return -1;
    }
    return int(r.out.trimmed().split('\n').size()) - 1; // less the heading line
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

void TestConcurrentAppend::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Small two-colour pages keep each round quick while still going through the G4 and PCX coders.
    m_page = bilevelPage(200, 200, 3);
    m_source = path("source.tif");
    QString err;
    QVERIFY2(SaveFile(m_page, m_source, SaveSettings{}, &err), qPrintable(err));
}

void TestConcurrentAppend::twoProcesses_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("TIFF") << "book.tif";
    QTest::newRow("DCX") << "book.dcx";
}

void TestConcurrentAppend::twoProcesses()
{
    QFETCH(QString, name);
    const QString target = path(name);
    const bool tiff = name.endsWith(u".tif");
    QString err;
    QVERIFY2(SaveFile(m_page, target, SaveSettings{}, &err), qPrintable(err));

    const QStringList args{QStringLiteral("--convert"), m_source, target, QStringLiteral("--append")};
    for (int round = 1; round <= 20; ++round) {
        QProcess a, b;
        a.start(QStringLiteral(PAPYRION_EXE), args);
        b.start(QStringLiteral(PAPYRION_EXE), args);
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        for (QProcess *p : {&a, &b})
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromLocal8Bit(p->readAllStandardError()))));

        const int expected = 1 + 2 * round;
        QString why;
        const int listed = infoPages(target, &why);
        QVERIFY2(listed == expected,
            qPrintable(QStringLiteral("round %1: --info lists %2 pages, expected %3 %4").arg(round).arg(listed).arg(expected).arg(why)));
        if (tiff) {
            const int read = tiffPagesReadWhole(target, &why);
            QVERIFY2(read == expected,
                qPrintable(QStringLiteral("round %1: libtiff reads %2 pages, expected %3 %4").arg(round).arg(read).arg(expected).arg(why)));
        }
    }
    // Every page is the page that was sent, not a mix of two writers' bytes.
    const auto doc = ImageDocument::open(target, &err);
    QVERIFY2(doc, qPrintable(err));
    QCOMPARE(doc->pageCount(), 41);
    for (int i = 0; i < doc->pageCount(); ++i) {
        const QImage got = doc->page(i, &err);
        QVERIFY2(!got.isNull(), qPrintable(err));
        QVERIFY2(samePixels(got, m_page), qPrintable(QStringLiteral("page %1 differs").arg(i + 1)));
    }
    // The writers' locks and temporary files leave nothing beside the book.
    for (const QString &entry : entries(m_dir.path()))
        QVERIFY2(!entry.startsWith(u'.'), qPrintable(entry));
}

void TestConcurrentAppend::twoThreads_data() { twoProcesses_data(); }

// The same in one process, where the page-tail memory is shared between the writers.
void TestConcurrentAppend::twoThreads()
{
    QFETCH(QString, name);
    const QString target = path(QStringLiteral("threads-") + name);
    QString err;
    QVERIFY2(SaveFile(m_page, target, SaveSettings{}, &err), qPrintable(err));
    SaveSettings append;
    append.AppendPage = 1;
    auto writer = [&] {
        QString why;
        for (int i = 0; i < 100; ++i)
            if (!SaveFile(m_page, target, append, &why))
                return why.isEmpty() ? QStringLiteral("failed without a reason") : why;
        return QString();
    };
    auto first = std::async(std::launch::async, writer);
    auto second = std::async(std::launch::async, writer);
    const QString e1 = first.get(), e2 = second.get();
    QVERIFY2(e1.isEmpty(), qPrintable(e1));
    QVERIFY2(e2.isEmpty(), qPrintable(e2));
    QString why;
    QCOMPARE(infoPages(target, &why), 201);
    if (name.endsWith(u".tif"))
        QCOMPARE(tiffPagesReadWhole(target, &why), 201);
}

// This process remembers where its last append left the chain's end; a page that another
// process added since must not be overwritten or cut off by the next append from here.
void TestConcurrentAppend::rememberedTailAfterAnotherProcess()
{
    const QString target = path(QStringLiteral("tail.tif"));
    QString err;
    QVERIFY2(SaveFile(m_page, target, SaveSettings{}, &err), qPrintable(err));
    SaveSettings append;
    append.AppendPage = 1;
    QVERIFY2(SaveFile(m_page, target, append, &err), qPrintable(err));
    const ProcessResult r = runPapyrion({QStringLiteral("--convert"), m_source, target, QStringLiteral("--append")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(SaveFile(m_page, target, append, &err), qPrintable(err));
    QString why;
    QCOMPARE(tiffPagesReadWhole(target, &why), 4);
    QCOMPARE(infoPages(target, &why), 4);
}

void TestConcurrentAppend::heldLockTimesOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("appendPage");
    QTest::newRow("TIFF append") << "held.tif" << 1;
    QTest::newRow("DCX append") << "held.dcx" << 1;
    QTest::newRow("TIFF replace") << "held2.tif" << 0;
    QTest::newRow("PNG replace") << "held.png" << 0;
}

// A writer that cannot have the lock in time gives up with the file's name and leaves the file
// and its directory as they were; once the holder lets go the same save goes through.
void TestConcurrentAppend::heldLockTimesOut()
{
    QFETCH(QString, name);
    QFETCH(int, appendPage);
    const QString target = path(name);
    QString err;
    QVERIFY2(SaveFile(m_page, target, SaveSettings{}, &err), qPrintable(err));
    const QByteArray before = readBytes(target);
    SaveSettings settings;
    settings.AppendPage = appendPage;
    const QImage other = bilevelPage(120, 90, 5);

    auto lock = std::make_unique<FileLock>(target);
    QVERIFY(lock->isLocked());
    const QStringList dirBefore = entries(m_dir.path());
    // The lock is reentrant within a thread, so the blocked writer must run on another one.
    auto blocked = std::async(std::launch::async, [&] {
        QString why;
        const bool ok = SaveFile(other, target, settings, &why, 300);
        return std::make_pair(ok, why);
    });
    const auto [ok, why] = blocked.get();
    QVERIFY(!ok);
    QVERIFY2(why.contains(QDir::toNativeSeparators(target)), qPrintable(why));
    QVERIFY2(why.contains(u"being written"), qPrintable(why));
    QCOMPARE(readBytes(target), before);
    QCOMPARE(entries(m_dir.path()), dirBefore);

    lock.reset();
    auto freed = std::async(std::launch::async, [&] {
        QString e;
        return SaveFile(other, target, settings, &e, 300) ? QString() : e;
    });
    const QString afterRelease = freed.get();
    QVERIFY2(afterRelease.isEmpty(), qPrintable(afterRelease));
    QVERIFY(readBytes(target) != before);
    if (appendPage == 1) {
        QString w;
        QCOMPARE(infoPages(target, &w), 2);
    }
}

void TestConcurrentAppend::killedWriterLeavesOldOrNewFile_data() { twoProcesses_data(); }

// A writer killed at any moment of an append (the power cut, the impatient kill) leaves the
// file with its old pages or with the new one added, every page whole, and the next append
// works. Kills are spread over the writer's whole run, from start-up to the last byte.
void TestConcurrentAppend::killedWriterLeavesOldOrNewFile()
{
    QFETCH(QString, name);
    const QString target = path(QStringLiteral("killed-") + name);
    const QString bigSource = path(QStringLiteral("big-%1.tif").arg(name.section(u'.', -1)));
    QString err;
    // A large colour page makes the write long enough to be cut into.
    QVERIFY2(SaveFile(colourPage(2400, 3000), bigSource, SaveSettings{}, &err), qPrintable(err));
    QVERIFY2(SaveFile(m_page, target, SaveSettings{}, &err), qPrintable(err));
    const bool tiff = name.endsWith(u".tif");

    const QStringList args{QStringLiteral("--convert"), bigSource, target, QStringLiteral("--append")};
    // How long an uninterrupted append takes here, to spread the kills over.
    QElapsedTimer whole;
    whole.start();
    QProcess first;
    first.start(QStringLiteral(PAPYRION_EXE), args);
    QVERIFY(first.waitForFinished(60000) && first.exitCode() == 0);
    const qint64 runMs = std::max<qint64>(whole.elapsed(), 20);
    QString why;
    int pages = infoPages(target, &why);
    QCOMPARE(pages, 2);

    int cut = 0;
    for (int round = 0; round < 16; ++round) {
        QProcess p;
        p.start(QStringLiteral(PAPYRION_EXE), args);
        QVERIFY(p.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(runMs * round / 16));
        p.kill();
        p.waitForFinished(60000);
        cut += p.exitStatus() == QProcess::CrashExit;
        const int now = infoPages(target, &why);
        QVERIFY2(now == pages || now == pages + 1,
            qPrintable(QStringLiteral("round %1: %2 pages after a kill, had %3 %4").arg(round).arg(now).arg(pages).arg(why)));
        if (tiff)
            QVERIFY2(tiffPagesReadWhole(target, &why) == now, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(why)));
        QVERIFY(QFile::exists(bigSource));
        pages = now;
    }
    QVERIFY2(cut > 0, "no writer was killed before it finished");
    SaveSettings append;
    append.AppendPage = 1;
    QVERIFY2(SaveFile(m_page, target, append, &err), qPrintable(err));
    QCOMPARE(infoPages(target, &why), pages + 1);
}

QTEST_GUILESS_MAIN(TestConcurrentAppend)
#include "test_concurrentappend.moc"

#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imaging/pagearrangement.h"
#include "imaging/pagerewrite.h"
#include "imagingfixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>

using namespace fixtures;

// Planning the pages of a file (move, remove, start again) and writing the file in the planned
// order without ever leaving it half written or losing a page the plan keeps.
class TestPageRewrite : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void plan_data();
    void plan();
    void rewriteKeepsEachPage_data();
    void rewriteKeepsEachPage();
    void backupOnlyAfterRemoval();
    void backupsShareOneName();
    void damagedPageStops_data();
    void damagedPageStops();
    void backupThatCannotBeMadeStops();
    void pageWithoutLengthsIsEncodedAfresh();
    void fileGrownSinceListedIsLeftAlone();
    void replacedFileIsReadAgain();
    void killedRewriteLeavesOldOrNew();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString programDir() const { return m_dir.filePath(QStringLiteral("program/")); }
};

namespace {

struct TiffPageSeen {
    uint32_t width = 0;
    uint16_t compression = 0;
    float resX = 0;
    QImage pixels;
};

// Every page as libtiff reads it, decoded whole; empty with a reason when any page fails.
QList<TiffPageSeen> readWithLibtiff(const QString &file, QString *why)
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    QList<TiffPageSeen> out;
    TIFF *tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
    if (!tif) {
        *why = QStringLiteral("libtiff cannot open it");
        return {};
    }
    do {
        TiffPageSeen p;
        uint32_t h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &p.compression);
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &p.resX);
        QImage img(int(p.width), int(h), QImage::Format_ARGB32);
        if (img.isNull()
            || !TIFFReadRGBAImageOriented(tif, p.width, h, reinterpret_cast<uint32_t *>(img.bits()), ORIENTATION_TOPLEFT, 0)) {
            *why = QStringLiteral("page %1 cannot be decoded").arg(out.size() + 1);
            TIFFClose(tif);
            return {};
        }
        p.pixels = img;
        out << p;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return out;
}

QList<uint32_t> widthsOf(const QList<TiffPageSeen> &pages)
{
    QList<uint32_t> w;
    for (const TiffPageSeen &p : pages)
        w << p.width;
    return w;
}

// Three pages told apart by their width, each with its own compression and resolution.
QList<TiffPage> mixedPages()
{
    QImage grey(320, 90, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uchar((x * 3 + y) & 0xff);
    return {TiffPage{bilevelPage(300, 100, 1), COMPRESSION_CCITTFAX4, 300, 300},
        TiffPage{grey, COMPRESSION_LZW, 200, 200},
        TiffPage{bilevelPage(340, 120, 3), COMPRESSION_CCITTFAX3, 204, 196}};
}

QVector<int> parseOrder(const QString &text)
{
    QVector<int> order;
    for (const QString &p : text.split(u',', Qt::SkipEmptyParts))
        order << p.toInt() - 1;
    return order;
}

QStringList leftoversIn(const QString &dir, const QString &name)
{
    return QDir(dir).entryList({QStringLiteral(".") + name + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
}

// Gives the directory entry `tag` of the given page (1-based) another tag number.
bool renameTag(const QString &file, int page, int tag, int to);

// Where the directory of the given page (1-based) of a TIFF file starts; 0 when there is none.
toff_t directoryOffset(const QString &file, int page)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
    if (!tif)
        return 0;
    const toff_t ifd = TIFFSetDirectory(tif, tdir_t(page - 1)) ? TIFFCurrentDirOffset(tif) : 0;
    TIFFClose(tif);
    return ifd;
}

// Points every strip of the given page (1-based) of a TIFF file at the far end of the file.
bool corruptStripOffsets(const QString &file, int page)
{
    const toff_t ifd = directoryOffset(file, page);
    if (ifd == 0)
        return false;
    QByteArray bytes = readBytes(file);
    auto *b = reinterpret_cast<uchar *>(bytes.data());
    const bool be = b[0] == 'M';
    auto get = [&](qsizetype at, int n) {
        quint32 v = 0;
        for (int i = 0; i < n; ++i)
            v |= quint32(b[at + (be ? n - 1 - i : i)]) << (8 * i);
        return v;
    };
    auto put = [&](qsizetype at, int n, quint32 v) {
        for (int i = 0; i < n; ++i)
            b[at + (be ? n - 1 - i : i)] = uchar(v >> (8 * i));
    };
    const int count = int(get(qsizetype(ifd), 2));
    for (int i = 0; i < count; ++i) {
        const qsizetype e = qsizetype(ifd) + 2 + 12 * i;
        if (get(e, 2) != TIFFTAG_STRIPOFFSETS)
            continue;
        const int size = get(e + 2, 2) == 3 ? 2 : 4;
        const quint32 n = get(e + 4, 4);
        const qsizetype values = quint64(size) * n <= 4 ? e + 8 : qsizetype(get(e + 8, 4));
        for (quint32 k = 0; k < n; ++k)
            put(values + k * size, size, size == 2 ? 0xFFF0 : quint32(bytes.size() + 1000));
        return writeBytes(file, bytes);
    }
    return false;
}

// Overwrites the image data of the given page (1-based) with bytes no G4 decoder accepts, where
// the data is: the file's layout stays sound.
bool garbleStripData(const QString &file, int page)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
    if (!tif)
        return false;
    TIFFSetDirectory(tif, tdir_t(page - 1));
    uint64_t *offsets = nullptr, *counts = nullptr;
    const bool ok = TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) && TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    const uint32_t strips = TIFFNumberOfStrips(tif);
    QList<QPair<quint64, quint64>> spans;
    for (uint32_t s = 0; ok && s < strips; ++s)
        spans << qMakePair(quint64(offsets[s]), quint64(counts[s]));
    TIFFClose(tif);
    QByteArray bytes = readBytes(file);
    for (const auto &span : spans)
        for (quint64 k = 0; k < span.second; ++k)
            bytes[qsizetype(span.first + k)] = '\0';
    return ok && !spans.isEmpty() && writeBytes(file, bytes);
}

bool renameTag(const QString &file, int page, int tag, int to)
{
    const toff_t ifd = directoryOffset(file, page);
    if (ifd == 0)
        return false;
    QByteArray bytes = readBytes(file);
    auto *b = reinterpret_cast<uchar *>(bytes.data());
    if (b[0] != 'I')
        return false;
    const int count = b[ifd] | b[ifd + 1] << 8;
    for (int i = 0; i < count; ++i) {
        uchar *e = b + ifd + 2 + 12 * i;
        if ((e[0] | e[1] << 8) == tag) {
            e[0] = uchar(to);
            e[1] = uchar(to >> 8);
            return writeBytes(file, bytes);
        }
    }
    return false;
}

} // namespace

void TestPageRewrite::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(programDir()));
}

void TestPageRewrite::plan_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("steps"); // rN: row N current; u up; d down; x remove; f refresh
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("warnings");

    QTest::newRow("up on row 3 twice") << 3 << "r3 u u"
                                       << "3,1,2" << 1 << 0 << 0;
    QTest::newRow("up on row 1 stays") << 3 << "r1 u"
                                       << "1,2,3" << 1 << 0 << 0;
    QTest::newRow("down to the bottom and on") << 3 << "r1 d d d"
                                               << "2,3,1" << 3 << 0 << 0;
    QTest::newRow("down with one page") << 1 << "d"
                                        << "1" << 1 << 0 << 0;
    QTest::newRow("remove the last row of three") << 3 << "r3 x"
                                                  << "1,2" << 2 << 1 << 0;
    QTest::newRow("remove a middle row") << 3 << "r2 x"
                                         << "1,3" << 2 << 1 << 0;
    QTest::newRow("remove down to one, then the warning") << 3 << "x x x"
                                                          << "3" << 1 << 1 << 1;
    QTest::newRow("one page cannot be removed") << 1 << "x"
                                                << "1" << 1 << 0 << 1;
    QTest::newRow("refresh after removals") << 4 << "r2 x u x f"
                                            << "1,2,3,4" << 1 << 0 << 0;
    QTest::newRow("moves after a removal") << 4 << "r4 x u"
                                           << "1,3,2" << 2 << 1 << 0;
}

void TestPageRewrite::plan()
{
    QFETCH(int, pages);
    QFETCH(QString, steps);
    QFETCH(QString, column);
    QFETCH(int, row);
    QFETCH(int, removed);
    QFETCH(int, warnings);

    ScriptedPrompter prompter;
    prompter.acceptOkBoxes();
    PageArrangement plan;
    plan.fill(pages);
    for (const QString &s : steps.split(u' ', Qt::SkipEmptyParts)) {
        switch (s.at(0).toLatin1()) {
        case 'r':
            plan.setCurrentRow(s.mid(1).toInt());
            break;
        case 'u':
            plan.up();
            break;
        case 'd':
            plan.down();
            break;
        case 'x':
            plan.remove(prompter);
            break;
        case 'f':
            plan.refresh();
            break;
        default:
            QFAIL("unknown step");
        }
    }
    QStringList shown;
    for (int r = 1; r <= plan.rowCount(); ++r)
        shown << QString::number(plan.pageAt(r));
    QCOMPARE(shown.join(u','), column);
    QCOMPARE(plan.currentRow(), row);
    QCOMPARE(plan.PagesRemoved(), removed);
    QCOMPARE(prompter.texts().size(), warnings);
    for (const QString &t : prompter.texts())
        QCOMPARE(t, QStringLiteral("Last page cannot be removed.  Use File Manager to delete file."));
    // What OK would write: the rows' pages, a copy of the old file only after a removal.
    const RewriteRequest r = plan.request(QStringLiteral("/archive/letter.tif"), QStringLiteral("/program/"));
    QCOMPARE(r.order, parseOrder(column));
    QCOMPARE(r.expectedPages, pages);
    QCOMPARE(r.backupPath, removed ? QStringLiteral("/program/saveimg.tif") : QString());
}

void TestPageRewrite::rewriteKeepsEachPage_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("third first") << "3,1,2";
    QTest::newRow("reversed") << "3,2,1";
    QTest::newRow("first left out") << "2,3";
    QTest::newRow("one page kept") << "3";
}

// Pages keep their own size, resolution, compression and pixels in their new places; the
// temporary file is gone afterwards and no copy is made where none was asked for.
void TestPageRewrite::rewriteKeepsEachPage()
{
    QFETCH(QString, order);
    const QString file = path(QStringLiteral("keep.tif"));
    QVERIFY(writeTiff(file, mixedPages()));
    QString why;
    const QList<TiffPageSeen> before = readWithLibtiff(file, &why);
    QCOMPARE(before.size(), 3);

    RewriteRequest r{file, parseOrder(order), 3, QString()};
    QVERIFY2(RewritePages(r, &why), qPrintable(why));

    const QList<TiffPageSeen> after = readWithLibtiff(file, &why);
    QVERIFY2(after.size() == r.order.size(), qPrintable(why));
    for (int i = 0; i < r.order.size(); ++i) {
        const TiffPageSeen &was = before.at(r.order[i]);
        QCOMPARE(after[i].width, was.width);
        QCOMPARE(after[i].compression, was.compression);
        QCOMPARE(after[i].resX, was.resX);
        QVERIFY2(after[i].pixels == was.pixels, qPrintable(QStringLiteral("page %1 has other pixels").arg(i + 1)));
    }
    QCOMPARE(leftoversIn(m_dir.path(), QStringLiteral("keep.tif")), QStringList());
    QVERIFY(!QFile::exists(programDir() + QStringLiteral("saveimg.tif")));
}

// Reordering makes no copy; removing does, and the copy is the file as it was.
void TestPageRewrite::backupOnlyAfterRemoval()
{
    const QString file = path(QStringLiteral("backup.tif"));
    const QString copy = programDir() + QStringLiteral("saveimg.tif");
    QFile::remove(copy);
    QVERIFY(writeTiff(file, mixedPages()));
    ScriptedPrompter prompter;
    PageArrangement plan;
    plan.fill(3);
    plan.setCurrentRow(3);
    plan.up();
    QString why;
    QVERIFY2(RewritePages(plan.request(file, programDir()), &why), qPrintable(why));
    QVERIFY(!QFile::exists(copy));
    // Removed and then refreshed: no page goes, so no copy either.
    plan.fill(3);
    plan.remove(prompter);
    plan.refresh();
    plan.down();
    QVERIFY2(RewritePages(plan.request(file, programDir()), &why), qPrintable(why));
    QVERIFY(!QFile::exists(copy));

    const QByteArray asItWas = readBytes(file);
    plan.fill(3);
    plan.remove(prompter);
    QVERIFY2(RewritePages(plan.request(file, programDir()), &why), qPrintable(why));
    QCOMPARE(readBytes(copy), asItWas);
    QCOMPARE(readWithLibtiff(file, &why).size(), 2);
}

// Two files with the same extension leave one copy, that of the later one.
void TestPageRewrite::backupsShareOneName()
{
    const QString a = path(QStringLiteral("first.tif")), b = path(QStringLiteral("second.tif"));
    QVERIFY(writeTiff(a, mixedPages()));
    QList<TiffPage> other = mixedPages();
    other.removeFirst();
    QVERIFY(writeTiff(b, other));
    const QByteArray aAsItWas = readBytes(a), bAsItWas = readBytes(b);
    QString why;
    QVERIFY2(RewritePages({a, {0, 2}, 3, PageBackupPath(programDir(), a)}, &why), qPrintable(why));
    QCOMPARE(readBytes(programDir() + QStringLiteral("saveimg.tif")), aAsItWas);
    QVERIFY2(RewritePages({b, {1}, 2, PageBackupPath(programDir(), b)}, &why), qPrintable(why));
    QCOMPARE(PageBackupPath(programDir(), a), PageBackupPath(programDir(), b));
    QCOMPARE(readBytes(programDir() + QStringLiteral("saveimg.tif")), bAsItWas);
    QCOMPARE(QDir(programDir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("saveimg.tif")});
}

void TestPageRewrite::damagedPageStops_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("strips beyond the end") << "offsets";
    QTest::newRow("strip data garbled") << "data";
}

// A page that cannot be read stops the rewrite with its number; the file stays byte for byte
// as it was, nothing is left beside it, and no copy is made.
void TestPageRewrite::damagedPageStops()
{
    QFETCH(QString, kind);
    const QString file = path(QStringLiteral("damaged-%1.tif").arg(kind));
    QString why;
    QList<TiffPage> pages = mixedPages();
    pages[1] = TiffPage{bilevelPage(320, 90, 2)};
    QVERIFY(writeTiff(file, pages));
    QVERIFY(kind == u"offsets" ? corruptStripOffsets(file, 2) : garbleStripData(file, 2));
    const QByteArray asItWas = readBytes(file);
    const QString copy = programDir() + QStringLiteral("saveimg.tif");
    QFile::remove(copy);

    QVERIFY(!RewritePages({file, {2, 1}, 3, copy}, &why));
    QVERIFY2(why.startsWith(QStringLiteral("Page 2 cannot be read")), qPrintable(why));
    QCOMPARE(readBytes(file), asItWas);
    QCOMPARE(leftoversIn(m_dir.path(), QFileInfo(file).fileName()), QStringList());
    QVERIFY(!QFile::exists(copy));
    // The pages that can be read still can be arranged.
    QVERIFY2(RewritePages({file, {2, 0}, 3, QString()}, &why), qPrintable(why));
    QCOMPARE(ImageDocument::open(file, &why)->pageCount(), 2);
}

// Without the copy the removed pages would be gone: the file is left as it was.
void TestPageRewrite::backupThatCannotBeMadeStops()
{
    const QString file = path(QStringLiteral("nocopy.tif"));
    QVERIFY(writeTiff(file, mixedPages()));
    const QByteArray asItWas = readBytes(file);
    QString why;
    QVERIFY(!RewritePages({file, {0}, 3, path(QStringLiteral("no-such-dir/saveimg.tif"))}, &why));
    QVERIFY2(why.contains(QStringLiteral("the file was not changed"), Qt::CaseInsensitive), qPrintable(why));
    QCOMPARE(readBytes(file), asItWas);
    QCOMPARE(leftoversIn(m_dir.path(), QStringLiteral("nocopy.tif")), QStringList());
}

// A page whose data lengths are missing is read all the same (libtiff works them out), but its
// stored bytes cannot be copied as they are: it is written from its pixels, two colours as G4.
void TestPageRewrite::pageWithoutLengthsIsEncodedAfresh()
{
    const QString file = path(QStringLiteral("nolengths.tif"));
    QVERIFY(writeTiff(file, mixedPages()));
    QString why;
    const QList<TiffPageSeen> before = readWithLibtiff(file, &why);
    QVERIFY(renameTag(file, 3, TIFFTAG_STRIPBYTECOUNTS, 65000));
    QVERIFY2(RewritePages({file, {2, 0}, 3, QString()}, &why), qPrintable(why));
    const QList<TiffPageSeen> after = readWithLibtiff(file, &why);
    QVERIFY2(after.size() == 2, qPrintable(why));
    QCOMPARE(after[0].width, before[2].width);
    QCOMPARE(after[0].compression, uint16_t(COMPRESSION_CCITTFAX4));
    QCOMPARE(after[0].resX, before[2].resX);
    QVERIFY(after[0].pixels == before[2].pixels);
    QCOMPARE(after[1].compression, before[0].compression);
    QVERIFY(after[1].pixels == before[0].pixels);
}

// A page appended by a commit after the pages were listed is not dropped by the old plan.
void TestPageRewrite::fileGrownSinceListedIsLeftAlone()
{
    const QString file = path(QStringLiteral("grown.tif"));
    QVERIFY(writeTiff(file, mixedPages()));
    SaveSettings append;
    append.AppendPage = 1;
    QString why;
    QVERIFY2(SaveFile(bilevelPage(100, 50, 9), file, append, &why), qPrintable(why));
    const QByteArray asItWas = readBytes(file);
    QVERIFY(!RewritePages({file, {2, 1, 0}, 3, QString()}, &why));
    QVERIFY2(why.contains(QStringLiteral("now holds 4 pages")), qPrintable(why));
    QCOMPARE(readBytes(file), asItWas);
}

// A document and its decoded pages belong to the file as it was: a file replaced by another of
// the same size and time (a rewrite that only swaps two equal pages' places would be one) is
// noticed by its identity and read again.
void TestPageRewrite::replacedFileIsReadAgain()
{
    const QString file = path(QStringLiteral("replaced.tif"));
    QList<TiffPage> pages{TiffPage{bilevelPage(300, 100, 1)}, TiffPage{bilevelPage(300, 100, 2)}};
    QVERIFY(writeTiff(file, pages));
    QString why;
    const std::shared_ptr<ImageDocument> old = DocumentCache::instance().open(file, &why);
    QVERIFY2(old, qPrintable(why));
    const QImage firstBefore = old->page(0, &why);
    QVERIFY(!firstBefore.isNull());
    QVERIFY(!old->isStale());

    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QVERIFY2(RewritePages({file, {1, 0}, 2, QString()}, &why), qPrintable(why));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    QCOMPARE(QFileInfo(file).size(), qint64(st.st_size));

    QVERIFY(old->isStale());
    // The old opening hands out no page of the old file any more, from the cache or decoded.
    QVERIFY(old->page(0, &why).isNull());
    QVERIFY(old->page(1, &why).isNull());
    const std::shared_ptr<ImageDocument> now = DocumentCache::instance().open(file, &why);
    QVERIFY(now && now != old);
    QVERIFY(samePixels(now->page(1, &why), firstBefore));
    QVERIFY(samePixels(now->page(0, &why), bilevelPage(300, 100, 2)));
}

// A rewrite killed at any moment leaves the old file or the new one, every page readable by
// libtiff. Kills are spread over the whole run of the rewriting process.
void TestPageRewrite::killedRewriteLeavesOldOrNew()
{
    const QString file = path(QStringLiteral("long.tif"));
    QList<TiffPage> pages;
    for (int i = 0; i < 200; ++i)
        pages << TiffPage{bilevelPage(600 + i, 800, i)};
    QVERIFY(writeTiff(file, pages));
    QString reverse;
    for (int i = 200; i >= 1; --i)
        reverse += QString::number(i) + (i > 1 ? QStringLiteral(",") : QString());
    const QStringList args{QStringLiteral("--arrange"), file, reverse};

    QString why;
    QList<uint32_t> order = widthsOf(readWithLibtiff(file, &why));
    QCOMPARE(order.size(), 200);
    QElapsedTimer whole;
    whole.start();
    QProcess first;
    first.start(QStringLiteral(PAPYRION_EXE), args);
    QVERIFY(first.waitForFinished(120000));
    QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
    const qint64 runMs = std::max<qint64>(whole.elapsed(), 20);
    std::reverse(order.begin(), order.end());
    QCOMPARE(widthsOf(readWithLibtiff(file, &why)), order);

    int cut = 0;
    const int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        QProcess p;
        p.start(QStringLiteral(PAPYRION_EXE), args);
        QVERIFY(p.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(runMs * round / rounds));
        p.kill();
        p.waitForFinished(60000);
        cut += p.exitStatus() == QProcess::CrashExit;
        const QList<uint32_t> now = widthsOf(readWithLibtiff(file, &why));
        QList<uint32_t> flipped = order;
        std::reverse(flipped.begin(), flipped.end());
        QVERIFY2(now == order || now == flipped,
            qPrintable(QStringLiteral("round %1: %2 pages in neither order %3").arg(round).arg(now.size()).arg(why)));
        order = now;
    }
    QVERIFY2(cut > 0, "no rewrite was killed before it finished");
    // The next rewrite clears what the killed ones left beside the file.
    QVERIFY2(RewritePages({file, {0, 1}, 200, QString()}, &why), qPrintable(why));
    QCOMPARE(leftoversIn(m_dir.path(), QStringLiteral("long.tif")), QStringList());
}

QTEST_GUILESS_MAIN(TestPageRewrite)
#include "test_pagerewrite.moc"

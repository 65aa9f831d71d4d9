/*
 * Saves several generated pages through one SavePages call and reads the file back to see which
 * pages it holds. A page source hands out pages by index or fails at a chosen one, and the width
 * of a generated page encodes its seed, so seedsOf turns a file into a list of seeds to compare.
 * Targets lie in a temporary directory that init renews, and the tests look into it to see that no
 * stray file stays behind. The last test feeds the counts SavePages reported to CutAddedPages.
 */
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imaging/pagesave.h"
#include "imagingfixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace fixtures;

// Writing several pages as one: all of them, in order, or the file as it was.
class TestPageSave : public QObject {
    Q_OBJECT
private slots:
    void init();
    void pagesInOrder_data();
    void pagesInOrder();
    void failedPageLeavesTheFileAsItWas_data();
    void failedPageLeavesTheFileAsItWas();
    void severalPagesNeedAPagedFormat();
    void cutOnlyWhatWasAdded();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

namespace {

// Seed 1 gives a page 51 pixels wide, seed 20 one of 70. seedsOf subtracts the same base to get
// the seed back.
constexpr int BaseWidth = 50;

QImage seeded(int seed) { return bilevelPage(BaseWidth + seed, 30, seed); }

// The pages a test writes: seeds first, first + 1, ...; the page numbered failAt is unreadable.
PageSource pagesFrom(int first, int failAt = -1)
{
    // Captured by value, because the closure is called after this function has returned.
    return [first, failAt](int page, QString *error) {
        // The index counts from 0 but the message from 1: failAt 2 reports "page 3 is unreadable".
        if (page == failAt) {
            *error = QStringLiteral("page %1 is unreadable").arg(page + 1);
            return QImage();
        }
        return seeded(first + page);
    };
}

// The seeds of a file's pages by their widths; -1 for a page that does not match its seed.
QList<int> seedsOf(const QString &file)
{
    // A test may read the same path before and after a write, so the cached entry is dropped
    // before the file is opened.
    DocumentCache::instance().invalidate(file);
    QString error;
    const auto doc = ImageDocument::open(file, &error);
    // A file that cannot be opened gives an empty list, which matches no expected list in these
    // tests.
    if (!doc)
        return {};
    QList<int> seeds;
    for (int i = 0; i < doc->pageCount(); ++i) {
        const QImage img = doc->page(i, &error);
        const int seed = img.width() - BaseWidth;
        // The null check comes first: an unreadable page has width 0, hence seed -50, and must not
        // reach the pixel comparison.
        seeds << (!img.isNull() && samePixels(img, seeded(seed)) ? seed : -1);
    }
    return seeds;
}

SaveSettings appending()
{
    // The tests use these settings for the first save to a path as well, which has to start the
    // file.
    SaveSettings s;
    s.AppendPage = 1;
    return s;
}

} // namespace

void TestPageSave::init()
{
    // Qt Test calls init before each data row too, so rows that share a name such as a.tif start
    // without a file. The assignment destroys the previous directory object, which removes its
    // files.
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestPageSave::pagesInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saveOptions");
    QTest::addColumn<int>("existingSeed"); // -1: no file yet
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("pagesBefore");
    QTest::addColumn<QList<int>>("seeds");
    const int created = int(PagesWritten::Change::Created), appended = int(PagesWritten::Change::Appended),
              replaced = int(PagesWritten::Change::Replaced);
    QTest::newRow("new tif of three") << "a.tif"
                                      << "" << -1 << 3 << created << 0 << QList<int>{1, 2, 3};
    QTest::newRow("new dcx of three") << "a.dcx"
                                      << "" << -1 << 3 << created << 0 << QList<int>{1, 2, 3};
    // The save option outranks the file name here: two pages go into a.gif, which is refused
    // without the option in severalPagesNeedAPagedFormat.
    QTest::newRow("TIFF under another extension") << "a.gif"
                                                  << "EXTENSION = TIF" << -1 << 2 << created << 0
                                                  << QList<int>{1, 2};
    QTest::newRow("tif: three after two") << "a.tif"
                                          << "" << 20 << 3 << appended << 2 << QList<int>{20, 21, 1, 2, 3};
    QTest::newRow("dcx: three after two") << "a.dcx"
                                          << "" << 20 << 3 << appended << 2 << QList<int>{20, 21, 1, 2, 3};
    QTest::newRow("one gif") << "a.gif"
                             << "" << -1 << 1 << created << 0 << QList<int>{1};
    // Appending is asked for here too, but a GIF holds one page, so the old one is replaced and
    // pagesBefore is 0.
    QTest::newRow("one gif over another") << "a.gif"
                                          << "" << 20 << 1 << replaced << 0 << QList<int>{1};
}

void TestPageSave::pagesInOrder()
{
    QFETCH(QString, name);
    QFETCH(QString, saveOptions);
    QFETCH(int, existingSeed);
    QFETCH(int, pages);
    QFETCH(int, change);
    QFETCH(int, pagesBefore);
    QFETCH(QList<int>, seeds);
    const QString target = path(name);
    SaveSettings s = appending();
    s.SaveOptions = saveOptions;
    QString error;
    // Seed 20 and, if the format takes pages, seed 21 are there beforehand. That makes pagesBefore
    // 2 for a.tif and a.dcx, while a.gif gets just the one page.
    if (existingSeed >= 0) {
        QVERIFY2(SaveFile(seeded(existingSeed), target, s, &error), qPrintable(error));
        if (FormatHoldsPages(target, saveOptions))
            QVERIFY2(SaveFile(seeded(existingSeed + 1), target, s, &error), qPrintable(error));
    }
    PagesWritten written;
    QVERIFY2(SavePages(pages, pagesFrom(1), target, s, &written, &error), qPrintable(error));
    QCOMPARE(int(written.change), change);
    QCOMPARE(written.pagesBefore, pagesBefore);
    QCOMPARE(written.pagesAdded, pages);
    QCOMPARE(seedsOf(target), seeds);
    // Hidden files are listed as well, so a leftover work file would fail the comparison.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestPageSave::failedPageLeavesTheFileAsItWas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("failAt");
    // failAt counts from 0. The rows fail at the first page, before anything was delivered, and at
    // later ones, after one or two good pages.
    QTest::newRow("new tif, third page fails") << "a.tif" << false << 2;
    QTest::newRow("new dcx, second page fails") << "a.dcx" << false << 1;
    QTest::newRow("new tif, first page fails") << "a.tif" << false << 0;
    QTest::newRow("tif append, third page fails") << "a.tif" << true << 2;
    QTest::newRow("dcx append, second page fails") << "a.dcx" << true << 1;
    QTest::newRow("tif append, first page fails") << "a.tif" << true << 0;
}

void TestPageSave::failedPageLeavesTheFileAsItWas()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QFETCH(int, failAt);
    const QString target = path(name);
    QString error;
    if (existing) {
        QVERIFY2(SaveFile(seeded(20), target, appending(), &error), qPrintable(error));
        QVERIFY2(SaveFile(seeded(21), target, appending(), &error), qPrintable(error));
    }
    PagesWritten written;
    // The source's own message has to come through in the error, and the counts must report that
    // nothing was written even if earlier pages were fine.
    QVERIFY(!SavePages(3, pagesFrom(1, failAt), target, appending(), &written, &error));
    QVERIFY2(error.contains(QStringLiteral("page %1 is unreadable").arg(failAt + 1)), qPrintable(error));
    QCOMPARE(written.pagesAdded, 0);
    QCOMPARE(int(written.change), int(PagesWritten::Change::None));
    if (existing)
        QCOMPARE(seedsOf(target), (QList<int>{20, 21}));
    else
        QVERIFY(!QFile::exists(target));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), existing ? QStringList{name} : QStringList{});
}

void TestPageSave::severalPagesNeedAPagedFormat()
{
    QString error;
    PagesWritten written;
    QVERIFY(!SavePages(2, pagesFrom(1), path("a.gif"), appending(), &written, &error));
    QVERIFY2(error.contains(QStringLiteral("holds one page only")), qPrintable(error));
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestPageSave::cutOnlyWhatWasAdded()
{
    const QString target = path("a.tif");
    QString error;
    PagesWritten written;
    QVERIFY(SaveFile(seeded(20), target, appending(), &error));
    QVERIFY(SavePages(2, pagesFrom(1), target, appending(), &written, &error));
    QCOMPARE(written.pagesBefore, 1);
    // Another writer added a page since: nothing comes off.
    QVERIFY(SaveFile(seeded(30), target, appending(), &error));
    // The file should hold 1 + 2 = 3 pages but has 4, so cutting from the second page on would
    // take the foreign page along.
    QVERIFY(!CutAddedPages(target, written.pagesBefore, written.pagesAdded, &error));
    QVERIFY2(error.contains(QStringLiteral("holds 4 pages now, not 3")), qPrintable(error));
    QCOMPARE(seedsOf(target), (QList<int>{20, 1, 2, 30}));
    // As the pages were left, they come off.
    QVERIFY2(CutAddedPages(target, 1, 3, &error), qPrintable(error));
    QCOMPARE(seedsOf(target), QList<int>{20});
    // The count fits, 0 + 1 = 1, but the cut would leave a file without pages, so it is refused
    // and the file stays.
    QVERIFY(!CutAddedPages(target, 0, 1, &error));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.tif"});
}

QTEST_GUILESS_MAIN(TestPageSave)
#include "test_pagesave.moc"

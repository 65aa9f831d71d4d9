/*
 * Checks the helpers that step through a file listing, split a path into directory and name, find
 * the previous serial file, and turn a typed or picked page into a page index. Each slot ending in
 * _data builds a table, and Qt Test runs the slot of the same name once per row, fetching the
 * columns by name; pageChoice has no table and checks fixed values. The helpers take plain values,
 * so a main without a GUI application is enough and no scanned files need to exist.
 */
#include "imaging/browsing.h"

#include <QDir>
#include <QTest>

using namespace browsing;

// Qt Test stores column values by metatype, which lets an optional string be a column. An empty
// optional (cancel) stays distinct from one holding an empty string.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestBrowsing : public QObject {
    Q_OBJECT
private slots:
    void listingStep_data();
    void listingStep();
    void placeInListing_data();
    void placeInListing();
    void priorSerialFile_data();
    void priorSerialFile();
    void pageNumberAnswer_data();
    void pageNumberAnswer();
    void pageChoice();
};

void TestBrowsing::listingStep_data()
{
    // Both selected and index count from zero, with -1 for none; the outcome travels as int
    // because its enum is not declared as a metatype here.
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("index");
    QTest::newRow("next from the middle") << 1 << 3 << true << int(ListingStep::Select) << 2;
    QTest::newRow("next from the last") << 2 << 3 << true << int(ListingStep::EndOfFile) << -1;
    // One step on from -1 is 0, which exists among 3 entries but not among 0, hence the different
    // outcome in the next row.
    QTest::newRow("next with nothing selected") << -1 << 3 << true << int(ListingStep::Select) << 0;
    QTest::newRow("next in an empty listing") << -1 << 0 << true << int(ListingStep::EndOfFile) << -1;
    QTest::newRow("prior from the last") << 2 << 3 << false << int(ListingStep::Select) << 1;
    QTest::newRow("prior from the first") << 0 << 3 << false << int(ListingStep::BeginningOfFile) << -1;
    // Stepping back with nothing selected must not wrap round to the last entry.
    QTest::newRow("prior with nothing selected") << -1 << 3 << false << int(ListingStep::BeginningOfFile) << -1;
}

void TestBrowsing::listingStep()
{
    QFETCH(int, selected);
    QFETCH(int, count);
    QFETCH(bool, forward);
    QFETCH(int, outcome);
    QFETCH(int, index);
    const ListingStep s = stepThroughListing(selected, count, forward);
    QCOMPARE(int(s.outcome), outcome);
    QCOMPARE(s.index, index);
}

void TestBrowsing::placeInListing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("name");
    // Only the name is expected in upper case; the directory keeps its case.
    QTest::newRow("file in a directory") << "/scans/inbox/Scan0001.tif" << true << "/scans/inbox"
                                         << "SCAN0001.TIF";
    QTest::newRow("blanks around") << "  /scans/b.tif " << true << "/scans"
                                   << "B.TIF";
    QTest::newRow("in the root") << "/a.tif" << true << "/"
                                 << "A.TIF";
    // A relative path is placed in the working directory, read when the table is built.
    QTest::newRow("relative") << "c.tif" << true << QDir::currentPath() << "C.TIF";
    QTest::newRow("blank") << "   " << false << ""
                           << "";
}

void TestBrowsing::placeInListing()
{
    QFETCH(QString, path);
    QFETCH(bool, placed);
    QFETCH(QString, directory);
    QFETCH(QString, name);
    // The qualifier is needed: inside this class the bare name finds the test slot, not the
    // helper.
    const std::optional<ListingPlace> p = browsing::placeInListing(path);
    QCOMPARE(p.has_value(), placed);
    if (p) {
        QCOMPARE(p->directory, directory);
        QCOMPARE(p->upperName, name);
        // The listing is searched without regard to case.
        QCOMPARE(entryMatching({"x.gif", name.toLower(), name}, name), 1);
        QCOMPARE(entryMatching({"x.gif"}, name), -1);
    }
}

void TestBrowsing::priorSerialFile_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<std::optional<QString>>("prior");
    const std::optional<QString> none;
    QTest::newRow("serial") << "/docs/DOC0012.TIF" << std::optional<QString>("/docs/DOC0011.TIF");
    QTest::newRow("letter after the serial") << "/docs/DOC0012A.TIF" << std::optional<QString>("/docs/DOC0011A.TIF");
    QTest::newRow("down to zero") << "/docs/DOC0001.TIF" << std::optional<QString>("/docs/DOC0000.TIF");
    // 0100 less one is 99, padded back to four digits as 0099.
    QTest::newRow("keeps the width") << "/docs/PG0100.tif" << std::optional<QString>("/docs/PG0099.tif");
    QTest::newRow("no serial") << "/docs/NOTES.TIF" << none;
    QTest::newRow("below zero") << "/docs/DOC0000.TIF" << none;
    QTest::newRow("letter after zero") << "/docs/DOC0000A.TIF" << none;
    QTest::newRow("digits only in the directory") << "/scans/2024/X.TIF" << none;
    // The name has no digits before its extension, so the 2024 just ahead of the slash must not be
    // taken as the serial.
    QTest::newRow("a name of nothing but the extension") << "/scans/2024/.TIF" << none;
    QTest::newRow("empty") << "" << none;
}

void TestBrowsing::priorSerialFile()
{
    QFETCH(QString, last);
    QFETCH(std::optional<QString>, prior);
    QCOMPARE(browsing::priorSerialFile(last), prior);
}

void TestBrowsing::pageNumberAnswer_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<int>("page"); // -100 for no page
    QTest::newRow("seven") << std::optional<QString>("7") << 6;
    QTest::newRow("blanks around") << std::optional<QString>(" 12 ") << 11;
    // Answers count from 1 and pages from 0, so 99 becomes 98; the helper gets no page count to
    // check against.
    QTest::newRow("past the end stays for the view to refuse") << std::optional<QString>("99") << 98;
    QTest::newRow("words") << std::optional<QString>("seven") << -100;
    QTest::newRow("empty") << std::optional<QString>("") << -100;
    QTest::newRow("cancel") << std::optional<QString>() << -100;
}

void TestBrowsing::pageNumberAnswer()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(int, page);
    // Folds a missing page into -100, so one comparison serves both kinds of row.
    QCOMPARE(pageOfAnswer(answer).value_or(-100), page);
}

void TestBrowsing::pageChoice()
{
    QCOMPARE(pageNumberPrompt(30), QStringLiteral("Enter page number 1 to  30"));
    // These two lines pin the limit: 25 pages bring up the question, 24 do not.
    QVERIFY(asksForPageNumber(25));
    QVERIFY(!asksForPageNumber(24));
    const QStringList list = pageListEntries(24);
    // The entry for no page comes first, so 24 pages give 25 entries and page n sits at entry n.
    QCOMPARE(list.size(), 25);
    QCOMPARE(list.first(), QStringLiteral("(none)"));
    QCOMPARE(list.at(1), QStringLiteral("Page 1"));
    QCOMPARE(list.last(), QStringLiteral("Page 24"));
    // Entry 0 is "(none)" and gives no page; entry 7 is "Page 7", whose index is 6.
    QVERIFY(!pageOfListEntry(0));
    QCOMPARE(pageOfListEntry(7).value_or(-1), 6);
}

QTEST_GUILESS_MAIN(TestBrowsing)
#include "test_browsing.moc"

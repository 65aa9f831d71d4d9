/*
 * Checks how the image cell of a result row becomes a file path, and which row a step back or
 * forward lands on. Both tests are driven by tables and call plain functions that take all they
 * need as arguments, so no window or database is set up. Row numbers count the header as row 0,
 * and a step that leads nowhere comes back as an empty optional.
 */
#include "query/queryimage.h"

#include <QTest>

// Which file a result row shows, and where stepping through the result goes.
class TestQueryImage : public QObject {
    Q_OBJECT
private slots:
    void imagePath_data();
    void imagePath();
    void stepping_data();
    void stepping();
};

void TestQueryImage::imagePath_data()
{
    QTest::addColumn<QString>("fixedPath");
    QTest::addColumn<QString>("substituteDrive");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("path");

    QTest::newRow("as stored") << ""
                               << ""
                               << "c:\\scans\\0001.tif"
                               << "c:\\scans\\0001.tif";
    QTest::newRow("fixed path in front") << "d:\\archive\\"
                                         << ""
                                         << "0001.tif"
                                         << "d:\\archive\\0001.tif";
    // The expected path is the joined d:\archive\0001.tif with d: replaced by /media/usb and the
    // backslashes turned into slashes.
    QTest::newRow("fixed path and substitute") << "d:\\archive\\"
                                               << "/media/usb"
                                               << "0001.tif"
                                               << "/media/usb/archive/0001.tif";
    QTest::newRow("substitute over a stored path") << ""
                                                   << "/media/usb"
                                                   << "c:\\scans\\0001.tif"
                                                   << "/media/usb/scans/0001.tif";
    // A bare drive letter as substitute leaves the joined path alone, backslashes included.
    QTest::newRow("old letter setting changes nothing") << "d:\\archive\\"
                                                        << "e:"
                                                        << "0001.tif"
                                                        << "d:\\archive\\0001.tif";
    QTest::newRow("case kept") << "/Archive/"
                               << ""
                               << "Letters/A.TIF"
                               << "/Archive/Letters/A.TIF";
    // An empty cell wins over both settings; joining regardless would give the archive folder
    // itself as the image.
    QTest::newRow("empty cell loads nothing") << "d:\\archive\\"
                                              << "/media/usb"
                                              << ""
                                              << "";
}

void TestQueryImage::imagePath()
{
    QFETCH(QString, fixedPath);
    QFETCH(QString, substituteDrive);
    QFETCH(QString, stored);
    QFETCH(QString, path);
    QCOMPARE(QueryImagePath(fixedPath, substituteDrive, stored), path);
}

void TestQueryImage::stepping_data()
{
    // Three records: rows 1 to 3, the empty row 4, five rows with the header.
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("prior"); // -1: beep
    QTest::addColumn<int>("next");  // -1: beep

    QTest::newRow("first record") << 1 << 5 << -1 << 2;
    QTest::newRow("middle record") << 2 << 5 << 1 << 3;
    // Row 3 + 1 = 4 is still below the row count of 5, so the step is allowed although row 4 holds
    // no record.
    QTest::newRow("last record reaches the empty row") << 3 << 5 << 2 << 4;
    // 4 + 1 = 5 equals the row count, so there is no next row, while stepping back reaches the
    // last record.
    QTest::newRow("empty last row") << 4 << 5 << 3 << -1;
    // Two rows are the header and the empty row: back would hit the header and forward would leave
    // the table.
    QTest::newRow("no records, empty row") << 1 << 2 << -1 << -1;
    QTest::newRow("one record") << 1 << 3 << -1 << 2;
}

void TestQueryImage::stepping()
{
    QFETCH(int, current);
    QFETCH(int, rowCount);
    QFETCH(int, prior);
    QFETCH(int, next);
    // Rows are never negative, so -1 can stand for the empty optional without hiding a real
    // result. Stepping back needs no row count because its limit is fixed at row 1.
    QCOMPARE(PriorQueryRow(current).value_or(-1), prior);
    QCOMPARE(NextQueryRow(current, rowCount).value_or(-1), next);
}

QTEST_GUILESS_MAIN(TestQueryImage)
#include "test_queryimage.moc"

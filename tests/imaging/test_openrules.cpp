/*
 * Pins down how file names typed or chosen in the open and save dialogs are turned into patterns,
 * names and full paths. The tests pass literal strings to the functions of openrules and compare
 * the results exactly, so no file has to exist and no order of calls matters.
 */
#include "imaging/openrules.h"

#include <QTest>

using namespace openrules;

class TestOpenRules : public QObject {
    Q_OBJECT
private slots:
    void typePatterns();
    void typeChoice_data();
    void typeChoice();
    void fileFormat_data();
    void fileFormat();
    void targets();
};

void TestOpenRules::typePatterns()
{
    QCOMPARE(openTypes().size(), 10);
    // The blank after *.jpg belongs to the expected text.
    QCOMPARE(patternOfOpenType(0), QStringLiteral("*.tif;*.gif;*.jpg ;*.bmp;*.pcx;*.dcx;*.wmf;*.eps"));
    QCOMPARE(patternOfOpenType(1), QStringLiteral("*.*"));
    QCOMPARE(patternOfOpenType(2), QStringLiteral("*.tif"));
    QCOMPARE(patternOfOpenType(9), QStringLiteral("*.eps"));
}

void TestOpenRules::typeChoice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("result");
    QTest::newRow("convert extension") << "scan.tif"
                                       << "*.gif"
                                       << "scan.gif";
    // The type's extension is taken over literally, so the result still holds a star and is no
    // usable file name; the star row of fileFormat_data rejects it.
    QTest::newRow("all files") << "scan.tif"
                               << "*.*"
                               << "scan.*";
    QTest::newRow("no dot takes the type") << "report"
                                           << "*.gif"
                                           << "*.gif";
    // Everything from the first dot on is replaced: my.scan.tif is cut to my before .pcx is added.
    QTest::newRow("first dot counts") << "my.scan.tif"
                                      << "*.pcx"
                                      << "my.pcx";
}

void TestOpenRules::typeChoice()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, result);
    QCOMPARE(nameAfterTypeChoice(name, type), result);
}

void TestOpenRules::fileFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("append");
    QTest::newRow("tif") << "scan.tif" << true << true;
    QTest::newRow("upper dcx") << "x.DCX" << true << true;
    QTest::newRow("gif") << "scan.gif" << true << false;
    QTest::newRow("four letters") << "scan.jpeg" << false << false;
    // The two answers are independent: a second dot spoils the format check, yet appending still
    // goes by the final tif.
    QTest::newRow("two dots") << "my.scan.tif" << false << true;
    QTest::newRow("star extension") << "scan.*" << false << false;
    QTest::newRow("no extension") << "report" << false << false;
    QTest::newRow("path with dotted directory") << "/home/j.doe/scan.tif" << true << true;
    QTest::newRow("blanks around") << "  scan.bmp " << true << false;
}

void TestOpenRules::fileFormat()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(bool, append);
    QCOMPARE(hasFileFormat(name), ok);
    // hasFileFormat gets the name with its blanks and has to cope with them, while appendAllowed
    // is only tested on a trimmed name.
    QCOMPARE(appendAllowed(name.trimmed()), append);
}

void TestOpenRules::targets()
{
    QCOMPARE(saveTarget("/scans", "scan.gif"), QStringLiteral("/scans/scan.gif"));
    QCOMPARE(saveTarget("/", "scan.gif"), QStringLiteral("/scan.gif"));
    // An absolute name, by slash or by drive letter, overrides the directory. Otherwise the two
    // are joined with exactly one slash, even after "/" or "/scans/".
    QCOMPARE(saveTarget("/scans", " /out/scan.gif "), QStringLiteral("/out/scan.gif"));
    QCOMPARE(saveTarget("/scans", "d:\\out\\scan.gif"), QStringLiteral("d:\\out\\scan.gif"));
    QCOMPARE(openTarget("/scans/", "a.tif"), QStringLiteral("/scans/a.tif"));
}

QTEST_GUILESS_MAIN(TestOpenRules)
#include "test_openrules.moc"

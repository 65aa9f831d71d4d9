/*
 * Exercises FilePattern from both sides: matching a single name against a list of wildcards, and
 * listing the matching files of a directory. The match cases are rows in a table, and Qt Test runs
 * the matching slot once for every row; the listing runs on real files in a temporary directory.
 */
#include "common/filepattern.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestFilePattern : public QObject {
    Q_OBJECT
private slots:
    void matching_data();
    void matching();
    void listsDirectorySorted();
};

void TestFilePattern::matching_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("match");
    // The blank after *.jpg belongs to the test: scan.JPG can match only if blanks around a list
    // member are dropped.
    const QString all = QStringLiteral("*.tif;*.gif;*.jpg ;*.bmp;*.pcx;*.dcx;*.wmf;*.eps");
    QTest::newRow("upper-case extension") << "*.MDB"
                                          << "letters.mdb" << true;
    QTest::newRow("lower pattern, upper name") << "*.db"
                                               << "ARCHIVE.DB" << true;
    QTest::newRow("blank after jpg still matches") << all << "scan.JPG" << true;
    QTest::newRow("list member") << all << "fax.dcx" << true;
    QTest::newRow("not in list") << all << "notes.txt" << false;
    // README has no dot, so *.* has to mean any name and cannot be taken literally.
    QTest::newRow("star dot star without extension") << "*.*"
                                                     << "README" << true;
    QTest::newRow("question mark") << "LTR0000?.tif"
                                   << "ltr00007.TIF" << true;
    QTest::newRow("question mark needs a character") << "LTR0000?.tif"
                                                     << "ltr0000.tif" << false;
    QTest::newRow("suffix only") << "*.tif"
                                 << "scan.tiff" << false;
    QTest::newRow("two stars") << "*scan*.tif"
                               << "old-scan-2.tif" << true;
    QTest::newRow("empty pattern matches nothing") << ""
                                                   << "a.tif" << false;
}

void TestFilePattern::matching()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, match);
    QCOMPARE(FilePattern(pattern).matches(name), match);
}

void TestFilePattern::listsDirectorySorted()
{
    QTemporaryDir dir;
    // The mixed case tells the expected order a, b, C from a plain byte order, which would put
    // C.tif first.
    for (const char *n : {"b.TIF", "a.tif", "C.tif", "notes.txt", "sub.tif.bak"}) {
        QFile f(dir.filePath(QString::fromLatin1(n)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The name fits the pattern, but a directory must stay out of the list.
    QVERIFY(QDir(dir.path()).mkdir("folder.tif"));
    QCOMPARE(FilePattern("*.tif").filesIn(dir.path()), (QStringList{"a.tif", "b.TIF", "C.tif"}));
}

QTEST_GUILESS_MAIN(TestFilePattern)
#include "test_filepattern.moc"

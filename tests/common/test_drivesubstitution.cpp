/*
 * Checks SubstitutedPath against a table. Each row gives a stored path, the substitute volume, the
 * list of mounted roots and the path expected back, and the test slot compares them once per row.
 * The roots come from the row, so a case can name volumes that the test machine doesn't have.
 */
#include "common/drives.h"

#include <QTest>

// Reading a record's image path from a substitute volume.
class TestDriveSubstitution : public QObject {
    Q_OBJECT
private slots:
    void substitutedPath_data();
    void substitutedPath();
};

void TestDriveSubstitution::substitutedPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("substitute");
    QTest::addColumn<QStringList>("mounted");
    QTest::addColumn<QString>("expected");

    const QStringList rootOnly{"/"};
    // The roots are nested, so a path below /mnt/old lies on all three.
    const QStringList withOld{"/", "/mnt", "/mnt/old"};
    const QString usb = QStringLiteral("/media/usb");

    QTest::newRow("no substitution") << "d:\\scan\\0001.tif"
                                     << "" << withOld << "d:\\scan\\0001.tif";
    // Records brought from a system with drive letters.
    QTest::newRow("drive letter") << "d:\\scan\\0001.tif" << usb << rootOnly << "/media/usb/scan/0001.tif";
    QTest::newRow("capital letter, forward slashes") << "D:/scan/0001.tif" << usb << rootOnly << "/media/usb/scan/0001.tif";
    QTest::newRow("substitute ending in a slash") << "d:\\scan\\0001.tif"
                                                  << "/media/usb/" << rootOnly << "/media/usb/scan/0001.tif";
    QTest::newRow("letter without separator") << "d:scan\\0001.tif" << usb << rootOnly << "/media/usb/scan/0001.tif";
    // The substitute already is a slash, so joining must not give "//scan/0001.tif".
    QTest::newRow("root volume as substitute") << "d:\\scan\\0001.tif"
                                               << "/" << rootOnly << "/scan/0001.tif";
    // Paths on a volume mounted here: its root goes, the rest stays.
    QTest::newRow("mounted root replaced") << "/mnt/old/scan/0001.tif" << usb << withOld << "/media/usb/scan/0001.tif";
    // Here the shorter roots come last: stopping at "/mnt" would give
    // "/media/usb/old/scan/0001.tif". The row above has the longest root last, so together they
    // rule out going by list position.
    QTest::newRow("longest root wins whatever the order") << "/mnt/old/scan/0001.tif" << usb
                                                          << QStringList{"/mnt/old", "/", "/mnt"} << "/media/usb/scan/0001.tif";
    // "/mnt/older" starts with the text "/mnt/old" but isn't below it, so only the root "/" is
    // replaced.
    QTest::newRow("root is a whole folder name") << "/mnt/older/0001.tif" << usb << QStringList{"/", "/mnt/old"}
                                                 << "/media/usb/mnt/older/0001.tif";
    QTest::newRow("file on the root volume") << "/home/me/scan/0001.tif" << usb << rootOnly << "/media/usb/home/me/scan/0001.tif";
    // The path also lies on "/", and replacing that root would double the prefix to
    // "/media/usb/media/usb/scan/0001.tif".
    QTest::newRow("already on the substitute") << "/media/usb/scan/0001.tif" << usb << rootOnly << "/media/usb/scan/0001.tif";
    QTest::newRow("relative path kept") << "scan/0001.tif" << usb << withOld << "scan/0001.tif";
    QTest::newRow("network share kept") << "\\\\server\\scans\\0001.tif" << usb << withOld << "\\\\server\\scans\\0001.tif";
    // Older settings files hold a drive letter; it names no volume here and changes nothing.
    QTest::newRow("old letter setting, letter path") << "d:\\scan\\0001.tif"
                                                     << "e:" << withOld << "d:\\scan\\0001.tif";
    QTest::newRow("old letter setting, mounted path") << "/mnt/old/0001.tif"
                                                      << "E:" << withOld << "/mnt/old/0001.tif";
}

void TestDriveSubstitution::substitutedPath()
{
    QFETCH(QString, path);
    QFETCH(QString, substitute);
    QFETCH(QStringList, mounted);
    QFETCH(QString, expected);
    QCOMPARE(SubstitutedPath(path, substitute, mounted), expected);
}

QTEST_GUILESS_MAIN(TestDriveSubstitution)
#include "test_drivesubstitution.moc"

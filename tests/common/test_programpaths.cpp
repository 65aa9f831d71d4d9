/*
 * Checks three rules for finding the program's folders: the manual, the home for settings, and the
 * directories searched for modules. The first two look at the disk, so their tests build a small
 * tree in a temporary directory and ask about paths inside it. The module rule works on path
 * strings alone. Throughout, the executable's own directory is passed in, which lets a test
 * pretend to be a build tree or an installed program.
 */
#include "common/programpaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Where the program finds its manual: in its home, beside the executable, or in an installed
// prefix's share folder.
class TestProgramPaths : public QObject {
    Q_OBJECT
private slots:
    void helpFile_data();
    void helpFile();
    void installedProgramKeepsItsSettingsInTheUsersFolder();
    void moduleDirectories_data();
    void moduleDirectories();
};

void TestProgramPaths::helpFile_data()
{
    // Files to create before the lookup; these and the other paths in the table are relative to
    // the temporary root.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("build folder") << QStringList{"build/papyrion.hlp"} << "build/"
                                  << "build/papyrion.hlp";
    QTest::newRow("installed") << QStringList{"prefix/share/papyrion/papyrion.hlp"} << "prefix/bin/"
                               << "prefix/share/papyrion/papyrion.hlp";
    // Both copies exist, so the row fixes the order and not just the places: the home is asked
    // before the share folder.
    QTest::newRow("home's own copy first") << QStringList{"home/papyrion.hlp", "prefix/share/papyrion/papyrion.hlp"}
                                           << "home/"
                                           << "home/papyrion.hlp";
    // The share folder is found from the executable's prefix/bin, not from the home, which here is
    // not even created.
    QTest::newRow("home without one, installed")
        << QStringList{"prefix/share/papyrion/papyrion.hlp"} << "home/"
        << "prefix/share/papyrion/papyrion.hlp";
    QTest::newRow("beside the program before share") << QStringList{"prefix/bin/papyrion.hlp", "prefix/share/papyrion/papyrion.hlp"}
                                                     << "home/"
                                                     << "prefix/bin/papyrion.hlp";
    // With no manual anywhere the answer is still a full path, the one in the home, and not an
    // empty string.
    QTest::newRow("none: named in the home") << QStringList{} << "home/"
                                             << "home/papyrion.hlp";
}

void TestProgramPaths::helpFile()
{
    QFETCH(QStringList, present);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    QTemporaryDir root;
    const QDir dir(root.path());
    for (const QString &name : present) {
        // Opening a file for writing does not create its folder, so the folder is made first.
        QVERIFY(dir.mkpath(QFileInfo(dir.filePath(name)).path()));
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The executable lies in prefix/bin, or in build for the build-folder row.
    const QString exeDir = dir.filePath(home == QLatin1String("build/") ? "build" : "prefix/bin");
    QCOMPARE(helpFileFor(dir.filePath(home), exeDir, QStringLiteral("papyrion")), dir.filePath(expected));
}

void TestProgramPaths::installedProgramKeepsItsSettingsInTheUsersFolder()
{
    // Points the standard locations at a test folder, so the user's real data stays untouched. It
    // has to come before userHome is computed and before installedHomeFor is called, or the two
    // would not be about the same place.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir root;
    const QDir dir(root.path());
    QVERIFY(dir.mkpath("prefix/bin"));
    QVERIFY(dir.mkpath("build"));
    const QString userHome = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("papyrion");
    // Not installed: the build folder stays the home.
    QCOMPARE(installedHomeFor(dir.filePath("build"), "papyrion"), QString());
    // A bin folder without the installed data is not an installed tree either.
    QCOMPARE(installedHomeFor(dir.filePath("prefix/bin"), "papyrion"), QString());
    // This folder alone turns the tree into an installed one: the same call returned an empty
    // string just before and now returns the user's folder.
    QVERIFY(dir.mkpath("prefix/share/papyrion"));
    QCOMPARE(installedHomeFor(dir.filePath("prefix/bin"), "papyrion"), userHome);
    // The folder must exist by the time its name is returned, so settings can be written there at
    // once.
    QVERIFY(QFileInfo(userHome).isDir());
    // A settings file beside the installed program keeps that folder the home.
    QFile ini(dir.filePath("prefix/bin/papyrion.ini"));
    // The file stays empty: that it exists is enough, whatever is in it.
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.close();
    QCOMPARE(installedHomeFor(dir.filePath("prefix/bin"), "papyrion"), QString());
}

void TestProgramPaths::moduleDirectories_data()
{
    QTest::addColumn<QString>("executableDirectory");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("override");
    QTest::addColumn<QStringList>("expected");
    // The order is lib/papyrion under the executable's directory, then under its parent, then the
    // configured directory. For /src/build that gives /src/build/lib/papyrion and
    // /src/lib/papyrion before /usr/local/lib/papyrion.
    QTest::newRow("build tree program") << "/src/build"
                                        << "/usr/local/lib/papyrion"
                                        << ""
                                        << QStringList{"/src/build/lib/papyrion", "/src/lib/papyrion",
                                               "/usr/local/lib/papyrion"};
    QTest::newRow("build tree test") << "/src/build/tests"
                                     << "/usr/local/lib/papyrion"
                                     << ""
                                     << QStringList{"/src/build/tests/lib/papyrion", "/src/build/lib/papyrion",
                                            "/usr/local/lib/papyrion"};
    // The parent of /usr/local/bin leads to /usr/local/lib/papyrion, the same as the configured
    // directory once its closing slash is gone, so it is listed once. Without removing the slash
    // the two would look different.
    QTest::newRow("installed, prefix once") << "/usr/local/bin"
                                            << "/usr/local/lib/papyrion/"
                                            << ""
                                            << QStringList{"/usr/local/bin/lib/papyrion", "/usr/local/lib/papyrion"};
    // An override replaces the whole list instead of going in front of it, and it loses its
    // closing slash too.
    QTest::newRow("override alone") << "/usr/local/bin"
                                    << "/usr/local/lib/papyrion"
                                    << "/opt/mods/"
                                    << QStringList{"/opt/mods"};
    // An empty configured directory adds no entry, not an empty one.
    QTest::newRow("no configured prefix") << "/opt/p/bin"
                                          << ""
                                          << ""
                                          << QStringList{"/opt/p/bin/lib/papyrion", "/opt/p/lib/papyrion"};
}

void TestProgramPaths::moduleDirectories()
{
    QFETCH(QString, executableDirectory);
    QFETCH(QString, configured);
    QFETCH(QString, override);
    QFETCH(QStringList, expected);
    // Nothing is created on disk for these rows: a directory is listed whether it exists or not.
    QCOMPARE(moduleDirectoriesFor(executableDirectory, configured, override), expected);
}

QTEST_MAIN(TestProgramPaths)
#include "test_programpaths.moc"

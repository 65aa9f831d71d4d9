/*
 * Follows settings from the text of the ini file into AppState and back. The first tests take the
 * pieces singly: reading a key with its default and capacity, turning text into numbers, parsing
 * the magnification list, and deriving a window size. LoadSettings is then run on whole files, and
 * the remaining tests check that writing changes only the key in question and leaves unsuitable
 * files alone. Tests that need a file make their own TestHome, whose state carries the path of the
 * ini file.
 */
#include "common/inifile.h"
#include "common/settings.h"
#include "common/numbertext.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void readRules_data();
    void readRules();
    void numericParse_data();
    void numericParse();
    void magnificationList_data();
    void magnificationList();
    void windowSize_data();
    void windowSize();
    void loadSettingsDefaults();
    void loadSettingsFromFile();
    void writeKeepsOtherLines();
    void longPathsSurviveLoadAndExit();
    void writeCreatesFileSectionAndKey();
    void writeMatchesCaseInsensitively();
    void readOnlyFileIsLeftAlone();
    void unusableFilesGiveDefaults_data();
    void unusableFilesGiveDefaults();
};

void TestSettings::readRules_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // The capacity counts one place more than the characters it lets through, like a buffer with a
    // closing NUL.
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("[Windows]\nInitDir=/scans\n") << "Windows"
                           << "InitDir" << 99 << "/scans";
    QTest::newRow("blanks trimmed") << QByteArray("[Windows]\nInitDir =   /scans  \n") << "Windows"
                                    << "InitDir" << 99 << "/scans";
    // Capacity 5 leaves four characters, so 12000 is read as 1200.
    QTest::newRow("capacity cuts") << QByteArray("[Windows]\nWidth=12000\n") << "Windows"
                                   << "Width" << 5 << "1200";
    QTest::newRow("case of section and key") << QByteArray("[Querydefault]\nfield1=3\n") << "QueryDefault"
                                             << "Field1" << 5 << "3";
    // The 75 expected here is the default that readRules passes for every row.
    QTest::newRow("missing key gives default") << QByteArray("[Windows]\nOther=1\n") << "Windows"
                                               << "Width" << 5 << "75";
    // The default goes through the same cut: capacity 2 leaves one character of 75.
    QTest::newRow("default also cut") << QByteArray("") << "Windows"
                                      << "Width" << 2 << "7";
    // The section exists but is empty, so the search must not run back into [Print] and find the 5
    // there.
    QTest::newRow("key of other section not taken") << QByteArray("[Print]\nWidth=5\n[Windows]\n") << "Windows"
                                                    << "Width" << 5 << "75";
    QTest::newRow("trailing NUL dropped") << QByteArray("[Database]\nTable=Letters\0\n", 24) << "Database"
                                          << "Table" << 30 << "Letters";
    // The carriage return belongs to the line end and must not become part of the value.
    QTest::newRow("crlf file") << QByteArray("[Database]\r\nTable=Letters\r\n") << "Database"
                               << "Table" << 30 << "Letters";
    QTest::newRow("comment ignored") << QByteArray("[Database]\n;Table=Old\nTable=New\n") << "Database"
                                     << "Table" << 30 << "New";
}

void TestSettings::readRules()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(int, capacity);
    QFETCH(QString, expected);
    TestHome home;
    home.writeIni(ini);
    QCOMPARE(ReadSetting(home.state, section, key, QStringLiteral("75"), capacity), expected);
}

void TestSettings::numericParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("integer");
    QTest::newRow("int") << "48" << 48.0 << 48;
    // Blanks are skipped even between digits, so this reads as 12 and does not stop at 1.
    QTest::newRow("blanks inside") << " 1 2" << 12.0 << 12;
    // A half goes to the even neighbour: 80.5 gives 80 and 2.5 gives 2, but 3.5 gives 4. Ordinary
    // rounding would give 81 and 3 for the first two.
    QTest::newRow("decimal") << "80.5" << 80.5 << 80;
    QTest::newRow("half to even down") << "2.5" << 2.5 << 2;
    QTest::newRow("half to even up") << "3.5" << 3.5 << 4;
    QTest::newRow("negative") << "-1" << -1.0 << -1;
    // Parsing stops at the first character that cannot continue the number and keeps what it has.
    // If nothing came before it, as in x12, the result is 0 and no error.
    QTest::newRow("letters after number") << "12ab" << 12.0 << 12;
    QTest::newRow("not a number") << "x12" << 0.0 << 0;
    QTest::newRow("empty") << "" << 0.0 << 0;
    QTest::newRow("exponent") << "1e2" << 100.0 << 100;
    QTest::newRow("lone point") << "." << 0.0 << 0;
}

void TestSettings::numericParse()
{
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(int, integer);
    QCOMPARE(numbertext::leadingNumber(text), number);
    QCOMPARE(numbertext::roundHalfEven(numbertext::leadingNumber(text)), integer);
}

void TestSettings::magnificationList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("mags");
    QTest::newRow("three") << "50,100,200" << QList<double>{50, 100, 200};
    // 25 would be a valid number, but a text this short counts as not set and brings the six
    // defaults.
    QTest::newRow("two characters give defaults") << "25" << QList<double>{32, 48, 96, 150, 200, 300};
    QTest::newRow("empty gives defaults") << "" << QList<double>{32, 48, 96, 150, 200, 300};
    QTest::newRow("trailing comma") << "50,100," << QList<double>{50, 100};
    // Text that is no number ends the list without an entry of its own. An empty place between two
    // commas does give an entry, a 0, while one after the last comma gives none.
    QTest::newRow("text ends parsing") << "50,x" << QList<double>{50};
    QTest::newRow("empty middle is zero") << "50,,100" << QList<double>{50, 0, 100};
    QTest::newRow("blanks around") << "  50, 75  " << QList<double>{50, 75};
    // There are ten places; 11 and 12 are dropped without an error.
    QTest::newRow("more than ten") << "1,2,3,4,5,6,7,8,9,10,11,12"
                                   << QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
}

void TestSettings::magnificationList()
{
    QFETCH(QString, text);
    QFETCH(QList<double>, mags);
    const auto parsed = parseMagnificationList(text);
    // All ten places are checked. Those past the expected values must be empty and not 0, because
    // 0 can be a real entry, as in "50,,100".
    for (int i = 0; i < 10; ++i) {
        if (i < mags.size()) {
            QVERIFY2(parsed[i].has_value(), qPrintable(QString::number(i)));
            QCOMPARE(*parsed[i], mags[i]);
        } else {
            QVERIFY2(!parsed[i].has_value(), qPrintable(QString::number(i)));
        }
    }
}

void TestSettings::windowSize_data()
{
    QTest::addColumn<double>("setting");
    QTest::addColumn<double>("screen");
    QTest::addColumn<double>("margin");
    QTest::addColumn<int>("expected");
    // 80 percent of 15360 is 12288, less the margin of 60 gives 12228. The height row works the
    // same way: 10368 less 1020 is 9348.
    QTest::newRow("width percent") << 80.0 << 15360.0 << 60.0 << 12228;
    QTest::newRow("height percent") << 90.0 << 11520.0 << 1020.0 << 9348;
    // 1 and 2 are window state codes and come back unchanged; as a percentage, 2 would give 307
    // less 60.
    QTest::newRow("maximised code") << 2.0 << 15360.0 << 60.0 << 2;
    QTest::newRow("minimised code") << 1.0 << 15360.0 << 60.0 << 1;
    // Above 100 the value is a size already, so neither the screen nor the margin is applied.
    QTest::newRow("twips taken unchanged") << 5000.0 << 15360.0 << 60.0 << 5000;
    // Treated as a percentage, 0 would give a width of -60.
    QTest::newRow("zero stays zero") << 0.0 << 15360.0 << 60.0 << 0;
    QTest::newRow("100 is still a percentage") << 100.0 << 15360.0 << 60.0 << 15300;
    // 32767 is the largest signed 16-bit number; larger sizes are held there and do not wrap
    // round.
    QTest::newRow("beyond 16 bits clamps") << 99999.0 << 15360.0 << 60.0 << 32767;
}

void TestSettings::windowSize()
{
    QFETCH(double, setting);
    QFETCH(double, screen);
    QFETCH(double, margin);
    QFETCH(int, expected);
    QCOMPARE(deriveImageWindowSize(setting, screen, margin), expected);
}

void TestSettings::loadSettingsDefaults()
{
    TestHome home; // no settings file at all
    // The screen size is in twips: at 15 to the pixel, 15360 by 11520 is 1024 by 768.
    LoadSettings(home.state, 15360, 11520);
    const AppState &s = home.state;
    QCOMPARE(s.preferences.StartupWidthPercent, 75.0);
    QCOMPARE(s.preferences.StartupHeightPercent, 90.0);
    QCOMPARE(s.preferences.StartupWindowState, 2);
    QCOMPARE(s.preferences.DefaultMagnification, 48.0);
    QCOMPARE(s.preferences.StartupWindow, 0);
    QCOMPARE(s.preferences.MagnificationListText, QStringLiteral("32,48,96,150,200,300"));
    QCOMPARE(s.preferences.ScaleMethod, 3);
    QCOMPARE(s.preferences.NewFrameMethod, 0);
    QVERIFY(s.preferences.LastImageDirectory.isEmpty());
    // The default of 75 percent gives 11520, less 60 is 11460. The height uses 90 percent and the
    // larger margin of 1020.
    QCOMPARE(s.preferences.ImageWindowWidth, 15360 * 75 / 100 - 60);
    QCOMPARE(s.preferences.ImageWindowHeight, 9348);
    // The default text has six numbers, so index 5 holds the last and index 6 must be empty.
    QCOMPARE(*s.preferences.MagnificationList[5], 300.0);
    QVERIFY(!s.preferences.MagnificationList[6].has_value());
}

void TestSettings::loadSettingsFromFile()
{
    TestHome home;
    // Section names are in another case than elsewhere, and several values sit on an edge: a state
    // code as height, a trailing comma, a half, a word in place of a number and a scale too long
    // for its capacity.
    home.writeIni("[windows]\nWidth=80\nHeight=2\nState=1\nMagnification=0\nStartup=3\n"
                  "MagnificationList=50,100,\nOptions=  Fit NoSave  \nScaleMethod=2.5\n"
                  "NewFrameMethod=1\nInitDir=/data/inbox\n"
                  "[PRINT]\nLeftOffset=1.5\nTopOffset=x\nScale=12000\n"
                  "[Database]\nSubstitution=E:\nFixedPath=/archive/\n[Scanner]\nDevice=flatbed\n");
    LoadSettings(home.state, 15360, 11520);
    const AppState &s = home.state;
    QCOMPARE(s.preferences.ImageWindowWidth, 12228);
    // Height=2 is a state code and not two percent, so it comes through unchanged.
    QCOMPARE(s.preferences.ImageWindowHeight, 2);
    QCOMPARE(s.preferences.StartupWindowState, 1);
    // A 0 that is written in the file counts as set; the default of 48 must not take its place.
    QCOMPARE(s.preferences.DefaultMagnification, 0.0);
    QCOMPARE(s.preferences.StartupWindow, 3);
    QCOMPARE(*s.preferences.MagnificationList[1], 100.0);
    QVERIFY(!s.preferences.MagnificationList[2].has_value());
    // The options are trimmed and put in lower case on loading, so hasOption finds fit although
    // the file says Fit.
    QCOMPARE(s.preferences.SetupOptions, QStringLiteral("fit nosave"));
    QVERIFY(s.preferences.hasOption(QStringLiteral("fit")));
    // 2.5 rounds to the even 2, where ordinary rounding would choose 3.
    QCOMPARE(s.preferences.ScaleMethod, 2);
    QCOMPARE(s.preferences.NewFrameMethod, 1);
    QCOMPARE(s.preferences.LastImageDirectory, QStringLiteral("/data/inbox"));
    QCOMPARE(s.preferences.PrintLeftOffset, 1.5);
    // The key is present but holds no number, which reads as 0.
    QCOMPARE(s.preferences.PrintTopOffset, 0.0);
    // Only the first four characters of 12000 are read.
    QCOMPARE(s.preferences.PrintScale, 1200.0);
    QCOMPARE(s.preferences.SubstituteDrive, QStringLiteral("E:"));
    QCOMPARE(s.preferences.SubstituteDriveSetting, QStringLiteral("E:"));
    QCOMPARE(s.preferences.FixedPath, QStringLiteral("/archive/"));
    QCOMPARE(s.preferences.ScannerDevice, QStringLiteral("flatbed"));
}

void TestSettings::writeKeepsOtherLines()
{
    TestHome home;
    const QByteArray before = "; Papyrion settings\n[Windows]\nWidth=80\n; keep me\nInitDir=/old\n\n"
                              "[Print]\nScale=0\n";
    home.writeIni(before);
    QVERIFY(WriteSetting(home.state, QStringLiteral("windows"), QStringLiteral("initdir"),
        QStringLiteral("/new")));
    QByteArray expected = before;
    // The line is found without regard to case but is written with the key as the caller spelled
    // it. The section heading, the comments and the blank line keep their bytes.
    expected.replace("InitDir=/old", "initdir=/new");
    QCOMPARE(home.readIni(), expected);
    QCOMPARE(ReadSetting(home.state, QStringLiteral("Windows"), QStringLiteral("InitDir"), {}, 99),
        QStringLiteral("/new"));
}

void TestSettings::longPathsSurviveLoadAndExit()
{
    // A directory deeper than the old 98-character key, read at start and written back on exit.
    const QString deep = QStringLiteral("/archive/") + QString(150, QLatin1Char('d')) + QStringLiteral("/scans 1997");
    TestHome home;
    // One arg call fills all three places of %1, so the three keys hold the same path of 170
    // characters.
    home.writeIni(QStringLiteral("[Windows]\nInitDir=%1\nWidth=123456\n[Database]\nFixedPath=%1\nSubstitution=%1\n")
                      .arg(deep)
                      .toUtf8());
    LoadSettings(home.state, 19200, 14400);
    QCOMPARE(home.state.preferences.LastImageDirectory, deep);
    QCOMPARE(home.state.preferences.FixedPath, deep);
    QCOMPARE(home.state.preferences.SubstituteDrive, deep);
    QCOMPARE(home.state.preferences.StartupWidthPercent, 1234.0); // other keys keep their capacity
    // Writes LastImageDirectory back as InitDir. A path cut on loading would be saved in its cut
    // form here and replace the good one in the file.
    ExitWithSettingsSave(home.state);
    QVERIFY(home.readIni().contains(("InitDir=" + deep).toUtf8()));
}

void TestSettings::writeCreatesFileSectionAndKey()
{
    TestHome home;
    // There is no file yet, so this first write has to create the file, the section and the key
    // together.
    QVERIFY(WriteSetting(home.state, QStringLiteral("Database"), QStringLiteral("Table"), QStringLiteral("Letters")));
    QVERIFY(WriteSetting(home.state, QStringLiteral("Querydefault"), QStringLiteral("Field1"), QStringLiteral("2")));
    // The section is no longer the last one by now. The key goes in after Table, before the blank
    // line that parts the sections, and not at the end of the file, where it would belong to
    // [Querydefault].
    QVERIFY(WriteSetting(home.state, QStringLiteral("Database"), QStringLiteral("Database"), QStringLiteral("/db/x.db")));
    QCOMPARE(home.readIni(), QByteArray("[Database]\nTable=Letters\nDatabase=/db/x.db\n\n[Querydefault]\nField1=2\n"));
    QCOMPARE(ReadNumberSetting(home.state, QStringLiteral("QueryDefault"), QStringLiteral("Field1"), QStringLiteral("0"), 5), 2.0);
}

void TestSettings::writeMatchesCaseInsensitively()
{
    TestHome home;
    home.writeIni("[EDITSETUP]\r\nAUTODUB= 0\r\n");
    QVERIFY(WriteSetting(home.state, QStringLiteral("EditSetup"), QStringLiteral("AutoDub"), QStringLiteral(" 1")));
    // The new line keeps the file's CRLF ending, and the value goes in exactly as passed, leading
    // blank included. Only the key takes on the caller's spelling.
    QCOMPARE(home.readIni(), QByteArray("[EDITSETUP]\r\nAutoDub= 1\r\n"));
}

void TestSettings::readOnlyFileIsLeftAlone()
{
    TestHome home;
    home.writeIni("[Windows]\nInitDir=/old\n");
    QVERIFY(QFile::setPermissions(home.state.program.IniFilePath, QFile::ReadOwner | QFile::ReadUser));
    // The refusal must reach the caller as false; unchanged content alone would leave a lost
    // setting unnoticed.
    QVERIFY(!WriteSetting(home.state, QStringLiteral("Windows"), QStringLiteral("InitDir"), QStringLiteral("/new")));
    QCOMPARE(home.readIni(), QByteArray("[Windows]\nInitDir=/old\n"));
}

void TestSettings::unusableFilesGiveDefaults_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("binary garbage") << 0;
    QTest::newRow("directory in its place") << 1;
    QTest::newRow("huge file") << 2;
}

void TestSettings::unusableFilesGiveDefaults()
{
    QFETCH(int, kind);
    TestHome home;
    if (kind == 0) {
        QByteArray junk;
        // 7919 is odd, so the low byte runs through all 256 values before it repeats. The 4096
        // bytes therefore hold every value 16 times, NUL and line breaks among them, and come out
        // the same on every run.
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 7919) & 0xff));
        home.writeIni(junk);
    } else if (kind == 1) {
        // Makes a directory with the name of the ini file, so the path exists but cannot be read
        // as a file.
        QVERIFY(QDir().mkpath(home.state.program.IniFilePath));
    } else {
        QFile f(home.state.program.IniFilePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Ten bytes over the limit are enough to have the file rejected; resize reaches that
        // length without the test writing the data itself.
        QVERIFY(f.resize(IniFile::maxFileSize + 10));
    }
    LoadSettings(home.state, 15360, 11520);
    QCOMPARE(home.state.preferences.StartupWidthPercent, 75.0);
    QCOMPARE(home.state.preferences.MagnificationListText, QStringLiteral("32,48,96,150,200,300"));
    // Left out for the garbage bytes: that is an ordinary file of normal size, and the test makes
    // no demand on writing to it.
    if (kind != 0) {
        // A file that is not a settings file is never replaced by one.
        QVERIFY(!WriteSetting(home.state, QStringLiteral("Windows"), QStringLiteral("InitDir"), QStringLiteral("/x")));
    }
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"

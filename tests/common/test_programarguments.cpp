/*
 * Feeds command lines to CheckProgramArguments and compares the request and the message that come
 * back, one table row per command line. Two further tests look at the text shown to the user: the
 * usage must list the options named here, and OptionTable must line up its descriptions. Nothing
 * is started, since the check only classifies the arguments.
 */
#include "common/commandoptions.h"
#include "common/programarguments.h"

#include <QTest>

#include <vector>

// Which command lines start the program, which it answers itself, and which it refuses.
class TestProgramArguments : public QObject {
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void usageListsEveryOption();
    void optionTableKeepsOneColumn();
};

void TestProgramArguments::check_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("message");
    // The requests travel through the table as int, so the enum needs no declaration of its own
    // for Qt Test to store and print it.
    const int run = int(ProgramRequest::Run), help = int(ProgramRequest::Help), version = int(ProgramRequest::Version),
              refused = int(ProgramRequest::Refused);
    QTest::newRow("nothing: the windows") << QStringList{} << run << "";
    QTest::newRow("files") << QStringList{"a.tif", "/scans/b.dcx"} << run << "";
    QTest::newRow("home before files") << QStringList{"--home", "/h", "a.tif"} << run << "";
    QTest::newRow("home joined") << QStringList{"--home=/h", "a.tif"} << run << "";
    // The argument after --home is its value whatever it looks like, so -odd is not looked up as
    // an option.
    QTest::newRow("home's value may start with a dash") << QStringList{"--home", "-odd"} << run << "";
    QTest::newRow("after -- every name is a file") << QStringList{"--", "-odd.tif", "--help"} << run << "";
    QTest::newRow("Qt's options with their values") << QStringList{"-platform", "offscreen", "-style", "fusion",
        "-reverse", "a.tif"}
                                                    << run << "";
    QTest::newRow("Qt's options with two dashes") << QStringList{"--platform", "xcb", "--style=fusion"} << run << "";
    // --page is no option of the program itself; it passes because --convert came first and the
    // rest is left to that mode.
    QTest::newRow("a mode reads its own options") << QStringList{"--convert", "a.tif", "b.gif", "--page", "2"} << run
                                                  << "";
    // --home and its directory do not count when a mode has to be the first argument.
    QTest::newRow("a mode after --home") << QStringList{"--home", "/h", "--make-demo", "/d", "--write-settings"} << run
                                         << "";
    QTest::newRow("--help") << QStringList{"--help"} << help << "";
    // Help wins even over the unknown --bogus in front of it, so a refusal must not be returned
    // before the later arguments have been looked at.
    QTest::newRow("--help anywhere before --") << QStringList{"a.tif", "--bogus", "--help"} << help << "";
    QTest::newRow("--version") << QStringList{"--version"} << version << "";
    // Here --help is used up as the value of --home, so the request is Run and not Help.
    QTest::newRow("--help as home is a directory") << QStringList{"--home", "--help"} << run << "";
    QTest::newRow("unknown long option") << QStringList{"--frobnicate"} << refused << "unknown option --frobnicate.";
    QTest::newRow("unknown short option") << QStringList{"a.tif", "-x"} << refused << "unknown option -x.";
    // A lone dash is neither a file name nor standard input here.
    QTest::newRow("a lone dash") << QStringList{"-"} << refused << "unknown option -.";
    QTest::newRow("Qt's option without its value") << QStringList{"a.tif", "-style"} << refused
                                                   << "-style needs a value.";
    // Joining with = works only with two dashes: --style=fusion runs, while this one is refused
    // with its whole text in the message.
    QTest::newRow("joined value Qt does not take") << QStringList{"-platform=xcb"} << refused
                                                   << "unknown option -platform=xcb.";
    QTest::newRow("mode not first") << QStringList{"a.tif", "--sql", "x.db", "SELECT 1"} << refused
                                    << "--sql must be the first argument.";
    QTest::newRow("--home without a directory") << QStringList{"a.tif", "--home"} << refused
                                                << "--home needs a directory.";
    // Comparing only the first letters would take this for --home; the name has to end there or go
    // on with =.
    QTest::newRow("--homework is no --home") << QStringList{"--homework"} << refused << "unknown option --homework.";
}

void TestProgramArguments::check()
{
    QFETCH(QStringList, args);
    QFETCH(int, request);
    QFETCH(QString, message);
    // Holds the text that the pointers in argv refer to, so it is filled completely first and
    // lives until after the call. The first entry takes the place of the program name, as in main.
    std::vector<QByteArray> bytes{QByteArrayLiteral("papyrion")};
    for (const QString &a : args)
        bytes.push_back(a.toUtf8());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    // Closes the array as main's argv is closed; the count passed below comes from bytes and
    // leaves this entry out.
    argv.push_back(nullptr);
    const ProgramArguments checked = CheckProgramArguments(int(bytes.size()), argv.data());
    QCOMPARE(int(checked.request), request);
    QCOMPARE(QString::fromStdString(checked.message), message);
}

void TestProgramArguments::usageListsEveryOption()
{
    const QString usage = QString::fromStdString(ProgramUsage());
    // Looking for a line break and two blanks before the name ties the match to the start of a
    // table row, so a mention inside a sentence does not count. A failure prints the missing name.
    for (const char *name : {"--home DIR", "--help", "--version", "--info FILE", "--convert SOURCE TARGET",
             "--arrange FILE PAGES", "--sql DATABASE STATEMENT", "--import-mdb SOURCE.mdb TARGET.db",
             "--make-demo DIR"})
        QVERIFY2(usage.contains(QLatin1String("\n  ") + QLatin1String(name)), name);
}

void TestProgramArguments::optionTableKeepsOneColumn()
{
    // The descriptions start after 14 characters: two blanks, the nine of "--bb NAME" and three
    // more blanks. The third option is too long for that, so it does not push the column out; its
    // description goes on the next line, at the same 14.
    const CommandOption rows[] = {
        {"--a", "", "first"},
        {"--bb", "NAME", "second"},
        {"--long", "SOURCE TARGET [--page N] [--append]", "third"},
    };
    QCOMPARE(QString::fromStdString(OptionTable(rows)),
        QStringLiteral("  --a         first\n"
                       "  --bb NAME   second\n"
                       "  --long SOURCE TARGET [--page N] [--append]\n"
                       "              third\n"));
}

QTEST_MAIN(TestProgramArguments)
#include "test_programarguments.moc"

// The two executables asked for their usage and version from a script, and given an option they
// do not know: they answer and end at once, and never take an option for a file name.
#include "common/commandoptions.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both executables are looked up by name in the folder that holds PAPYRION_EXE, so they have to be
// built into the same directory.
QString programPath(const QString &name)
{
    return QFileInfo(QStringLiteral(PAPYRION_EXE)).dir().filePath(name);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersAndEnds_data();
    void answersAndEnds();
};

// Each row is one run. "@HOME@" stands in for a directory that does not exist yet while the table
// is being built; answersAndEnds() puts the real path in. No row's files are ever created, so an
// answer cannot depend on reading them.
void TestCommandLine::answersAndEnds_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // what standard output holds ("" for nothing at all)
    QTest::addColumn<QString>("err"); // what standard error says ("" for nothing at all)

    // Asked of the function instead of written out, so the expected version lines follow whatever
    // it returns.
    const QString version = QString::fromLatin1(ProgramVersionNumber());
    // Only the first line of the usage text is pinned. In the error rows it has to follow the
    // message directly, after a single newline.
    const QString usage = QStringLiteral("Usage: papyrion [--home DIR] [FILE]...");
    QTest::newRow("papyrion --help") << "papyrion" << QStringList{"--help"} << 0 << usage << "";
    QTest::newRow("papyrion --help after a file and --home")
        << "papyrion" << QStringList{"--home", "@HOME@", "letter.tif", "--help"} << 0 << usage << "";
    // Help wins even over an unknown option standing before it: exit code 0, and the empty last
    // column means not a word of complaint.
    QTest::newRow("papyrion --help with a wrong option") << "papyrion" << QStringList{"--frobnicate", "--help"} << 0
                                                         << usage << "";
    QTest::newRow("papyrion --help after a mode") << "papyrion" << QStringList{"--convert", "--help"} << 0 << usage
                                                  << "";
    // The newline ends the number: without it an expected 1.2 would also accept 1.23, since only
    // the start of the output is compared.
    QTest::newRow("papyrion --version") << "papyrion" << QStringList{"--version"} << 0
                                        << QStringLiteral("papyrion %1\n").arg(version) << "";
    QTest::newRow("papyrion unknown option") << "papyrion" << QStringList{"--frobnicate"} << 1 << ""
                                             << "papyrion: unknown option --frobnicate.\n" + usage;
    QTest::newRow("papyrion unknown option among files")
        << "papyrion" << QStringList{"--home", "@HOME@", "a.tif", "-x", "b.tif"} << 1 << ""
        << "papyrion: unknown option -x.\n" + usage;
    // --info is a known option in the wrong place, so it gets a message of its own and is not
    // called unknown.
    QTest::newRow("papyrion mode after a file") << "papyrion" << QStringList{"a.tif", "--info", "b.tif"} << 1 << ""
                                                << "papyrion: --info must be the first argument.\n" + usage;
    QTest::newRow("papyrion --home without a directory") << "papyrion" << QStringList{"--home"} << 1 << ""
                                                         << "papyrion: --home needs a directory.\n" + usage;

    const QString printallUsage = QStringLiteral("usage: printall [OPTION]... FILE");
    QTest::newRow("printall --help") << "printall" << QStringList{"--help"} << 0 << printallUsage << "";
    QTest::newRow("printall --help after a file") << "printall" << QStringList{"@HOME@/letter.tif", "--help"} << 0
                                                  << printallUsage << "";
    QTest::newRow("printall --version") << "printall" << QStringList{"--version"} << 0
                                        << QStringLiteral("printall (Papyrion) %1\n").arg(version) << "";
    QTest::newRow("printall unknown option") << "printall" << QStringList{"--frobnicate", "@HOME@/letter.tif"} << 1
                                             << ""
                                             << "printall: unknown option --frobnicate.\n" + printallUsage;
    // QApplication takes -style and the word after it out of the arguments it is given. The option
    // must be refused by name before that can swallow the file name too.
    QTest::newRow("printall Qt's option is no file") << "printall" << QStringList{"-style", "@HOME@/letter.tif"} << 1
                                                     << ""
                                                     << "printall: unknown option -style.\n" + printallUsage;
    QTest::newRow("printall --printer without a name") << "printall" << QStringList{"@HOME@/letter.tif", "--printer"}
                                                       << 1 << ""
                                                       << "printall: --printer needs the name of a printer.\n" + printallUsage;
    // After "--" a name is a file name, even "--help".
    QTest::newRow("printall -- --help is a file") << "printall" << QStringList{"--", "--help"} << 1 << ""
                                                  << "printall: File not found: --help";
}

// Runs one row in a fresh, empty home, then compares the exit code, both output streams and what
// is left in that home.
void TestCommandLine::answersAndEnds()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir home;
    // Replaces inside longer strings as well, so "@HOME@/letter.tif" becomes a full path.
    args.replaceInStrings(QStringLiteral("@HOME@"), home.path());
    // The window program would run until killed; a print would go nowhere.
    QProcessEnvironment env;
    env.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:9"));
    const ProcessResult r = runProgram(programPath(program), args, env, 30000);
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    // Every string starts with "", so a row expecting silence needs the separate isEmpty() test;
    // without it any output would pass.
    QVERIFY2(out.isEmpty() ? r.out.isEmpty() : QString::fromUtf8(r.out).startsWith(out), r.out.constData());
    // The message may stand anywhere in standard error, but a row that expects none fails on a
    // single stray warning.
    QVERIFY2(err.isEmpty() ? r.err.isEmpty() : QString::fromUtf8(r.err).contains(err), r.err.constData());
    // Nothing was started: no settings file, no demo, no PDF in the home named.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_MAIN(TestCommandLine)
#include "test_commandline.moc"

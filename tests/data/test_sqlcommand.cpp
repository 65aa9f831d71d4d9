/*
 * Runs the program as a separate process against a small database and compares its standard
 * output, standard error and exit code byte for byte or by a key phrase. The helper letters()
 * writes the file and closes it before the process starts, so the two do not hold it open
 * together. A good query must print a header line and its rows with status 0; a failing one must
 * leave standard output empty and explain itself on standard error.
 */
#include "data/database.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// papyrion --sql DATABASE STATEMENT, run as a user runs it.
class TestSqlCommand : public QObject {
    Q_OBJECT
private slots:
    void printsRowsAsTabSeparatedText();
    void errorsGoToStderrWithStatus1_data();
    void errorsGoToStderrWithStatus1();
    void neverChangesTheDatabase();
};

static QString letters(QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("letters.db"));
    auto db = Database::CreateDatabase(path, QStringLiteral("Letters"),
        {{QStringLiteral("LetterNo"), FieldType::Long, 0},
            {QStringLiteral("Sender"), FieldType::Text, 40},
            {QStringLiteral("Received"), FieldType::Date, 0},
            {QStringLiteral("Imagefile"), FieldType::Text, 100}});
    // The three rows hold what is awkward to print: an apostrophe, an empty text beside a null
    // date, and a real tab character, since C++ resolves the \t before SQL sees it.
    db->Execute(QStringLiteral("INSERT INTO [Letters] VALUES (1, 'O''Neil', '1997-03-04', '/s/a.tif'),"
                               " (2, '', NULL, '/s/b.tif'), (3, 'Tab\there', '1996-12-01 09:30:00', NULL)"));
    return path;
}

void TestSqlCommand::printsRowsAsTabSeparatedText()
{
    QTemporaryDir dir;
    // Row 2 has no date, so the comparison with it is null and the LIKE '' condition is what
    // brings the row in.
    const ProcessResult r = runPapyrion({QStringLiteral("--sql"), letters(dir),
        QStringLiteral("SELECT [LetterNo], [Sender], [Received],  [Imagefile] FROM [Letters] "
                       "WHERE [Received] >= #1/1/96# OR [Sender] LIKE ''")});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    // A tab inside a value comes out as a blank, which keeps four columns on the line. Null and
    // empty text both print as nothing.
    QCOMPARE(r.out, QByteArray("LetterNo\tSender\tReceived\tImagefile\n"
                               "1\tO'Neil\t1997-03-04\t/s/a.tif\n"
                               "2\t\t\t/s/b.tif\n"
                               "3\tTab here\t1996-12-01 09:30:00\t\n"));
}

void TestSqlCommand::errorsGoToStderrWithStatus1_data()
{
    QTest::addColumn<QString>("file");       // relative to the temporary directory
    QTest::addColumn<QByteArray>("content"); // null: leave the letters database
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("says");
    QTest::newRow("no such file") << "missing.db" << QByteArray() << "SELECT * FROM [Letters]"
                                  << "does not exist";
    QTest::newRow("text file") << "notes.txt" << QByteArray("just some notes\n") << "SELECT * FROM [Letters]"
                               << "is not a database: it is a text file";
    QTest::newRow("bad statement") << "letters.db" << QByteArray() << "SELECT [Nope] FROM [Letters]"
                                   << "no such column";
    QTest::newRow("unclosed literal") << "letters.db" << QByteArray() << "SELECT * FROM [Letters] WHERE [Sender] = 'x"
                                      << "apostrophe";
    QTest::newRow("not a select") << "letters.db" << QByteArray() << "DELETE FROM [Letters]"
                                  << "Only a SELECT";
}

void TestSqlCommand::errorsGoToStderrWithStatus1()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, statement);
    QFETCH(QString, says);
    QTemporaryDir dir;
    letters(dir);
    const QString path = dir.filePath(file);
    // Null and empty differ here: with a null content nothing is written, so missing.db stays
    // absent and letters.db keeps its rows.
    if (!content.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const ProcessResult r = runPapyrion({QStringLiteral("--sql"), path, statement});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
    // A complaint about the file itself must name the path that was given.
    if (file != QLatin1String("letters.db"))
        QVERIFY2(QString::fromUtf8(r.err).contains(path), r.err.constData());
}

void TestSqlCommand::neverChangesTheDatabase()
{
    QTemporaryDir dir;
    const QString path = letters(dir);
    // The subquery yields 1, so row 1 is selected. The blank and semicolon at the end must be
    // accepted too.
    const ProcessResult r = runPapyrion({QStringLiteral("--sql"), path,
        QStringLiteral("SELECT * FROM [Letters] WHERE [LetterNo] IN (SELECT 1 FROM [Letters]) ;")});
    QCOMPARE(r.exitCode, 0);
    auto db = Database::open(path);
    auto rs = db->openRecordset(QStringLiteral("SELECT Count(*) FROM [Letters]"));
    QCOMPARE(rs->Value(0).toInt(), 3);
}

QTEST_GUILESS_MAIN(TestSqlCommand)
#include "test_sqlcommand.moc"

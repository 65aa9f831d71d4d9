// The batch printing companion on a machine without printers: every page into a PDF beside the
// file, and exit status 1 with a reason for what it cannot print.
#include "imaging/imagewriter.h"
#include "support/pdfcheck.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace {

// The program is looked for in the folder of PAPYRION_EXE, so both must be built into the same
// directory.
QString printallPath()
{
    return QFileInfo(QStringLiteral(PAPYRION_EXE)).dir().filePath(QStringLiteral("printall"));
}

ProcessResult runPrintall(const QStringList &args)
{
    // A print server nobody listens on: no printer, whatever the machine has set up.
    QProcessEnvironment env;
    env.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:9"));
    return runProgram(printallPath(), args, env, 60000);
}

} // namespace

class TestPrintall : public QObject {
    Q_OBJECT
private slots:
    void everyPageIntoAPdfBesideTheFile()
    {
        TestHome home;
        // The blank, the semicolon and the $(...) would split the name or run a command if the
        // path ever went through a shell. The test passes only when the name arrives whole, as one
        // argument.
        const QString book = home.path("two pages; $(rm -rf x).tif");
        QCOMPARE(writeLetterPage(book), QString());
        QImage page(850, 1100, QImage::Format_Mono);
        // A new QImage holds uninitialised pixels, so the page is filled before it is saved.
        page.fill(0);
        SaveSettings append;
        // Adds the image to the letter page already in the file instead of replacing it, which
        // gives the two pages counted below.
        append.AppendPage = 1;
        QString error;
        QVERIFY2(SaveFile(page, book, append, &error), qPrintable(error));

        const ProcessResult r = runPrintall({book});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QString pdf = home.path("two pages; $(rm -rf x).pdf");
        QCOMPARE(pdfcheck::pageCount(pdf), 2);
        QVERIFY(pdfcheck::bytes(pdf).contains("/BitsPerComponent 1"));
    }

    void failuresExitWithOne_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no file") << QStringList{} << "usage";
        QTest::newRow("missing file") << QStringList{QStringLiteral("/nonexistent/letter.tif")} << "letter.tif";
        // The data function has no TestHome yet, so @LETTER@ holds the place of the path that the
        // test puts in.
        QTest::newRow("unknown printer") << QStringList{QStringLiteral("@LETTER@"), QStringLiteral("--printer"),
            QStringLiteral("no-such-printer")}
                                         << "no-such-printer";
    }
    void failuresExitWithOne()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        TestHome home;
        const QString letter = home.path("letter.tif");
        QCOMPARE(writeLetterPage(letter), QString());
        args.replaceInStrings(QStringLiteral("@LETTER@"), letter);
        const ProcessResult r = runPrintall(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(reason), r.err.constData());
        // The letter itself is printable in the unknown printer row, so this also shows that a
        // wrong printer name does not fall back to a PDF.
        QVERIFY(!QFile::exists(home.path("letter.pdf")));
    }
};

QTEST_MAIN(TestPrintall)
#include "test_printall.moc"

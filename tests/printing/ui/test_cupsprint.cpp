// Printing through CUPS. The test runs a print scheduler of its own, with a private
// configuration, spool and port, and one printer whose backend writes each job's PDF and options
// into a directory; nothing of the machine's own printing set-up is touched.
#include "printing/ui/frmprint.h"
#include "support/blackpages.h"
#include "support/pdfcheck.h"
#include "printing/ui/printers.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString PrinterName = QStringLiteral("papyrion-test");

// The backend: asked without arguments it names its device; otherwise it keeps the job's data
// as jobN.pdf (renamed into place when complete) and its options as jobN.options.
const char *BackendScript = R"(#!/bin/sh
[ $# -eq 0 ] && { echo 'direct pdfout "Unknown" "PDF file"'; exit 0; }
umask 022
dir=${DEVICE_URI#pdfout:}
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$dir/job$1.pdf.part" || exit 1
printf '%s\n' "$5" > "$dir/job$1.options"
mv "$dir/job$1.pdf.part" "$dir/job$1.pdf"
)";

// Gives false on a short write too. Without perms the file keeps the permissions it was created
// with.
bool writeFile(const QString &path, const QByteArray &text, QFile::Permissions perms = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    f.close();
    return perms ? f.setPermissions(perms) : true;
}

} // namespace

// QtTest runs initTestCase first and cleanupTestCase last. A machine that cannot run a scheduler
// leaves the reason in m_skip, and both printing tests skip on it; a scheduler that runs but does
// not take the printer is a failure instead.
class TestCupsPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowPrintsTwoPagesWithTheChosenBin();
    void companionPrintsEveryPage();

private:
    QString start(int port);
    // The end of the scheduler's error log, for the message of a failed check.
    QByteArray schedulerLog() const;
    // The PDF and options of the next finished job, waiting for the backend.
    bool waitForJob(QString *pdf, QString *options);

    // Declared before m_cupsd and so destroyed after it: the scheduler is gone before its spool
    // and logs are deleted.
    QTemporaryDir m_root;
    QString m_out;
    QProcess m_cupsd;
    QString m_server;
    QString m_skip;
    // File names that waitForJob has handed out. Both tests print into the same directory, so the
    // second could otherwise be given the first one's job.
    QStringList m_seenJobs;
};

// Gives an empty string once the scheduler answers, otherwise the reason. A cupsd that runs but
// does not answer is left running, so the caller has to kill it before the next try.
QString TestCupsPrint::start(int port)
{
    const QString root = m_root.path();
    // No authentication and an open /admin on the loopback address let lpadmin add the printer
    // without a password.
    const QString conf = QStringLiteral(
        "Listen 127.0.0.1:%1\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(port);
    // ServerBin points at the directory where initTestCase puts the backend and cups-exec, so the
    // scheduler looks for its programs there and not in the system's own place. DataDir stays with
    // the installed CUPS.
    const QString files = QStringLiteral(
        "ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\nStateDir %1/state\n"
        "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
        "DataDir /usr/share/cups\nServerBin %1/serverbin\nSandboxing Relaxed\n")
                              .arg(root);
    if (!writeFile(root + QStringLiteral("/cupsd.conf"), conf.toUtf8()) || !writeFile(root + QStringLiteral("/cups-files.conf"), files.toUtf8()))
        return QStringLiteral("cannot write the scheduler's configuration");
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground. Otherwise it would detach, and the QProcess would report
    // an end that the loop below takes for a failure.
    m_cupsd.start(QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}),
        {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
            root + QStringLiteral("/cups-files.conf")});
    if (!m_cupsd.waitForStarted(5000))
        return QStringLiteral("cupsd does not start: ") + m_cupsd.errorString();
    m_server = QStringLiteral("127.0.0.1:%1").arg(port);
    // Ready once it answers; it gives up at once when the port is taken. lpstat -r exits 0 whether
    // or not a scheduler answered, so only its words tell.
    for (int i = 0; i < 100; ++i) {
        // Asked before the probe: on a taken port another scheduler could answer lpstat after this
        // one has stopped.
        if (m_cupsd.state() != QProcess::Running)
            return QStringLiteral("cupsd stopped: ") + QString::fromLocal8Bit(m_cupsd.readAll()).trimmed();
        QProcess probe;
        probe.start(QStringLiteral("lpstat"), {QStringLiteral("-h"), m_server, QStringLiteral("-r")});
        if (probe.waitForFinished(5000) && probe.exitCode() == 0 && probe.readAllStandardOutput().trimmed() == "scheduler is running")
            return {};
        // Runs the event loop, through which the end of m_cupsd reaches the state check. The 100
        // rounds make about ten seconds, plus the time lpstat takes.
        QTest::qWait(100);
    }
    return QStringLiteral("cupsd does not answer on ") + m_server;
}

void TestCupsPrint::initTestCase()
{
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    QString exec;
    // The place of this helper differs between systems. The scheduler starts its programs through
    // it and looks for it under ServerBin, hence the link made further down.
    for (const char *dir : {"/usr/lib/cups/daemon/cups-exec", "/usr/libexec/cups/daemon/cups-exec"})
        if (QFile::exists(QString::fromLatin1(dir)))
            exec = QString::fromLatin1(dir);
    if (cupsd.isEmpty() || exec.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty()) {
        m_skip = QStringLiteral("the CUPS scheduler and its tools are not installed (cups-daemon, cups-client)");
        return;
    }
    QVERIFY(m_root.isValid());
    const QString root = m_root.path();
    // The backend runs as the scheduler's user and has to reach the output directory.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    for (const char *sub : {"spool", "tmp", "cache", "state", "log", "out", "serverbin/backend", "serverbin/filter", "serverbin/daemon"})
        QVERIFY(QDir(root).mkpath(QString::fromLatin1(sub)));
    m_out = root + QStringLiteral("/out");
    // Qt's flags take one hexadecimal digit each for owner, user, group and other, so 0x7777 gives
    // read, write and execute to them all. The backend creates its files here, possibly as a user
    // other than the test's.
    QFile::setPermissions(m_out, QFile::Permissions(0x7777));
    const QFile::Permissions exe = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(writeFile(root + QStringLiteral("/serverbin/backend/pdfout"), BackendScript, exe));
    QVERIFY(QFile::link(exec, root + QStringLiteral("/serverbin/daemon/cups-exec")));

    QString why;
    // The ports lie between 20000 and 33997. Process 12345 gives 345 x 7 = 2415 and tries 22415 to
    // 22419; a step of 7 with five tries keeps processes with neighbouring numbers off each
    // other's ports.
    const int base = 20000 + int(QCoreApplication::applicationPid() % 2000) * 7;
    for (int attempt = 0; attempt < 5; ++attempt) {
        why = start(base + attempt);
        if (why.isEmpty())
            break;
        // A start that timed out leaves its process running, and QProcess does not start a second
        // one on top of it. After the fifth failure this also leaves none behind.
        m_cupsd.kill();
        m_cupsd.waitForFinished(3000);
    }
    if (!why.isEmpty()) {
        m_skip = QStringLiteral("a private CUPS scheduler cannot run here: ") + why;
        return;
    }
    QProcess lpadmin;
    lpadmin.setProcessChannelMode(QProcess::MergedChannels);
    // -E after -p enables the printer and lets it accept jobs; before -p it would ask for
    // encryption. The scheme in the -v address picks the backend file pdfout, which strips it to
    // get the output directory.
    lpadmin.start(QStringLiteral("lpadmin"), {QStringLiteral("-h"), m_server, QStringLiteral("-p"), PrinterName, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("pdfout:") + m_out});
    QVERIFY(lpadmin.waitForFinished(20000));
    QVERIFY2(lpadmin.exitCode() == 0, (lpadmin.readAll() + schedulerLog()).constData());
    // Before anything asks for printers: the print support reads the server once.
    qputenv("CUPS_SERVER", m_server.toUtf8());
    QVERIFY2(QPrinterInfo::availablePrinterNames().contains(PrinterName),
        (QPrinterInfo::availablePrinterNames().join(u',').toUtf8() + '\n' + schedulerLog()).constData());
}

void TestCupsPrint::cleanupTestCase()
{
    if (m_cupsd.state() == QProcess::Running) {
        // Lets cupsd shut down by itself; kill is for one that is still there after ten seconds.
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000))
            m_cupsd.kill();
    }
}

QByteArray TestCupsPrint::schedulerLog() const
{
    QFile f(m_root.path() + QStringLiteral("/log/error_log"));
    return f.open(QIODevice::ReadOnly) ? QByteArray("scheduler log:\n") + f.readAll().right(2000) : QByteArray("no scheduler log");
}

bool TestCupsPrint::waitForJob(QString *pdf, QString *options)
{
    // About 30 seconds in all. An unfinished jobN.pdf.part does not match job*.pdf, and the
    // backend writes the options before it renames the PDF, so a name found here stands for a
    // complete pair.
    for (int i = 0; i < 300; ++i) {
        const QStringList jobs = QDir(m_out).entryList({QStringLiteral("job*.pdf")}, QDir::Files, QDir::Name);
        for (const QString &job : jobs)
            if (!m_seenJobs.contains(job)) {
                m_seenJobs << job;
                *pdf = m_out + u'/' + job;
                QFile f(m_out + u'/' + job.chopped(4) + QStringLiteral(".options"));
                *options = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
                return true;
            }
        QTest::qWait(100);
    }
    return false;
}

void TestCupsPrint::windowPrintsTwoPagesWithTheChosenBin()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    TestHome home;
    home.state.preferences.SetupOptions = QStringLiteral("printall");
    // At 15 twips a pixel these are 7200 x 3600 twips, the 5 x 2.5 inches used below. source and
    // paintRect are declared before the window because the hooks refer to them.
    BlackPages source(2, QSize(480, 240));
    QRectF paintRect; // of the printer the job went to, in points
    FrmPrint::Hooks hooks;
    hooks.activeImage = [&source]() -> std::unique_ptr<PrintSource> { return std::make_unique<SourceRef>(source); };
    // Passes the choice on to printers::make and notes the printable area, since the offsets count
    // from its corner and its margins depend on the printer. Pixels times 72 over the resolution
    // give points: 300 pixels at 1200 dpi are 18.
    hooks.makePrinter = [&paintRect](const printers::Choice &choice, QString *error) {
        std::unique_ptr<QPrinter> p = printers::make(choice, error);
        if (p)
            paintRect = p->pageLayout().paintRectPixels(p->resolution()).toRectF();
        if (p)
            paintRect = QRectF(paintRect.topLeft() * 72.0 / p->resolution(), paintRect.size() * 72.0 / p->resolution());
        return p;
    };
    QPointer<FrmPrint> form = new FrmPrint(home.state, hooks);
    form->show();
    auto *printerList = form->findChild<QComboBox *>("printerlist");
    printerList->setCurrentIndex(printerList->findText(PrinterName));
    QCOMPARE(printerList->currentText(), PrinterName);
    form->findChild<QComboBox *>("binlist")->setCurrentIndex(1);
    // 5 x 2.5 inches at 100%, offsets of 1 and 0.5 in the window's unit.
    form->findChild<QComboBox *>("Scaleval")->setEditText(QStringLiteral("100"));
    // Read while the window exists; the expected position needs it after the window is gone.
    const double unit = form->offsetUnitTwips();
    form->findChild<QLineEdit *>("OffsetX")->setText(QStringLiteral("1"));
    form->findChild<QLineEdit *>("OffsetY")->setText(QStringLiteral("0.5"));
    form->findChild<QPushButton *>("bOK")->click();
    QTRY_VERIFY(!form);
    QVERIFY2(home.prompter.records().isEmpty(), qPrintable(home.prompter.texts().join(u'\n')));
    QCOMPARE(home.state.printing.ChosenPrinter, PrinterName);

    QString pdf, options;
    QVERIFY2(waitForJob(&pdf, &options), schedulerLog().constData());
    // Index 1 of the bin list is Lower. The options are words parted by spaces, and comparing
    // whole words keeps a longer value that starts alike from passing.
    QVERIFY2(options.split(u' ').contains(QStringLiteral("InputSlot=Lower")), qPrintable(options));
    QCOMPARE(pdfcheck::pageCount(pdf), 2);
    if (!pdfcheck::haveRenderer())
        QSKIP("pdftoppm is not installed");
    // At 144 dpi a pixel is 10 twips.
    const QRectF expected(paintRect.topLeft() * 2 + QPointF(unit / 10, unit / 20), QSizeF(720, 360));
    // The expected box starts at the printable corner, its points times 2, plus one unit across
    // and half a unit down: 144 and 72 pixels when the unit is the inch. Its size is 7200 x 3600
    // twips at 10 twips a pixel.
    for (int page = 1; page <= 2; ++page) {
        const QRect ink = pdfcheck::inkBox(pdfcheck::render(pdf, page, 144));
        QVERIFY2(!ink.isNull(), "the page came out blank");
        const QString mismatch = pdfcheck::inkBoxMismatch(ink, expected);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
}

void TestCupsPrint::companionPrintsEveryPage()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    TestHome home;
    const QString letter = home.path("letter.tif");
    QCOMPARE(writeLetterPage(letter), QString());
    // The companion lies beside the main program. It inherits CUPS_SERVER, set in initTestCase,
    // and so reaches the private scheduler.
    const QString printall = QFileInfo(QStringLiteral(PAPYRION_EXE)).dir().filePath(QStringLiteral("printall"));
    QProcess p;
    p.start(printall, {letter, QStringLiteral("--printer"), PrinterName});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QString pdf, options;
    // The end of printall does not mean that the job has arrived; the scheduler may still be
    // passing it to the backend.
    QVERIFY2(waitForJob(&pdf, &options), schedulerLog().constData());
    QCOMPARE(pdfcheck::pageCount(pdf), 1);
    // Without a bin chosen the printer keeps its own.
    QVERIFY(!options.contains(QStringLiteral("InputSlot")));
}

QTEST_MAIN(TestCupsPrint)
#include "test_cupsprint.moc"

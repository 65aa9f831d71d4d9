// Every program that writes files users keep, run from outside against the faults users meet: a
// full disk, a read-only file, a read-only folder, a target that is the source itself or a link
// to it. Each must end with exit status 1 and a message naming the file and the cause, leave the
// old file byte for byte as it was and nothing beside it, and the next run, once the fault is
// gone, must succeed.
#include "imaging/imagewriter.h"
#include "imagingfixtures.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

enum class Fault {
    DiskFull,
    ReadOnlyFile,
    ReadOnlyFolder,
    TargetIsSource,
    TargetIsLinkToSource,
    DamagedSource,
    PagesOfAnotherFile, // the pages were listed for a file with fewer pages
};

QString printallPath()
{
    return QFileInfo(QStringLiteral(PAPYRION_EXE)).dir().filePath(QStringLiteral("printall"));
}

// A page of noise: no compression shrinks it, so writing it needs fresh blocks on any disk.
QImage noisePage(int side)
{
    QImage img(side, side, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    auto *rng = QRandomGenerator::global();
    for (int y = 0; y < side; ++y) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < img.bytesPerLine(); ++x)
            line[x] = uchar(rng->bounded(256));
    }
    return img;
}

bool writePages(const QString &path, int pages, int seed)
{
    for (int i = 0; i < pages; ++i) {
        SaveSettings settings;
        settings.AppendPage = i > 0 ? 1 : 0;
        QString error;
        if (!SaveFile(bilevelPage(400, 300, seed + i), path, settings, &error)) {
            qWarning() << error;
            return false;
        }
    }
    return true;
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("missing");
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// Every name in the folder, hidden ones too.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void giveToOrdinaryUser(const QString &path)
{
    if (::geteuid() == 0 && ::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        qWarning() << "cannot give" << path << "away";
}

} // namespace

class TestWriterFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void faultLeavesTheOldFile_data();
    void faultLeavesTheOldFile();
    void hardLinkKeepsTheOldPages();

private:
    QTemporaryDir m_dir;
    QString m_noise;
};

void TestWriterFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Ordinary users must reach the folders the programs work in.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("in")));
    m_noise = m_dir.filePath(QStringLiteral("in/noise.tif"));
    QString error;
    QVERIFY2(SaveFile(noisePage(900), m_noise, SaveSettings{}, &error), qPrintable(error));
}

void TestWriterFaults::faultLeavesTheOldFile_data()
{
    // The command's words: @SRC@ the noise page, @OLD@ the file kept in the work folder, @WORK@
    // that folder. The old file is made with `pages` pages; "oldfile" names it.
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("oldFile");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("cause");

    const QStringList convert{QStringLiteral("--convert"), QStringLiteral("@SRC@"), QStringLiteral("@OLD@")};
    const QStringList append = convert + QStringList{QStringLiteral("--append")};
    const QStringList arrange{QStringLiteral("--arrange"), QStringLiteral("@OLD@"), QStringLiteral("2,1")};
    const QStringList print{QStringLiteral("printall"), QStringLiteral("@WORK@/letter.tif")};
    const QStringList printForce = print + QStringList{QStringLiteral("--force")};
    const QString full = QStringLiteral("the disk is full");
    const QString readOnly = QStringLiteral("the file is read-only");
    const QString folder = QStringLiteral("you may not write in the folder");
    auto row = [](const char *name, const QStringList &command, const QString &old, int pages, Fault fault,
                   const QString &cause) {
        QTest::newRow(name) << command << old << pages << int(fault) << cause;
    };

    row("convert, disk full", convert, "old.tif", 2, Fault::DiskFull, full);
    row("convert to DCX, disk full", convert, "old.dcx", 2, Fault::DiskFull, full);
    row("convert, read-only file", convert, "old.tif", 2, Fault::ReadOnlyFile, readOnly);
    row("convert, read-only folder", convert, "old.tif", 2, Fault::ReadOnlyFolder, folder);
    row("convert, target is the source", {"--convert", "@OLD@", "@OLD@"}, "old.tif", 3, Fault::TargetIsSource,
        "are the same file");
    row("convert, target is a link to the source", {"--convert", "@OLD@", "@WORK@/link.tif"}, "old.tif", 3,
        Fault::TargetIsLinkToSource, "are the same file");

    row("append TIF, disk full", append, "old.tif", 2, Fault::DiskFull, full);
    row("append TIF, read-only file", append, "old.tif", 2, Fault::ReadOnlyFile, readOnly);
    row("append DCX, disk full", append, "old.dcx", 2, Fault::DiskFull, full);
    row("append DCX, read-only file", append, "old.dcx", 2, Fault::ReadOnlyFile, readOnly);

    row("arrange, disk full", arrange, "old.tif", 2, Fault::DiskFull, full);
    row("arrange, read-only file", arrange, "old.tif", 2, Fault::ReadOnlyFile, readOnly);
    row("arrange, read-only folder", arrange, "old.tif", 2, Fault::ReadOnlyFolder, folder);
    row("arrange, backup is the file", {"--arrange", "@OLD@", "2", "--remove", "1", "--backup", "@OLD@"}, "old.tif", 2,
        Fault::TargetIsSource, "is the file");
    row("arrange, backup is a link to the file",
        {"--arrange", "@OLD@", "2", "--remove", "1", "--backup", "@WORK@/link.tif"}, "old.tif", 2,
        Fault::TargetIsLinkToSource, "is the file");
    // Planned for fewer pages than the file holds: a page added meanwhile would be lost.
    row("arrange, pages listed for a shorter file", {"--arrange", "@OLD@", "2,1"}, "old.tif", 3, Fault::PagesOfAnotherFile,
        "holds 3 pages, but PAGES and --remove name 2");

    // printall keeps an existing PDF and writes "letter (2).pdf" unless told to replace it.
    row("print-all, disk full", print, "letter.pdf", 0, Fault::DiskFull, full);
    row("print-all, read-only folder", print, "letter.pdf", 0, Fault::ReadOnlyFolder, folder);
    row("print-all, damaged image", print, "letter.pdf", 0, Fault::DamagedSource, "letter.tif");
    row("print-all --force, read-only PDF", printForce, "letter.pdf", 0, Fault::ReadOnlyFile, readOnly);
    row("print-all --force, PDF is the image", {"printall", "@WORK@/letter.pdf", "--force"}, "letter.pdf", 1,
        Fault::TargetIsSource, "it is the image being printed");
    row("print-all --force, PDF is a link to the image", printForce, "letter.pdf", 1, Fault::TargetIsLinkToSource,
        "it is the image being printed");

    row("demo archive, disk full", {"--make-demo", "@WORK@/demo"}, "", 0, Fault::DiskFull, full);
}

void TestWriterFaults::faultLeavesTheOldFile()
{
    QFETCH(QStringList, command);
    QFETCH(QString, oldFile);
    QFETCH(int, pages);
    QFETCH(int, fault);
    QFETCH(QString, cause);
    const auto kind = Fault(fault);

    const QString work = m_dir.filePath(QStringLiteral("work-%1").arg(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(QDir().mkpath(work));
    std::unique_ptr<SmallDisk> disk;
    if (kind == Fault::DiskFull) {
        disk = std::make_unique<SmallDisk>(work, 48 << 20);
        if (!disk->skipReason().isEmpty())
            QSKIP(qPrintable(disk->skipReason()));
    }
    const auto cleanup = qScopeGuard([&] {
        QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        disk.reset();
    });

    // The files the command works on.
    const bool printing = command.first() == u"printall";
    const QString old = oldFile.isEmpty() ? QString() : QDir(work).filePath(oldFile);
    const QString letter = QDir(work).filePath(QStringLiteral("letter.tif"));
    if (printing) {
        QVERIFY(writePages(letter, 2, 1));
        if (kind == Fault::DamagedSource) {
            // The pages are listed, but the first one's image data is wiped: the print fails
            // at its first page, once the PDF was begun.
            QFile f(letter);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            const quint32 firstDirectory = quint32(uchar(bytes[4])) | quint32(uchar(bytes[5])) << 8
                | quint32(uchar(bytes[6])) << 16 | quint32(uchar(bytes[7])) << 24;
            QVERIFY(firstDirectory > 8 && firstDirectory < quint32(bytes.size()));
            bytes.replace(8, int(firstDirectory) - 8, QByteArray(int(firstDirectory) - 8, '\0'));
            QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
        }
        if (kind == Fault::TargetIsSource)
            QVERIFY(QFile::rename(letter, old)); // an image that is named like the PDF
        else if (kind == Fault::TargetIsLinkToSource)
            QVERIFY(QFile::link(QStringLiteral("letter.tif"), old));
        else {
            QFile mine(old);
            QVERIFY(mine.open(QIODevice::WriteOnly));
            mine.write("%PDF-1.4 the user's own PDF\n");
        }
    } else if (!old.isEmpty()) {
        QVERIFY(writePages(old, pages, 10));
        if (kind == Fault::TargetIsLinkToSource)
            QVERIFY(QFile::link(QStringLiteral("old.tif"), QDir(work).filePath(QStringLiteral("link.tif"))));
    }

    QStringList args;
    const bool ordinaryUser = kind == Fault::ReadOnlyFolder;
    for (const QString &word : command.mid(printing ? 1 : 0)) {
        QString w = word;
        w.replace(QStringLiteral("@SRC@"), m_noise).replace(QStringLiteral("@OLD@"), old).replace(QStringLiteral("@WORK@"), work);
        args << w;
    }
    const QString program = printing ? printallPath() : QStringLiteral(PAPYRION_EXE);
    QStringList run{program};
    run += args;
    if (ordinaryUser) {
        QString skip;
        run = asOrdinaryUser(program, args, &skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        giveToOrdinaryUser(work);
        for (const QString &name : namesIn(work))
            giveToOrdinaryUser(QDir(work).filePath(name));
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:9")); // no printer: into a PDF

    // The fault.
    if (kind == Fault::DiskFull)
        QVERIFY(disk->fill());
    if (kind == Fault::ReadOnlyFile)
        QVERIFY(QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    if (kind == Fault::ReadOnlyFolder)
        QVERIFY(QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));

    const QByteArray before = old.isEmpty() ? QByteArray() : digest(old);
    const QStringList namesBefore = namesIn(work);
    const ProcessResult r = runProgram(run.first(), run.mid(1), env);
    const QString err = QString::fromLocal8Bit(r.err);
    QVERIFY2(r.exitCode == 1, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(err)));
    QVERIFY2(err.contains(cause), qPrintable(err));
    // The file is named: the one kept, or for a damaged image the image, or a file of the demo.
    const QString named = kind == Fault::DamagedSource ? QStringLiteral("letter.tif")
        : old.isEmpty()                                ? work + QStringLiteral("/demo")
                                                       : oldFile;
    QVERIFY2(err.contains(named), qPrintable(err));
    if (!old.isEmpty()) {
        QCOMPARE(digest(old), before);
        QCOMPARE(namesIn(work), namesBefore);
    }

    // Once the fault is gone, the same run succeeds: nothing it left stands in the way.
    if (kind == Fault::TargetIsSource || kind == Fault::TargetIsLinkToSource || kind == Fault::DamagedSource
        || kind == Fault::PagesOfAnotherFile)
        return;
    if (kind == Fault::DiskFull)
        disk->makeRoom();
    if (kind == Fault::ReadOnlyFile)
        QVERIFY(QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    if (kind == Fault::ReadOnlyFolder)
        QVERIFY(QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const ProcessResult again = runProgram(run.first(), run.mid(1), env);
    QVERIFY2(again.exitCode == 0, again.err.constData());
    if (!old.isEmpty() && !printing)
        QVERIFY(digest(old) != before);
    if (printing && args.contains(QStringLiteral("--force"))) {
        QVERIFY(digest(old) != before);
        QVERIFY2(again.out.contains("letter.pdf"), again.out.constData());
    } else if (printing) {
        // The user's own PDF stays; the new one takes the next free name.
        QCOMPARE(digest(old), before);
        QVERIFY2(again.out.contains("letter (2).pdf"), again.out.constData());
        QVERIFY(QFile::exists(QDir(work).filePath(QStringLiteral("letter (2).pdf"))));
    }
}

// The rearranged pages go to the name rearranged; another name of the same file (a hard link)
// keeps the old pages, as the README says, and the command line says so.
void TestWriterFaults::hardLinkKeepsTheOldPages()
{
    const QString file = m_dir.filePath(QStringLiteral("in/linked.tif"));
    const QString other = m_dir.filePath(QStringLiteral("in/other name.tif"));
    QVERIFY(writePages(file, 2, 20));
    QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0);
    const QByteArray before = digest(other);
    const ProcessResult r = runPapyrion({QStringLiteral("--arrange"), file, QStringLiteral("2,1")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.err.contains("has 2 names (hard links); the others keep the old pages"), r.err.constData());
    QVERIFY(digest(file) != before);
    QCOMPARE(digest(other), before);
}

QTEST_GUILESS_MAIN(TestWriterFaults)
#include "test_writerfaults.moc"

/*
 * Runs the program's --make-demo command in a child process and checks the database, page files
 * and settings it leaves behind. One archive, built by initTestCase under m_tmp, is shared by the
 * tests that read it and by those that delete or cut letters in it and then run the command again
 * to have them restored. Qt Test calls the slots in the order they are declared, so a test that
 * damages the shared archive has to leave it whole for the ones after it. Tests of first builds,
 * locks and foreign files work in temporary directories of their own. What the database says comes
 * through readRows, and what the plan expects on disk through unwholeLetters.
 */
#include "demo/demoarchive.h"
#include "demo/demoletters.h"
#include "demo/letterpagepainter.h"
#include "common/settings.h"
#include "data/database.h"
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "support/demochecks.h"
#include "support/testsupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// The archive is made once, through the command line exactly as run.sh makes it, and the
// checks read it back through the database layer and the image engine.
class TestDemoArchive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyRecordOpensWithItsPages();
    void pagesAreDrawnLetters();
    void valuesAreVaried();
    void inboxIsNotReferenced();
    void secondRunKeepsOneArchive();
    void missingPagesArePutBack();
    void unfinishedLettersArePutBack();
    void killedRunLeavesNoCutLetter();
    void leftoversOfKilledRunsAreCleared_data();
    void leftoversOfKilledRunsAreCleared();
    void heldLockRefusesSecondRun();
    void simultaneousRunsNeverReportAHalfArchive();
    void commandLineWroteSettings();
    void settingsNameTheArchive();
    void settingsRefuseTooLongPaths();
    void foreignFilesAreLeftAlone_data();
    void foreignFilesAreLeftAlone();

private:
    // Letters of the plan whose file under its own name does not open with all its pages.
    QStringList unwholeLetters() const;
    // Finished letters never count here, since the name has to begin with the partial prefix.
    QStringList partialFiles() const;

    // One record of the Letters table. Received stays text as stored, and valuesAreVaried parses
    // the date out of it.
    struct Row {
        int LetterNo;
        QString Sender;
        QString Received;
        int Pages;
        QString Imagefile;
    };
    QList<Row> readRows() const;

    // Owns the shared archive and the home directory beside it, and deletes both when the test
    // object goes.
    QTemporaryDir m_tmp;
    QString m_home;
    // Filled once by initTestCase and only read afterwards, so every test on the shared archive
    // looks at the same directory.
    DemoArchivePaths m_paths;
};

// Qt Test calls this before any other slot and skips the others if it fails, so they can take the
// archive for granted.
void TestDemoArchive::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_home = m_tmp.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(m_home));
    m_paths = DemoArchivePathsFor(m_tmp.filePath(QStringLiteral("demo")));
    // Settings go to m_home rather than to the user's own directory, and commandLineWroteSettings
    // reads them there later.
    const ProcessResult r = runPapyrion({QStringLiteral("--make-demo"), m_paths.directory,
        QStringLiteral("--write-settings"), QStringLiteral("--home"), m_home});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.out.contains("Demo archive made"), r.out.constData());
}

// Reads the database afresh on each call, so a test can compare the records before and after a
// run.
QList<TestDemoArchive::Row> TestDemoArchive::readRows() const
{
    QList<Row> rows;
    auto db = Database::open(m_paths.database, false, true);
    // The column order here fixes the Value indexes below: 0 is LetterNo and 4 is Imagefile. There
    // is no ORDER BY, so rows come in the order the database gives them.
    auto rs = db->openRecordset(
        QStringLiteral("SELECT [LetterNo], [Sender], [Received], [Pages], [Imagefile] FROM [Letters]"));
    for (; !rs->isEOF(); rs->MoveNext())
        rows.append({rs->Value(0).toInt(), rs->Value(1).toString(), rs->Value(2).toString(), rs->Value(3).toInt(),
            rs->Value(4).toString()});
    return rows;
}

// Checks each record against three sources: the file it names, the plan entry with its number, and
// the geometry for that entry's file kind. The counters gathered on the way then show that the
// archive holds a mixture of formats and resolutions.
void TestDemoArchive::everyRecordOpensWithItsPages()
{
    const QList<Row> rows = readRows();
    QCOMPARE(rows.size(), DemoLetterPlan().size());
    QVERIFY(rows.size() >= 150);

    QMap<ImageFileFormat, int> formats;
    int multiPage = 0;
    int fax = 0;
    int lowResolution = 0;
    QSet<QString> files;
    for (const Row &row : rows) {
        QVERIFY2(QFileInfo(row.Imagefile).isAbsolute(), qPrintable(row.Imagefile));
        QVERIFY2(row.Imagefile.startsWith(m_paths.documents), qPrintable(row.Imagefile));
        QString error;
        const auto doc = ImageDocument::open(row.Imagefile, &error);
        QVERIFY2(doc, qPrintable(row.Imagefile + QStringLiteral(": ") + error));
        QVERIFY2(doc->pageCount() == row.Pages, qPrintable(row.Imagefile));
        ++formats[doc->format()];
        multiPage += row.Pages > 1;
        files.insert(row.Imagefile);

        // Every page has the size and resolution of the way it came in.
        const DemoLetter &planned = DemoLetterPlan().at(row.LetterNo - 1);
        // Numbers start at 1 and list positions at 0, so letter 1 is entry 0. This comparison
        // proves that the plan is numbered without gaps, which the lookup by position depends on.
        QCOMPARE(planned.LetterNo, row.LetterNo);
        const LetterPagePainter::Geometry g = LetterPagePainter::geometryFor(planned.fileKind);
        for (int page = 0; page < doc->pageCount(); ++page) {
            const PageInfo &info = doc->pageInfo(page);
            QVERIFY2(info.ImageWidth == g.width && info.ImageHeight == g.height, qPrintable(row.Imagefile));
            // Resolutions are fractional, so they are compared within 0.05 dpi instead of exactly.
            QVERIFY2(qAbs(info.ResolutionX - g.dpiX) < 0.05 && qAbs(info.ResolutionY - g.dpiY) < 0.05,
                qPrintable(row.Imagefile));
        }
        const PageInfo &info = doc->pageInfo(0);
        if (info.ResolutionX < 250)
            ++lowResolution;
        // 204 by 98 dpi is standard fax resolution. Rounding lets a stored value such as 203.98
        // count as 204.
        if (qRound(info.ResolutionX) == 204 && qRound(info.ResolutionY) == 98 && doc->format() == ImageFileFormat::Tiff)
            ++fax;
        if (doc->format() == ImageFileFormat::Tiff)
            QVERIFY2(info.isBilevel(), qPrintable(row.Imagefile));
        // Serial names: three letters and five digits.
        QVERIFY(QFileInfo(row.Imagefile).completeBaseName().contains(QRegularExpression(QStringLiteral("^LTR\\d{5}$"))));
    }
    // The set drops duplicates, so equal sizes mean that no two records share a file.
    QCOMPARE(files.size(), rows.size());
    // With 150 records, more than 75 must be TIFF.
    QVERIFY(formats.value(ImageFileFormat::Tiff) > rows.size() / 2);
    QVERIFY(formats.value(ImageFileFormat::Dcx) >= 2);
    QVERIFY(formats.value(ImageFileFormat::Pcx) >= 1);
    QVERIFY(formats.value(ImageFileFormat::Jpeg) >= 1);
    QVERIFY(multiPage >= 10);
    QVERIFY(fax >= 1);
    // The division is between integers: 150 records allow at most 14 first pages below 250 dpi.
    QVERIFY(lowResolution < rows.size() / 10);
}

void TestDemoArchive::pagesAreDrawnLetters()
{
    // A letter's page carries ink in the letterhead, the body and nowhere near all of the sheet.
    const QString path = readRows().first().Imagefile;
    QString error;
    const auto doc = ImageDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    // One byte per pixel lets inkIn index a scan line by x. Converting a null image gives a null
    // image, so the check below still catches a page that could not be read.
    const QImage page = doc->page(0, &error).convertToFormat(QImage::Format_Grayscale8);
    QVERIFY2(!page.isNull(), qPrintable(error));
    // Returns the share of pixels darker than mid-grey. QRect's bottom() and right() are the last
    // row and column inside the rectangle, hence the <= in both loops. The rectangle must lie
    // within the page, as nothing here clips it.
    auto inkIn = [&](const QRect &r) {
        qint64 dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uchar *line = page.constScanLine(y);
            for (int x = r.left(); x <= r.right(); ++x)
                dark += line[x] < 128;
        }
        return double(dark) / (qint64(r.width()) * r.height());
    };
    // The rectangles are in pixels and need a page at least 2250 wide and 3300 high. This one
    // covers 975,000 pixels, so the 0.005 threshold below asks for more than 4,875 dark ones.
    const double top = inkIn(QRect(300, 150, 1950, 500));
    const double body = inkIn(QRect(300, 1300, 1950, 800));
    // The strip down the left edge has 825,000 pixels and may hold fewer than 825 dark ones, which
    // leaves room for a few specks but not for text.
    const double margin = inkIn(QRect(0, 0, 250, 3300));
    QVERIFY2(top > 0.005, qPrintable(QString::number(top)));
    QVERIFY2(body > 0.01 && body < 0.3, qPrintable(QString::number(body)));
    QVERIFY2(margin < 0.001, qPrintable(QString::number(margin)));
}

void TestDemoArchive::valuesAreVaried()
{
    auto db = Database::open(m_paths.database, false, true);
    // Searches a user would try first: a shared prefix, and a name with an apostrophe.
    auto mill = db->openRecordset(QStringLiteral("SELECT DISTINCT [Sender] FROM [Letters] WHERE [Sender] LIKE 'Mill*'"));
    int millSenders = 0;
    for (; !mill->isEOF(); mill->MoveNext())
        ++millSenders;
    QVERIFY(millSenders >= 3);
    // Inside an SQL string a doubled apostrophe stands for one, so this looks for O'Neil, Patrick.
    auto oneil = db->openRecordset(QStringLiteral("SELECT [Sender] FROM [Letters] WHERE [Sender] = 'O''Neil, Patrick'"));
    QVERIFY(!oneil->isEOF());

    QSet<QString> senders;
    QSet<int> years;
    QDate previous;
    for (const Row &row : readRows()) {
        senders.insert(row.Sender);
        // The first ten characters are the yyyy-MM-dd part, and a time after them is ignored.
        const QDate received = QDate::fromString(row.Received.left(10), Qt::ISODate);
        QVERIFY2(received.isValid(), qPrintable(row.Received));
        years.insert(received.year());
        // Letters are numbered in the order they arrived.
        if (previous.isValid())
            QVERIFY(received >= previous);
        // Equal dates pass the check above, so several letters may arrive on one day.
        previous = received;
    }
    QVERIFY(senders.size() >= 20);
    QVERIFY(years.size() >= 4);
}

// The inbox must hold scans that no record names yet, and each of them must open as an image with
// at least one page.
void TestDemoArchive::inboxIsNotReferenced()
{
    const QFileInfoList inbox = QDir(m_paths.inbox).entryInfoList(QDir::Files);
    QVERIFY(inbox.size() >= 8 && inbox.size() <= 12);
    // Bare names in lower case are compared, so a scan that differs from a filed letter only in
    // folder or letter case still counts as referenced.
    QSet<QString> referenced;
    for (const Row &row : readRows())
        referenced.insert(QFileInfo(row.Imagefile).fileName().toLower());
    for (const QFileInfo &file : inbox) {
        QVERIFY2(!referenced.contains(file.fileName().toLower()), qPrintable(file.fileName()));
        QString error;
        const auto doc = ImageDocument::open(file.filePath(), &error);
        QVERIFY2(doc && doc->pageCount() >= 1, qPrintable(file.fileName() + QStringLiteral(": ") + error));
    }
}

void TestDemoArchive::secondRunKeepsOneArchive()
{
    const int before = readRows().size();
    // Taken before the run. An unchanged time afterwards shows that the database file was not
    // rewritten, which an equal record count alone would not.
    const QDateTime stamp = QFileInfo(m_paths.database).lastModified();
    const ProcessResult r = runPapyrion({QStringLiteral("--make-demo"), m_paths.directory});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.out.contains("already"), r.out.constData());
    QCOMPARE(readRows().size(), before);
    QCOMPARE(QFileInfo(m_paths.database).lastModified(), stamp);
    QVERIFY(!QFileInfo::exists(m_paths.database + QStringLiteral(".part")));
}

// Deletes a page file while its record stays, so the record still tells how many pages the
// restored file must have.
void TestDemoArchive::missingPagesArePutBack()
{
    const Row row = readRows().at(5);
    QVERIFY(QFile::remove(row.Imagefile));
    const ProcessResult r = runPapyrion({QStringLiteral("--make-demo"), m_paths.directory});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QString error;
    const auto doc = ImageDocument::open(row.Imagefile, &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->pageCount(), row.Pages);
    // Putting a file back must not add a second record for the same letter.
    QCOMPARE(readRows().size(), DemoLetterPlan().size());
}

// A missing letter and a cut one are both listed, because opening fails for the first and the page
// count differs for the second. Callers that need to tell them apart check whether the file
// exists. Names come in plan order.
QStringList TestDemoArchive::unwholeLetters() const
{
    QStringList bad;
    for (const DemoLetter &l : DemoLetterPlan()) {
        QString error;
        const auto doc = ImageDocument::open(QDir(m_paths.documents).filePath(l.fileName), &error);
        if (!doc || doc->pageCount() != l.Pages)
            bad << l.fileName;
    }
    return bad;
}

QStringList TestDemoArchive::partialFiles() const
{
    // The pattern is matched from the start of the name, so a lock file with a dot before the
    // prefix is not listed here.
    return QDir(m_paths.documents).entryList({DemoPartialPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
}

void TestDemoArchive::unfinishedLettersArePutBack()
{
    // What a run killed while putting back letters could leave: a letter cut after its first
    // page under its own name, unfinished letters under the partial prefix (one of them for a
    // letter that is missing altogether), and the writer's own temporary file.
    QList<const DemoLetter *> multiPage;
    // The list keeps pointers into the plan, so DemoLetterPlan must hand out an object that lasts,
    // not a temporary.
    for (const DemoLetter &l : DemoLetterPlan())
        if (l.Pages >= 2 && l.fileKind == DemoFileKind::Tiff)
            multiPage << &l;
    QVERIFY(multiPage.size() >= 3);
    const DemoLetter &cut = *multiPage.at(0);
    const DemoLetter &missing = *multiPage.at(1);
    const DemoLetter &whole = *multiPage.at(2);
    const QDir docs(m_paths.documents);

    QString error;
    QImage firstPage;
    {
        // The document lives only in this block, so it is closed before SaveFile writes over the
        // same file.
        const auto doc = ImageDocument::open(docs.filePath(cut.fileName), &error);
        QVERIFY2(doc, qPrintable(error));
        firstPage = doc->page(0, &error);
        QVERIFY2(!firstPage.isNull(), qPrintable(error));
    }
    // Saving a single page over a letter of two or more gives a file that opens properly but has
    // too few pages, so only a check of the page count can find it.
    QVERIFY2(SaveFile(firstPage, docs.filePath(cut.fileName), SaveSettings(), &error), qPrintable(error));
    QVERIFY(QFile::remove(docs.filePath(missing.fileName)));
    // The cut letter serves as the content of all three leftovers. None of them uses a letter's
    // own name, so none counts as the letter itself.
    QVERIFY(QFile::copy(docs.filePath(cut.fileName), docs.filePath(DemoPartialPrefix + missing.fileName)));
    QVERIFY(QFile::copy(docs.filePath(cut.fileName), docs.filePath(DemoPartialPrefix + whole.fileName)));
    QVERIFY(QFile::copy(docs.filePath(cut.fileName), docs.filePath(DemoPartialPrefix + whole.fileName + ".x7Yq2a")));
    const QDateTime wholeStamp = QFileInfo(docs.filePath(whole.fileName)).lastModified();
    // Confirms the damage before the run. The cut letter comes first because it was taken from an
    // earlier place in the plan than the missing one.
    QCOMPARE(unwholeLetters(), (QStringList{cut.fileName, missing.fileName}));

    const ProcessResult r = runPapyrion({QStringLiteral("--make-demo"), m_paths.directory});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The two are the cut letter and the missing one. Leftovers beside the whole letter are
    // removed without being counted.
    QVERIFY2(r.out.contains("2 missing pages put back"), r.out.constData());
    QCOMPARE(unwholeLetters(), QStringList());
    QCOMPARE(partialFiles(), QStringList());
    // A whole letter is not written again.
    QCOMPARE(QFileInfo(docs.filePath(whole.fileName)).lastModified(), wholeStamp);
}

void TestDemoArchive::killedRunLeavesNoCutLetter()
{
    // Enough letters go missing that putting them back takes a while, and the run is killed as
    // soon as any of them shows up under any name.
    QVERIFY(partialFiles().isEmpty());
    QStringList removed;
    for (const DemoLetter &l : DemoLetterPlan())
        if (l.Pages >= 2 && QFile::remove(QDir(m_paths.documents).filePath(l.fileName)))
            removed << l.fileName;
    QVERIFY(removed.size() >= 10);

    QProcess run;
    run.start(QStringLiteral(PAPYRION_EXE), {QStringLiteral("--make-demo"), m_paths.directory});
    QVERIFY(run.waitForStarted());
    const QDir docs(m_paths.documents);
    // Looking for partial files alone could miss a letter that got its own name between two polls,
    // so the removed names are looked for as well.
    auto started = [&] {
        if (!partialFiles().isEmpty())
            return true;
        for (const QString &name : removed)
            if (docs.exists(name))
                return true;
        return false;
    };
    bool building = false;
    while (!building && run.state() == QProcess::Running) {
        building = started();
        // Polling every millisecond keeps the kill close to the first sign of work, while many
        // letters are still to be written.
        if (!building)
            QThread::msleep(1);
    }
    run.kill();
    run.waitForFinished();
    if (!building)
        QSKIP("the run finished before it could be killed half-way");
    // QProcess reports a killed process as CrashExit. NormalExit would mean that the run ended by
    // itself and the checks below proved nothing about a kill.
    QCOMPARE(run.exitStatus(), QProcess::CrashExit);

    // Every letter under its own name is whole; the others are simply missing.
    QStringList cut;
    // unwholeLetters also lists letters not yet put back, so only names that exist on disk count
    // as cut.
    for (const QString &name : unwholeLetters())
        if (QFileInfo::exists(QDir(m_paths.documents).filePath(name)))
            cut << name;
    QCOMPARE(cut, QStringList());
    // At least one letter must still be missing, or the kill came too late to interrupt anything.
    QVERIFY(!unwholeLetters().isEmpty());

    // The killed run's lock does not hold up the next run, which puts everything back.
    const ProcessResult r = runPapyrion({QStringLiteral("--make-demo"), m_paths.directory});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(unwholeLetters(), QStringList());
    QCOMPARE(partialFiles(), QStringList());
    QCOMPARE(readRows().size(), DemoLetterPlan().size());
}

using demochecks::cutLetters;
using demochecks::hiddenFiles;

// Each row lists paths relative to an empty demo directory, which the test creates before the
// build.
void TestDemoArchive::leftoversOfKilledRunsAreCleared_data()
{
    // What runs killed during a first build left, by this version and by earlier ones, which
    // locked a file through an empty ".<name>.lock" beside it.
    QTest::addColumn<QStringList>("leftovers");
    // Names from the plans are used because the build will write these very files, so the
    // leftovers lie exactly where it works.
    const QString letter = DemoLetterPlan().first().fileName;
    const QString scan = DemoInboxPlan().first().fileName;
    QTest::newRow("lock file of an unfinished letter")
        << QStringList{QStringLiteral("documents/.") + DemoPartialPrefix + letter + QStringLiteral(".lock")};
    QTest::newRow("unfinished letter and its lock file")
        << QStringList{QStringLiteral("documents/") + DemoPartialPrefix + letter,
               QStringLiteral("documents/.") + DemoPartialPrefix + letter + QStringLiteral(".lock")};
    // The letter under its own name gets the same few bytes as an unfinished one, so the run has
    // to replace it and not just delete the lock file beside it.
    QTest::newRow("lock file of a finished letter and of a scan")
        << QStringList{QStringLiteral("documents/") + letter, QStringLiteral("documents/.") + letter + QStringLiteral(".lock"),
               QStringLiteral("inbox/.") + DemoPartialPrefix + scan + QStringLiteral(".lock")};
    QTest::newRow("writer's temporary file of an unfinished letter")
        << QStringList{QStringLiteral("documents/") + DemoPartialPrefix + letter + QStringLiteral(".aB3dE9")};
    QTest::newRow("page writer's named temporary file beside an unfinished letter")
        << QStringList{QStringLiteral("documents/.") + DemoPartialPrefix + letter + QStringLiteral(".8HGco3YY.tmp"),
               QStringLiteral("inbox/.") + DemoPartialPrefix + scan + QStringLiteral(".x0x0x0x0.tmp")};
}

// Builds an archive over the leftovers of one row and expects the result to look like a build in
// an empty directory.
void TestDemoArchive::leftoversOfKilledRunsAreCleared()
{
    QFETCH(QStringList, leftovers);
    QTemporaryDir dir;
    for (const QString &name : leftovers) {
        const QString path = dir.filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // An unfinished letter holds a page or two; lock files were always empty.
        if (!name.endsWith(u".lock"))
            f.write(QByteArray("II*\0\x08\0\0\0", 8));
    }
    const ProcessResult r = runPapyrion({QStringLiteral("--make-demo"), dir.path()});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const DemoArchivePaths paths = DemoArchivePathsFor(dir.path());
    QCOMPARE(hiddenFiles(paths.documents), QStringList());
    QCOMPARE(hiddenFiles(paths.inbox), QStringList());
    QCOMPARE(hiddenFiles(paths.directory), QStringList());
    QCOMPARE(cutLetters(paths), QStringList());
    // An exact count also catches a leftover that is neither hidden nor a cut letter, since it
    // would be one file too many.
    QCOMPARE(QDir(paths.documents).entryList(QDir::Files).size(), DemoLetterPlan().size());
}

// The test process takes the lock itself, which makes the refusal certain instead of a matter of
// timing.
void TestDemoArchive::heldLockRefusesSecondRun()
{
    QTemporaryDir dir;
    QLockFile held(QDir(dir.path()).filePath(DemoLockFileName));
    // A timeout of 0 makes the attempt return at once. The lock file records this process's id,
    // which the refused run must name in its message.
    QVERIFY(held.tryLock(0));
    const ProcessResult r = runPapyrion({QStringLiteral("--make-demo"), dir.path()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("Another run (process " + QByteArray::number(QCoreApplication::applicationPid())),
        r.err.constData());
    QVERIFY(r.out.isEmpty());
    // Nothing was made while the other run held the directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{DemoLockFileName});

    // Releasing the lock deletes its file, so the check at the end is about the lock file of the
    // following run.
    held.unlock();
    const ProcessResult after = runPapyrion({QStringLiteral("--make-demo"), dir.path()});
    QVERIFY2(after.exitCode == 0, after.err.constData());
    QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(DemoLockFileName)));
}

// Either run may win, and both may succeed if one starts after the other has finished. What is
// ruled out is a success reported over an incomplete archive, or a failure for any reason other
// than the lock.
void TestDemoArchive::simultaneousRunsNeverReportAHalfArchive()
{
    QTemporaryDir dir;
    QList<QProcess *> runs;
    for (int i = 0; i < 2; ++i) {
        // The parent deletes the process if a failed check leaves the function early; otherwise
        // the loop below does so.
        auto *p = new QProcess(this);
        p->start(QStringLiteral(PAPYRION_EXE), {QStringLiteral("--make-demo"), dir.path()});
        runs << p;
    }
    int succeeded = 0;
    for (QProcess *p : runs) {
        // Both processes are already running here, so waiting for the first does not hold back the
        // second. The limit is two minutes each.
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        const QByteArray err = p->readAllStandardError();
        if (p->exitCode() == 0) {
            ++succeeded;
            // A run that says it succeeded leaves a database with its table and every record.
            auto db = Database::open(QDir(dir.path()).filePath(QStringLiteral("letters.db")), false, true);
            QVERIFY(db->hasTable(DemoTableName));
            auto rs = db->openRecordset(QStringLiteral("SELECT Count(*) FROM [Letters]"));
            QCOMPARE(rs->Value(0).toInt(), int(DemoLetterPlan().size()));
        } else {
            QCOMPARE(p->exitCode(), 1);
            QVERIFY2(err.contains("Another run"), err.constData());
        }
        delete p;
    }
    QVERIFY(succeeded >= 1);
}

void TestDemoArchive::commandLineWroteSettings()
{
    TestHome home;
    // Points the state at the file that initTestCase had written, so this reads the result of
    // --write-settings and writes nothing itself.
    home.state.program.IniFilePath = QDir(m_home).filePath(QStringLiteral("papyrion.ini"));
    QCOMPARE(ReadSetting(home.state, QStringLiteral("Database"), QStringLiteral("Database"), QString(), 100),
        m_paths.database);
    QCOMPARE(ReadSetting(home.state, QStringLiteral("Database"), QStringLiteral("Table"), QString(), 30),
        QStringLiteral("Letters"));
    // F2 has codes to expand in the program directory the settings belong to.
    QVERIFY(QFile::exists(QDir(m_home).filePath(QStringLiteral("AUTOTEXT.MDB"))));
}

void TestDemoArchive::settingsNameTheArchive()
{
    TestHome home;
    // Starts from a file with old values and an unrelated Width. The first must be replaced and
    // Width must survive, which shows that the settings are merged into the file.
    home.writeIni("[Windows]\nWidth=80\n[Database]\nDatabase=/old/place.db\nTable=Old\n");
    QString error;
    QVERIFY2(WriteDemoSettings(home.state, m_paths, &error), qPrintable(error));
    // The capacity is the length limit for each value, and it differs from key to key.
    auto read = [&](const char *section, const char *key, int capacity) {
        return ReadSetting(home.state, QString::fromLatin1(section), QString::fromLatin1(key), QString(), capacity);
    };
    QCOMPARE(read("Database", "Database", 100), m_paths.database);
    QCOMPARE(read("Database", "Table", 30), QStringLiteral("Letters"));
    QCOMPARE(read("EditSetup", "DestFile", 100), m_paths.documents);
    QCOMPARE(read("Windows", "InitDir", 99), m_paths.inbox);
    QCOMPARE(read("Windows", "Width", 5), QStringLiteral("80"));
    // What the settings name is there: the table in the database, the folders on disk.
    QVERIFY(Database::open(read("Database", "Database", 100), false, true)->hasTable(read("Database", "Table", 30)));
    QVERIFY(QFileInfo(read("EditSetup", "DestFile", 100)).isDir());
    QVERIFY(QFileInfo(read("Windows", "InitDir", 99)).isDir());
}

// A refusal has to come before anything is written, so the settings file must stay the same byte
// for byte.
void TestDemoArchive::settingsRefuseTooLongPaths()
{
    TestHome home;
    const QByteArray before("[Database]\nDatabase=/old/place.db\n");
    home.writeIni(before);
    // The directory has 5 + 90 = 95 characters, and "/letters.db" brings the database path to 106,
    // beyond the 100 that the Database setting is read with.
    const DemoArchivePaths paths = DemoArchivePathsFor(QStringLiteral("/srv/") + QString(90, QLatin1Char('d')));
    QString error;
    QVERIFY(!WriteDemoSettings(home.state, paths, &error));
    QVERIFY(error.contains(QLatin1String("too long")));
    QCOMPARE(home.readIni(), before);
}

// Each row puts one file of the user's own where the archive would go: under the database's name,
// among the letters, or among the scans.
void TestDemoArchive::foreignFilesAreLeftAlone_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("letters.db that is no database") << "letters.db" << QByteArray("my own notes\n");
    QTest::newRow("own scan in documents") << "documents/holiday.tif" << QByteArray("II*\0");
    QTest::newRow("own scan in inbox") << "inbox/SCAN9999.tif" << QByteArray("II*\0");
}

// The run must fail with a message, keep the file unchanged and make no archive around it.
void TestDemoArchive::foreignFilesAreLeftAlone()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        // The block closes the file, so its content is on disk before the program looks at it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const ProcessResult r = runPapyrion({QStringLiteral("--make-demo"), dir.path()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.err.trimmed().isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
    // The database may exist only in the row where the user's own file has that name; in the other
    // rows none may have been made.
    QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("letters.db"))), file == QLatin1String("letters.db"));
    // A documents folder that does not exist also gives an empty list, so this holds for rows that
    // never create one.
    QVERIFY(QDir(dir.filePath(QStringLiteral("documents"))).entryList(QStringList{QStringLiteral("LTR*")}).isEmpty());
}

// Needs no display, as this main creates a QCoreApplication.
QTEST_GUILESS_MAIN(TestDemoArchive)
#include "test_demoarchive.moc"

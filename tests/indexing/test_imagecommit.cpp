/*
 * Commits generated image pages to real files in a test home and checks what is left on disk,
 * which boxes were shown and whether the chain was aborted. A page's width encodes its seed, so a
 * page read back from a file tells which writer made it. A typical test writes a source, queues
 * answers in the scripted prompter, calls CommitImage and then reads the target with the helpers
 * at the top. The program is also its own helper process: started with --append it adds one page
 * to a shared file instead of running the tests.
 */
#include "common/filelock.h"
#include "imaging/dcxtable.h"
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imageformat.h"
#include "imaging/imagewriter.h"
#include "imaging/imagingfixtures.h"
#include "imaging/magicksupport.h"
#include "imaging/tiffpagewriter.h"
#include "indexing/imagecommit.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <latch>
#include <thread>
#include <tiffio.h>

using namespace fixtures;
using Status = CommitResult::Status;
// The test tables carry these types as column values, on their own or inside a QList, and QFETCH
// gets them back through Qt's metatype system.
Q_DECLARE_METATYPE(CommitResult::Status)
Q_DECLARE_METATYPE(CommitMode)
Q_DECLARE_METATYPE(PromptAnswer)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Pages tell which writer made them by their width.
constexpr int BaseWidth = 64;
// Seed 7 gives a page 71 wide and 40 high. The width has to stay BaseWidth plus the seed, because
// the readers below subtract BaseWidth from a page's width to learn which page to compare it with.
QImage seededPage(int seed) { return bilevelPage(BaseWidth + seed, 40, seed); }

// Gives -1 for a file that does not open, a value that no expected count equals, so a broken
// target fails the comparison instead of passing as an empty file.
int pageCount(const QString &path)
{
    // The tests count pages right after a file was written or extended. Dropping the cached
    // document first makes the count come from the file as it is now.
    DocumentCache::instance().invalidate(path);
    QString error;
    const auto doc = ImageDocument::open(path, &error);
    return doc ? doc->pageCount() : -1;
}

// The page number is 0-based, so the last page of a two-page file is page 1. A file that does not
// open gives a null image, and the error text is dropped.
QImage pageOf(const QString &path, int page)
{
    QString error;
    const auto doc = ImageDocument::open(path, &error);
    return doc ? doc->page(page, &error) : QImage();
}

// The names are part of the strings that boxes() builds and the tables expect, so changing one
// here means changing the rows too. Note that Warning is written as "exclamation".
QString iconName(PromptIcon i)
{
    switch (i) {
    case PromptIcon::None:
        return QStringLiteral("none");
    case PromptIcon::Information:
        return QStringLiteral("information");
    case PromptIcon::Warning:
        return QStringLiteral("exclamation");
    case PromptIcon::Question:
        return QStringLiteral("question");
    case PromptIcon::Critical:
        return QStringLiteral("critical");
    }
    // The switch has no default, which lets a compiler warn when an icon is added to the enum. A
    // value outside the enum ends up here as an empty name.
    return {};
}

// Together with the icon name this fixes which choices a box offered, so a row fails when a
// question turns from Yes/No into OK/Cancel even though its text stayed the same.
QString buttonsName(PromptButtons b)
{
    switch (b) {
    case PromptButtons::Ok:
        return QStringLiteral("OK");
    case PromptButtons::OkCancel:
        return QStringLiteral("OK/Cancel");
    case PromptButtons::YesNo:
        return QStringLiteral("Yes/No");
    case PromptButtons::YesNoCancel:
        return QStringLiteral("Yes/No/Cancel");
    case PromptButtons::RetryCancel:
        return QStringLiteral("Retry/Cancel");
    }
    return {};
}

// Every box as "icon | buttons | text", with the test's directory written as DIR.
QStringList boxes(const ScriptedPrompter &p, const QString &dir)
{
    // Records of another kind than Message are skipped. The directory is replaced both as typed
    // and upper-cased, because the overwrite question shows its path in upper case: a box about
    // A0001.GIF in the docs directory becomes "question | Yes/No/Cancel | DIR/A0001.GIF already
    // exists.  OK to overwrite?".
    QStringList out;
    for (const ScriptedPrompter::Record &r : p.records())
        if (r.kind == ScriptedPrompter::Record::Message)
            out << iconName(r.icon) + QStringLiteral(" | ") + buttonsName(r.buttons) + QStringLiteral(" | ")
                    + QString(r.text).replace(dir, QStringLiteral("DIR")).replace(dir.toUpper(), QStringLiteral("DIR"));
    return out;
}

// Answers OK to a box with only OK and Cancel to anything else, and remembers what it was
// asked; for writers that run where no test is watching (other threads and processes).
class QuietPrompter : public Prompter {
public:
    // Holds the text of each box in the order shown. appendFromHere treats a non-empty list as a
    // failure and hands the texts back as the reason.
    QStringList asked;
    PromptAnswer message(const QString &text, PromptIcon, PromptButtons buttons, const QString &) override
    {
        asked << text;
        // Cancel to a question makes an unexpected one end the commit rather than let it go on
        // with a choice that the test did not make.
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return std::nullopt; }
    void beep() override {}
};

// One Commit Append of a seeded page onto dir/name.format, as another writer would do it.
bool appendFromHere(const QString &dir, const QString &name, const QString &format, int seed, QString *why)
{
    // State and prompter are local to the call, so two threads can run this function at the same
    // time without sharing anything but the target file.
    AppState state;
    QuietPrompter prompter;
    state.prompter = &prompter;
    state.indexing.DocumentDirectory = dir;
    state.indexing.CommitFormat = format;
    CommitRequest r;
    r.mode = CommitMode::Append;
    r.fileName = name;
    // The page itself is handed over in r.page, and this path names no existing file. The append
    // therefore depends on the commit taking the page from the request.
    r.sourcePath = QStringLiteral("/nonexistent/source.tif");
    r.page = seededPage(seed);
    // A minute is enough to wait behind other writers of the same file. With a short timeout a
    // slow machine would turn ordinary waiting into a failed append.
    r.lockTimeoutMs = 60000;
    const CommitResult res = CommitImage(state, r);
    *why = prompter.asked.join(u'\n');
    // A commit that succeeded but showed a box still counts as a failure: an append to an existing
    // file of the right format is expected to run without a question.
    return res.committed() && prompter.asked.isEmpty();
}

// The other process of the concurrent appends: "--append DIR NAME FORMAT SEED GOFILE". Says
// "ready" once everything that takes time at first use has run, then starts when GOFILE appears.
int runAppendChild(const QStringList &args)
{
    // The count includes "--append" itself at index 0, so DIR is at index 1 and GOFILE at index 5.
    // The exit code 4 tells a wrong call from a failed append, which gives 1.
    if (args.size() != 6)
        return 4;
    // The results of both encoders are thrown away. They run here so that their first-use cost
    // falls before "ready"; otherwise one child could still be starting up while the other had
    // already finished its append, and the two would hardly overlap.
    QString warm;
    EncodeTiffPage(seededPage(0), false, true, &warm);
    MagickEncode(seededPage(0), "PCX", 0, &warm);
    std::fputs("ready\n", stdout);
    // Standard output is a pipe here and is buffered in blocks, so without the flush the parent
    // would wait for "ready" until its timeout.
    std::fflush(stdout);
    // Polls ten times per millisecond at most, which lets both children notice the file almost
    // together and keeps their appends close in time.
    while (!QFileInfo::exists(args.at(5)))
        QThread::usleep(100);
    QString why;
    // The reason goes to standard error, where the parent picks it up for its failure message;
    // standard output carries just the "ready" line.
    if (!appendFromHere(args.at(1), args.at(2), args.at(3), args.at(4).toInt(), &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    return 0;
}

// The pages of a TIFF file as libtiff reads them, each checked pixel by pixel against the page
// its width names. Returns the seeds found; -1 for a page that does not read back.
QList<int> tiffSeeds(const QString &path)
{
    // Reads with libtiff directly instead of ImageDocument, so the files are judged by a reader
    // other than the one the remaining checks use. A file that does not open gives the single
    // entry -1, which fails a comparison of seeds as well as one of the page count.
    QList<int> seeds;
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return {-1};
    // TIFFOpen has already loaded the first directory, so the loop handles that page before it
    // asks for the next one. TIFFReadDirectory returns 0 after the last directory and ends the
    // loop.
    do {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        // A page 84 wide gives seed 20, and the full expected picture is generated again from that
        // number. Nothing about the pages has to be remembered between writing and checking.
        const int seed = int(w) - BaseWidth;
        const QImage expected = seededPage(seed);
        // The size is compared first because the pixel loop reads both pictures with the file's
        // width and height. If the heights differ, the loop below is not entered and pixelIndex is
        // not called outside the expected page.
        bool same = expected.size() == QSize(int(w), int(h));
        // One buffer serves all rows of this page. It is allocated again for the next page, whose
        // width and so whose scanline size may differ.
        QByteArray row(TIFFScanlineSize(tif), 0);
        for (uint32_t y = 0; same && y < h; ++y) {
            if (TIFFReadScanline(tif, row.data(), y, 0) < 0) {
                same = false;
                break;
            }
            for (uint32_t x = 0; x < w; ++x) {
                // Pixels are packed with the leftmost in the highest bit. For x = 10 the byte is
                // row[1], since 10 >> 3 is 1, and the shift is 7 - 2 = 5.
                const int bit = (uchar(row[x >> 3]) >> (7 - (x & 7))) & 1; // written white-is-zero
                if (bit != expected.pixelIndex(int(x), int(y))) {
                    // The break leaves just the loop over x. Clearing the flag is what stops the
                    // loop over y, whose condition tests it.
                    same = false;
                    break;
                }
            }
        }
        // A page that differs still takes its place in the list as -1, so the number of pages and
        // the positions of the good ones stay visible in the failure output.
        seeds << (same ? seed : -1);
    } while (TIFFReadDirectory(tif));
    // Reached on each path once the file is open, since the failures inside the page loop set the
    // flag instead of returning.
    TIFFClose(tif);
    return seeds;
}

// The pages of a DCX file: its table read and every page decoded and compared.
QList<int> dcxSeeds(const QString &path)
{
    // Two readers have to agree: the page table is parsed from the raw bytes, and the document
    // opened from the same path must report as many pages as that table. A table error or a
    // differing count gives the single entry -1.
    const QByteArray bytes = readBytes(path);
    const DcxTable table = ReadDcxTable(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    if (!table.error.isEmpty())
        return {-1};
    // Appends made by other processes cannot have touched this process's cache, so the cached
    // document is dropped before the file is opened.
    DocumentCache::instance().invalidate(path);
    QString error;
    const auto doc = ImageDocument::open(path, &error);
    if (!doc || doc->pageCount() != table.pages.size())
        return {-1};
    QList<int> seeds;
    for (int i = 0; i < doc->pageCount(); ++i) {
        const QImage img = doc->page(i, &error);
        const int seed = img.width() - BaseWidth;
        // The null test stands first, so a page that failed to decode gives -1 without a
        // comparison page being built from its width of 0, which would mean seed -64.
        seeds << (!img.isNull() && samePixels(img, seededPage(seed)) ? seed : -1);
    }
    return seeds;
}

// The pages of any file by the seeds their widths name, -1 for a page that does not match.
QList<int> pageSeeds(const QString &path)
{
    // The choice of reader goes by DetectImageFormat and not by the extension alone: targetOnDisk
    // expects TIFF to be reported for a file named A0006.GIF.
    const ImageFileFormat f = DetectImageFormat(path);
    if (f == ImageFileFormat::Tiff)
        return tiffSeeds(path);
    if (f == ImageFileFormat::Dcx)
        return dcxSeeds(path);
    // The remaining formats, such as the GIF files of the tables, have no separate reader here and
    // are checked through ImageDocument.
    DocumentCache::instance().invalidate(path);
    QString error;
    const auto doc = ImageDocument::open(path, &error);
    if (!doc)
        return {-1};
    QList<int> seeds;
    for (int i = 0; i < doc->pageCount(); ++i) {
        const QImage img = doc->page(i, &error);
        const int seed = img.width() - BaseWidth;
        // As in dcxSeeds, the short-circuit keeps a null page away from seededPage, and a page
        // whose pixels differ from those its width promises is listed as -1.
        seeds << (!img.isNull() && samePixels(img, seededPage(seed)) ? seed : -1);
    }
    return seeds;
}

} // namespace

// Each slot ending in _data fills the rows for the slot of the same name, and Qt Test calls init()
// before each row. Rows therefore share no files, answers or indexing state, and can be run singly
// or reordered.
class TestImageCommit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void targetOnDisk_data();
    void targetOnDisk();
    void existingTarget_data();
    void existingTarget();
    void autoDeleteMovesTheSource_data();
    void autoDeleteMovesTheSource();
    void autoDeleteNeverLosesAPage_data();
    void autoDeleteNeverLosesAPage();
    void failureKeepsEveryFile_data();
    void failureKeepsEveryFile();
    void writeFaultKeepsEveryFile_data();
    void writeFaultKeepsEveryFile();
    void missingInputs_data();
    void missingInputs();
    void pathsKeepTheirCase();
    void targetChangedWhileWaiting();
    void chains_data();
    void chains();
    void autoDeleteNotice();
    void concurrentAppends_data();
    void concurrentAppends();
    void multiPageSource_data();
    void multiPageSource();
    void appendToAnotherRecordsFile_data();
    void appendToAnotherRecordsFile();
    void undoTakesTheCommitBack_data();
    void undoTakesTheCommitBack();
    void undoLeavesAChangedFileAlone();
    void deferredAutoDelete();

private:
    // Owns the directory, the AppState and the scripted prompter of the current row. It is
    // replaced in init(), so references taken from it, such as the local state in the tests, must
    // not outlive the row.
    std::unique_ptr<TestHome> m_home;
    // The default document directory. It starts out empty for each row, which lets the tests
    // compare its complete listing with the one file they expect.
    QString m_docs;
    // Sources are kept apart from the targets, so that they do not show up in the listings of the
    // document directory.
    QString m_scans;
    // Writes a source file of the given name in the scans directory and returns its path.
    QString source(const QString &name, int seed = 1, int pages = 1);
};

// Gives the row a new home with two empty directories under it. Tests that need another document
// directory change the state after this has run.
void TestImageCommit::init()
{
    m_home = std::make_unique<TestHome>();
    QDir root(m_home->dir.path());
    root.mkpath(QStringLiteral("docs"));
    root.mkpath(QStringLiteral("scans"));
    m_docs = m_home->path(QStringLiteral("docs"));
    m_scans = m_home->path(QStringLiteral("scans"));
    // Set to the path without a trailing separator. targetOnDisk appends one in some rows to show
    // that both spellings lead to the same target.
    m_home->state.indexing.DocumentDirectory = m_docs;
}

// Page p gets seed + p, so source("page.tif", 11, 3) holds the seeds 11, 12 and 13 in widths 75,
// 76 and 77. Tests with several pages use these numbers to tell the pages apart.
QString TestImageCommit::source(const QString &name, int seed, int pages)
{
    const QString path = QDir(m_scans).filePath(name);
    // The name may contain a directory, as in "img.v1/page", which has to exist before the file
    // can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    for (int p = 0; p < pages; ++p) {
        SaveSettings s;
        // The first page creates the file and the later ones are appended to it. With 0
        // throughout, each save would be one of a new file and the earlier pages would not add up.
        s.AppendPage = p > 0 ? 1 : 0;
        // A name without a known extension still gets TIFF content.
        if (FormatFromExtension(path) == ImageFileFormat::Unknown)
            s.SaveOptions = QStringLiteral("EXTENSION = TIF");
        // The QVERIFY macros leave a function with a plain return and do not fit one that returns
        // a QString. A source that cannot be written makes the row meaningless anyway, so the
        // program stops with the reason.
        if (!SaveFile(seededPage(seed + p), path, s, &error))
            qFatal("fixture %s: %s", qPrintable(path), qPrintable(error));
    }
    return path;
}

// The rows pin down how the target's name is put together from the typed name, the format and the
// source's name, and which real format the file then has. Format names such as gif supply the
// extension themselves, while COPY and TIFF take it from the source.
void TestImageCommit::targetOnDisk_data()
{
    QTest::addColumn<QString>("directorySuffix");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<int>("expectedFormat");
    QTest::addColumn<QStringList>("expectedBoxes");
    const QStringList none;
    // The formats travel as int, matching the expectedFormat column, and are compared as int in
    // the test.
    const int gif = int(ImageFileFormat::Gif), tiff = int(ImageFileFormat::Tiff), dcx = int(ImageFileFormat::Dcx);
    QTest::newRow("no trailing separator") << ""
                                           << "gif"
                                           << "page.tif"
                                           << "A0001"
                                           << "A0001.gif" << gif << none;
    QTest::newRow("trailing separator") << "/"
                                        << "gif"
                                        << "page.tif"
                                        << "A0001"
                                        << "A0001.gif" << gif << none;
    // With COPY the extension comes from the source: page.tif filed as A0002 becomes A0002.tif.
    QTest::newRow("copy keeps the extension") << ""
                                              << "COPY"
                                              << "page.tif"
                                              << "A0002"
                                              << "A0002.tif" << tiff << none;
    // The period in the directory name img.v1 must not be taken for the start of the extension,
    // and the extension keeps its upper case: A0003.TIF.
    QTest::newRow("copy: period in a directory") << "/"
                                                 << "COPY"
                                                 << "img.v1/PAGE.TIF"
                                                 << "A0003"
                                                 << "A0003.TIF" << tiff << none;
    // What is carried over starts at the first period of the source's file name, not the last:
    // page.v2.tif gives ".v2.tif" and so A0004.v2.tif.
    QTest::newRow("copy: two periods in the name") << ""
                                                   << "COPY"
                                                   << "page.v2.tif"
                                                   << "A0004"
                                                   << "A0004.v2.tif" << tiff << none;
    // A source without a period in its own name gives a target without an extension. Searching the
    // whole path would find the period of img.v1 instead.
    QTest::newRow("copy: no extension") << ""
                                        << "COPY"
                                        << "img.v1/page"
                                        << "A0005"
                                        << "A0005" << tiff << none;
    // The TIFF format writes TIFF content but keeps the source's extension, so X.GIF leads to a
    // TIFF file called A0006.GIF. A box with just an OK button tells the user the resulting path.
    QTest::newRow("TIFF under a GIF name")
        << ""
        << "TIFF"
        << "X.GIF"
        << "A0006"
        << "A0006.GIF" << tiff << QStringList{"none | OK | DIR/A0006.GIF"};
    QTest::newRow("TIFF, directory with a period")
        << ""
        << "TIFF"
        << "img.v1/X.gif"
        << "A0007"
        << "A0007.gif" << tiff << QStringList{"none | OK | DIR/A0007.gif"};
    QTest::newRow("dcx") << "/"
                         << "dcx"
                         << "page.tif"
                         << "A0008"
                         << "A0008.dcx" << dcx << none;
    // The name is used in the case it was typed, so a0009 does not become A0009 on disk.
    QTest::newRow("tif, name kept as typed") << ""
                                             << "tif"
                                             << "page.tif"
                                             << "a0009"
                                             << "a0009.tif" << tiff << none;
}

// Commits one page with the default mode into an empty directory. Besides name, format and pixels
// it checks that the source survives, since autoDelete is not requested.
void TestImageCommit::targetOnDisk()
{
    QFETCH(QString, directorySuffix);
    QFETCH(QString, format);
    QFETCH(QString, sourceName);
    QFETCH(QString, fileName);
    QFETCH(QString, expectedName);
    QFETCH(int, expectedFormat);
    QFETCH(QStringList, expectedBoxes);
    AppState &state = m_home->state;
    // With the suffix "/" the directory ends in a separator. The expected path below has exactly
    // one, so a doubled separator in the target fails the comparison.
    state.indexing.DocumentDirectory = m_docs + directorySuffix;
    state.indexing.CommitFormat = format;
    m_home->prompter.acceptOkBoxes();
    // Seed 3 gives a page 67 wide, which is looked for in the target further down.
    const QString src = source(sourceName, 3);

    CommitRequest r;
    r.fileName = fileName;
    r.sourcePath = src;
    const CommitResult res = CommitImage(state, r);

    const QString expected = m_docs + u'/' + expectedName;
    QCOMPARE(res.status, Status::Committed);
    QCOMPARE(res.target, expected);
    QCOMPARE(boxes(m_home->prompter, m_docs), expectedBoxes);
    // Detection has to give the format asked for even where the extension says otherwise, as in
    // the row with TIFF content under a GIF name.
    QCOMPARE(int(DetectImageFormat(expected)), expectedFormat);
    QVERIFY(samePixels(pageOf(expected, 0), seededPage(3)));
    if (format == u"COPY")
        QCOMPARE(readBytes(expected), readBytes(src));
    // Without Auto-Del a commit is a copy, even in the rows where nothing is converted.
    QVERIFY(QFile::exists(src));
    QCOMPARE(state.indexing.ChainAborted, false);
    // Nothing but the target is left in the directory: no temporary or lock files.
    QCOMPARE(QDir(m_docs).entryList(QDir::Files | QDir::Hidden), QStringList{expectedName});
}

// Covers each way a target can already be there or be missing, with the questions in the order
// they must be asked. TIFF and DCX files can grow by a page, so a New onto one offers to append;
// GIF and COPY targets can just be replaced, so they ask about overwriting.
void TestImageCommit::existingTarget_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<CommitMode>("mode");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<QList<PromptAnswer>>("answers");
    QTest::addColumn<QStringList>("expectedBoxes");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("pagesAfter"); // -1: the target is as it was; 0: there is none
    const auto New = CommitMode::New;
    const auto Append = CommitMode::Append;
    using A = PromptAnswer;
    const QString append = QStringLiteral("question | OK/Cancel | File already exists.  OK to append as a NEW PAGE?");
    const QString create = QStringLiteral("question | OK/Cancel | File does not exist.  OK to create new file?");
    const QString gifPages = QStringLiteral("question | OK/Cancel | Pages not supported for GIF format.");
    const QString tiffPages = QStringLiteral("question | OK/Cancel | Pages not supported for TIFF format.");
    // The tables pass the name in upper case, because the question shows the upper-cased path;
    // boxes() then turns the upper-cased directory into DIR.
    auto overwrite = [](const QString &name) {
        return QStringLiteral("question | Yes/No/Cancel | DIR/%1 already exists.  OK to overwrite?").arg(name);
    };

    QTest::newRow("tif new: append OK") << "tif" << New << true << QList<A>{A::Ok} << QStringList{append}
                                        << Status::Committed << 2;
    QTest::newRow("tif new: append cancelled") << "tif" << New << true << QList<A>{A::Cancel} << QStringList{append}
                                               << Status::Declined << -1;
    // Without a file in the way, New is carried out without a question. Append with no file is the
    // reverse case and asks whether to create one.
    QTest::newRow("tif new: no file, no question") << "tif" << New << false << QList<A>{} << QStringList{}
                                                   << Status::Committed << 1;
    QTest::newRow("dcx new: append OK") << "dcx" << New << true << QList<A>{A::Ok} << QStringList{append}
                                        << Status::Committed << 2;
    // The format name is matched without regard to case when the question is chosen, while the
    // target's extension stays as written: A0001.TIF.
    QTest::newRow("TIF upper case asks too") << "TIF" << New << true << QList<A>{A::Ok} << QStringList{append}
                                             << Status::Committed << 2;
    // No and Cancel have the same result for an overwrite: the commit is declined and the file
    // keeps its bytes. The row after this one covers Cancel.
    QTest::newRow("gif new: overwrite refused") << "gif" << New << true << QList<A>{A::No}
                                                << QStringList{overwrite("A0001.GIF")} << Status::Declined << -1;
    QTest::newRow("gif new: overwrite cancelled") << "gif" << New << true << QList<A>{A::Cancel}
                                                  << QStringList{overwrite("A0001.GIF")} << Status::Declined << -1;
    QTest::newRow("gif new: overwrite agreed") << "gif" << New << true << QList<A>{A::Yes}
                                               << QStringList{overwrite("A0001.GIF")} << Status::Committed << 1;
    QTest::newRow("tif append: no question") << "tif" << Append << true << QList<A>{} << QStringList{}
                                             << Status::Committed << 2;
    QTest::newRow("dcx append: no question") << "dcx" << Append << true << QList<A>{} << QStringList{}
                                             << Status::Committed << 2;
    QTest::newRow("tif append: create OK") << "tif" << Append << false << QList<A>{A::Ok} << QStringList{create}
                                           << Status::Committed << 1;
    QTest::newRow("tif append: create cancelled") << "tif" << Append << false << QList<A>{A::Cancel}
                                                  << QStringList{create} << Status::Declined << 0;
    QTest::newRow("gif append: pages cancelled") << "gif" << Append << false << QList<A>{A::Cancel}
                                                 << QStringList{gifPages} << Status::Declined << 0;
    // Two questions are asked in a fixed order. GIF cannot take pages, so Append first has to be
    // given up for a plain save, and then the missing file has to be confirmed.
    QTest::newRow("gif append: pages OK, create OK") << "gif" << Append << false << QList<A>{A::Ok, A::Ok}
                                                     << QStringList{gifPages, create} << Status::Committed << 1;
    // Agreeing to go on without pages does not include permission to replace a file. The overwrite
    // question follows, and refusing it leaves the old file in place.
    QTest::newRow("gif append onto a file: overwrite refused")
        << "gif" << Append << true << QList<A>{A::Ok, A::No} << QStringList{gifPages, overwrite("A0001.GIF")}
        << Status::Declined << -1;
    QTest::newRow("gif append onto a file: overwrite agreed")
        << "gif" << Append << true << QList<A>{A::Ok, A::Yes} << QStringList{gifPages, overwrite("A0001.GIF")}
        << Status::Committed << 1;
    // The one answer is used up by the OK box that names the target. The existing TIFF file is
    // then extended to two pages without the "File already exists" question that the tif format
    // asks.
    QTest::newRow("TIFF new onto a TIFF appends") << "TIFF" << New << true << QList<A>{A::Ok}
                                                  << QStringList{"none | OK | DIR/A0001.tif"} << Status::Committed << 2;
    // The first answer goes to the box with the name and the second to the question about pages.
    // The outcome is still an appended page, so the file ends with two.
    QTest::newRow("TIFF append asks about pages")
        << "TIFF" << Append << true << QList<A>{A::Ok, A::Ok}
        << QStringList{"none | OK | DIR/A0001.tif", tiffPages} << Status::Committed << 2;
    QTest::newRow("copy: overwrite agreed") << "COPY" << New << true << QList<A>{A::Yes}
                                            << QStringList{overwrite("A0001.TIF")} << Status::Committed << 1;
    QTest::newRow("copy: overwrite refused") << "COPY" << New << true << QList<A>{A::No}
                                             << QStringList{overwrite("A0001.TIF")} << Status::Declined << -1;
    // The row uses Append with COPY and expects the same overwrite question as New does.
    QTest::newRow("copy: overwrite cancelled") << "COPY" << Append << true << QList<A>{A::Cancel}
                                               << QStringList{overwrite("A0001.TIF")} << Status::Declined << -1;
}

// Sets up one target state, runs one commit and then checks one of three outcomes, chosen by
// pagesAfter: unchanged, absent, or holding that number of pages.
void TestImageCommit::existingTarget()
{
    QFETCH(QString, format);
    QFETCH(CommitMode, mode);
    QFETCH(bool, targetExists);
    QFETCH(QList<PromptAnswer>, answers);
    QFETCH(QStringList, expectedBoxes);
    QFETCH(Status, status);
    QFETCH(int, pagesAfter);
    AppState &state = m_home->state;
    state.indexing.CommitFormat = format;
    const QString src = source(QStringLiteral("page.tif"), 7);
    // COPY and TIFF take the extension of page.tif; for the others the format itself is the
    // extension, including its case.
    const QString ext = format == u"COPY" || format == u"TIFF" ? QStringLiteral(".tif") : u'.' + format;
    const QString target = m_docs + QStringLiteral("/A0001") + ext;
    if (targetExists) {
        QString error;
        SaveSettings s;
        // The old target must have the format that the commit will find there. COPY and TIFF are
        // not file formats with an extension of their own here, so their old file is written as
        // TIF.
        s.SaveOptions = QStringLiteral("EXTENSION = ") + (format == u"COPY" || format == u"TIFF" ? QStringLiteral("TIF") : format);
        QVERIFY2(SaveFile(seededPage(20), target, s, &error), qPrintable(error));
    }
    // Taken before the commit, for the rows that expect the target to keep its exact bytes and not
    // merely its page count.
    const QByteArray before = readBytes(target);
    // The answers are used in the order of the boxes. The check for zero pending answers below
    // catches a question that was expected but not asked.
    for (PromptAnswer a : answers)
        m_home->prompter.answer(a);
    m_home->prompter.acceptOkBoxes();

    CommitRequest r;
    r.mode = mode;
    r.fileName = QStringLiteral("A0001");
    r.sourcePath = src;
    const CommitResult res = CommitImage(state, r);

    QCOMPARE(res.status, status);
    QCOMPARE(boxes(m_home->prompter, m_docs), expectedBoxes);
    QCOMPARE(m_home->prompter.pendingAnswers(), 0);
    // A declined commit aborts the chain just as a failed one does, so the steps that would follow
    // it do not run.
    QCOMPARE(state.indexing.ChainAborted, status != Status::Committed);
    if (pagesAfter < 0) {
        QCOMPARE(readBytes(target), before);
    } else if (pagesAfter == 0) {
        QVERIFY(!QFile::exists(target));
    } else {
        QCOMPARE(res.target, target);
        // The old page has seed 20 and the new one seed 7. After an append page 0 is 84 wide and
        // page 1 is 71 wide; after an overwrite page 0 is the new page alone.
        QCOMPARE(pageCount(target), pagesAfter);
        // The committed page is the last one; the pages that were there come first, unchanged.
        QVERIFY(samePixels(pageOf(target, pagesAfter - 1), seededPage(7)));
        if (pagesAfter > 1)
            QVERIFY(samePixels(pageOf(target, 0), seededPage(20)));
    }
    QVERIFY(QFile::exists(src));
}

// The sources hold one page, so the commit files them whole and Auto-Del is free to remove them.
// The rows cover an unconverted copy and conversions in both directions.
void TestImageCommit::autoDeleteMovesTheSource_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("sourceName");
    QTest::newRow("copy becomes a move") << "COPY"
                                         << "page.tif";
    QTest::newRow("conversion to tif") << "tif"
                                       << "page.gif";
    QTest::newRow("conversion to dcx") << "dcx"
                                       << "page.tif";
    QTest::newRow("TIFF under the source's name") << "TIFF"
                                                  << "page.gif";
}

// The source's bytes are read before the commit, since afterwards there is no source left to
// compare a COPY target with.
void TestImageCommit::autoDeleteMovesTheSource()
{
    QFETCH(QString, format);
    QFETCH(QString, sourceName);
    AppState &state = m_home->state;
    state.indexing.CommitFormat = format;
    m_home->prompter.acceptOkBoxes();
    const QString src = source(sourceName, 5);
    const QByteArray sourceBytes = readBytes(src);

    CommitRequest r;
    r.fileName = QStringLiteral("M0001");
    r.sourcePath = src;
    r.autoDelete = true;
    const CommitResult res = CommitImage(state, r);

    QCOMPARE(res.status, Status::Committed);
    // Both the flag and the disk are checked: the result must report the deletion, and the file
    // must really be gone.
    QVERIFY(res.sourceDeleted);
    QVERIFY(!QFile::exists(src));
    QVERIFY(samePixels(pageOf(res.target, 0), seededPage(5)));
    if (format == u"COPY")
        QCOMPARE(readBytes(res.target), sourceBytes);
    QCOMPARE(state.indexing.ChainAborted, false);
}

// Here deleting the source would lose something: either the source is also the target, or it has
// pages that were not filed.
void TestImageCommit::autoDeleteNeverLosesAPage_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("ontoItself");
    QTest::addColumn<int>("sourcePages");
    QTest::addColumn<QList<PromptAnswer>>("answers");
    QTest::addColumn<int>("pagesAfter");
    QTest::addColumn<QString>("warning"); // a part of the one warning expected, or empty
    QTest::newRow("copy onto itself") << "COPY" << true << 1 << QList<PromptAnswer>{PromptAnswer::Yes} << 1 << "";
    // The file is its own target, so its page is added behind itself and the count goes from 1 to
    // 2. Deleting the source would remove both copies.
    QTest::newRow("tif appended onto itself") << "tif" << true << 1 << QList<PromptAnswer>{PromptAnswer::Ok} << 2 << "";
    // A GIF takes one page of the three. The answer agrees to that, and the source must then
    // survive with its 3 pages while a warning explains why.
    QTest::newRow("one page of three converted")
        << "gif" << false << 3 << QList<PromptAnswer>{PromptAnswer::Ok} << 3
        << "was not deleted: it holds 3 pages and only page 1 was committed.";
}

// The typed name B0001 is the source's own base name. With the document directory set to the scans
// directory, target and source are then the same file.
void TestImageCommit::autoDeleteNeverLosesAPage()
{
    QFETCH(QString, format);
    QFETCH(bool, ontoItself);
    QFETCH(int, sourcePages);
    QFETCH(QList<PromptAnswer>, answers);
    QFETCH(int, pagesAfter);
    QFETCH(QString, warning);
    AppState &state = m_home->state;
    state.indexing.CommitFormat = format;
    const QString src = source(QStringLiteral("B0001.tif"), 9, sourcePages);
    if (ontoItself)
        state.indexing.DocumentDirectory = m_scans;
    for (PromptAnswer a : answers)
        m_home->prompter.answer(a);
    // The warning comes after the boxes answered above, so its OK is queued last.
    if (!warning.isEmpty())
        m_home->prompter.answer(PromptAnswer::Ok);

    CommitRequest r;
    r.fileName = QStringLiteral("B0001");
    r.sourcePath = src;
    r.autoDelete = true;
    const CommitResult res = CommitImage(state, r);

    QCOMPARE(res.status, Status::Committed);
    QVERIFY(!res.sourceDeleted);
    QVERIFY(QFile::exists(src));
    QCOMPARE(pageCount(src), pagesAfter);
    if (!warning.isEmpty()) {
        QCOMPARE(m_home->prompter.records().last().icon, PromptIcon::Warning);
        QVERIFY2(m_home->prompter.texts().last().endsWith(warning), qPrintable(m_home->prompter.texts().last()));
    }
    // Counts the boxes exactly: in the GIF row one question and one warning make 2, and the rows
    // onto the source itself must show their question and no warning.
    QCOMPARE(m_home->prompter.texts().size(), answers.size() + (warning.isEmpty() ? 0 : 1));
}

// Each row breaks one input and names a part of the warning that must result. The rows cover a
// missing source, a missing directory, a damaged target, a format that cannot be saved and a
// target locked by another writer.
void TestImageCommit::failureKeepsEveryFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<CommitMode>("mode");
    QTest::addColumn<QString>("directory"); // under the test's home
    QTest::addColumn<bool>("sourceMissing");
    QTest::addColumn<QByteArray>("targetBytes"); // an existing target's content, or empty
    QTest::addColumn<bool>("targetLocked");
    QTest::addColumn<QString>("reason"); // a part of the warning
    // The lengths are given because the first literal contains a zero byte, at which a plain
    // conversion would stop. The data starts like a little-endian TIFF file, but its first
    // directory is said to lie at 0x7fffffff, far beyond the 208 bytes there are, so no page can
    // be read or added.
    const QByteArray brokenTiff = QByteArray("II*\0", 4) + QByteArray("\xff\xff\xff\x7f", 4) + QByteArray(200, 'x');
    QTest::newRow("copy: source gone") << "COPY" << CommitMode::New << "docs" << true << QByteArray() << false
                                       << "Cannot read";
    QTest::newRow("copy: no such directory") << "COPY" << CommitMode::New << "nowhere" << false << QByteArray() << false
                                             << "does not exist";
    QTest::newRow("tif: no such directory") << "tif" << CommitMode::New << "nowhere" << false << QByteArray() << false
                                            << "does not exist";
    QTest::newRow("tif: append to a broken file") << "tif" << CommitMode::Append << "docs" << false << brokenTiff
                                                  << false << "Cannot add a page";
    // The 5000 equal bytes do not form a DCX file, so the append must be refused and the bytes
    // must stay as they are.
    QTest::newRow("dcx: append to a broken file") << "dcx" << CommitMode::Append << "docs" << false
                                                  << QByteArray(5000, 'y') << false << "Cannot add a page";
    // The missing source is called source.tif, so this reason checks that the warning names the
    // file that could not be read.
    QTest::newRow("tif: source unreadable") << "tif" << CommitMode::New << "docs" << true << QByteArray() << false
                                            << "source.tif";
    QTest::newRow("format without a writer") << "(res)" << CommitMode::New << "docs" << false << QByteArray()
                                             << false << "Cannot save";
    QTest::newRow("gif: another writer holds it") << "gif" << CommitMode::New << "docs" << false << QByteArray()
                                                  << true << "another program";
    QTest::newRow("copy: another writer holds it") << "COPY" << CommitMode::New << "docs" << false << QByteArray()
                                                   << true << "another program";
}

// Runs a commit that must fail and then checks that source, target and directory are as before.
// Auto-Del is requested on purpose, so that a deletion after a failed save would show.
void TestImageCommit::failureKeepsEveryFile()
{
    QFETCH(QString, format);
    QFETCH(CommitMode, mode);
    QFETCH(QString, directory);
    QFETCH(bool, sourceMissing);
    QFETCH(QByteArray, targetBytes);
    QFETCH(bool, targetLocked);
    QFETCH(QString, reason);
    AppState &state = m_home->state;
    state.indexing.CommitFormat = format;
    state.indexing.DocumentDirectory = m_home->path(directory);
    // The path of a missing source is in the home directory and is not created; readBytes is
    // called on it before and after, and both results must agree.
    const QString src = sourceMissing ? m_home->path(QStringLiteral("source.tif")) : source(QStringLiteral("page.tif"), 2);
    const QByteArray sourceBytes = readBytes(src);
    const QString ext = format == u"COPY" ? QStringLiteral(".tif") : u'.' + format;
    const QString target = state.indexing.DocumentDirectory + QStringLiteral("/F0001") + ext;
    if (!targetBytes.isEmpty())
        QVERIFY(writeBytes(target, targetBytes));

    // A writer in another thread holds the target for the whole commit.
    QSemaphore held, done;
    std::thread holder;
    if (targetLocked) {
        // Lock and release happen inside the thread, so the commit competes with a different
        // holder and not with its own thread.
        holder = std::thread([&] {
            FileLock lock(target, 1000);
            held.release();
            done.acquire();
        });
        // Waits until the other thread has gone through its lock attempt. Without this the commit
        // could run first and succeed.
        held.acquire();
    }
    m_home->prompter.acceptOkBoxes();
    CommitRequest r;
    r.mode = mode;
    r.fileName = QStringLiteral("F0001");
    r.sourcePath = src;
    r.autoDelete = true;
    // The holder keeps the lock until the commit returns, so the commit is bound to run into its
    // timeout; 200 ms keeps these rows short.
    r.lockTimeoutMs = 200;
    const CommitResult res = CommitImage(state, r);
    // The release has to come before join(), or both threads would wait for each other. No QVERIFY
    // or QCOMPARE may stand between starting the thread and this join: a failing one returns from
    // the function, and destroying a thread that is still joinable ends the program.
    if (targetLocked) {
        done.release();
        holder.join();
    }

    QCOMPARE(res.status, Status::Failed);
    QVERIFY(!res.sourceDeleted);
    QCOMPARE(state.indexing.ChainAborted, true);
    const ScriptedPrompter::Record &last = m_home->prompter.records().last();
    QCOMPARE(last.icon, PromptIcon::Warning);
    QVERIFY2(last.text.contains(reason), qPrintable(last.text));
    QCOMPARE(readBytes(src), sourceBytes);
    QCOMPARE(QFile::exists(src), !sourceMissing);
    if (targetBytes.isEmpty())
        QVERIFY(!QFile::exists(target));
    else
        QCOMPARE(readBytes(target), targetBytes);
    // The directory "nowhere" does not exist, so there is nothing to list in those rows. In the
    // others neither a temporary file nor a lock file may remain, hidden ones included.
    if (QFileInfo(state.indexing.DocumentDirectory).isDir()) {
        const QStringList left = QDir(state.indexing.DocumentDirectory).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, targetBytes.isEmpty() ? QStringList() : QStringList{QFileInfo(target).fileName()});
    }
}

// The faults of the disk itself: a full disk and a file the user may not write. The committed
// file is left byte for byte as it was, nothing is left beside it, the warning names the file
// and the cause, and once the fault is gone the same commit succeeds.
void TestImageCommit::writeFaultKeepsEveryFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<CommitMode>("mode");
    QTest::addColumn<int>("targetPages"); // pages of an existing target, 0 for none
    QTest::addColumn<bool>("fullDisk");   // else the target is read-only
    QTest::addColumn<QString>("cause");
    const QString full = QStringLiteral("the disk is full");
    const QString readOnly = QStringLiteral("the file is read-only");
    QTest::newRow("copy, disk full") << "COPY" << CommitMode::New << 0 << true << full;
    QTest::newRow("tif new, disk full") << "tif" << CommitMode::New << 0 << true << full;
    QTest::newRow("gif new, disk full") << "gif" << CommitMode::New << 0 << true << full;
    QTest::newRow("tif append, disk full") << "tif" << CommitMode::Append << 2 << true << full;
    QTest::newRow("dcx append, disk full") << "dcx" << CommitMode::Append << 2 << true << full;
    QTest::newRow("tif append, read-only file") << "tif" << CommitMode::Append << 2 << false << readOnly;
    QTest::newRow("dcx append, read-only file") << "dcx" << CommitMode::Append << 2 << false << readOnly;
}

// Builds the target while the disk still has room and the file is writable, causes the fault,
// commits, and after removing the fault repeats the same request to show that the failure left
// nothing in the way.
void TestImageCommit::writeFaultKeepsEveryFile()
{
    QFETCH(QString, format);
    QFETCH(CommitMode, mode);
    QFETCH(int, targetPages);
    QFETCH(bool, fullDisk);
    QFETCH(QString, cause);
    AppState &state = m_home->state;
    state.indexing.CommitFormat = format;
    const QString folder = m_home->path(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(folder));
    std::unique_ptr<SmallDisk> disk;
    if (fullDisk) {
        // 2 << 20 is 2,097,152. The disk has to be in place before the target is written, because
        // the target must lie on it.
        disk = std::make_unique<SmallDisk>(folder, 2 << 20);
        if (!disk->skipReason().isEmpty())
            QSKIP(qPrintable(disk->skipReason()));
    }
    state.indexing.DocumentDirectory = folder;
    // A source of noise, so that no compression makes the new page fit into what is left.
    const QString src = QDir(m_scans).filePath(QStringLiteral("noise.tif"));
    {
        // 1200 one-bit pixels need 150 bytes, which QImage pads to 152 per line, so the page holds
        // 182,400 random bytes. The file is written to the scans directory, not to the folder that
        // gets filled up.
        QImage noise(1200, 1200, QImage::Format_Mono);
        noise.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.bytesPerLine(); ++x)
                noise.scanLine(y)[x] = uchar(QRandomGenerator::global()->bounded(256));
        QString error;
        QVERIFY2(SaveFile(noise, src, SaveSettings{}, &error), qPrintable(error));
    }
    const QString ext = format == u"COPY" ? QStringLiteral(".tif") : u'.' + format;
    const QString target = folder + QStringLiteral("/F0001") + ext;
    for (int p = 0; p < targetPages; ++p) {
        SaveSettings s;
        // Gives targets with the seeds 1 and 2, the second page appended to the first. With
        // targetPages at 0 the loop does nothing and the target stays absent.
        s.AppendPage = p > 0 ? 1 : 0;
        QString error;
        QVERIFY2(SaveFile(seededPage(p + 1), target, s, &error), qPrintable(error));
    }
    const QByteArray targetBytes = targetPages > 0 ? readBytes(target) : QByteArray();
    // Filling comes after the target's bytes were read, so the comparison below is with a complete
    // file. In the other branch the write permission is taken away from everyone, the owner
    // included.
    if (fullDisk)
        QVERIFY(disk->fill());
    else
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    m_home->prompter.acceptOkBoxes();
    CommitRequest r;
    r.mode = mode;
    r.fileName = QStringLiteral("F0001");
    r.sourcePath = src;
    r.autoDelete = true;
    const CommitResult res = CommitImage(state, r);

    QCOMPARE(res.status, Status::Failed);
    QVERIFY(!res.sourceDeleted);
    QVERIFY(QFile::exists(src));
    const ScriptedPrompter::Record &last = m_home->prompter.records().last();
    QCOMPARE(last.icon, PromptIcon::Warning);
    // The text must give the cause in words and also name the file, which the next check looks for
    // by its base name F0001.
    QVERIFY2(last.text.contains(cause), qPrintable(last.text));
    QVERIFY2(last.text.contains(QStringLiteral("F0001")), qPrintable(last.text));
    if (targetPages > 0)
        QCOMPARE(readBytes(target), targetBytes);
    else
        QVERIFY(!QFile::exists(target));
    // Lists the folder with hidden files, so a half-written copy or a lock file left behind by the
    // failed save would be found.
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.removeOne(QStringLiteral("filler")); // what fills the small disk
    QCOMPARE(left, targetPages > 0 ? QStringList{QFileInfo(target).fileName()} : QStringList());

    // With the fault gone, the same commit goes through.
    if (fullDisk)
        disk->makeRoom();
    else
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The failed commit set the flag, and the test clears it by hand before it tries again.
    state.indexing.ChainAborted = false;
    const CommitResult again = CommitImage(state, r);
    QVERIFY2(again.committed(), qPrintable(m_home->prompter.texts().join(u'\n')));
    // The second attempt must add exactly one page: 0 becomes 1 for a new file, and 2 becomes 3
    // for an append. A page left over from the failed attempt would make the count too high.
    QCOMPARE(pageCount(target), targetPages + 1);
}

// The rows also fix the order of the checks: with both name and directory empty, the request is
// answered with NeedFileName.
void TestImageCommit::missingInputs_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank name") << "   "
                                << "docs" << true << Status::NeedFileName << "Please enter file name.";
    QTest::newRow("empty name") << ""
                                << "" << true << Status::NeedFileName << "Please enter file name.";
    QTest::newRow("no directory") << "A0001"
                                  << "" << true << Status::NeedDirectory << "Please specify directory.";
    QTest::newRow("no image window") << "A0001"
                                     << "docs" << false << Status::Failed
                                     << "There is no image to commit: no image window is open.";
}

void TestImageCommit::missingInputs()
{
    QFETCH(QString, fileName);
    QFETCH(QString, directory);
    QFETCH(bool, withSource);
    QFETCH(Status, status);
    QFETCH(QString, message);
    AppState &state = m_home->state;
    state.indexing.CommitFormat = QStringLiteral("tif");
    // An empty directory in the table is turned into two spaces, so these rows show that blanks
    // alone do not count as a directory, just as "   " does not count as a name.
    state.indexing.DocumentDirectory = directory.isEmpty() ? QStringLiteral("  ") : m_home->path(directory);
    m_home->prompter.acceptOkBoxes();
    CommitRequest r;
    r.fileName = fileName;
    // An empty source path stands for having no image window open; no page is handed over in the
    // request either.
    r.sourcePath = withSource ? source(QStringLiteral("page.tif")) : QString();
    const CommitResult res = CommitImage(state, r);
    QCOMPARE(res.status, status);
    QCOMPARE(boxes(m_home->prompter, m_docs), QStringList{"exclamation | OK | " + message});
    // A missing input aborts the chain like a failed save, so a caller that checks just this flag
    // does not go on to store a record.
    QCOMPARE(state.indexing.ChainAborted, true);
    QCOMPARE(QDir(m_docs).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestImageCommit::pathsKeepTheirCase()
{
    // Only "Docs" exists; "DOCS" does not. The question shows the path upper-cased, but every
    // file operation uses it as typed.
    AppState &state = m_home->state;
    QDir(m_home->dir.path()).mkpath(QStringLiteral("Docs"));
    state.indexing.DocumentDirectory = m_home->path(QStringLiteral("Docs"));
    state.indexing.CommitFormat = QStringLiteral("COPY");
    const QString src = source(QStringLiteral("Page.Tif"), 4);
    // The typed name Ab01 and the extension of Page.Tif give Ab01.Tif. The test needs a file
    // system that tells upper and lower case apart, as it puts AB01.TIF beside it.
    const QString target = m_home->path(QStringLiteral("Docs/Ab01.Tif"));
    // The two files get different contents, so it shows which of them the commit replaced. Using
    // the upper-cased path from the question for the write would hit "other file".
    QVERIFY(writeBytes(target, "older"));
    QVERIFY(writeBytes(m_home->path(QStringLiteral("Docs/AB01.TIF")), "other file"));

    m_home->prompter.answer(PromptAnswer::Yes);
    CommitRequest r;
    r.fileName = QStringLiteral("Ab01");
    r.sourcePath = src;
    const CommitResult res = CommitImage(state, r);

    QCOMPARE(res.status, Status::Committed);
    QCOMPARE(res.target, target);
    // The question is compared in its raw form, without boxes(), because here the upper-cased path
    // itself is what is being checked.
    QCOMPARE(m_home->prompter.texts(), QStringList{target.toUpper() + QStringLiteral(" already exists.  OK to overwrite?")});
    QCOMPARE(readBytes(target), readBytes(src));
    QCOMPARE(readBytes(m_home->path(QStringLiteral("Docs/AB01.TIF"))), QByteArray("other file"));

    state.indexing.CommitFormat = QStringLiteral("tif");
    m_home->prompter.answer(PromptAnswer::Ok);
    // The same request is used again with a new name and a converting format, so the second path
    // runs through the encoder and must keep the case of "Docs/Cd02" as well.
    r.fileName = QStringLiteral("Cd02");
    const CommitResult converted = CommitImage(state, r);
    QCOMPARE(converted.status, Status::Committed);
    QCOMPARE(converted.target, m_home->path(QStringLiteral("Docs/Cd02.tif")));
    QCOMPARE(pageCount(converted.target), 1);
}

void TestImageCommit::targetChangedWhileWaiting()
{
    // Another writer creates the target between the commit's look at it and its lock: the
    // commit must not replace what it never asked about.
    AppState &state = m_home->state;
    state.indexing.CommitFormat = QStringLiteral("gif");
    const QString src = source(QStringLiteral("page.tif"), 6);
    const QString target = m_docs + QStringLiteral("/W0001.gif");
    QSemaphore held;
    // The thread takes the lock, lets the commit begin, and writes the file a second later while
    // still holding the lock. The lock is freed when the lambda ends, and then the waiting commit
    // gets its turn.
    std::thread other([&] {
        FileLock lock(target, 1000);
        held.release();
        QThread::msleep(1000);
        writeBytes(target, "written by the other one");
    });
    // From here on the lock is taken but the file does not exist yet. The commit finds no target,
    // asks nothing and goes on to wait for the lock; its default timeout has to outlast the second
    // the other thread sleeps.
    held.acquire();
    m_home->prompter.acceptOkBoxes();
    CommitRequest r;
    r.fileName = QStringLiteral("W0001");
    r.sourcePath = src;
    r.autoDelete = true;
    const CommitResult res = CommitImage(state, r);
    // Joined before the first check, since a failing check returns from the function while the
    // thread object would still be joinable.
    other.join();

    // After getting the lock the commit has to notice that a file has appeared. It then gives up
    // with a single box, keeps the source in spite of autoDelete and leaves the other writer's
    // bytes alone.
    QCOMPARE(res.status, Status::Failed);
    QCOMPARE(readBytes(target), QByteArray("written by the other one"));
    QVERIFY(QFile::exists(src));
    QCOMPARE(state.indexing.ChainAborted, true);
    QCOMPARE(m_home->prompter.records().size(), 1);
    QVERIFY2(m_home->prompter.texts().first().contains(QStringLiteral("was changed by another program")),
        qPrintable(m_home->prompter.texts().first()));
}

// Each row lists the steps that must run, in order, for UpdateAndCommit or, with withNext, for
// UpdateCommitNext. One switch per row makes one step fail, and the list shows where the chain
// stops.
void TestImageCommit::chains_data()
{
    QTest::addColumn<bool>("withNext");
    QTest::addColumn<QString>("fileNameBox");
    QTest::addColumn<QString>("dirbox");
    QTest::addColumn<bool>("checkFails"); // a value of the record does not fit its field
    QTest::addColumn<bool>("saveFails");  // the commit's save fails (no such directory)
    QTest::addColumn<bool>("updateFails");
    QTest::addColumn<bool>("nextFails");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("message"); // the first box, if any
    QTest::addColumn<bool>("filed");      // the committed file is there at the end
    // The complete run with a next image. UpdateAndCommit ends after "update", without the later
    // events, next and show.
    const QStringList full{"check", "commit", "events", "update", "events", "next", "events", "show"};
    QTest::newRow("update and commit") << false << "A0001"
                                       << "DOCS" << false << false << false << false
                                       << QStringList{"check", "commit", "events", "update"} << "" << true;
    QTest::newRow("record refused: nothing filed") << false << "A0001"
                                                   << "DOCS" << true << false << false << false
                                                   << QStringList{"check"} << "" << false;
    // Events are processed after the commit even when it failed, but the record is not updated, so
    // no record can point to a file that was not written.
    QTest::newRow("failed save: no update") << false << "A0001"
                                            << "DOCS" << false << true << false << false
                                            << QStringList{"check", "commit", "events"} << "does not exist" << false;
    // The file is written before the record is stored, so when storing fails the file has to be
    // removed again and "undone" must follow "update".
    QTest::newRow("failed update: the commit taken back")
        << false << "A0001"
        << "DOCS" << false << false << true << false
        << QStringList{"check", "commit", "events", "update", "undone"} << "was removed again" << false;
    // A blank name or an empty directory box stops the chain before its first step, so not even
    // "check" is in the list.
    QTest::newRow("blank name") << false << "  "
                                << "DOCS" << false << false << false << false << QStringList{}
                                << "Filename is missing" << false;
    QTest::newRow("empty directory box") << false << "A0001"
                                         << "" << false << false << false << false
                                         << QStringList{} << "Filename is missing" << false;
    QTest::newRow("commit and next") << true << "A0001"
                                     << "DOCS" << false << false << false << false << full << ""
                                     << true;
    QTest::newRow("next: record refused") << true << "A0001"
                                          << "DOCS" << true << false << false << false
                                          << QStringList{"check"} << "" << false;
    QTest::newRow("next: failed save") << true << "A0001"
                                       << "DOCS" << false << true << false << false
                                       << QStringList{"check", "commit", "events"} << "does not exist" << false;
    QTest::newRow("next: failed update") << true << "A0001"
                                         << "DOCS" << false << false << true << false
                                         << QStringList{"check", "commit", "events", "update", "undone"}
                                         << "was removed again" << false;
    // Without a next image the entry window is not shown, but the commit and the record stand, and
    // the file remains.
    QTest::newRow("next: no next image") << true << "A0001"
                                         << "DOCS" << false << false << false << true
                                         << QStringList{"check", "commit", "events", "update", "events", "next", "events"}
                                         << "" << true;
    QTest::newRow("next: blank name") << true << ""
                                      << "DOCS" << false << false << false << false << QStringList{}
                                      << "Filename is missing" << false;
}

// Drives the chain with steps that note their name in ran. The commit step calls the real
// CommitImage, while the other steps just simulate success or failure.
void TestImageCommit::chains()
{
    QFETCH(bool, withNext);
    QFETCH(QString, fileNameBox);
    QFETCH(QString, dirbox);
    QFETCH(bool, checkFails);
    QFETCH(bool, saveFails);
    QFETCH(bool, updateFails);
    QFETCH(bool, nextFails);
    QFETCH(QStringList, steps);
    QFETCH(QString, message);
    QFETCH(bool, filed);
    AppState &state = m_home->state;
    state.indexing.CommitFormat = QStringLiteral("tif");
    // The chain has to clear this flag at its start. In the rows without a fault, the blank names
    // among them, it must be false at the end, which it would not be if the old value were kept.
    state.indexing.ChainAborted = true; // left over from an earlier chain
    // The commit takes its directory from the state, so changing it here makes the save fail. The
    // dirbox text "DOCS" does not decide where the file goes; the rows use it as a box that is
    // filled in or empty.
    if (saveFails)
        state.indexing.DocumentDirectory = m_home->path(QStringLiteral("nowhere"));
    m_home->prompter.acceptOkBoxes();
    const QString src = source(QStringLiteral("page.tif"));

    QStringList ran;
    QString committed;
    bool sourceAtUpdate = false;
    CommitChainSteps chain;
    // The result says whether the record's values fit. On false the chain itself has to set
    // ChainAborted, since this step does not touch it.
    chain.checkRecord = [&] {
        ran << "check";
        return !checkFails;
    };
    chain.commitNew = [&] {
        ran << "commit";
        CommitRequest r;
        r.fileName = fileNameBox;
        r.sourcePath = src;
        r.autoDelete = true;
        // Leaves the deletion of the source to the chain, which may carry it out once the record
        // is stored. Deleting it inside the commit would lose the source when the update fails.
        r.deferAutoDelete = true;
        const CommitResult res = CommitImage(state, r);
        // The path is kept just for successful commits, so an empty string later means that
        // nothing was filed.
        if (res.committed())
            committed = res.target;
        return res;
    };
    chain.updateRecord = [&] {
        ran << "update";
        // Noted at the moment the record is being stored, because by the end of a successful chain
        // the source is gone and the order could no longer be seen.
        sourceAtUpdate = QFile::exists(src);
        // This step has no return value, so it reports failure through the flag. openNextImage
        // does the same.
        if (updateFails)
            state.indexing.ChainAborted = true;
    };
    // Must be told about the same commit that was made before: its target is compared with the one
    // noted by the commit step.
    chain.commitUndone = [&](const CommitResult &c) {
        ran << "undone";
        QCOMPARE(c.target, committed);
    };
    chain.openNextImage = [&] {
        ran << "next";
        if (nextFails)
            state.indexing.ChainAborted = true;
    };
    chain.showEntryWindow = [&] { ran << "show"; };
    chain.processEvents = [&] { ran << "events"; };
    if (withNext)
        UpdateCommitNext(state, fileNameBox, dirbox, chain);
    else
        UpdateAndCommit(state, fileNameBox, dirbox, chain);

    QCOMPARE(ran, steps);
    QCOMPARE(state.indexing.ChainAborted, checkFails || saveFails || updateFails || nextFails);
    const QStringList texts = m_home->prompter.texts();
    if (message.isEmpty()) {
        QVERIFY2(texts.isEmpty(), qPrintable(texts.join(u'\n')));
    } else {
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(message), qPrintable(texts.first()));
        QCOMPARE(m_home->prompter.records().first().icon, PromptIcon::Warning);
    }
    // A path was noted exactly when the commit step ran and its save did not fail. After a failed
    // update the path is still set, although the file is gone.
    QCOMPARE(committed.isEmpty(), !steps.contains(QStringLiteral("commit")) || saveFails);
    QCOMPARE(!committed.isEmpty() && QFile::exists(committed), filed);
    if (filed)
        QCOMPARE(pageCount(committed), 1);
    // Auto-Del waits for the stored record: the source is there while the record is stored,
    // and stays when the record was not.
    if (steps.contains(QStringLiteral("update")))
        QVERIFY(sourceAtUpdate);
    // The source goes when the file and its record are both there, and stays in each other case,
    // including the one where the commit was undone.
    QCOMPARE(QFile::exists(src), !filed);
    QCOMPARE(QDir(m_docs).entryList(QDir::Files | QDir::Hidden), filed ? QStringList{"A0001.tif"} : QStringList{});
}

// Cancel is queued because the box offers OK and Cancel. The test reads the recorded box and does
// not look at what the answer leads to.
void TestImageCommit::autoDeleteNotice()
{
    m_home->prompter.answer(PromptAnswer::Cancel);
    AnnounceAutoDelete(m_home->prompter);
    const ScriptedPrompter::Record &r = m_home->prompter.records().first();
    QCOMPARE(r.text, QStringLiteral("Auto-Delete is activated.  The source files will be deleted automatically."));
    QCOMPARE(r.title, QStringLiteral("Auto-Delete"));
    QCOMPARE(r.icon, PromptIcon::Warning);
    QCOMPARE(r.buttons, PromptButtons::OkCancel);
}

// Two writers in one process and two in separate processes are different cases for a file lock, so
// both are run for each of the two formats that can hold several pages.
void TestImageCommit::concurrentAppends_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("processes");
    QTest::newRow("tif, two processes") << "tif" << true;
    QTest::newRow("dcx, two processes") << "dcx" << true;
    QTest::newRow("tif, two threads") << "tif" << false;
    QTest::newRow("dcx, two threads") << "dcx" << false;
}

// In each round two writers are released together and each appends one page to the same file. A
// lost, doubled or damaged page shows up in the list of seeds at the end.
void TestImageCommit::concurrentAppends()
{
    QFETCH(QString, format);
    QFETCH(bool, processes);
    constexpr int Rounds = 20;
    const QString target = m_docs + QStringLiteral("/SHARED.") + format;
    QString error;
    // The first page has seed 100, outside the range 0 to 39 used by the writers, so it can be
    // recognised and must still be in front afterwards.
    QVERIFY2(SaveFile(seededPage(100), target, SaveSettings{}, &error), qPrintable(error));

    for (int round = 0; round < Rounds; ++round) {
        // Round 0 uses the seeds 0 and 1, round 19 the seeds 38 and 39, so each number occurs once
        // over the 20 rounds.
        const int seeds[2] = {2 * round, 2 * round + 1};
        if (processes) {
            // The name contains the round, since the file of the previous round still exists and
            // would let the new children start at once. It lies in the home and not in the
            // document directory.
            const QString go = m_home->path(QStringLiteral("go%1").arg(round));
            QProcess writers[2];
            for (int w = 0; w < 2; ++w)
                writers[w].start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--append"), m_docs, QStringLiteral("SHARED"), format,
                        QString::number(seeds[w]), go});
            // Both children must have reported before the go file is written; otherwise one could
            // append alone while the other is still loading.
            for (QProcess &p : writers) {
                QVERIFY(p.waitForReadyRead(30000));
                QCOMPARE(p.readLine().trimmed(), QByteArray("ready"));
            }
            QVERIFY(writeBytes(go, "go"));
            for (QProcess &p : writers) {
                QVERIFY(p.waitForFinished(60000));
                // The child's standard error holds the texts of the boxes it was shown, which
                // makes a failed append readable in the parent's output.
                QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
            }
        } else {
            // Both threads arrive at the latch and leave it together, which does for threads what
            // the go file does for processes.
            std::latch start(2);
            bool ok[2] = {false, false};
            QString why[2];
            std::thread writers[2];
            for (int w = 0; w < 2; ++w)
                writers[w] = std::thread([&, w] {
                    // The lambda has its own copy of w, because the loop variable changes on. Each
                    // thread writes to its own elements of ok and why, and these are read after
                    // both threads were joined, so they need no lock.
                    start.arrive_and_wait();
                    ok[w] = appendFromHere(m_docs, QStringLiteral("SHARED"), format, seeds[w], &why[w]);
                });
            for (std::thread &t : writers)
                t.join();
            QVERIFY2(ok[0] && ok[1], qPrintable(why[0] + why[1]));
        }
    }

    QList<int> seeds = format == u"tif" ? tiffSeeds(target) : dcxSeeds(target);
    // 40 appended pages and the first one make 41. If two writers had both started from the same
    // old state of the file, one page would be missing here.
    QCOMPARE(seeds.size(), 2 * Rounds + 1);
    // takeFirst also removes the page, so the list that is sorted next holds the writers' pages
    // alone.
    QCOMPARE(seeds.takeFirst(), 100);
    // Which of the two writers comes first in a round is left open, so the order is removed before
    // comparing. A damaged page would sort to the front as -1 and differ from the expected 0.
    std::sort(seeds.begin(), seeds.end());
    QList<int> expected;
    for (int i = 0; i < 2 * Rounds; ++i)
        expected << i;
    QCOMPARE(seeds, expected);
}

// The source holds the seeds 11, 12 and 13. TIFF and DCX targets must receive the three in order,
// while GIF and BMP take the shown page after a question.
void TestImageCommit::multiPageSource_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<CommitMode>("mode");
    QTest::addColumn<int>("existingSeed");    // the one page of an existing target, or -1
    QTest::addColumn<int>("shownPage");       // 0-based
    QTest::addColumn<bool>("pageFromWindow"); // the window hands over the shown page (seed 40)
    QTest::addColumn<QList<PromptAnswer>>("answers");
    QTest::addColumn<QStringList>("expectedBoxes");
    QTest::addColumn<QList<int>>("seedsAfter"); // empty: no target
    const auto New = CommitMode::New;
    const auto Append = CommitMode::Append;
    using A = PromptAnswer;
    const QList<A> none;
    const QString append = QStringLiteral("question | OK/Cancel | File already exists.  OK to append as a NEW PAGE?");
    // %1 is the format and %2 the page number as the user counts, so a 0-based shownPage of 1
    // appears as page 2.
    const QString onlyShown = QStringLiteral("question | OK/Cancel | page.tif has 3 pages, and a %1 file holds only "
                                             "one.  Only the page shown, page %2, will be filed.  OK to file that "
                                             "page alone?");
    QTest::newRow("tif: every page in order") << "tif" << New << -1 << 1 << false << none << QStringList{}
                                              << QList<int>{11, 12, 13};
    QTest::newRow("dcx: every page in order") << "dcx" << New << -1 << 0 << false << none << QStringList{}
                                              << QList<int>{11, 12, 13};
    QTest::newRow("TIFF under the source's name") << "TIFF" << New << -1 << 2 << false << none
                                                  << QStringList{"none | OK | DIR/A0001.tif"} << QList<int>{11, 12, 13};
    // The window's page has seed 40 and replaces the shown one in its place: 11, 12, 13 with page
    // 1 shown becomes 11, 40, 13. The other pages still come from the file.
    QTest::newRow("the shown page as the window shows it") << "tif" << New << -1 << 1 << true << none << QStringList{}
                                                           << QList<int>{11, 40, 13};
    QTest::newRow("tif append: after the file's pages") << "tif" << Append << 20 << 0 << false << none << QStringList{}
                                                        << QList<int>{20, 11, 12, 13};
    QTest::newRow("dcx append: after the file's pages") << "dcx" << Append << 20 << 0 << false << none << QStringList{}
                                                        << QList<int>{20, 11, 12, 13};
    QTest::newRow("tif new onto a file: asked, then every page") << "tif" << New << 20 << 0 << false << QList<A>{A::Ok}
                                                                 << QStringList{append} << QList<int>{20, 11, 12, 13};
    // Page index 1 of the source is the page with seed 12, and that is the one the GIF file must
    // hold.
    QTest::newRow("gif: only the shown page, agreed") << "gif" << New << -1 << 1 << false << QList<A>{A::Ok}
                                                      << QStringList{onlyShown.arg("GIF").arg(2)} << QList<int>{12};
    QTest::newRow("gif: the shown page from the window") << "gif" << New << -1 << 1 << true << QList<A>{A::Ok}
                                                         << QStringList{onlyShown.arg("GIF").arg(2)} << QList<int>{40};
    // Declining writes nothing and ends the commit as Declined, and the empty list stands for a
    // target that does not exist.
    QTest::newRow("bmp: declined, nothing written") << "bmp" << New << -1 << 0 << false << QList<A>{A::Cancel}
                                                    << QStringList{onlyShown.arg("BMP").arg(1)} << QList<int>{};
}

// Runs with Auto-Del on, so the same rows also show when a source with several pages may be
// deleted.
void TestImageCommit::multiPageSource()
{
    QFETCH(QString, format);
    QFETCH(CommitMode, mode);
    QFETCH(int, existingSeed);
    QFETCH(int, shownPage);
    QFETCH(bool, pageFromWindow);
    QFETCH(QList<PromptAnswer>, answers);
    QFETCH(QStringList, expectedBoxes);
    QFETCH(QList<int>, seedsAfter);
    AppState &state = m_home->state;
    state.indexing.CommitFormat = format;
    const QString src = source(QStringLiteral("page.tif"), 11, 3);
    const QString ext = format == u"TIFF" ? QStringLiteral(".tif") : u'.' + format;
    const QString target = m_docs + QStringLiteral("/A0001") + ext;
    // The existing page has seed 20 and must stay in front of the appended ones.
    if (existingSeed >= 0) {
        QString error;
        QVERIFY2(SaveFile(seededPage(existingSeed), target, SaveSettings{}, &error), qPrintable(error));
    }
    for (PromptAnswer a : answers)
        m_home->prompter.answer(a);
    m_home->prompter.acceptOkBoxes();

    CommitRequest r;
    r.mode = mode;
    r.fileName = QStringLiteral("A0001");
    r.sourcePath = src;
    r.pageIndex = shownPage;
    // Without a page from the window r.page stays as it was constructed, and the commit has to
    // read the shown page from the source file.
    if (pageFromWindow)
        r.page = seededPage(40);
    r.autoDelete = true;
    const CommitResult res = CommitImage(state, r);

    // Just the leading boxes are compared, because the GIF rows show a further warning that the
    // source was kept. That one is checked separately below.
    QCOMPARE(boxes(m_home->prompter, m_docs).mid(0, expectedBoxes.size()), expectedBoxes);
    QCOMPARE(m_home->prompter.pendingAnswers(), 0);
    if (seedsAfter.isEmpty()) {
        QCOMPARE(res.status, Status::Declined);
        QVERIFY(!QFile::exists(target));
        QCOMPARE(state.indexing.ChainAborted, true);
    } else {
        QCOMPARE(res.status, Status::Committed);
        QCOMPARE(pageSeeds(target), seedsAfter);
    }
    // Auto-Del takes the source only when every page of it was filed.
    const bool whole = seedsAfter.size() >= 3;
    QCOMPARE(QFile::exists(src), !whole);
    // The warning counts pages from 1, so shownPage 1 has to read "only page 2 was committed."
    if (res.committed() && !whole)
        QVERIFY2(m_home->prompter.texts().last().endsWith(QStringLiteral("only page %1 was committed.").arg(shownPage + 1)),
            qPrintable(m_home->prompter.texts().last()));
    // No half-built file is left beside the target.
    QCOMPARE(QDir(m_docs).entryList(QDir::Files | QDir::Hidden),
        seedsAfter.isEmpty() ? QStringList() : QStringList{QFileInfo(target).fileName()});
}

// The owner column has three cases: a name, an empty optional for no other record, and an optional
// holding an empty string for a record that has no name to show. The last one still has to ask,
// with "another record" in the text.
void TestImageCommit::appendToAnotherRecordsFile_data()
{
    QTest::addColumn<CommitMode>("mode");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("sourcePages");
    QTest::addColumn<std::optional<QString>>("owner");
    QTest::addColumn<QList<PromptAnswer>>("answers");
    QTest::addColumn<QStringList>("expectedBoxes");
    QTest::addColumn<int>("pagesAfter"); // -1: the target as it was; 0: none
    using A = PromptAnswer;
    using Owner = std::optional<QString>;
    const QString water = QStringLiteral("question | Yes/No | A0001.tif belongs to the record of City Water Board. "
                                         "Append this page to it?");
    const QString append = QStringLiteral("question | OK/Cancel | File already exists.  OK to append as a NEW PAGE?");
    const QString create = QStringLiteral("question | OK/Cancel | File does not exist.  OK to create new file?");
    QTest::newRow("append: the record named, yes") << CommitMode::Append << true << 1 << Owner("City Water Board")
                                                   << QList<A>{A::Yes} << QStringList{water} << 2;
    QTest::newRow("append: the record named, no") << CommitMode::Append << true << 1 << Owner("City Water Board")
                                                  << QList<A>{A::No} << QStringList{water} << -1;
    // New onto an existing file first asks whether to append at all, and just then about the other
    // record. Both must be agreed to.
    QTest::newRow("new onto the file: both questions") << CommitMode::New << true << 1 << Owner("City Water Board")
                                                       << QList<A>{A::Ok, A::Yes} << QStringList{append, water} << 2;
    // One page is there and three are added, which makes 4; the question has to give the number of
    // pages that will be added.
    QTest::newRow("three pages") << CommitMode::Append << true << 3 << Owner("City Water Board") << QList<A>{A::Yes}
                                 << QStringList{"question | Yes/No | A0001.tif belongs to the record of City Water "
                                                "Board. Append these 3 pages to it?"}
                                 << 4;
    QTest::newRow("a record with nothing but its file") << CommitMode::Append << true << 1 << Owner(QString())
                                                        << QList<A>{A::Yes}
                                                        << QStringList{"question | Yes/No | A0001.tif belongs to "
                                                                       "another record. Append this page to it?"}
                                                        << 2;
    QTest::newRow("no other record: no question") << CommitMode::Append << true << 1 << Owner() << QList<A>{}
                                                  << QStringList{} << 2;
    // The callback would name an owner here too, but without a file there is nothing to protect,
    // so the one question is about creating it.
    QTest::newRow("a new file is nobody's") << CommitMode::Append << false << 1 << Owner("City Water Board")
                                            << QList<A>{A::Ok} << QStringList{create} << 1;
}

// Gives the request a callback that names the owner of a file and checks when it is consulted and
// how its answer becomes a question. acceptOkBoxes is not called, so the row's own answers are
// what the boxes are met with.
void TestImageCommit::appendToAnotherRecordsFile()
{
    QFETCH(CommitMode, mode);
    QFETCH(bool, targetExists);
    QFETCH(int, sourcePages);
    QFETCH(std::optional<QString>, owner);
    QFETCH(QList<PromptAnswer>, answers);
    QFETCH(QStringList, expectedBoxes);
    QFETCH(int, pagesAfter);
    AppState &state = m_home->state;
    state.indexing.CommitFormat = QStringLiteral("tif");
    const QString src = source(QStringLiteral("page.tif"), 11, sourcePages);
    const QString target = m_docs + QStringLiteral("/A0001.tif");
    if (targetExists) {
        QString error;
        QVERIFY2(SaveFile(seededPage(20), target, SaveSettings{}, &error), qPrintable(error));
    }
    const QByteArray before = readBytes(target);
    for (PromptAnswer a : answers)
        m_home->prompter.answer(a);

    QStringList askedAbout;
    CommitRequest r;
    r.mode = mode;
    r.fileName = QStringLiteral("A0001");
    r.sourcePath = src;
    // Notes the path on each call. It must be called once with the full target path when the file
    // exists, and not at all when it does not.
    r.otherRecordOf = [&](const QString &path) {
        askedAbout << path;
        return owner;
    };
    const CommitResult res = CommitImage(state, r);

    QCOMPARE(boxes(m_home->prompter, m_docs), expectedBoxes);
    QCOMPARE(m_home->prompter.pendingAnswers(), 0);
    QCOMPARE(askedAbout, targetExists ? QStringList{target} : QStringList{});
    if (pagesAfter < 0) {
        QCOMPARE(res.status, Status::Declined);
        // Refusing to add to another record's file counts as a declined commit: the chain is
        // aborted and the file keeps its bytes.
        QCOMPARE(state.indexing.ChainAborted, true);
        QCOMPARE(readBytes(target), before);
    } else {
        QCOMPARE(res.status, Status::Committed);
        QCOMPARE(pageCount(target), pagesAfter);
    }
}

// What can be undone depends on what the commit did. A file it created is removed and pages it
// appended are cut off, but the content of a file it replaced no longer exists, so that file
// stays.
void TestImageCommit::undoTakesTheCommitBack_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<CommitMode>("mode");
    QTest::addColumn<int>("sourcePages");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<QList<PromptAnswer>>("answers");
    QTest::addColumn<QString>("message");       // after the commit's own boxes; DIR for the directory
    QTest::addColumn<QList<int>>("seedsAfter"); // empty: the target is gone
    using A = PromptAnswer;
    QTest::newRow("new tif removed") << "tif" << CommitMode::New << 1 << false << QList<A>{}
                                     << "The record was not stored, so DIR/A0001.tif was removed again." << QList<int>{};
    QTest::newRow("new file of three pages removed") << "dcx" << CommitMode::New << 3 << false << QList<A>{}
                                                     << "The record was not stored, so DIR/A0001.dcx was removed again."
                                                     << QList<int>{};
    QTest::newRow("copy removed") << "COPY" << CommitMode::New << 1 << false << QList<A>{}
                                  << "The record was not stored, so DIR/A0001.tif was removed again." << QList<int>{};
    QTest::newRow("appended page cut off") << "tif" << CommitMode::Append << 1 << true << QList<A>{}
                                           << "The record was not stored, so the page added to DIR/A0001.tif came off again."
                                           << QList<int>{20};
    // Page 20 was there before and the pages 11, 12 and 13 were added behind it, so after the undo
    // {20} must remain.
    QTest::newRow("three appended pages cut off") << "dcx" << CommitMode::New << 3 << true << QList<A>{A::Ok}
                                                  << "The record was not stored, so the 3 pages added to DIR/A0001.dcx "
                                                     "came off again."
                                                  << QList<int>{20};
    // The undo cannot bring back page 20, so the file keeps page 11 and the message says so.
    QTest::newRow("a replaced file stays") << "gif" << CommitMode::New << 1 << true << QList<A>{A::Yes}
                                           << "The record was not stored.  DIR/A0001.gif was already written over by "
                                              "the commit and stays as it is now."
                                           << QList<int>{11};
}

// Commits with the deletion of the source deferred, as the chains do, and then takes the commit
// back as if storing the record had failed.
void TestImageCommit::undoTakesTheCommitBack()
{
    QFETCH(QString, format);
    QFETCH(CommitMode, mode);
    QFETCH(int, sourcePages);
    QFETCH(bool, targetExists);
    QFETCH(QList<PromptAnswer>, answers);
    QFETCH(QString, message);
    QFETCH(QList<int>, seedsAfter);
    AppState &state = m_home->state;
    state.indexing.CommitFormat = format;
    const QString src = source(QStringLiteral("page.tif"), 11, sourcePages);
    const QString target = m_docs + QStringLiteral("/A0001") + (format == u"COPY" ? QStringLiteral(".tif") : u'.' + format);
    if (targetExists) {
        QString error;
        QVERIFY2(SaveFile(seededPage(20), target, SaveSettings{}, &error), qPrintable(error));
    }
    for (PromptAnswer a : answers)
        m_home->prompter.answer(a);
    m_home->prompter.acceptOkBoxes();
    CommitRequest r;
    r.mode = mode;
    r.fileName = QStringLiteral("A0001");
    r.sourcePath = src;
    r.autoDelete = true;
    r.deferAutoDelete = true;
    const CommitResult res = CommitImage(state, r);
    QCOMPARE(res.status, Status::Committed);
    // The result has to remember that the deletion is still to be done, because the decision falls
    // after CommitImage has returned.
    QVERIFY(res.autoDeletePending);
    QVERIFY(QFile::exists(src)); // Auto-Del waits for the record
    // Drops the commit's own questions, so that the comparison below sees the one box of the undo.
    m_home->prompter.clear();

    const bool back = UndoCommit(state, res);

    // The undo reports success in each row but the replaced file's, whose message is the one
    // containing "stays".
    QCOMPARE(back, !message.contains(QStringLiteral("stays")));
    QCOMPARE(boxes(m_home->prompter, m_docs), QStringList{"exclamation | OK | " + message});
    if (seedsAfter.isEmpty())
        QVERIFY(!QFile::exists(target));
    else
        QCOMPARE(pageSeeds(target), seedsAfter);
    // The deferred deletion must not be carried out by the undo: after the target is gone, the
    // source is the remaining copy of the page.
    QVERIFY(QFile::exists(src));
    const QStringList left = QDir(m_docs).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, seedsAfter.isEmpty() ? QStringList() : QStringList{QFileInfo(target).fileName()});
}

void TestImageCommit::undoLeavesAChangedFileAlone()
{
    // Another writer added a page after the commit: neither the new file nor the pages behind
    // the commit's may be taken away then.
    AppState &state = m_home->state;
    state.indexing.CommitFormat = QStringLiteral("tif");
    m_home->prompter.acceptOkBoxes();
    const QString src = source(QStringLiteral("page.tif"), 11);
    CommitRequest r;
    r.fileName = QStringLiteral("A0001");
    r.sourcePath = src;
    const CommitResult made = CommitImage(state, r);
    QCOMPARE(made.change, CommitResult::Change::Created);
    QString why;
    // The file now holds the seeds 11 and 30. Undoing the creation by removing the file would take
    // the other writer's page 30 with it, so UndoCommit must return false.
    QVERIFY(appendFromHere(m_docs, QStringLiteral("A0001"), QStringLiteral("tif"), 30, &why));
    QVERIFY(!UndoCommit(state, made));
    QCOMPARE(pageSeeds(made.target), (QList<int>{11, 30}));
    QVERIFY2(m_home->prompter.texts().last().contains(QStringLiteral("could not be removed again: it was changed")),
        qPrintable(m_home->prompter.texts().last()));

    // The second half tries the same with an append: the commit finds 2 pages and adds seed 11 as
    // the third.
    r.mode = CommitMode::Append;
    const CommitResult added = CommitImage(state, r);
    QCOMPARE(added.change, CommitResult::Change::Appended);
    QCOMPARE(added.pagesBefore, 2);
    QVERIFY(appendFromHere(m_docs, QStringLiteral("A0001"), QStringLiteral("tif"), 31, &why));
    // Going back to pagesBefore would cut the file to 2 pages and lose page 31 along with the
    // commit's own, so all four pages must stay.
    QVERIFY(!UndoCommit(state, added));
    QCOMPARE(pageSeeds(made.target), (QList<int>{11, 30, 11, 31}));
    QVERIFY2(m_home->prompter.texts().last().contains(QStringLiteral("could not be taken off again")),
        qPrintable(m_home->prompter.texts().last()));
}

// Calls CompleteAutoDelete directly, the step that follows once the record is stored. The source
// has two pages and both are filed, so nothing speaks against deleting it.
void TestImageCommit::deferredAutoDelete()
{
    AppState &state = m_home->state;
    state.indexing.CommitFormat = QStringLiteral("tif");
    m_home->prompter.acceptOkBoxes();
    const QString src = source(QStringLiteral("page.tif"), 11, 2);
    CommitRequest r;
    r.fileName = QStringLiteral("A0001");
    r.sourcePath = src;
    r.autoDelete = true;
    r.deferAutoDelete = true;
    // Not const, since CompleteAutoDelete changes the result: it sets sourceDeleted, which was
    // still false after the commit.
    CommitResult res = CommitImage(state, r);
    QCOMPARE(res.status, Status::Committed);
    QVERIFY(QFile::exists(src));
    QVERIFY(!res.sourceDeleted);
    CompleteAutoDelete(state, res);
    QVERIFY(res.sourceDeleted);
    QVERIFY(!QFile::exists(src));
    QCOMPARE(state.indexing.ChainAborted, false);
    // Once only.
    CompleteAutoDelete(state, res);
    // No box may have been shown at any point, so the second call must not complain that the
    // source no longer exists.
    QVERIFY(m_home->prompter.texts().isEmpty());
}

// The --append case is taken out before Qt Test sees the arguments, as it would reject an option
// it does not know. The application object comes first because the argument list, and the program
// path that concurrentAppends uses to start its children, are read through it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == u"--append")
        return runAppendChild(args);
    TestImageCommit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_imagecommit.moc"

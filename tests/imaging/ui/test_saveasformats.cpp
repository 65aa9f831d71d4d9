/*
 * Saves pictures through Saveasform with SaveFile as its saver, then examines the files that
 * result. Written files are opened again with ImageDocument and, in the format test, also read by
 * a separate command-line program. The failure test first writes a good file, then makes its
 * folder full or the file read-only, and compares the folder before and after the refused save.
 * The saver lambdas turn the append flag of the window into SaveSettings.AppendPage, so
 * save(false) and save(true) differ only in that field.
 */
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imaging/ui/saveasform.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Every written format, saved from the Save As window, reads back through the engine and
// through an independent tool.
class TestSaveAsFormats : public QObject {
    Q_OBJECT
private slots:
    void writtenFormatsReadBack_data();
    void writtenFormatsReadBack();
    void appendAddsPages();
    void failedSaveKeepsTheFile_data();
    void failedSaveKeepsTheFile();
};

namespace {

// The page measures 320 by 240, and the checks on the written files expect these two numbers, so a
// change here has to be made there too. Drawing text needs the application object, which
// QTEST_MAIN creates.
QImage samplePage()
{
    QImage page(320, 240, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.fillRect(20, 20, 120, 80, QColor(200, 30, 30));
    p.fillRect(180, 120, 100, 90, QColor(20, 40, 180));
    p.setPen(Qt::black);
    p.drawText(20, 200, QStringLiteral("Papyrion sample page"));
    return page;
}

// Asks a tool of its own to read the file and returns what it says of the picture; the tools
// are installed by the set-up script.
QString independentToolReads(const QString &path)
{
    QProcess p;
    // An .img file is converted by gemtopnm, whose output begins with the size, while gm identify
    // prints a line describing the file.
    if (path.endsWith(QLatin1String(".img")))
        p.start(QStringLiteral("gemtopnm"), {path});
    else
        p.start(QStringLiteral("gm"), {QStringLiteral("identify"), path});
    // waitForFinished also returns false when the program could not be started. Each failure
    // becomes a text in place of the size, and the caller shows it when its check fails.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    // A PNM header is "P4", the width and the height; identify prints WIDTHxHEIGHT.
    const QByteArray out = p.readAllStandardOutput().left(200);
    // With the line breaks turned into blanks, a header "P4", "320 240" reads "P4 320 240", and
    // the caller can look for "320 240". The output is cut to 200 bytes because picture data
    // follows the header.
    return QString::fromLatin1(out).replace(u'\n', u' ');
}

} // namespace

void TestSaveAsFormats::writtenFormatsReadBack_data()
{
    QTest::addColumn<QString>("name");
    // The name serves as both row label and file name, and its extension is the only thing that
    // differs between the rows.
    for (const char *n : {"scan.tif", "scan.dcx", "scan.gif", "scan.jpg", "scan.bmp", "scan.pcx",
             "scan.eps", "scan.tga", "scan.img"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

void TestSaveAsFormats::writtenFormatsReadBack()
{
    QFETCH(QString, name);
    TestHome home;
    home.state.preferences.LastImageDirectory = home.dir.path();
    const QImage page = samplePage();
    Saveasform save(home.state, nullptr);
    save.setSaver([&](const QString &target, bool append, QString *error) {
        SaveSettings settings;
        settings.SaveSettingB = 2;
        settings.SaveSettingA = 5;
        settings.AppendPage = append ? 1 : 0;
        return SaveFile(page, target, settings, error);
    });
    save.show();
    save.fileNameBox()->setText(name);
    save.save(false);
    // The prompts are checked first, so a failed save is reported with the message the window gave
    // and not as a missing file later.
    QVERIFY2(home.prompter.records().isEmpty(), qPrintable(home.prompter.texts().join("; ")));
    QVERIFY(!save.isVisible());

    const QString path = home.path(name);
    QString error;
    // A null document means that opening failed, and error then holds the text for the report.
    auto doc = ImageDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->pageCount(), 1);
    const QImage back = doc->page(0, &error);
    QVERIFY2(!back.isNull(), qPrintable(error));
    if (!name.endsWith(".eps")) // a drawing is rendered at the resolution of its reader
        QCOMPARE(back.size(), page.size());

    const QString told = independentToolReads(path);
    // PNM separates width and height by a blank, identify by an x. For EPS only the format name PS
    // is looked for, since its pixel size depends on the resolution it is read at.
    const QString size = name.endsWith(".img") ? QStringLiteral("320 240") : QStringLiteral("320x240");
    if (name.endsWith(".eps"))
        QVERIFY2(told.contains(QStringLiteral(" PS ")), qPrintable(told));
    else
        QVERIFY2(told.contains(size), qPrintable(told));
}

void TestSaveAsFormats::appendAddsPages()
{
    TestHome home;
    home.state.preferences.LastImageDirectory = home.dir.path();
    const QImage page = samplePage();
    Saveasform save(home.state, nullptr);
    save.setSaver([&](const QString &target, bool append, QString *error) {
        SaveSettings settings;
        settings.AppendPage = append ? 1 : 0;
        return SaveFile(page, target, settings, error);
    });
    // TIF and DCX are the two formats that the window's append is tried with here.
    for (const QString &name : {QStringLiteral("book.tif"), QStringLiteral("book.dcx")}) {
        save.show();
        save.fileNameBox()->setText(name);
        save.save(false);
        // The window hides after each successful save and is shown again, but the name is not
        // typed again, so the box has to keep it.
        save.show();
        save.save(true);
        save.show();
        save.save(true);
        QString error;
        auto doc = ImageDocument::open(home.path(name), &error);
        QVERIFY2(doc, qPrintable(error));
        // One page from the plain save and two from the appends make three.
        QCOMPARE(doc->pageCount(), 3);
    }
    QVERIFY(home.prompter.records().isEmpty());
}

// A save that cannot be done (a full disk, a read-only file) says so naming the file and the
// cause, leaves the window open and the file byte for byte as it was, and nothing beside it.
void TestSaveAsFormats::failedSaveKeepsTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("append");
    QTest::addColumn<bool>("diskFull");
    // The cause is a fragment that the message must contain, next to the full path of the file.
    QTest::addColumn<QString>("cause");
    QTest::newRow("OK, disk full") << "scan.tif" << false << true << "the disk is full";
    QTest::newRow("append TIF, disk full") << "scan.tif" << true << true << "the disk is full";
    QTest::newRow("append DCX, disk full") << "scan.dcx" << true << true << "the disk is full";
    QTest::newRow("OK, read-only file") << "scan.tif" << false << false << "the file is read-only";
    QTest::newRow("append, read-only file") << "scan.tif" << true << false << "the file is read-only";
}

void TestSaveAsFormats::failedSaveKeepsTheFile()
{
    QFETCH(QString, name);
    QFETCH(bool, append);
    QFETCH(bool, diskFull);
    QFETCH(QString, cause);
    TestHome home;
    const QString folder = home.path("scans");
    QVERIFY(QDir().mkdir(folder));
    // Declared after home, so the small disk is released before the temporary folder that holds
    // it.
    std::unique_ptr<SmallDisk> disk;
    if (diskFull) {
        // 4 << 20 is 4,194,304 bytes. Where such a disk cannot be set up, the row is skipped with
        // the reason and does not fail.
        disk = std::make_unique<SmallDisk>(folder, 4 << 20);
        if (!disk->skipReason().isEmpty())
            QSKIP(qPrintable(disk->skipReason()));
    }
    const QString path = QDir(folder).filePath(name);
    QString error;
    // The first file has to be written while there is still room and permission; only then is the
    // disk filled or the file made read-only.
    QVERIFY2(SaveFile(samplePage(), path, SaveSettings{}, &error), qPrintable(error));
    if (disk)
        QVERIFY(disk->fill());
    else
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // A file that cannot be opened gives an empty digest, so a file lost in the save differs from
    // the one measured before.
    auto digest = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    };
    const QByteArray before = digest();
    // Hidden entries are listed too, so a temporary file left behind by the failed save changes
    // the list.
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    home.state.preferences.LastImageDirectory = folder;
    home.prompter.acceptOkBoxes();
    // A page of noise, which no compression makes small enough to fit in what is left.
    QImage noise(1200, 1200, QImage::Format_RGB32);
    // The pixels follow from x and y alone, so each run saves the same page. The remainders keep
    // each channel below 256. At three bytes a pixel the page takes 4,320,000 bytes, more than the
    // whole small disk.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * 31 + y * 17) % 253, (x ^ y) % 255));
    Saveasform save(home.state, nullptr);
    save.setSaver([&](const QString &target, bool toEnd, QString *why) {
        SaveSettings settings;
        settings.AppendPage = toEnd ? 1 : 0;
        return SaveFile(noise, target, settings, why);
    });
    save.show();
    save.fileNameBox()->setText(name);
    save.save(append);
    // acceptOkBoxes does not limit how many prompts are answered, so the count is checked here:
    // one failed save gives one message.
    QCOMPARE(home.prompter.records().size(), 1);
    const QString told = home.prompter.texts().first();
    QVERIFY2(told.contains(cause) && told.contains(path), qPrintable(told));
    QVERIFY(save.isVisible());
    QCOMPARE(digest(), before);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);
}

QTEST_MAIN(TestSaveAsFormats)
#include "test_saveasformats.moc"

// A file replaced through a temporary file beside it: the old file stays byte for byte as it was
// whatever goes wrong (a full disk, a read-only file or folder), the failure names the file and
// the cause, and nothing is left beside it.
#include "common/filewriting.h"
#include "common/inifile.h"
#include "common/replacefile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the word "missing" for a file that cannot be opened, so a comparison with the expected
// bytes fails visibly instead of mistaking a lost file for an empty one.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

// Cuts an existing file to nothing before writing. The file is closed when f goes out of scope, so
// the bytes are out once the function has returned.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Hidden and system entries are included, so a temporary file left behind shows up whatever its
// name; sorting makes two listings comparable.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// stat follows links, so a link reports the mode of its target. The mask drops the file type and
// keeps the permission bits; -1 for a failure cannot equal any real mode.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Passed through the data table as int and cast back in the test.
enum class Fault { DiskFull,
    ReadOnlyFile,
    ReadOnlyFolder };

} // namespace

class TestReplaceFile : public QObject {
    Q_OBJECT
private slots:
    void replacesKeepingPermissionsAndLinks();
    void keepBothTakesTheNextFreeName();
    void faultLeavesTheOldFile_data();
    void faultLeavesTheOldFile();
    void settingsOnAFullDiskStayAsTheyWere();
    void sameFileFollowsLinks();
};

void TestReplaceFile::replacesKeepingPermissionsAndLinks()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("letter.txt"));
    const QString link = dir.filePath(QStringLiteral("shortcut.txt"));
    QVERIFY(writeFile(file, "old"));
    // 0640 is not what a new file gets under the usual umask of 022, which would be 0644, so a
    // replacement that forgets to copy the mode is noticed.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
    QVERIFY(QFile::link(file, link));

    // Opened through the link on purpose: the new content has to land in letter.txt, and renaming
    // over the given path would turn the link into a plain file.
    ReplaceFile out(link);
    QVERIFY2(out.open(), qPrintable(out.errorString()));
    QVERIFY(out.write("new "));
    QVERIFY(out.write(QByteArray("content")));
    // Nothing is in place before the commit.
    QCOMPARE(contents(file), QByteArray("old"));
    QVERIFY2(out.commit(), qPrintable(out.errorString()));
    // The path reported is that of the real file behind the link. The canonical form is compared
    // because the temporary folder's own path may contain links as well.
    QCOMPARE(out.path(), QFileInfo(file).canonicalFilePath());
    QCOMPARE(contents(file), QByteArray("new content"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(modeOf(file), 0640);
    QCOMPARE(namesIn(dir.path()), (QStringList{QStringLiteral("letter.txt"), QStringLiteral("shortcut.txt")}));
}

void TestReplaceFile::keepBothTakesTheNextFreeName()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("letter.pdf"));
    QVERIFY(writeFile(pdf, "mine"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("letter (2).pdf")), "mine too"));
    // letter.pdf and letter (2).pdf are taken, so the first round gets (3). That file then exists,
    // and the second round has to go on to (4).
    for (const char *expected : {"letter (3).pdf", "letter (4).pdf"}) {
        ReplaceFile out(pdf, ReplaceFile::Existing::KeepBoth);
        QVERIFY2(out.open(), qPrintable(out.errorString()));
        QVERIFY(out.write("printed"));
        QVERIFY2(out.commit(), qPrintable(out.errorString()));
        QCOMPARE(out.path(), dir.filePath(QString::fromLatin1(expected)));
        QCOMPARE(contents(out.path()), QByteArray("printed"));
    }
    QCOMPARE(contents(pdf), QByteArray("mine"));
    // A name not taken yet is used as it is.
    ReplaceFile fresh(dir.filePath(QStringLiteral("new.pdf")), ReplaceFile::Existing::KeepBoth);
    // The && keeps the required order of open, write and commit, and stops at the first that
    // fails.
    QVERIFY(fresh.open() && fresh.write("x") && fresh.commit());
    QCOMPARE(fresh.path(), dir.filePath(QStringLiteral("new.pdf")));
}

void TestReplaceFile::faultLeavesTheOldFile_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("cause");
    QTest::newRow("disk full") << int(Fault::DiskFull) << "the disk is full";
    QTest::newRow("read-only file") << int(Fault::ReadOnlyFile) << "the file is read-only";
    QTest::newRow("read-only folder") << int(Fault::ReadOnlyFolder) << "you may not write in the folder";
}

// Writes an old file, brings about one fault, tries to replace the file and then compares content
// and folder listing with what was there before. The fault has to come after the old file, which
// could not be written otherwise.
void TestReplaceFile::faultLeavesTheOldFile()
{
    QFETCH(int, fault);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    // Stays null for the two permission faults. Being declared after dir, it is destroyed before
    // it, while the folder it was made on still exists.
    std::unique_ptr<SmallDisk> disk;
    if (Fault(fault) == Fault::DiskFull) {
        disk = std::make_unique<SmallDisk>(folder, 1 << 20);
        if (!disk->skipReason().isEmpty())
            QSKIP(qPrintable(disk->skipReason()));
    }
    if (Fault(fault) == Fault::ReadOnlyFolder && ::geteuid() == 0)
        QSKIP("the test runs as root, whom a folder's permissions do not stop (the command-line writers check it as "
              "another user)");
    // Runs however the test ends, including a failed QVERIFY, which returns at once. Without write
    // permission on the folder the temporary directory could not delete the file inside it.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    const QString file = QDir(folder).filePath(QStringLiteral("kept.dat"));
    const QByteArray old(3000, 'o');
    QVERIFY(writeFile(file, old));
    if (disk)
        QVERIFY(disk->fill());
    // Renaming over a file needs permission on the folder only, so the rename itself would not
    // stop here; the refusal has to come from looking at the file's own permissions.
    if (Fault(fault) == Fault::ReadOnlyFile)
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    if (Fault(fault) == Fault::ReadOnlyFolder)
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Taken after the disk was filled, so whatever the filling put into the folder is part of the
    // comparison.
    const QStringList before = namesIn(folder);

    {
        // The inner block destroys out before the folder is listed, so the check below also covers
        // what its destructor cleans up.
        ReplaceFile out(file);
        // The fault may show at any of the three steps: a read-only folder takes no new file,
        // while a full disk may be noticed only when data is written out. The test asks only that
        // the chain as a whole fails.
        const bool done = out.open() && out.write(QByteArray(200000, 'n')) && out.commit();
        QVERIFY(!done);
        QVERIFY2(out.errorString().contains(cause), qPrintable(out.errorString()));
        QVERIFY2(out.errorString().contains(file), qPrintable(out.errorString()));
    }
    QCOMPARE(contents(file), old);
    QCOMPARE(namesIn(folder), before);
}

// Settings are written through the same replacement; a full disk once cut them to nothing.
void TestReplaceFile::settingsOnAFullDiskStayAsTheyWere()
{
    QTemporaryDir dir;
    SmallDisk disk(dir.path(), 1 << 20);
    if (!disk.skipReason().isEmpty())
        QSKIP(qPrintable(disk.skipReason()));
    const QString path = dir.filePath(QStringLiteral("papyrion.ini"));
    // With the 300 entries added below, the file comes to about 13,700 bytes, more than three
    // blocks of 4096.
    QByteArray settings = "[Papyrion]\nDocumentDirectory=/archive/documents\n";
    // Long enough that its rewrite needs a block of its own.
    for (int i = 0; i < 300; ++i)
        settings += "Entry" + QByteArray::number(i) + "=a value that fills the file a little\n";
    QVERIFY(writeFile(path, settings));
    QVERIFY(disk.fill());
    const IniFile ini(path);
    QVERIFY(!ini.write(QStringLiteral("Papyrion"), QStringLiteral("DocumentDirectory"), QStringLiteral("/elsewhere")));
    QCOMPARE(contents(path), settings);
    // filler is what filling the disk left there; beside it only the settings file may remain.
    QCOMPARE(namesIn(dir.path()), (QStringList{QStringLiteral("filler"), QStringLiteral("papyrion.ini")}));
    disk.makeRoom();
    // The same IniFile object is used again after its failed write, so a failure must not leave it
    // unusable.
    QVERIFY(ini.write(QStringLiteral("Papyrion"), QStringLiteral("DocumentDirectory"), QStringLiteral("/elsewhere")));
    QCOMPARE(ini.read(QStringLiteral("Papyrion"), QStringLiteral("DocumentDirectory"), QString(), 256),
        QStringLiteral("/elsewhere"));
}

void TestReplaceFile::sameFileFollowsLinks()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.tif"));
    QVERIFY(writeFile(a, "x"));
    // Same content as a.tif but a different file: SameFile has to compare identity, not bytes.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("b.tif")), "x"));
    QVERIFY(QFile::link(a, dir.filePath(QStringLiteral("link.tif"))));
    // A hard link is a second name for the same file and has no target to resolve, so comparing
    // cleaned-up paths would miss it.
    QVERIFY(::link(QFile::encodeName(a).constData(), QFile::encodeName(dir.filePath(QStringLiteral("hard.tif"))).constData()) == 0);
    QVERIFY(SameFile(a, a));
    QVERIFY(SameFile(a, dir.filePath(QStringLiteral("link.tif"))));
    QVERIFY(SameFile(dir.filePath(QStringLiteral("hard.tif")), a));
    QVERIFY(!SameFile(a, dir.filePath(QStringLiteral("b.tif"))));
    // A file that does not exist is the same as no other, and asking about it is no error.
    QVERIFY(!SameFile(a, dir.filePath(QStringLiteral("missing.tif"))));
}

QTEST_GUILESS_MAIN(TestReplaceFile)
#include "test_replacefile.moc"

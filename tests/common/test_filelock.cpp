#include "common/filelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The test program doubles as the other process: "--hold PATH MS MARKER" takes the lock, says
// "locked", keeps it MS milliseconds, writes MARKER and lets go; "--make PATH MS MARKER" does the
// same for a file not made yet, which it makes as a writer does, through a new file renamed into
// place, before it sleeps; "--try PATH MS" exits 0 when it gets the lock within MS milliseconds,
// 1 when not, and says why on stderr.
int runChild(const QStringList &args)
{
    if (args.size() >= 4 && args.at(0) == u"--make") {
        FileLock lock(args.at(1), 5000);
        if (!lock.isLocked() || QFile::exists(args.at(1)))
            return 2;
        QFile made(args.at(1) + QStringLiteral(".new"));
        if (!made.open(QIODevice::WriteOnly) || made.write("made") != 4 || !made.flush())
            return 3;
        FileLock::keepThroughReplace(args.at(1), made.handle());
        if (std::rename(QFile::encodeName(made.fileName()).constData(), QFile::encodeName(args.at(1)).constData()) != 0)
            return 3;
        made.close();
        std::fputs("locked\n", stdout);
        std::fflush(stdout);
        QThread::msleep(args.at(2).toULong());
        QFile marker(args.at(3));
        if (!marker.open(QIODevice::WriteOnly))
            return 3;
        return 0;
    }
    if (args.size() >= 4 && args.at(0) == u"--hold") {
        FileLock lock(args.at(1), 5000);
        if (!lock.isLocked())
            return 2;
        std::fputs("locked\n", stdout);
        std::fflush(stdout);
        QThread::msleep(args.at(2).toULong());
        QFile marker(args.at(3));
        if (!marker.open(QIODevice::WriteOnly))
            return 3;
        marker.close();
        return 0;
    }
    if (args.size() >= 3 && args.at(0) == u"--try") {
        FileLock lock(args.at(1), args.at(2).toInt());
        std::fputs(qPrintable(lock.errorString()), stderr);
        return lock.isLocked() ? 0 : 1;
    }
    return 4;
}

// Whether another thread of this process gets the lock within the time.
bool lockedFromThread(const QString &path, int timeoutMs, QString *error = nullptr)
{
    return std::async(std::launch::async, [&] {
        FileLock lock(path, timeoutMs);
        if (error)
            *error = lock.errorString();
        return lock.isLocked();
    }).get();
}

// With asAnotherUser, a process of root runs the other process as "nobody", so that what
// the folder's and the file's permissions forbid is forbidden to it.
bool lockedFromProcess(const QString &path, int timeoutMs, bool asAnotherUser = false, QString *error = nullptr)
{
    QProcess p;
    if (asAnotherUser && ::geteuid() == 0) {
        p.setChildProcessModifier([] {
            const gid_t nogroup = 65534;
            if (::setgroups(1, &nogroup) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0)
                ::_exit(5);
        });
    }
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--try"), path, QString::number(timeoutMs)});
    const bool finished = p.waitForFinished(30000);
    if (error)
        *error = QString::fromLocal8Bit(p.readAllStandardError());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A process that holds the lock on path until it is killed or the time is up.
bool startHolder(QProcess &holder, const QString &path, const char *mode = "--hold", int holdMs = 60000)
{
    holder.start(QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(mode), path, QString::number(holdMs), path + QStringLiteral(".released")});
    return holder.waitForReadyRead(30000) && holder.readLine().trimmed() == "locked";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestFileLock : public QObject {
    Q_OBJECT
private slots:
    void excludesOthers_data();
    void excludesOthers();
    void waitsForProcessThatHoldsIt();
    void sameThreadNests();
    void survivesReplaceByRename();
    void fileNotMadeYet();
    void leavesNothingBehind();
    void worksWhereNoLockFileCouldBeMade_data();
    void worksWhereNoLockFileCouldBeMade();
    void removesLockFilesOfKilledRuns();
    void oneLockForEveryPathToTheFile();
    void reportsWhyItFailed();

private:
    QTemporaryDir m_dir;
};

void TestFileLock::excludesOthers_data()
{
    QTest::addColumn<bool>("otherProcess");
    QTest::addColumn<bool>("exists");
    QTest::newRow("another thread") << false << true;
    QTest::newRow("another process") << true << true;
    QTest::newRow("another thread, file not made yet") << false << false;
    QTest::newRow("another process, file not made yet") << true << false;
}

void TestFileLock::excludesOthers()
{
    QFETCH(bool, otherProcess);
    QFETCH(bool, exists);
    const QString target = m_dir.filePath(QStringLiteral("held-%1-%2.tif").arg(otherProcess).arg(exists));
    if (exists)
        writeFile(target, "page");
    auto other = [&](int timeoutMs) {
        return otherProcess ? lockedFromProcess(target, timeoutMs) : lockedFromThread(target, timeoutMs);
    };
    {
        FileLock lock(target, 1000);
        QVERIFY2(lock.isLocked(), qPrintable(lock.errorString()));
        QVERIFY(lock.errorString().isEmpty());
        QVERIFY(!other(200));
    }
    QVERIFY(other(200));
    QCOMPARE(QFile::exists(target), exists);
}

void TestFileLock::waitsForProcessThatHoldsIt()
{
    const QString target = m_dir.filePath(QStringLiteral("wait.dcx"));
    writeFile(target, "page");
    const QString marker = m_dir.filePath(QStringLiteral("released"));
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--hold"), target, QStringLiteral("300"), marker});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
    {
        FileLock lock(target, 20000);
        QVERIFY2(lock.isLocked(), qPrintable(lock.errorString()));
        // Got only after the holder had finished its work.
        QVERIFY(QFile::exists(marker));
    }
    QVERIFY(holder.waitForFinished(30000));
    QCOMPARE(holder.exitCode(), 0);
}

void TestFileLock::sameThreadNests()
{
    const QString target = m_dir.filePath(QStringLiteral("nest.tif"));
    writeFile(target, "page");
    FileLock outer(target, 1000);
    QVERIFY(outer.isLocked());
    {
        FileLock inner(target, 0);
        QVERIFY2(inner.isLocked(), qPrintable(inner.errorString()));
        QVERIFY(!lockedFromThread(target, 100));
    }
    // The inner release does not let the outer lock go.
    QVERIFY(!lockedFromThread(target, 100));
    QVERIFY(!lockedFromProcess(target, 100));
    outer.unlock();
    QVERIFY(lockedFromThread(target, 100));
}

// A writer replaces the file by renaming a new one over it while it holds the lock: those who
// come after the rename open the new file and must still wait, and so must those that were
// already waiting on the old one.
void TestFileLock::survivesReplaceByRename()
{
    const QString target = m_dir.filePath(QStringLiteral("replaced.tif"));
    writeFile(target, "old");
    FileLock lock(target, 1000);
    QVERIFY(lock.isLocked());
    auto waiting = std::async(std::launch::async, [&] { return FileLock(target, 400).isLocked(); });
    const QString temp = m_dir.filePath(QStringLiteral("replaced.tmp"));
    {
        QFile f(temp);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("new");
        FileLock::keepThroughReplace(target, f.handle());
        QVERIFY(std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0);
    }
    QVERIFY(!lockedFromThread(target, 100));
    QVERIFY(!lockedFromProcess(target, 100));
    QVERIFY(!waiting.get());
    // The same thread takes the new file as the one it holds.
    {
        FileLock inner(target, 0);
        QVERIFY2(inner.isLocked(), qPrintable(inner.errorString()));
    }
    lock.unlock();
    QVERIFY(lockedFromProcess(target, 100));
}

// While a file is not there yet its folder is locked for it; a writer that makes the file keeps
// it locked until it lets go, whether the others came before or after the file appeared.
void TestFileLock::fileNotMadeYet()
{
    const QString target = m_dir.filePath(QStringLiteral("fresh.tif"));
    const QString dotted = m_dir.filePath(QStringLiteral("sub/../fresh.tif"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
    QVERIFY(!QFile::exists(target));
    QProcess holder;
    QVERIFY(startHolder(holder, target, "--make", 1500));
    QVERIFY(QFile::exists(target));
    QVERIFY(!lockedFromThread(dotted, 200));
    QVERIFY(!lockedFromProcess(target, 200));
    {
        FileLock lock(target, 20000);
        QVERIFY2(lock.isLocked(), qPrintable(lock.errorString()));
        QVERIFY(QFile::exists(target + QStringLiteral(".released")));
    }
    QVERIFY(holder.waitForFinished(30000));
    QCOMPARE(holder.exitCode(), 0);
    // Another file of the same folder is not kept waiting by one that exists.
    writeFile(m_dir.filePath(QStringLiteral("other.tif")), "page");
    FileLock lock(target, 1000);
    QVERIFY(lockedFromProcess(m_dir.filePath(QStringLiteral("other.tif")), 100));
}

// Nothing appears in the user's folder for the lock, and a holder that is killed leaves
// nothing that stands in the way of the next writer.
void TestFileLock::leavesNothingBehind()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("A0001.tif"));
    writeFile(target, "page");
    const QStringList before = entries(dir.path());
    {
        FileLock lock(target, 1000);
        QVERIFY(lock.isLocked());
        QCOMPARE(entries(dir.path()), before);
    }
    QCOMPARE(entries(dir.path()), before);

    for (const char *mode : {"--hold", "--make"}) {
        const QString held = dir.filePath(QString::fromLatin1(mode).mid(2) + QStringLiteral(".tif"));
        if (qstrcmp(mode, "--hold") == 0)
            writeFile(held, "page");
        QProcess holder;
        QVERIFY(startHolder(holder, held, mode));
        QVERIFY(!lockedFromThread(held, 50));
        holder.kill();
        QVERIFY(holder.waitForFinished(30000));
        FileLock again(held, 200);
        QVERIFY2(again.isLocked(), qPrintable(again.errorString()));
    }
    QCOMPARE(entries(dir.path()), QStringList({QStringLiteral("A0001.tif"), QStringLiteral("hold.tif"), QStringLiteral("make.tif")}));
}

void TestFileLock::worksWhereNoLockFileCouldBeMade_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("leftoverOfAnotherUser");
    QTest::newRow("writable file in a read-only folder") << "letter.tif" << 0555 << 0666 << false;
    QTest::newRow("name of 255 bytes") << QString(251, u'n') + QStringLiteral(".tif") << 0777 << 0666 << false;
    QTest::newRow("name of 250 bytes") << QString(246, u'n') + QStringLiteral(".tif") << 0555 << 0666 << false;
    QTest::newRow("another user's lock file left beside it") << "letter.tif" << 0777 << 0666 << true;
    // The writer is the one to refuse a file the user may not write, with its own reason.
    QTest::newRow("file the user may only read") << "letter.tif" << 0777 << 0444 << false;
}

void TestFileLock::worksWhereNoLockFileCouldBeMade()
{
    QFETCH(QString, name);
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, leftoverOfAnotherUser);
    QTemporaryDir top;
    QVERIFY(QFile::setPermissions(top.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const QString folder = top.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + u'/' + name;
    QCOMPARE(QFile::encodeName(name).size() <= 255, true);
    writeFile(target, "page");
    QStringList expected{name};
    int leftoverFd = -1;
    if (leftoverOfAnotherUser) {
        const QString leftover = folder + QStringLiteral("/.") + name + QStringLiteral(".lock");
        writeFile(leftover, {});
        QVERIFY(::chmod(QFile::encodeName(leftover).constData(), 0600) == 0);
        // Still held by a run of an earlier version, so it stays where it is.
        leftoverFd = ::open(QFile::encodeName(leftover).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(leftoverFd >= 0 && ::flock(leftoverFd, LOCK_EX) == 0);
        expected.prepend(QFileInfo(leftover).fileName());
    }
    QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(fileMode)) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
    QString why;
    const bool otherGotIt = lockedFromProcess(target, 1000, true, &why);
    bool excluded = false;
    {
        FileLock lock(target, 1000);
        QVERIFY2(lock.isLocked(), qPrintable(lock.errorString()));
        excluded = !lockedFromProcess(target, 100, true);
    }
    const QStringList left = entries(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (leftoverFd >= 0)
        ::close(leftoverFd);
    QVERIFY2(otherGotIt, qPrintable(why));
    QVERIFY(excluded);
    QCOMPARE(left, expected);
}

// Earlier versions locked through a hidden sibling file that a killed run left behind; one that
// no running process holds is cleared, one that is held or that holds something stays.
void TestFileLock::removesLockFilesOfKilledRuns()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral(".part-LTR00001.tif"));
    writeFile(target, "page");
    const QString leftover = dir.filePath(QStringLiteral("..part-LTR00001.tif.lock"));
    writeFile(leftover, {});
    {
        const int fd = ::open(QFile::encodeName(leftover).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0);
        QVERIFY(!FileLock::removeLeftoverLockFile(target));
        FileLock lock(target, 100);
        QVERIFY(lock.isLocked());
        QVERIFY(QFile::exists(leftover));
        ::close(fd);
    }
    QVERIFY(FileLock::removeLeftoverLockFile(target));
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(FileLock::removeLeftoverLockFile(target));

    writeFile(leftover, {});
    {
        FileLock lock(target, 100);
        QVERIFY(lock.isLocked());
        QVERIFY(!QFile::exists(leftover));
    }
    writeFile(leftover, "the user's own notes");
    QVERIFY(!FileLock::removeLeftoverLockFile(target));
    QVERIFY(QFile::exists(leftover));
}

void TestFileLock::oneLockForEveryPathToTheFile()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("Docs/sub"));
    const QString real = m_dir.filePath(QStringLiteral("Docs/A0001.tif"));
    writeFile(real, "page");
    const QString link = m_dir.filePath(QStringLiteral("link.tif"));
    QVERIFY(QFile::link(real, link));
    const QString dotted = m_dir.filePath(QStringLiteral("Docs/sub/../A0001.tif"));
    const QString lower = m_dir.filePath(QStringLiteral("Docs/a0001.tif"));
    writeFile(lower, "page");
    {
        FileLock lock(link, 1000);
        QVERIFY(lock.isLocked());
        QVERIFY(!lockedFromThread(real, 100));
        QVERIFY(!lockedFromThread(dotted, 100));
        QVERIFY(!lockedFromProcess(QDir(m_dir.path()).relativeFilePath(real), 100));
        // Names differing only in case are different files here.
        QVERIFY(lockedFromThread(lower, 100));
    }
    // A file not yet written shares its lock with the path it will have.
    const QString fresh = m_dir.filePath(QStringLiteral("Docs/sub/../NEW.tif"));
    FileLock lock(fresh, 1000);
    QVERIFY(lock.isLocked());
    QVERIFY(!lockedFromThread(m_dir.filePath(QStringLiteral("Docs/NEW.tif")), 100));
}

void TestFileLock::reportsWhyItFailed()
{
    const QString target = m_dir.filePath(QStringLiteral("no such dir/A.tif"));
    FileLock lock(target, 100);
    QVERIFY(!lock.isLocked());
    QVERIFY2(lock.errorString().contains(target), qPrintable(lock.errorString()));
    QVERIFY2(lock.errorString().contains(QStringLiteral("No such file or directory")), qPrintable(lock.errorString()));

    const QString busy = m_dir.filePath(QStringLiteral("busy.tif"));
    FileLock holder(busy, 100);
    QVERIFY(holder.isLocked());
    QString error;
    QVERIFY(!lockedFromThread(busy, 50, &error));
    QVERIFY2(error.contains(busy) && error.contains(QStringLiteral("another program")), qPrintable(error));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && (args.first() == u"--hold" || args.first() == u"--make" || args.first() == u"--try"))
        return runChild(args);
    TestFileLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_filelock.moc"

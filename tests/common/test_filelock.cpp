#include "common/filelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <future>

namespace {

// The test program doubles as the other process: "--hold PATH MS MARKER" takes the lock, says
// "locked", keeps it MS milliseconds, writes MARKER and lets go; "--try PATH MS" exits 0 when
// it gets the lock within MS milliseconds, 1 when not.
int runChild(const QStringList &args)
{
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
           })
        .get();
}

bool lockedFromProcess(const QString &path, int timeoutMs)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--try"), path, QString::number(timeoutMs)});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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
    void leavesNoLockFile();
    void oneLockForEveryPathToTheFile();
    void reportsWhyItFailed();

private:
    QTemporaryDir m_dir;
};

void TestFileLock::excludesOthers_data()
{
    QTest::addColumn<bool>("otherProcess");
    QTest::newRow("another thread") << false;
    QTest::newRow("another process") << true;
}

void TestFileLock::excludesOthers()
{
    QFETCH(bool, otherProcess);
    const QString target = m_dir.filePath(QStringLiteral("held.tif"));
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
}

void TestFileLock::waitsForProcessThatHoldsIt()
{
    const QString target = m_dir.filePath(QStringLiteral("wait.dcx"));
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

void TestFileLock::survivesReplaceByRename()
{
    const QString target = m_dir.filePath(QStringLiteral("replaced.tif"));
    QFile::remove(target);
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    FileLock lock(target, 1000);
    QVERIFY(lock.isLocked());
    const QString temp = m_dir.filePath(QStringLiteral("replaced.tmp"));
    {
        QFile f(temp);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("new");
    }
    QVERIFY(std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0);
    QVERIFY(!lockedFromThread(target, 100));
    QVERIFY(!lockedFromProcess(target, 100));
}

void TestFileLock::leavesNoLockFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("A0001.tif"));
    const QString lockFile = FileLock::lockFilePath(target);
    QCOMPARE(QFileInfo(lockFile).dir().canonicalPath(), QDir(dir.path()).canonicalPath());
    {
        FileLock lock(target, 1000);
        QVERIFY(lock.isLocked());
        QVERIFY(QFile::exists(lockFile));
    }
    QVERIFY(!QFile::exists(lockFile));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // A lock file left by a holder that died does not stand in the way.
    {
        QFile stale(lockFile);
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    FileLock again(target, 200);
    QVERIFY2(again.isLocked(), qPrintable(again.errorString()));
}

void TestFileLock::oneLockForEveryPathToTheFile()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("Docs/sub"));
    const QString real = m_dir.filePath(QStringLiteral("Docs/A0001.tif"));
    {
        QFile f(real);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString link = m_dir.filePath(QStringLiteral("link.tif"));
    QVERIFY(QFile::link(real, link));
    const QString dotted = m_dir.filePath(QStringLiteral("Docs/sub/../A0001.tif"));
    QCOMPARE(FileLock::lockFilePath(link), FileLock::lockFilePath(real));
    QCOMPARE(FileLock::lockFilePath(dotted), FileLock::lockFilePath(real));
    // Names differing only in case are different files here.
    QVERIFY(FileLock::lockFilePath(m_dir.filePath(QStringLiteral("Docs/a0001.tif"))) != FileLock::lockFilePath(real));
    // A file not yet written shares its lock with the path it will have.
    const QString fresh = m_dir.filePath(QStringLiteral("Docs/sub/../NEW.tif"));
    QCOMPARE(FileLock::lockFilePath(fresh), FileLock::lockFilePath(m_dir.filePath(QStringLiteral("Docs/NEW.tif"))));

    FileLock lock(link, 1000);
    QVERIFY(lock.isLocked());
    QVERIFY(!lockedFromThread(real, 100));
}

void TestFileLock::reportsWhyItFailed()
{
    const QString target = m_dir.filePath(QStringLiteral("no such dir/A.tif"));
    FileLock lock(target, 100);
    QVERIFY(!lock.isLocked());
    QVERIFY2(lock.errorString().contains(target), qPrintable(lock.errorString()));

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
    if (!args.isEmpty() && (args.first() == u"--hold" || args.first() == u"--try"))
        return runChild(args);
    TestFileLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_filelock.moc"

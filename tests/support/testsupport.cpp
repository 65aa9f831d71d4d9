/*
 * Gives tests their surroundings: a program home in a temporary folder, child programs run under a
 * time limit, fixture files, a disk small enough to fill, and a command line that sheds root. A
 * missing precondition comes back as a skip reason for the test to act on. The small disk lives in
 * a mount namespace that is set up once and then kept by the process.
 */
#include "support/testsupport.h"

#include "common/programpaths.h"
#include "imaging/imagewriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

TestHome::TestHome()
{
    SetProgramPaths(state, dir.path(), QStringLiteral("papyrion"), QString());
    // The state now points into this object, and the exit handler captures this, so a TestHome has
    // to stay where it was constructed.
    state.prompter = &prompter;
    state.exitProcess = [this](int code) { exitCalls.append(code); };
}

void TestHome::writeIni(const QByteArray &text) const
{
    QFile f(state.program.IniFilePath);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

QByteArray TestHome::readIni() const
{
    QFile f(state.program.IniFilePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

ProcessResult runProgram(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &extraEnvironment, int timeoutMs)
{
    ProcessResult r;
    QProcess p;
    if (!extraEnvironment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // On a name found in both, the extra value replaces the inherited one.
        env.insert(extraEnvironment);
        p.setProcessEnvironment(env);
    }
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits again so that the killed child is gone before its QProcess is destroyed;
        // r.exitCode keeps its initial -1.
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

ProcessResult runPapyrion(const QStringList &arguments, int timeoutMs)
{
    return runProgram(QStringLiteral(PAPYRION_EXE), arguments, {}, timeoutMs);
}

QString writeLetterPage(const QString &path, QSize size)
{
    QImage page(size, QImage::Format_Mono);
    // In a one-bit image fill() takes a pixel index. Qt::color1 paints index 1, so the text stands
    // out from the ground of 0.
    page.fill(0);
    QPainter p(&page);
    p.setPen(Qt::color1);
    p.drawText(50, 50, QStringLiteral("Letter"));
    // The painter has to let go of the image before it is saved.
    p.end();
    QString error;
    SaveFile(page, path, SaveSettings{}, &error);
    return error;
}

QString copyFixtureFile(const QString &from, const QString &to, qint64 cutAt)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = in.readAll();
    // A cut of 0 gives an empty file, and one past the end leaves the copy whole.
    if (cutAt >= 0)
        bytes.truncate(cutAt);
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        return QString();
    return to;
}

AccessTestInputs accessTestInputs()
{
    AccessTestInputs in;
    in.fixtures = qEnvironmentVariable("PAPYRION_MDB_FIXTURES", QStringLiteral(PAPYRION_SOURCE_DIR "/../shared/fixtures/mdb"));
    in.reader = QFileInfo(QStringLiteral(PAPYRION_EXE)).absolutePath() + QStringLiteral("/mdbread");
    // One file stands for the whole folder. With both fixtures and reader missing, the fixtures
    // are the reason given.
    if (!QFileInfo::exists(in.fixtures + QStringLiteral("/testV1997.mdb")))
        in.skip = QStringLiteral("The Access fixtures are not there (set PAPYRION_MDB_FIXTURES).");
    else if (!QFileInfo(in.reader).isExecutable())
        in.skip = QStringLiteral("The Access reader was not built (libmdb, Debian package mdbtools-dev, is missing).");
    return in;
}

SmallDisk::SmallDisk(const QString &dir, qint64 bytes)
    : m_dir(dir)
{
    // The namespace is the calling thread's; the test's own thread starts the programs and
    // reads their files, so both see the disk.
    static QString namespaceError = [] {
        // Runs once per process: the static keeps the outcome, so later disks share the namespace
        // or repeat the same refusal.
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("a mount namespace of its own is refused (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        // A new namespace can inherit shared propagation, which would pass the tmpfs on to the
        // rest of the machine. Making everything below / private stops that.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mounts cannot be made private (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }();
    if (!namespaceError.isEmpty()) {
        m_skip = QStringLiteral("No small disk: ") + namespaceError;
        return;
    }
    // Mode 0777 lets a program started through asOrdinaryUser() create files here too.
    const QByteArray options = "mode=0777,size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_skip = QStringLiteral("No small disk: mounting a tmpfs is refused (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open, where a
    // plain unmount would fail as busy.
    if (m_mounted && ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH) != 0)
        qWarning() << "cannot unmount the small disk" << m_dir << std::strerror(errno);
}

bool SmallDisk::fill()
{
    if (!m_mounted)
        return false;
    const int fd = ::open(QFile::encodeName(m_dir + QStringLiteral("/filler")).constData(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    bool full = false;
    // A block that fits in part returns a short count, not an error, so the loop goes on until a
    // write fails with ENOSPC. It gives up after 1 << 20 blocks of 4096 bytes, which is 4 GiB, and
    // fill() then returns false.
    for (int i = 0; i < 1 << 20 && !full; ++i)
        full = ::write(fd, block.constData(), size_t(block.size())) < 0 && errno == ENOSPC;
    // The last block may have taken part of one: fill it to the byte.
    while (full && ::write(fd, "f", 1) == 1) {
    }
    ::close(fd);
    return full;
}

void SmallDisk::makeRoom()
{
    // fill() has closed its descriptor, so removing the name gives the space back.
    QFile::remove(m_dir + QStringLiteral("/filler"));
}

QStringList asOrdinaryUser(const QString &program, const QStringList &arguments, QString *skipReason)
{
    skipReason->clear();
    if (::geteuid() != 0)
        return QStringList{program} + arguments;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        *skipReason = QStringLiteral("the test runs as root and setpriv, to run the program as another user, is missing");
        return {};
    }
    // The result starts with the program to launch, here setpriv itself. The bare -- ends
    // setpriv's options, so that arguments of the target program are not read as its own.
    return QStringList{setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
               QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
    + arguments;
}

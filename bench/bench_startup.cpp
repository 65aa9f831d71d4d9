// What a start costs: the program's command line and its master window against the least a
// program needs for the same, each pair run alternately in the same run so that the machine's
// load falls on both. Prints the median wall time of each and their ratio against its target:
//
//   --info on a one-page TIFF       within 2x    a C program that counts the pages with libtiff
//   --info on a 1000-page TIFF      within 1.3x  tiffinfo (skipped when it is not installed)
//   start to master window shown    within 1.25x a bare Qt main window
//
// and, for scale, a window with a menu bar and a label against the bare one and the program's
// master window against that (a window without text never loads a font; one with text does).
//
// The window pair runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; the
// program ends on its first show through PAPYRION_QUIT_WHEN_SHOWN, set here only, and both it and
// the bare window end there without closing down, so that the pair times start to shown alone.
//
//   bench_startup [runs]     (default 21)

#include "g4fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

// Wall time of one run in milliseconds, the program's output thrown away; negative when it
// could not be started or failed.
double timeRun(const QStringList &command, const QStringList &extraEnv)
{
    std::vector<QByteArray> args;
    for (const QString &a : command)
        args.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envs;
    for (char **e = environ; *e; ++e)
        envs.emplace_back(*e);
    for (const QString &e : extraEnv)
        envs.push_back(e.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

struct Pair {
    const char *name;
    QStringList program, reference;
    QStringList programEnv, referenceEnv;
    double target;
};

bool runPair(const Pair &p, int runs)
{
    // One warm-up each, so that both start from the page cache.
    if (timeRun(p.program, p.programEnv) < 0 || timeRun(p.reference, p.referenceEnv) < 0) {
        std::printf("%-34s  FAILED to run: %s / %s\n", p.name, qPrintable(p.program.join(u' ')),
            qPrintable(p.reference.join(u' ')));
        return false;
    }
    std::vector<double> prog, ref;
    for (int i = 0; i < runs; ++i) {
        prog.push_back(timeRun(p.program, p.programEnv));
        ref.push_back(timeRun(p.reference, p.referenceEnv));
    }
    const double mp = median(prog), mr = median(ref);
    const double ratio = mr > 0 ? mp / mr : 0;
    std::printf("%-34s  %8.1f ms  %8.1f ms  %6.2fx  (target %.2fx)  %s\n", p.name, mp, mr, ratio, p.target,
        ratio <= p.target ? "ok" : "OVER");
    return ratio <= p.target;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(3, atoi(argv[1])) : 21;
    const QString program = QStringLiteral(PAPYRION_EXE);
    const QString counter = QStringLiteral(STARTUP_TIFFCOUNT_EXE);
    const QString bareWindow = QStringLiteral(STARTUP_BAREQT_EXE);
    const QString textWindow = QStringLiteral(STARTUP_TEXTQT_EXE);

    QTemporaryDir work;
    const QString one = work.filePath(QStringLiteral("one.tif"));
    const QString thousand = work.filePath(QStringLiteral("thousand.tif"));
    const QList<QImage> layouts = scannedTextLayouts();
    if (!writeG4PagesFromLayouts(one, 1, layouts) || !writeG4PagesFromLayouts(thousand, 1000, layouts)) {
        std::fprintf(stderr, "cannot write the fixtures in %s\n", qPrintable(work.path()));
        return 1;
    }
    // A home made by the program itself, so that the window starts as a user's would.
    const QString home = work.filePath(QStringLiteral("home"));
    QProcess make;
    make.start(program, {QStringLiteral("--make-demo"), work.filePath(QStringLiteral("home/demo")), QStringLiteral("--write-settings"), QStringLiteral("--home"), home});
    if (!make.waitForFinished(300000) || make.exitCode() != 0) {
        std::fprintf(stderr, "cannot make the demo home: %s\n", make.readAllStandardError().constData());
        return 1;
    }

    const QString platform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        ? QStringLiteral("QT_QPA_PLATFORM=offscreen")
        : QStringLiteral("QT_QPA_PLATFORM=") + qEnvironmentVariable("QT_QPA_PLATFORM");

    std::printf("%d runs of each, medians of wall time\n", runs);
    std::printf("%-34s  %11s  %11s  %7s\n", "", "program", "reference", "ratio");
    bool all = true;
    all &= runPair({"--info, one-page TIFF", {program, QStringLiteral("--info"), one}, {counter, one}, {}, {}, 2.0}, runs);
    const QString tiffinfo = QStandardPaths::findExecutable(QStringLiteral("tiffinfo"));
    if (tiffinfo.isEmpty())
        std::printf("%-34s  skipped: tiffinfo is not installed (libtiff-tools)\n", "--info, 1000-page TIFF");
    else
        all &= runPair({"--info, 1000-page TIFF", {program, QStringLiteral("--info"), thousand}, {tiffinfo, thousand},
                           {}, {}, 1.3},
            runs);
    all &= runPair({"start to master window shown", {program, QStringLiteral("--home"), home}, {bareWindow},
                       {platform, QStringLiteral("PAPYRION_QUIT_WHEN_SHOWN=1")}, {platform}, 1.25},
        runs);
    // For scale: how much of that any window with text pays, and how the program compares with it.
    runPair({"  a window with menus and a label", {textWindow}, {bareWindow}, {platform}, {platform}, 1.25}, runs);
    runPair({"  master window against that", {program, QStringLiteral("--home"), home}, {textWindow},
                {platform, QStringLiteral("PAPYRION_QUIT_WHEN_SHOWN=1")}, {platform}, 1.25},
        runs);
    return all ? 0 : 3;
}

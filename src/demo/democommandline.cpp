/*
 * Turns the arguments after the demo switch into one call that makes the archive, alone or with
 * settings and AutoText, and reports the outcome as text and an exit code. Both routes fill the
 * same result structure, so one piece of reporting serves both. The arguments should pass the
 * first function before they reach the second, which skips the leading two unread.
 */
#include "demo/democommandline.h"

#include "common/appstate.h"
#include "demo/demoarchive.h"
#include "demo/demohome.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

} // namespace

bool IsDemoCommandLine(const QStringList &args)
{
    return args.size() >= 2 && args.at(1) == QLatin1String("--make-demo");
}

int RunDemoCommandLine(const QStringList &args, const AppState &state)
{
    QStringList rest = args.mid(2);
    // The switch may stand before or after the directory, even twice; what is left must be the
    // directory alone.
    const bool writeSettings = rest.removeAll(QStringLiteral("--write-settings")) > 0;
    if (rest.size() != 1 || rest.first().isEmpty() || rest.first().startsWith(QLatin1String("--"))) {
        print(stderr, QStringLiteral("Usage: papyrion --make-demo DIR [--write-settings] [--home DIR]"));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    DemoHomeResult home;
    if (writeSettings) {
        home = MakeDemoHome(state, rest.first());
    } else {
        home.paths = DemoArchivePathsFor(rest.first());
        home.archive = MakeDemoArchive(rest.first());
        home.ok = home.archive.ok;
        home.error = home.archive.error;
    }
    const DemoArchiveResult &made = home.archive;
    // Comes before the error check because the archive can succeed while the settings or AutoText
    // fail; then both messages appear and the exit code is 1.
    if (made.ok && made.created)
        print(stdout, QStringLiteral("Demo archive made in %1: %2 records in %3, %4 image files (%5 s).").arg(home.paths.directory).arg(made.records).arg(DemoTableName).arg(made.files).arg(double(timer.elapsed()) / 1000, 0, 'f', 1));
    else if (made.ok)
        print(stdout, QStringLiteral("Demo archive already in %1 (%2 records); %3 missing pages put back.").arg(home.paths.directory).arg(made.records).arg(made.files));
    if (!home.ok) {
        print(stderr, home.error);
        return 1;
    }
    if (writeSettings) {
        print(stdout, QStringLiteral("Settings file %1 now names %2, table %3.").arg(state.program.IniFilePath, home.paths.database, DemoTableName));
        if (home.autoTextWritten)
            print(stdout, QStringLiteral("AutoText codes for F2 in %1AUTOTEXT.MDB.").arg(state.program.AppDirectory));
    }
    return 0;
}

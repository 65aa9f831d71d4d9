/*
 * Runs the demo set-up in a fixed order, archive, settings, AutoText, and stops at the first
 * failure with its reason; steps already done are not undone.
 */
#include "demo/demohome.h"

#include "common/appstate.h"
#include "demo/demoautotext.h"

#include <QDir>

DemoHomeResult MakeDemoHome(const AppState &state, const QString &directory)
{
    DemoHomeResult r;
    r.paths = DemoArchivePathsFor(directory);
    // Refuse before making anything when the settings could not name the archive afterwards.
    if (!(r.error = DemoSettingsProblem(r.paths)).isEmpty())
        return r;
    r.archive = MakeDemoArchive(directory);
    if (!r.archive.ok) {
        r.error = r.archive.error;
        return r;
    }
    // The archive is complete by now, so the settings are not pointed at one whose making failed.
    if (!WriteDemoSettings(state, r.paths, &r.error))
        return r;
    if (!WriteDemoAutoText(state.program.AppDirectory, &r.autoTextWritten, &r.error))
        return r;
    r.ok = true;
    return r;
}

QString DemoHomeDirectory(const AppState &state)
{
    return QDir::toNativeSeparators(QDir(state.program.AppDirectory).filePath(QStringLiteral("demo")));
}

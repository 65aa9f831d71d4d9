/*
 * Carries the Setup window's fields between the shared state and the settings file as text.
 * Reading formats the preferences already in memory; writing sends each field through WriteSetting
 * and then assigns just three preferences directly, the options and the two print offsets. The
 * other preferences are not assigned here and depend on the settings being loaded again
 * afterwards.
 */
#include "shell/setupvalues.h"

#include "common/appstate.h"
#include "common/settings.h"
#include "common/numbertext.h"

namespace {

// Fifteen significant digits keep a decimal such as 0.1 free of binary noise, and the 'g' form
// drops trailing zeros, so 75.0 gives "75". From 1e15 on the text turns to exponent notation.
QString shortest(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

SetupFields ReadSetupFields(const AppState &state)
{
    SetupFields f;
    f.width = shortest(state.preferences.StartupWidthPercent);
    f.height = shortest(state.preferences.StartupHeightPercent);
    f.state = QString::number(state.preferences.StartupWindowState);
    f.scale = shortest(state.preferences.DefaultMagnification);
    f.startup = state.preferences.StartupWindow;
    f.magnificationList = state.preferences.MagnificationListText;
    f.leftOffset = shortest(state.preferences.PrintLeftOffset);
    f.topOffset = shortest(state.preferences.PrintTopOffset);
    f.options = state.preferences.SetupOptions;
    f.substituteDrive = state.preferences.SubstituteDriveSetting;
    f.fixedPath = state.preferences.FixedPath;
    return f;
}

void WriteSetupFields(AppState &state, const SetupFields &f)
{
    const QString W = QStringLiteral("Windows");
    WriteSetting(state, W, QStringLiteral("Width"), f.width.trimmed());
    WriteSetting(state, W, QStringLiteral("Height"), f.height.trimmed());
    WriteSetting(state, W, QStringLiteral("State"), f.state);
    WriteSetting(state, W, QStringLiteral("Magnification"), f.scale.trimmed());
    WriteSetting(state, W, QStringLiteral("Startup"), QString::number(f.startup));
    WriteSetting(state, W, QStringLiteral("MagnificationList"), f.magnificationList);
    WriteSetting(state, W, QStringLiteral("Options"), f.options.trimmed());
    // The file keeps the case as typed while memory holds lower case: "AbC" is written as it is
    // and held as "abc".
    state.preferences.SetupOptions = f.options.trimmed().toLower();

    const QString P = QStringLiteral("Print");
    WriteSetting(state, P, QStringLiteral("LeftOffset"), f.leftOffset.trimmed());
    WriteSetting(state, P, QStringLiteral("TopOffset"), f.topOffset.trimmed());
    state.preferences.PrintLeftOffset = numbertext::leadingNumber(f.leftOffset.trimmed());
    state.preferences.PrintTopOffset = numbertext::leadingNumber(f.topOffset.trimmed());

    const QString D = QStringLiteral("Database");
    WriteSetting(state, D, QStringLiteral("Substitution"), f.substituteDrive.trimmed());
    WriteSetting(state, D, QStringLiteral("FixedPath"), f.fixedPath.trimmed());
}

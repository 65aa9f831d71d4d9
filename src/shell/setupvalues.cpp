#include "shell/setupvalues.h"

#include "common/appstate.h"
#include "common/settings.h"
#include "common/numbertext.h"

namespace {

QString shortest(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

SetupFields ReadSetupFields(const AppState &state)
{
    SetupFields f;
    f.width = shortest(state.StartupWidthPercent);
    f.height = shortest(state.StartupHeightPercent);
    f.state = QString::number(state.StartupWindowState);
    f.scale = shortest(state.DefaultMagnification);
    f.startup = state.StartupWindow;
    f.magnificationList = state.MagnificationListText;
    f.leftOffset = shortest(state.PrintLeftOffset);
    f.topOffset = shortest(state.PrintTopOffset);
    f.options = state.SetupOptions;
    f.substituteDrive = state.SubstituteDriveSetting;
    f.fixedPath = state.FixedPath;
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
    state.SetupOptions = f.options.trimmed().toLower();

    const QString P = QStringLiteral("Print");
    WriteSetting(state, P, QStringLiteral("LeftOffset"), f.leftOffset.trimmed());
    WriteSetting(state, P, QStringLiteral("TopOffset"), f.topOffset.trimmed());
    state.PrintLeftOffset = numbertext::leadingNumber(f.leftOffset.trimmed());
    state.PrintTopOffset = numbertext::leadingNumber(f.topOffset.trimmed());

    const QString D = QStringLiteral("Database");
    WriteSetting(state, D, QStringLiteral("Substitution"), f.substituteDrive.trimmed());
    WriteSetting(state, D, QStringLiteral("FixedPath"), f.fixedPath.trimmed());
}

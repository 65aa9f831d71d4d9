/*
 * Publishes the database and table held in the shared state: saves them as settings, moves the
 * document directory along, closes the windows tagged "Edit" or "SQL2" and refreshes the master's
 * caption. Callers set the state first.
 */
#include "data/ui/databasechoice.h"

#include "common/appstate.h"
#include "common/settings.h"
#include "widgets/mainframe.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVariant>

void ApplyDatabaseChoice(AppState &state, MainFrame &master)
{
    // Read before the writes below replace it, because SwitchDocumentDirectory needs both the old
    // and the new path.
    const QString previous = ReadSetting(state, QStringLiteral("Database"), QStringLiteral("Database"), QString(),
        PathSettingCapacity);
    WriteSetting(state, QStringLiteral("Database"), QStringLiteral("Database"), state.database.DatabasePath);
    WriteSetting(state, QStringLiteral("Database"), QStringLiteral("Table"), state.database.TableName);
    SwitchDocumentDirectory(state, previous, state.database.DatabasePath);
    QApplication::processEvents();
    // The entry and query windows rebuild themselves from the new table when shown again.
    for (QMdiSubWindow *sub : master.mdiArea()->subWindowList()) {
        const QString tag = sub->widget() ? sub->widget()->property("tag").toString() : QString();
        if (tag == QLatin1String("Edit") || tag == QLatin1String("SQL2"))
            sub->close();
    }
    master.setMasterCaption();
}

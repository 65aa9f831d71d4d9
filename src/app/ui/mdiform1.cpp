/*
 * Builds the master window around a central QMdiArea; the caption is a snapshot of the shared
 * state, so setMasterCaption() must run again after ApplicationTitle or DatabasePath changes.
 */
#include "app/ui/mdiform1.h"

#include "app/appstate.h"

#include <QMdiArea>

MDIForm1::MDIForm1(AppState &state, QWidget *parent) : QMainWindow(parent), m_state(state)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setProperty("tag", QStringLiteral("Master"));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);
    setMasterCaption();
}

void MDIForm1::setMasterCaption()
{
    setWindowTitle(m_state.ApplicationTitle + QStringLiteral("   ") + m_state.DatabasePath);
}

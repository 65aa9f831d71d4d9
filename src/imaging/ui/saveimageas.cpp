/*
 * Opens a single modeless save form and gives it a callback into save, which looks up the active
 * image window at the moment it is called, sets the view's save options and writes the file.
 * Failures go back as false with a text.
 */
#include "imaging/ui/saveimageas.h"

#include "widgets/mainframe.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/saveasform.h"

SaveImageAs::SaveImageAs(ImageWindows &images)
    : QObject(&images)
    , m_images(images)
{
    setObjectName(QStringLiteral("SaveImageAs"));
}

Saveasform *SaveImageAs::form() const
{
    return m_form;
}

void SaveImageAs::show()
{
    // The guarded pointer turns null if the form is destroyed, so the next call builds a new one.
    if (!m_form) {
        m_form = new Saveasform(m_images.state(), m_images.master().frameWidget());
        m_form->setSaver([this](const QString &target, bool append, QString *error) { return save(target, append, error); });
    }
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
}

bool SaveImageAs::save(const QString &target, bool append, QString *error)
{
    FrmImage *window = m_images.ActiveImageWindow();
    if (!window) {
        *error = QStringLiteral("There is no image to save.");
        return false;
    }
    ImageView *view = window->ImageMan1();
    view->AppendPage = append ? 1 : 0;
    view->SaveSettingB = 2;
    view->SaveSettingA = 5;
    if (!view->SaveFile(target)) {
        *error = view->ErrString();
        return false;
    }
    return true;
}

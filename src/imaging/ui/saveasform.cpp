/*
 * Asks for a folder, name and file type, and passes the resulting path to m_saver, which does the
 * actual writing. The type box drives both the list's pattern and the name, and the name in turn
 * decides whether the Append button shows. Both save buttons end in save, which hides the window
 * only after a successful write.
 */
#include "imaging/ui/saveasform.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/filelistbox.h"
#include "imaging/openrules.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

Saveasform::Saveasform(AppState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_state(state)
    , m_parts(this, {QStringLiteral("Label1"), QStringLiteral("FileName:"), QStringLiteral("Filenamebox"), QStringLiteral("FileName"), QStringLiteral("Label5"), QStringLiteral("Save File as Type:"), QStringLiteral("Typelist"), QStringLiteral("Label2"), QStringLiteral("Label3"), {QStringLiteral("OK"), QStringLiteral("&Append"), QStringLiteral("Cancel")}})
{
    setObjectName(QStringLiteral("Saveasform"));
    setWindowTitle(QStringLiteral("Save As"));

    m_filenamebox = m_parts.nameBox;
    m_file1 = m_parts.files;
    m_typelist = m_parts.types;
    m_typelist->addItems(openrules::saveTypes());
    m_label3 = m_parts.dirPath;
    m_dir1 = m_parts.dirs;
    m_drive1 = m_parts.drives;
    QPushButton *ok = m_parts.buttons.at(0);
    m_append = m_parts.buttons.at(1);
    QPushButton *cancel = m_parts.buttons.at(2);

    // Connected before the first setText below, so the starting name already decides whether the
    // Append button shows.
    connect(m_filenamebox, &QLineEdit::textChanged, this, [this](const QString &name) {
        m_append->setVisible(openrules::appendAllowed(name));
    });
    connect(m_typelist, &QComboBox::activated, this, &Saveasform::typeChoice);
    // A double click only fills in the name; writing still takes one of the save buttons.
    connect(m_file1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { m_filenamebox->setText(item->text()); });
    connect(ok, &QPushButton::clicked, this, [this] { save(false); });
    connect(m_append, &QPushButton::clicked, this, [this] { save(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);

    const int tif = m_typelist->findText(QStringLiteral("*.tif"));
    m_typelist->setCurrentIndex(tif);
    m_filenamebox->setText(QStringLiteral("*.tif"));
    m_file1->setPattern(QStringLiteral("*.tif"));
    if (!m_state.preferences.LastImageDirectory.isEmpty())
        m_dir1->setPath(m_state.preferences.LastImageDirectory);
    // List, label and drive box take the path that m_dir1 really holds, so they agree with it even
    // when no folder is remembered or the remembered one was not accepted.
    m_file1->setPath(m_dir1->path());
    m_label3->setText(m_dir1->path());
    m_drive1->showDriveOf(m_dir1->path());

    m_parts.centre(this);
}

void Saveasform::typeChoice(int index)
{
    const QString type = m_typelist->itemText(index);
    m_filenamebox->setText(openrules::nameAfterTypeChoice(m_filenamebox->text(), type));
    m_file1->setPattern(type);
}

// OK passes false and Append true; the flag goes to m_saver unchanged. Each early return leaves
// the window open with the name intact, so the user can correct it and try again.
void Saveasform::save(bool append)
{
    const QString name = m_filenamebox->text();
    if (!openrules::hasFileFormat(name)) {
        m_state.prompter->warning(QStringLiteral("Please specify the File Format (file extension)."));
        return;
    }
    const QString target = openrules::saveTarget(m_file1->path(), name);
    QString error;
    if (!m_saver) {
        m_state.prompter->warning(QStringLiteral("There is no image to save."));
        return;
    }
    // A false return means failure, and the text that m_saver put into error is what the user
    // sees.
    if (!m_saver(target, append, &error)) {
        m_state.prompter->warning(error);
        return;
    }
    // The window is kept after hiding, so the list is read again now to include a newly written
    // file.
    m_file1->refresh();
    hide();
}

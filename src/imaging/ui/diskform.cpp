/*
 * Lets the user choose a substitute drive for the running program. The value lives in the shared
 * preferences: the window shows it when opened, and either button changes it, passes it on to the
 * main frame for display and closes. One window per main frame is kept and reused, reached through
 * the image windows' menu command.
 */
#include "imaging/ui/diskform.h"

#include "common/appstate.h"
#include "common/drives.h"
#include "imaging/ui/imagewindows.h"
#include "widgets/drivelistbox.h"
#include "widgets/mainframe.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Diskform::Diskform(AppState &state, MainFrame &master, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_state(state)
    , m_master(master)
{
    // showFor finds the existing window by this name, so the two must stay the same.
    setObjectName(QStringLiteral("diskform"));
    setWindowTitle(QStringLiteral("Disk Drive Substitution"));
    setModal(false);

    m_drive1 = new DriveListBox(this);
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    m_drive1->setAccessibleName(QStringLiteral("Drives"));
    m_drive1->setMinimumWidth(220);
    const char *captions[2] = {"&OK", "&Delete"};
    auto *row = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        m_buttons[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
        m_buttons[i]->setObjectName(QStringLiteral("OKButton(%1)").arg(i));
        m_buttons[i]->setAutoDefault(false);
        row->addWidget(m_buttons[i]);
    }
    m_buttons[0]->setDefault(true);
    connect(m_buttons[0], &QPushButton::clicked, this, &Diskform::chooseDrive);
    connect(m_buttons[1], &QPushButton::clicked, this, &Diskform::deleteSubstitution);

    auto *layout = new QVBoxLayout(this);
    // Keeps the dialog at the size its contents ask for, so a longer drive list entry can widen it
    // but the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_drive1);
    layout->addLayout(row);
    showCurrentDrive();
}

// A closed window is only hidden, and gets a fresh drive list when shown again. One that is still
// open is just brought to the front, so a drive picked but not yet confirmed stays picked.
Diskform *Diskform::showFor(AppState &state, MainFrame &master)
{
    QWidget *owner = master.frameWidget();
    auto *form = owner->findChild<Diskform *>(QStringLiteral("diskform"), Qt::FindDirectChildrenOnly);
    if (!form)
        form = new Diskform(state, master, owner);
    else if (form->isHidden())
        form->showCurrentDrive();
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

QPushButton *Diskform::OKButton(int index) const
{
    // An index other than 0 or 1 gives null, so callers must check before using the result.
    return index >= 0 && index < 2 ? m_buttons[index] : nullptr;
}

void Diskform::showCurrentDrive()
{
    // The volume list may have changed since the window was made (a disk plugged in).
    m_drive1->clear();
    m_drive1->addItems(mountedDrives());
    // A substitute from the settings may be a folder rather than a volume, or a volume not
    // mounted now; it is still the one in effect and shows as such.
    if (IsSubstituteRoot(m_state.preferences.SubstituteDrive)) {
        // Added only if the list lacks it, which avoids a double entry. After that the second
        // search is sure to find a row to select.
        if (m_drive1->findText(m_state.preferences.SubstituteDrive) < 0)
            m_drive1->addItem(m_state.preferences.SubstituteDrive);
        m_drive1->setCurrentIndex(m_drive1->findText(m_state.preferences.SubstituteDrive));
    } else {
        m_drive1->showDriveOf(QDir::currentPath());
    }
}

void Diskform::chooseDrive()
{
    // An empty list leaves nothing to choose: that is no substitution.
    m_state.preferences.SubstituteDrive = m_drive1->drive();
    m_master.showDiskSubstitution(m_state.preferences.SubstituteDrive);
    close();
}

void Diskform::deleteSubstitution()
{
    m_state.preferences.SubstituteDrive.clear();
    // The empty string matches the value just cleared, so the frame and the preferences agree.
    m_master.showDiskSubstitution(QString());
    close();
}

void ProvideDiskDriveCommand(ImageWindows &images)
{
    images.setCommand(QStringLiteral("mnuDiskDrive"), [&images](FrmImage &) {
        Diskform::showFor(images.state(), images.master());
    });
}

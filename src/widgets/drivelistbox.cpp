/*
 * Fills a combo box with the mounted drives once, at construction, and reports the user's choice
 * by its text.
 */
#include "widgets/drivelistbox.h"

#include "common/drives.h"

#include <QSignalBlocker>

DriveListBox::DriveListBox(QWidget *parent)
    : QComboBox(parent)
{
    addItems(mountedDrives());
    connect(this, &QComboBox::activated, this, [this](int) { emit driveChanged(currentText()); });
}

void DriveListBox::showDriveOf(const QString &path)
{
    QStringList drives;
    for (int i = 0; i < count(); ++i)
        drives << itemText(i);
    const QString d = driveOf(path, drives);
    QSignalBlocker block(this);
    // An unlisted drive gives -1, which becomes the first entry.
    setCurrentIndex(std::max(0, findText(d)));
}

/*
 * Builds the widgets of a file dialog as children of a given QDialog and lays them out in three
 * columns: name and files, directories and drives, buttons. The constructor does the whole job,
 * with captions and object names taken from Names. Its signal handlers chain drive to directory to
 * file list, reaching the widgets through this object, so it must not go away before them. The
 * type list gets no entries here, and the name box and buttons no handlers.
 */
#include "imaging/ui/filedialogparts.h"

#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/filelistbox.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel *label(QDialog *dialog, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, dialog);
    l->setObjectName(name);
    return l;
}

} // namespace

FileDialogParts::FileDialogParts(QDialog *dialog, const Names &n)
{
    QLabel *nameLabel = label(dialog, n.nameLabel, n.nameLabelText);
    nameBox = new QLineEdit(dialog);
    nameBox->setObjectName(n.nameBox);
    nameBox->setAccessibleName(n.nameBoxAccessible);
    nameLabel->setBuddy(nameBox);
    files = new FileListBox(dialog);
    files->setObjectName(QStringLiteral("File1"));
    files->setAccessibleName(QStringLiteral("Files"));
    QLabel *typeLabel = label(dialog, n.typeLabel, n.typeLabelText);
    types = new QComboBox(dialog);
    types->setObjectName(n.typeBox);
    // The label text loses its colon for screen readers, so "Type:" is announced as "Type". The
    // text is copied first because remove() changes the string it is called on.
    types->setAccessibleName(QString(n.typeLabelText).remove(u':'));
    typeLabel->setBuddy(types);
    QLabel *dirLabel = label(dialog, n.dirLabel, QStringLiteral("Directories:"));
    dirPath = label(dialog, n.dirPathLabel, QString());
    dirPath->setMinimumWidth(220);
    dirs = new DirListBox(dialog);
    dirs->setObjectName(QStringLiteral("Dir1"));
    dirs->setAccessibleName(QStringLiteral("Directories"));
    QLabel *driveLabel = label(dialog, QStringLiteral("Label4"), QStringLiteral("Drives:"));
    drives = new DriveListBox(dialog);
    drives->setObjectName(QStringLiteral("Drive1"));
    drives->setAccessibleName(QStringLiteral("Drives"));
    driveLabel->setBuddy(drives);

    files->setFixedSize(220, 220);
    dirs->setFixedSize(220, 220);

    auto *grid = new QGridLayout(dialog);
    // The dialog takes the layout's size hint and cannot be resized by the user, so the fixed 220
    // pixel lists leave no slack.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameBox, 1, 0);
    grid->addWidget(files, 2, 0);
    grid->addWidget(typeLabel, 3, 0);
    grid->addWidget(types, 4, 0);
    grid->addWidget(dirLabel, 0, 1);
    grid->addWidget(dirPath, 1, 1);
    grid->addWidget(dirs, 2, 1);
    grid->addWidget(driveLabel, 3, 1);
    grid->addWidget(drives, 4, 1);
    auto *column = new QVBoxLayout;
    for (int i = 0; i < n.buttons.size(); ++i) {
        auto *b = new QPushButton(n.buttons[i], dialog);
        b->setObjectName(QStringLiteral("Thebutton(%1)").arg(i));
        column->addWidget(b);
        buttons << b;
    }
    // Enter presses the first button. The check is needed because first() must not be called on an
    // empty list.
    if (!buttons.isEmpty())
        buttons.first()->setDefault(true);
    column->addStretch(1);
    grid->addLayout(column, 0, 2, 3, 1);

    QObject::connect(drives, &DriveListBox::driveChanged, dirs, [this](const QString &root) { dirs->setPath(root); });
    QObject::connect(dirs, &DirListBox::pathChanged, files, [this](const QString &path) {
        files->setPath(path);
        dirPath->setText(path);
        drives->showDriveOf(path);
    });
    // A click shows that directory's files and path but, unlike pathChanged, leaves the drive list
    // alone.
    QObject::connect(dirs, &DirListBox::directoryClicked, files, [this](const QString &path) {
        files->setPath(path);
        dirPath->setText(path);
    });
}

// The size is settled first, since the offset is half of it: on a 1920 by 1080 screen at the
// origin the centre is (959, 539), and a 600 by 400 dialog has its own at (299, 199), so it moves
// to (660, 340). Without a primary screen it stays where it is.
void FileDialogParts::centre(QDialog *dialog) const
{
    dialog->adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        dialog->move(s->geometry().center() - dialog->rect().center());
}

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DirListBox;
class DriveListBox;
class FileListBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

// The body the Open and Save As windows share: a name box over the file list, a type list,
// the directory path over the directory list, the drive list and a column of buttons. The
// lists follow each other: a drive moves the directory list, a directory (clicked or opened)
// fills the file list and the path label.
struct FileDialogParts {
    struct Names {
        QString nameLabel, nameLabelText, nameBox, nameBoxAccessible;
        QString typeLabel, typeLabelText, typeBox;
        QString dirLabel, dirPathLabel;
        QStringList buttons; // captions, named Thebutton(0), Thebutton(1), ...
    };

    FileDialogParts(QDialog *dialog, const Names &names);
    // The list wiring refers to this object: it lives as long as its dialog and is never copied.
    FileDialogParts(const FileDialogParts &) = delete;
    FileDialogParts &operator=(const FileDialogParts &) = delete;
    // Centres the dialog on the screen at its laid-out size.
    void centre(QDialog *dialog) const;

    QLineEdit *nameBox = nullptr;
    FileListBox *files = nullptr;
    QComboBox *types = nullptr;
    QLabel *dirPath = nullptr;
    DirListBox *dirs = nullptr;
    DriveListBox *drives = nullptr;
    QList<QPushButton *> buttons;
};

#pragma once

#include "imaging/ui/filedialogparts.h"

#include <QDialog>

struct AppState;
class DirListBox;
class DriveListBox;
class FileListBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Open window. It is made once, hidden between uses and never destroyed: its directory,
// pattern and selected entry are the browsing position of the image windows.
class Openfile : public QDialog {
    Q_OBJECT
public:
    // The one Open window of the run, made hidden on first use as a child of owner.
    static Openfile &findOrCreate(AppState &state, QWidget *owner);

    Openfile(AppState &state, QWidget *parent);

    // Shows the window modally; the chosen path is then in ImageFileToOpen.
    void showModal();

    FileListBox *fileList() const { return m_file1; }
    DirListBox *dirList() const { return m_dir1; }
    QLineEdit *fileBox() const { return m_filebox; }
    QComboBox *typeBox() const { return m_typebox; }
    QLabel *dirLabel() const { return m_dirlabel; }

public slots:
    void okClicked();
    void cancelClicked();
    void typeChoice(int index);

protected:
    // The window is kept between uses: what the folders hold now is listed each time it shows.
    void showEvent(QShowEvent *event) override;

private:
    void directoryChange(const QString &path);

    AppState &m_state;
    FileDialogParts m_parts;
    QLineEdit *m_filebox = nullptr;
    FileListBox *m_file1 = nullptr;
    QComboBox *m_typebox = nullptr;
    QLabel *m_dirlabel = nullptr;
    DirListBox *m_dir1 = nullptr;
    DriveListBox *m_drive1 = nullptr;
};

#pragma once

#include "imaging/ui/filedialogparts.h"

#include <QDialog>
#include <functional>

struct AppState;
class DirListBox;
class DriveListBox;
class FileListBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Save As window: writes the page shown in the active image window to a file, converted
// to the format of the extension, or appended as a new page of a TIFF or DCX file.
class Saveasform : public QDialog {
    Q_OBJECT
public:
    // Writes the active view to target; returns false with a readable reason on failure.
    using Saver = std::function<bool(const QString &target, bool append, QString *error)>;

    Saveasform(AppState &state, QWidget *parent);

    void setSaver(Saver saver) { m_saver = std::move(saver); }

    QLineEdit *fileNameBox() const { return m_filenamebox; }
    QComboBox *typeList() const { return m_typelist; }
    FileListBox *fileList() const { return m_file1; }
    DirListBox *dirList() const { return m_dir1; }
    QPushButton *appendButton() const { return m_append; }
    QLabel *dirLabel() const { return m_label3; }

public slots:
    void save(bool append);
    void typeChoice(int index);

private:
    AppState &m_state;
    FileDialogParts m_parts;
    Saver m_saver;
    QComboBox *m_typelist = nullptr;
    QLineEdit *m_filenamebox = nullptr;
    FileListBox *m_file1 = nullptr;
    DirListBox *m_dir1 = nullptr;
    QLabel *m_label3 = nullptr;
    DriveListBox *m_drive1 = nullptr;
    QPushButton *m_append = nullptr;
};

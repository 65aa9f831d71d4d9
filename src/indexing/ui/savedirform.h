#pragma once

#include <QWidget>

struct AppState;
class DirListBox;
class DocumentDirectoryTarget;
class DriveListBox;
class MainFrame;
class QComboBox;
class QLabel;
class QPushButton;

// The Document Directory window: the directory committed image files go to and the graphics
// format they are written in, chosen beside the entry window whose Image File frame it updates.
class Savedirform : public QWidget {
    Q_OBJECT
public:
    Savedirform(DocumentDirectoryTarget &target, MainFrame &master, QWidget *parent = nullptr);

    // Shows the window for the target, creating it on first use; a new window sits to the left
    // of `beside` (the window of the target), at its top.
    static Savedirform *showFor(DocumentDirectoryTarget &target, QWidget *beside, MainFrame &master);

    QComboBox *formatlist() const { return m_formatlist; }
    DirListBox *dir1() const { return m_dir1; }
    DriveListBox *drive1() const { return m_drive1; }
    QLabel *directorybox() const { return m_directorybox; }

    // The directory shown in the entry window's box for a chosen directory (which ends in a
    // separator): the separator goes, except for the root, which would be left with nothing.
    static QString dirboxText(const QString &documentDirectory);

public slots:
    void ok();
    // Closes without applying the format; a directory browsed meanwhile stays in use.
    void closeWindow();
    // Takes the directory of the entry window's box again, as each activation does.
    void activate();
    // The window it serves is gone: nothing reaches for it any more, and this window closes.
    void targetGone();

private:
    void directoryChanged(const QString &path);
    void place(const QWidget *beside);

    DocumentDirectoryTarget *m_target;
    MainFrame &m_master;
    AppState &m_state;
    QComboBox *m_formatlist = nullptr;
    DirListBox *m_dir1 = nullptr;
    DriveListBox *m_drive1 = nullptr;
    QLabel *m_directorybox = nullptr;
    QPushButton *m_okbutton = nullptr;
    QPushButton *m_closebutton = nullptr;
};

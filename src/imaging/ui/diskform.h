#pragma once

#include <QDialog>

struct AppState;
class DriveListBox;
class ImageWindows;
class MainFrame;
class QPushButton;

// "Disk Drive Substitution": chooses the volume that image paths taken from the records are read
// from (SubstitutedPath, common/drives.h), or ends the substitution. What is chosen lasts until
// the program ends; the settings file is not written. Closing the window changes nothing.
class Diskform : public QDialog {
    Q_OBJECT
public:
    Diskform(AppState &state, MainFrame &master, QWidget *parent = nullptr);

    // Shows the one window of the master, without making it modal, at the drive in effect.
    static Diskform *showFor(AppState &state, MainFrame &master);

    DriveListBox *Drive1() const { return m_drive1; }
    // 0 "&OK", 1 "&Delete".
    QPushButton *OKButton(int index) const;

    // Shows in Drive1 the substitute in effect, or else the drive of the working directory.
    void showCurrentDrive();
    void chooseDrive();
    void deleteSubstitution();

private:
    AppState &m_state;
    MainFrame &m_master;
    DriveListBox *m_drive1 = nullptr;
    QPushButton *m_buttons[2] = {nullptr, nullptr};
};

// Gives the image windows' "&Disk Drive Substitution" entry its window.
void ProvideDiskDriveCommand(ImageWindows &images);

#pragma once

#include <QWidget>
#include <memory>

struct AppState;
class Database;
class DirListBox;
class DriveListBox;
class FileListBox;
class MainFrame;
class QLabel;
class QListWidget;
class QMenuBar;
class QPushButton;

// The window where the user picks the database file and the table that the entry and query
// windows work on. What the clicks choose goes straight into the shared state; only OK writes
// the settings file.
class Databaseform : public QWidget {
    Q_OBJECT
public:
    Databaseform(AppState &state, MainFrame &master);
    ~Databaseform() override;

    // The patterns of database files: the classic extension and the usual SQLite ones.
    static QString databasePattern();

    DirListBox *dirList() const { return m_dirlist; }
    FileListBox *fileList() const { return m_filelist; }
    QListWidget *tableList() const { return m_tablelist; }
    QLabel *commentBox() const { return m_commentbox; }
    QMenuBar *menus() const { return m_menuBar; }

public slots:
    void activate();
    void databaseClick();
    void tableClick();
    void directoryClick();
    void ok();
    void imaging();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildMenus();
    void directoryChange();
    void showError(const QString &text);
    // Asks whether to import the Access file, imports it with a progress window and selects
    // the new database; false when nothing was imported.
    bool importAccess(const QString &accessPath);
    void placeOnScreen();

    AppState &m_state;
    MainFrame &m_master;
    std::unique_ptr<Database> m_database;
    DriveListBox *m_drivelist = nullptr;
    DirListBox *m_dirlist = nullptr;
    FileListBox *m_filelist = nullptr;
    QListWidget *m_tablelist = nullptr;
    QLabel *m_commentbox = nullptr;
    QPushButton *m_okButton = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QList<QLabel *> m_headings;
    bool m_activating = false;
    QString m_lastActivationError;
};

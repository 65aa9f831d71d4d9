#pragma once

#include <QString>
#include <QWidget>

#include <functional>

struct AppState;
class QAction;
class QLabel;
class QPushButton;

// What the empty window area of the master window offers while no child window is open. On a
// first start, with no database: choose one, or have the demo archive made and chosen. Once a
// database and table are chosen: the next steps (search, open an image, index) with their keys.
class StartArea : public QWidget {
    Q_OBJECT
public:
    struct Commands {
        // The master's own commands, so that a button does what its key does and is enabled
        // when the key is.
        QAction *databaseSelection = nullptr;
        QAction *dataEdit = nullptr;
        QAction *query = nullptr;
        QAction *imaging = nullptr;
        // Opens the design window on a new database file; not offered when null.
        QAction *newArchive = nullptr;
        std::function<void()> showTutorial;
        // Makes the demo archive in `demoDirectory` and names it in the settings file, on a
        // worker thread; returns why it could not, or an empty text. Not offered when empty.
        std::function<QString(const QString &directory)> makeDemo;
        QString demoDirectory;
        // Runs on the window thread once the demo archive is made and named.
        std::function<void()> demoMade;
    };

    StartArea(AppState &state, Commands commands, QWidget *parent);

    // Shows the face that fits the state: the first start, or the next steps.
    void refresh();
    // True while the demo archive is being made.
    bool makingDemo() const { return m_makingDemo; }

private:
    QWidget *buildFirstStart();
    QWidget *buildNextSteps();
    QPushButton *commandButton(const QString &name, QAction *action, QWidget *parent);
    void makeDemo();

    AppState &m_state;
    Commands m_commands;
    QWidget *m_firstStart = nullptr;
    QWidget *m_nextSteps = nullptr;
    QLabel *m_archiveTitle = nullptr;
    QPushButton *m_queryButton = nullptr;
    QPushButton *m_imagingButton = nullptr;
    QLabel *m_imagingText = nullptr;
    QLabel *m_dataEditText = nullptr;
    QPushButton *m_makeDemoButton = nullptr;
    QLabel *m_demoStatus = nullptr;
    bool m_makingDemo = false;
};

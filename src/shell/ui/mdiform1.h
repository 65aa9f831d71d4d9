#pragma once

#include "shell/startup.h"
#include "widgets/mainframe.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QVector>

struct AppState;
class CommandTable;
class ImageWindows;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class PictureButton;
class StartArea;
class WindowSwitcher;

// The master window: a multiple-document frame that holds the main windows, with the toolbar
// at the top and the status strip at the bottom.
class MDIForm1 : public QMainWindow, public MainFrame {
    Q_OBJECT
public:
    explicit MDIForm1(AppState &state, QWidget *parent = nullptr);
    ~MDIForm1() override;

    AppState &state() const override { return m_state; }
    QWidget *frameWidget() override { return this; }
    QMdiArea *mdiArea() const override { return m_mdi; }
    WindowSwitcher &switcher() const override { return *m_switcher; }
    QAction *addSwitchEntry(QMenu *menu, MainTarget target, const QString &caption, QObject *owner,
        std::function<void()> run) override;
    QLabel *helpbox() const { return m_helpbox; }
    QTimer *timer1() const { return m_timer; }

    // Shows the image commands of the toolbar with the first image window and the page moves
    // while the active image has pages to move between.
    void followImageWindows(ImageWindows &images);

    // Makes the demo archive in `directory` and names it in the settings file (on a worker
    // thread), returning why it could not or an empty text. Set before load(): the first-start
    // area then offers it.
    using DemoMaker = std::function<QString(const QString &directory)>;
    void setDemoMaker(DemoMaker maker, const QString &directory);

    // Runs start-up, then opens the start window; call once after the windows have registered.
    StartupOutcome load(const StartupEnvironment &env);
    // The way forward shown in the empty window area while no child window is open.
    StartArea *startArea() const { return m_startArea; }
    void setMasterCaption() override;
    // Shows the master's own menus, or those of the active child.
    void refreshMenuBar();

    // The master's commands by objectName: its menu entries and the actions of its toolbar
    // buttons (mnuDatabaseSelection, mnuImaging, tbrOpenNewImage, tbrFirstPage, ...).
    QAction *action(const QString &name) const;

public slots:
    void onActivated();
    void exitProgram();
    void showTechInfo() override;
    void showSupport() override;
    void showSetup() override;
    void showHelp(const QString &topic) override;
    void showDiskSubstitution(const QString &substitute) override;
    void showStatus(const QString &text) override;

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusStrip();

    AppState &m_state;
    QMdiArea *m_mdi = nullptr;
    WindowSwitcher *m_switcher = nullptr;
    QWidget *m_toolbar = nullptr;
    QVector<PictureButton *> m_buttons;
    QLabel *m_helpbox = nullptr;
    QTimer *m_timer = nullptr;
    QLabel *m_commentbox = nullptr;
    QLabel *m_diskdrivebox = nullptr;
    QLabel *m_diskdrivealert = nullptr;
    CommandTable *m_commands = nullptr;
    // The toolbar's commands that are no menu entries.
    QHash<QString, QAction *> m_actions;
    QList<QMenu *> m_masterMenus;
    QMenu *m_databaseMenu = nullptr;
    QAction *m_designSeparator = nullptr;
    QPointer<QWidget> m_support;
    QPointer<QWidget> m_setup;
    StartArea *m_startArea = nullptr;
    DemoMaker m_demoMaker;
    QString m_demoDirectory;
    bool m_startAreaUpdateDue = false;
    void buildStartArea();
    // The design entries follow whether the design window is registered in this run.
    void offerDesignMenus();
    void placeStartArea();
    void scheduleStartAreaUpdate();
    void updateStartArea();
    void demoMade();
};

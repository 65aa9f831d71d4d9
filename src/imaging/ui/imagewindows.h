#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

struct AppState;
class FrmImage;
class ImageView;
class MainFrame;

// The image windows of the master window and the shared procedures that act on the active
// one. Every imaging command of the other windows reaches them through this object:
//
//     ImageWindows *w = ImageWindows::of(master);
//     w->LocateImageFile(recordPath);
class ImageWindows : public QObject {
    Q_OBJECT
public:
    // The parent is the master window, where of() finds the object.
    ImageWindows(AppState &state, MainFrame &master, QObject *parent);
    ~ImageWindows() override;

    static ImageWindows *of(const QObject *master);

    AppState &state() const { return m_state; }
    MainFrame &master() const { return m_master; }

    FrmImage *ActiveImageWindow() const;
    // The pre-declared image window that the master's imaging command shows; null until shown.
    FrmImage *defaultWindow() const;
    // The image windows that are open (shown, minimised or not).
    QList<FrmImage *> openWindows() const;

    int AllocateImageSlot();
    // Shows the default image window, creating it on first use, and brings it forward.
    FrmImage *ShowDefaultImageWindow();
    void OpenNewImageWindow();
    void UpdatePageStatus();
    void LoadImageIntoWindow();
    // How long a load waits in place for a file's page outlines before it goes on in the
    // background; every ordinary file is read well within it.
    static constexpr int QuickOpenMs = 250;
    void LocateImageFile(const QString &name);
    // Loads path into the view; while that fails, asks path + notFoundText under "Insert Disk"
    // with Retry and Cancel. False after Cancel. The view's tag is emptied at every load.
    bool LoadOrAskForDisk(ImageView *view, const QString &path, const QString &notFoundText);
    // The master's imaging command: default image window, the Open window, load.
    void ImagingFromMaster();
    // "&New Image Window": new window, the Open window, load.
    void NewImageWindow();
    // "&Open Image File": the Open window, then load into the active window.
    void OpenImageFile();
    void ClearScreen();

    // Image files handed over from outside (the command line, a file manager's drop): the
    // first goes into the default image window, each other one into a new window, and each is
    // loaded as the Open window's choice would be, so a file that cannot be read shows why.
    // The windows stand cascaded, each a step down and right of the one before.
    void openFiles(const QStringList &paths);
    // Files dropped onto an image window: the first goes into that window, the others into
    // new windows, cascaded from it.
    void openFilesIn(FrmImage *window, const QStringList &paths);

    // Provided by the Open window: shows it modally and leaves the chosen path in
    // ImageFileToOpen (empty after Cancel). Without it the Open window counts as cancelled.
    std::function<void()> runOpenWindow;
    // Provided by file browsing: the next or prior file of the directory listing.
    std::function<void()> openNextImageFile;
    std::function<void()> openPriorImageFile;

    // Commands that other parts of the program provide for the image windows of this run, by
    // the objectName of the windows' menu entry (mnuSaveAs, mnuRenumber, ...). A window looks
    // its entries up when it is created; an entry without a command stays disabled.
    using Command = std::function<void(FrmImage &)>;
    void setCommand(const QString &actionName, Command command);
    bool hasCommand(const QString &actionName) const { return m_commands.contains(actionName); }
    // Runs the command for the window; false when none is provided.
    bool runCommand(const QString &actionName, FrmImage &window) const;

    // A file was rewritten with its pages in a new order (order: the former page, 0-based, at
    // each new place; pages not listed are gone). Every window that shows it shows the file as
    // it is now, at the page it showed if that page is still there, else at the page now in its
    // place, with the new count in its caption.
    void fileRewritten(const QString &path, const QVector<int> &order);

    // Makes a window the active image window (its activation).
    void activate(FrmImage *window);
    // A window closed: its slot becomes free.
    void closed(FrmImage *window);

    // Page moves (menu entries, toolbar page buttons) apply to files of two or more pages.
    static bool hasPageMoves(int pageCount) { return pageCount >= 2; }

signals:
    void activeImageChanged();
    // An image window came up on the screen (created or shown again).
    void imageWindowOpened(FrmImage *window);
    // The page count of the active image window, whenever the page status is refreshed; 0
    // without an active window.
    void pageCountChanged(int pageCount);

private:
    // The steps of a load after the file's outlines are read.
    void finishLoad(FrmImage *w, const QString &attempted, bool loaded);
    FrmImage *windowOfSlot(int slot);
    // Shows a fresh window in place of a closed one (the default window again for the default
    // window, else a window in a free slot) and makes it the active one.
    FrmImage *reopenClosedWindow(FrmImage *closed);
    FrmImage *createWindow();
    // The window's load steps: placement, fit choice, magnification entries, toolbar buttons.
    void openWindow(FrmImage *window);
    void loadInto(FrmImage *window, const QString &path);
    // Files opened together: each window after the first a step down and right of the one
    // before it.
    void cascade(const QList<FrmImage *> &windows);

    AppState &m_state;
    MainFrame &m_master;
    QPointer<FrmImage> m_default;
    QHash<QString, Command> m_commands;
};

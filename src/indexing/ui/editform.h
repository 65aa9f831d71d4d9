#pragma once

#include "widgets/mainframe.h"
#include "data/tabledef.h"
#include "indexing/activeimage.h"
#include "indexing/editlayout.h"

#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

struct AppState;
class CommandTable;
class Database;
class DbError;
class PictureButton;
class CommitControls;
class EntryRecordSource;
class QAction;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QScrollBar;

// The Data Edit and Indexing window: one record of the selected table in entries built from the
// table's own fields, the toolbar of record commands, and the Image File frame. The window is
// the frame around two parts: the record source (EntryRecordSource) decides which record the
// entries show and stores them, the commit controls (CommitControls) file the active image.
class Editform : public QWidget, public ChildMenuProvider {
    Q_OBJECT
public:
    explicit Editform(MainFrame &master, QWidget *parent = nullptr);
    ~Editform() override;

    // Builds the entries from the selected table. Returns false when the window must not stay:
    // the message has been shown then (and the database selection window, where that applies).
    bool load();
    // Links the current record to the image of the active image window when that changed.
    void activate();

    QList<QMenu *> childMenus() const override;

    // Where the window learns about the active image; the shared state's view by default.
    void setActiveImageProvider(ActiveImageProvider provider);
    // The next-file step of Update + Next; nothing is opened while it is unset.
    void setOpenNextImageFile(std::function<void()> step) { m_openNextImageFile = std::move(step); }

    const EditLayout &layoutTwips() const { return m_layout; }
    int entryFieldCount() const { return m_layout.entryFieldCount; }
    int lastEntryIndex() const { return m_lastEntryIndex; }
    QLineEdit *entry(int i) const { return m_entries.value(i); }
    QLabel *label(int i) const { return m_labels.value(i); }
    QLineEdit *imagefileEntry() const;
    QScrollBar *vScroll1() const { return m_vscroll; }
    QWidget *picture1() const { return m_picture1; }
    QWidget *picture2() const { return m_picture2; }
    QLabel *actionbox() const { return m_actionbox; }
    PictureButton *thebutton(int i) const { return m_buttons.value(i); }
    QLineEdit *filenamebox() const;
    QCheckBox *autodub() const;
    QListWidget *asciilist() const { return m_asciilist; }
    EntryRecordSource *dataSource() const { return m_source.get(); }
    // A menu entry by its caption, for the master's menu bar and for tests.
    QAction *menuAction(const QString &caption) const;

    using ShownPage = ::ShownPage;
    // What the window asks of the image windows; an empty hook leaves its command without effect.
    struct ImageHooks {
        ActiveImageProvider activeImage;                      // empty: the shared state's view
        std::function<void(const QString &)> locateImageFile; // F12: show the record's image
        std::function<void()> openNextImageFile;              // the next-file step of Update + Next
        std::function<ShownPage()> shownPage;                 // empty: page 1 read from the file
        // After a commit: the active image's tag and its window's caption take the target.
        std::function<void(const QString &)> markCommitted;
        // After a commit was taken back: the tag and caption it found are put back.
        std::function<void(const QString &tag, const QString &caption)> restoreImageMarks;
    };
    // Shows the window inside the master, creating and loading it on first use.
    static Editform *showIn(MainFrame &master, const ImageHooks &hooks = {});
    void setLocateImageFile(std::function<void(const QString &)> locate);
    void setShownPage(std::function<ShownPage()> hook);
    void setMarkCommitted(std::function<void(const QString &)> hook);
    void setRestoreImageMarks(std::function<void(const QString &, const QString &)> hook);

    // The Image File frame.
    CommitControls *commitControls() const { return m_commit; }
    QLabel *dirbox() const;
    QLabel *fileboxlabel() const;
    QPushButton *confirmbutton(int i) const;
    QCheckBox *autodelete() const;
    // Opens the document directory window beside this one.
    void showDocumentDirectory();

public slots:
    void clearScreen();
    // Returns false when the store failed (reported, ChainAborted set, entries kept).
    bool updateRecord();
    void updateAndNext();
    void restoreRecord();
    void firstRecord();
    void nextRecord();
    void priorRecord();
    void lastRecord();
    void deleteRecord();
    void cloneRecord();
    void exitProgram();
    // Commit New (0) or Commit Append (1) of the active image into the document directory.
    void commitImage(int index);
    void updateAndCommit();
    void updateCommitNext();
    void incrementImageFile();
    void incrementFileNameBox();

    // Typing aids of the Edit and Search menus; each works on the field that has the focus.
    void lookupAutoText();
    void repeatValue();
    void createTemplate();
    void postTemplate();
    void showAsciiList();
    void hardReturn();
    void search();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    void buildToolbar();
    void buildCommitControls();
    void buildEntries();
    void buildMenus();
    void prepareEditMenu();
    void prepareWindowsMenu();
    void placeWindow();
    // Every entry checked as the store will check it, the image file entry holding `imagefile`
    // when that is set; false after telling the user, as a failed store does.
    bool entriesCanBeStored(const std::optional<QString> &imagefile);
    QStringList entryTexts() const;

    // The event filter's parts, one per kind of watched object.
    bool masterAreaEvent(QMdiArea *area, QEvent *e);
    bool hoverEvent(QEvent *e);
    bool textBoxShortcut(QKeyEvent *k);
    bool labelEvent(int i, QEvent *e);
    bool entryEvent(int i, QLineEdit *entry, QEvent *e);
    bool entryKeyPress(int i, QLineEdit *entry, QKeyEvent *k);

    void showRecord();     // entries from the current record, typing discarded
    void startNewRecord(); // move to the last record and start a blank one
    // Stores the entries into the current record; reports a failure and returns false.
    bool storeEntries();
    // Stores typed changes before a move; false when that failed.
    bool storePendingEdits();
    void reportStoreFailure(const DbError &e);
    void setEntryText(QLineEdit *e, const QString &text);
    void focusEntry(int i);
    void focusFirstEntry();
    void runMove(void (EntryRecordSource::*step)());
    void entryFocusIn(int i);
    void entryFocusOut(int i, QWidget *newFocus);
    void setScroll(int value);
    QLineEdit *activeEntry() const;
    void buildAsciiList();
    // The entry that has the focus in this window, -1 when the focus is elsewhere.
    int focusedEntryIndex() const;
    // The text field that has the focus in this window, entries or others.
    QLineEdit *focusedTextField() const;
    void chooseAsciiItem(int row);
    void pressTab();

    MainFrame &m_master;
    AppState &m_state;
    ActiveImageProvider m_activeImage;
    std::function<void(const QString &)> m_locateImageFile;
    std::function<void()> m_openNextImageFile;

    std::unique_ptr<Database> m_db;
    TableDef m_table;
    std::unique_ptr<EntryRecordSource> m_source;
    EditLayout m_layout;
    bool m_dirty = false; // typed since the record was shown
    int m_lastEntryIndex = 0;

    QWidget *m_top = nullptr;
    QVector<PictureButton *> m_buttons;
    QLabel *m_actionbox = nullptr;
    QLineEdit *m_utility = nullptr;
    CommitControls *m_commit = nullptr;
    QListWidget *m_asciilist = nullptr;
    QWidget *m_picture2 = nullptr;
    QWidget *m_picture1 = nullptr;
    QScrollBar *m_vscroll = nullptr;
    QVector<QLineEdit *> m_entries;
    QVector<QLabel *> m_labels;

    CommandTable *m_commands = nullptr;
    QList<QMenu *> m_menus;
    QMenu *m_editMenu = nullptr;
    QMenu *m_windowsMenu = nullptr;
    QMenu *m_searchMenu = nullptr;
    int m_asciiTargetIndex = 0;
    QAction *m_actImaging = nullptr;
    QAction *m_actUndo = nullptr;
    QAction *m_actCut = nullptr;
    QAction *m_actCopy = nullptr;
    QAction *m_actPaste = nullptr;
};

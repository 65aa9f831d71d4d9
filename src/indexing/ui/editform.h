#pragma once

#include "widgets/mainframe.h"
#include "data/tabledef.h"
#include "indexing/activeimage.h"
#include "indexing/editlayout.h"
#include "indexing/imagecommit.h"

#include <QImage>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

struct AppState;
class Database;
class DbError;
class PictureButton;
class EntryRecordSource;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QScrollBar;

// The Data Edit and Indexing window: one record of the selected table in entries built from the
// table's own fields, the toolbar of record commands, and the Image File frame.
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
    void setActiveImageProvider(ActiveImageProvider provider) { m_activeImage = std::move(provider); }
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
    QLineEdit *filenamebox() const { return m_filenamebox; }
    QCheckBox *autodub() const { return m_autodub; }
    QListWidget *asciilist() const { return m_asciilist; }
    EntryRecordSource *dataSource() const { return m_source.get(); }
    // A menu entry by its caption, for the master's menu bar and for tests.
    QAction *menuAction(const QString &caption) const;

    // Shows the window inside the master, creating and loading it on first use.
    // What the window asks of the image windows; an empty hook leaves its command without effect.
    // The page of the active image as its window shows it, for a commit in another format.
    struct ShownPage {
        QImage image; // null: the commit reads page `index` of the file itself
        int index = 0;
    };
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
    static Editform *showIn(MainFrame &master, const ImageHooks &hooks = {});
    void setLocateImageFile(std::function<void(const QString &)> locate);
    void setShownPage(std::function<ShownPage()> hook) { m_shownPage = std::move(hook); }
    void setMarkCommitted(std::function<void(const QString &)> hook) { m_markCommitted = std::move(hook); }
    void setRestoreImageMarks(std::function<void(const QString &, const QString &)> hook)
    {
        m_restoreImageMarks = std::move(hook);
    }

    // The Image File frame, which the document directory window updates as well.
    QLabel *dirbox() const { return m_dirbox; }
    QLabel *fileboxlabel() const { return m_fileboxlabel; }
    QPushButton *confirmbutton(int i) const { return i == 0 || i == 1 ? m_confirm[i] : nullptr; }
    QCheckBox *autodelete() const { return m_autodelete; }
    // The caption of Commit New for a format: in copy mode it says whether the source goes.
    static QString commitNewCaption(const QString &format, bool autoDelete);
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
    void buildFrame();
    void buildEntries();
    void buildMenus();
    void prepareEditMenu();
    void prepareWindowsMenu();
    void applyCommitSettings();
    void placeWindow();
    void autodeleteClicked();
    CommitChainSteps chainSteps();
    // Commit New (0) or Commit Append (1); a chained command leaves Auto-Del to the chain.
    CommitResult commit(int index, bool chained);
    // The chain took the commit back: the entry, the image's marks and the name as before it.
    void forgetCommit();
    // Every entry checked as the store will check it, the image file entry holding the path
    // the commit would give it; false after telling the user, as a failed store does.
    bool entriesCanBeStored();
    // The record, other than the one shown, that the file belongs to (for the append question).
    std::optional<QString> otherRecordOf(const QString &path);
    // Puts a name into the file name box; a name the program makes may be longer than typing
    // allows (ABCDE999 steps to ABCDE1000) and must not be cut.
    void setFileName(const QString &name);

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
    void buildAidMenus();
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
    std::function<ShownPage()> m_shownPage;
    std::function<void(const QString &)> m_markCommitted;
    std::function<void(const QString &, const QString &)> m_restoreImageMarks;
    // What the last commit changed, to be put back when the chain takes the commit back.
    struct BeforeCommit {
        QString imagefileText;
        QString tag;
        QString caption;
        QString fileName;
    } m_beforeCommit;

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
    QGroupBox *m_frame1 = nullptr;
    QLabel *m_dirbox = nullptr;
    QPushButton *m_browsebutton = nullptr;
    QLineEdit *m_filenamebox = nullptr;
    QLabel *m_fileboxlabel = nullptr;
    QPushButton *m_confirm[2] = {nullptr, nullptr};
    QPushButton *m_dubbutton = nullptr;
    QPushButton *m_nextnumberbox = nullptr;
    QCheckBox *m_autodub = nullptr;
    QCheckBox *m_autodelete = nullptr;
    QListWidget *m_asciilist = nullptr;
    QWidget *m_picture2 = nullptr;
    QWidget *m_picture1 = nullptr;
    QScrollBar *m_vscroll = nullptr;
    QVector<QLineEdit *> m_entries;
    QVector<QLabel *> m_labels;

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

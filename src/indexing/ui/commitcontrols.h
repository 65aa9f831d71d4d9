#pragma once

#include "indexing/activeimage.h"
#include "indexing/imagecommit.h"
#include "indexing/ui/documentdirectorytarget.h"

#include <QGroupBox>
#include <functional>
#include <optional>

struct AppState;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Image File frame of the entry window: the document directory, the name the next commit
// files under, and the commands that commit the active image there (alone or chained with
// storing the record). It reaches the record being typed only through RecordSide.
class CommitControls : public QGroupBox, public DocumentDirectoryTarget {
    Q_OBJECT
public:
    // What the controls need of the record being typed and of the window around it.
    struct RecordSide {
        // The image file entry's text; nullopt when the table has no image file entry.
        std::function<std::optional<QString>()> imagefileText;
        // Puts a path into the image file entry; `typed`: it counts as typing, to be stored.
        std::function<void(const QString &path, bool typed)> setImagefileText;
        // The record other than the one shown that a file belongs to (for the append question).
        std::function<std::optional<QString>(const QString &path)> otherRecordOf;
        // Every entry checked as the store will check it, the image file entry holding
        // `imagefile` when that is set; false after telling the user, as a failed store does.
        std::function<bool(const std::optional<QString> &imagefile)> canBeStored;
        // Update Record; sets ChainAborted when the record cannot be stored.
        std::function<void()> updateRecord;
        // The next-file step of Update+Commit+Next.
        std::function<void()> openNextImageFile;
        // Shows the entry window again, whose activation links the next image.
        std::function<void()> showEntryWindow;
    };

    explicit CommitControls(AppState &state, QWidget *parent = nullptr);

    void setRecordSide(RecordSide side) { m_record = std::move(side); }
    void setActiveImageProvider(ActiveImageProvider provider) { m_activeImage = std::move(provider); }
    void setShownPage(std::function<ShownPage()> hook) { m_shownPage = std::move(hook); }
    void setMarkCommitted(std::function<void(const QString &)> hook) { m_markCommitted = std::move(hook); }
    void setRestoreImageMarks(std::function<void(const QString &, const QString &)> hook)
    {
        m_restoreImageMarks = std::move(hook);
    }

    // The directory, format and Auto-Dub remembered in the settings; Auto-Del always starts off.
    void applySettings();
    // Puts a name into the file name box; a name the program makes may be longer than typing
    // allows (ABCDE999 steps to ABCDE1000) and must not be cut.
    void setFileName(const QString &name);
    // With Auto-Dub ticked the file name box takes the name dubbed from the image file path.
    void dubIfAuto(const QString &imagefile);

    // Commit New (0) or Commit Append (1) of the active image into the document directory.
    void commitImage(int index);
    void updateAndCommit();
    void updateCommitNext();
    void incrementFileNameBox();

    // The caption of Commit New for a format: in copy mode it says whether the source goes.
    static QString commitNewCaption(const QString &format, bool autoDelete);

    QString documentDirectoryText() const override;
    void setDocumentDirectoryText(const QString &text) override;
    void formatChosen(const QString &format) override;

    QLabel *dirbox() const { return m_dirbox; }
    QLabel *fileboxlabel() const { return m_fileboxlabel; }
    QPushButton *confirmbutton(int i) const { return i == 0 || i == 1 ? m_confirm[i] : nullptr; }
    QCheckBox *autodelete() const { return m_autodelete; }
    QCheckBox *autodub() const { return m_autodub; }
    QLineEdit *filenamebox() const { return m_filenamebox; }

signals:
    // The user asked for the document directory window (the "..." button, a click on the
    // directory box, or the file name box entered while no directory is chosen).
    void documentDirectoryRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildControls();
    void connectControls();
    void layOut();
    void autodeleteClicked();
    void autodubClicked();
    void showFileNameCaption(const QString &format);
    // Commit New (0) or Commit Append (1); a chained command leaves Auto-Del to the chain.
    CommitResult commit(int index, bool chained);
    // The chain took the commit back: the entry, the image's marks and the name as before it.
    void forgetCommit();
    bool recordCanBeStored();
    CommitChainSteps chainSteps();

    AppState &m_state;
    RecordSide m_record;
    ActiveImageProvider m_activeImage;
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

    QLabel *m_dirCaption = nullptr;
    QLabel *m_dirbox = nullptr;
    QPushButton *m_browsebutton = nullptr;
    QLineEdit *m_filenamebox = nullptr;
    QLabel *m_fileboxlabel = nullptr;
    QPushButton *m_confirm[2] = {nullptr, nullptr};
    QPushButton *m_dubbutton = nullptr;
    QPushButton *m_nextnumberbox = nullptr;
    QCheckBox *m_autodub = nullptr;
    QCheckBox *m_autodelete = nullptr;
};

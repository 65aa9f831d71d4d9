#pragma once

// Committing the image of the active image window into the document directory: copied as it is
// (format "COPY") or written anew by the image engine in the chosen format, as a new page where
// the format holds pages, and optionally deleting the source afterwards (Auto-Del).
//
// Usage from the entry window (it owns the boxes; this file owns the rules and the questions):
//
//     CommitRequest r;
//     r.mode = CommitMode::New;                   // Confirmbutton(0); CommitMode::Append for (1)
//     r.fileName = Filenamebox->text();
//     r.sourcePath = activeImage.fileName;        // empty when no image window is open
//     r.page = view->shownImageNow();             // optional: the page as shown
//     r.pageIndex = view->CurrentPage();
//     r.autoDelete = Autodelete->isChecked();
//     const CommitResult res = CommitImage(state, r);
//     if (res.status == CommitResult::Status::NeedFileName) Filenamebox->setFocus();
//     if (res.committed()) { imagefileEntry->setText(res.target); view->setTag(res.target);
//                            imageWindow->setWindowTitle(res.target); }
//
// Every message and question goes through state.prompter; failures set state.indexing.ChainAborted.

#include "common/filelock.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

struct AppState;
class Prompter;

enum class CommitMode { New = 0,
    Append = 1 };

struct CommitRequest {
    CommitMode mode = CommitMode::New;
    // The file name box as typed: the new file's name without extension.
    QString fileName;
    // The file shown in the active image window; empty when there is none.
    QString sourcePath;
    // The page to write in a conversion, as the window shows it. When null, page pageIndex of
    // the source file is read.
    QImage page;
    int pageIndex = 0;
    // Delete the source once the commit is complete on disk.
    bool autoDelete = false;
    // Leave Auto-Del to CompleteAutoDelete: a chained command deletes the source only once the
    // record is stored, since a commit it has to take back again needs its source still.
    bool deferAutoDelete = false;
    // Names the record, other than the one being edited, whose image file is the given path;
    // nullopt when there is none (an empty name: a record with nothing else in it). Asked before
    // pages are added to an existing file. Unset: nobody is asked.
    std::function<std::optional<QString>(const QString &path)> otherRecordOf;
    // How long to wait for another writer of the target.
    int lockTimeoutMs = FileLock::DefaultTimeoutMs;
};

struct CommitResult {
    enum class Status {
        Committed,     // target holds the image
        NeedFileName,  // the file name box is blank (the window focuses it)
        NeedDirectory, // no document directory is set
        Declined,      // the user answered a question with anything but going on
        Failed,        // a copy, save, lock or check failed; the user was told why
    };
    Status status = Status::Failed;
    // The committed path: the image file entry, the image's tag and the image window's caption
    // take it. Empty unless committed.
    QString target;
    bool sourceDeleted = false;

    // What finishing the commit later (CompleteAutoDelete) or taking it back (UndoCommit) needs.
    enum class Change {
        None,     // nothing was written (a copy onto itself)
        Created,  // the commit made the target
        Appended, // pages were added after the ones the target held
        Replaced, // an existing file was written over, as the user agreed
    };
    Change change = Change::None;
    int pagesBefore = 0; // of an append; -1 when they could not be counted
    int pagesAdded = 0;
    // The target as the commit left it, so that a file changed since is never taken back.
    qint64 sizeAfter = -1;
    QDateTime modifiedAfter;
    QString source;
    int pageIndex = 0;
    // Every page of the source is in the target (a copy, or all pages of a multi-page source);
    // otherwise Auto-Del keeps the source.
    bool wholeSource = false;
    int sourcePages = -1; // -1: the source could not be read again
    QString sourceError;  // why, then
    bool autoDeletePending = false;

    bool committed() const { return status == Status::Committed; }
};

// Commit New or Commit Append. On every outcome but Committed, ChainAborted is set (the
// chained commands then stop before storing the record); it also becomes 1 when the commit
// succeeded but Auto-Del could not delete the source.
//
// A source of several pages is filed whole, every page in order, when the target's format
// holds pages (TIF, DCX, TIFF); for any other format the user is told that only the page shown
// goes, and asked. Before pages are added to a file that another record points to, the user is
// asked too, the record named (request.otherRecordOf).
//
// Nothing is lost on failure: a copy or a new file is written to a temporary file in the
// document directory and renamed into place, an append adds the pages at the end and links
// each last (pages added before one that fails come off again), and the source is deleted only
// after that is complete on disk. The target is locked
// (FileLock) from the last look at it until the write is done, and if it changed since the
// user was asked about it, nothing is written.
CommitResult CommitImage(AppState &state, const CommitRequest &request);

// The file Commit New or Commit Append would write for the shown source under the current
// directory and format, before anything is asked or written.
QString CommitTarget(const AppState &state, const QString &fileName, const QString &sourcePath);

// The target: the directory without one trailing separator, the native separator, the name as
// typed, the extension. Nothing is upper-cased or checked.
QString CommitTargetPath(const QString &directory, const QString &fileName, const QString &extension);

// The extension a copy keeps: the source's file name from its first period on ("page.v2.tif"
// gives ".v2.tif"); periods in directory names do not count; empty when the name has none.
QString SourceExtension(const QString &sourcePath);

// Auto-Del of a commit whose request deferred it; nothing when it was not asked for. A source
// that is the committed file, or of which not every page was filed, is kept (the latter with a
// word to the user). ChainAborted is set when the source cannot be deleted.
void CompleteAutoDelete(AppState &state, CommitResult &result);

// Takes a commit back because its record could not be stored, and tells the user what became
// of the file: a file the commit made is removed, pages it added are cut off (unless the file
// changed since, which is then left alone); a file it replaced stays as it is. Returns true when
// the document directory is as it was before the commit.
bool UndoCommit(AppState &state, const CommitResult &result);

// Ticking Auto-Del warns once; the answer changes nothing.
void AnnounceAutoDelete(Prompter &prompter);

// The steps of the chained commands that belong to the windows.
struct CommitChainSteps {
    // Checks every value of the record as the store will, before anything is filed; false (after
    // telling the user) when the record could not be stored. Unset: nothing is checked.
    std::function<bool()> checkRecord;
    // Commit New from the entry window's boxes with Auto-Del deferred, the result applied to
    // the window.
    std::function<CommitResult()> commitNew;
    // Update Record; sets ChainAborted when the record cannot be stored.
    std::function<void()> updateRecord;
    // After the chain took a commit back: the window forgets it (entry, image tag, caption).
    std::function<void(const CommitResult &)> commitUndone;
    // Opens the next image file of the directory (Update+Commit+Next only).
    std::function<void()> openNextImage;
    // Shows the entry window again, whose activation links the new image.
    std::function<void()> showEntryWindow;
    // Lets pending window events run; may be empty.
    std::function<void()> processEvents;
};

// Update AND Commit: the record's values checked, Commit New, then Update Record unless the
// commit failed or was declined. When the record still cannot be stored, the commit is taken
// back (UndoCommit); Auto-Del runs only once the record is stored.
// dirboxText is the directory box as shown.
void UpdateAndCommit(AppState &state, const QString &fileNameBox, const QString &dirboxText,
    const CommitChainSteps &steps);

// Update+Commit+Next: as Update AND Commit, then the next image file and the entry window again,
// each step only while ChainAborted stays clear.
void UpdateCommitNext(AppState &state, const QString &fileNameBox, const QString &dirboxText,
    const CommitChainSteps &steps);

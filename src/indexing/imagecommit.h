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
// Every message and question goes through state.prompter; failures set state.ChainAborted.

#include "common/filelock.h"

#include <QImage>
#include <QString>
#include <functional>

struct AppState;
class Prompter;

enum class CommitMode { New = 0, Append = 1 };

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

    bool committed() const { return status == Status::Committed; }
};

// Commit New or Commit Append. On every outcome but Committed, ChainAborted becomes 1 (the
// chained commands then stop before storing the record); it also becomes 1 when the commit
// succeeded but Auto-Del could not delete the source.
//
// Nothing is lost on failure: a copy or a new file is written to a temporary file in the
// document directory and renamed into place, an append adds the page at the end and links it
// last, and the source is deleted only after that is complete on disk. The target is locked
// (FileLock) from the last look at it until the write is done, and if it changed since the
// user was asked about it, nothing is written.
CommitResult CommitImage(AppState &state, const CommitRequest &request);

// The target: the directory without one trailing separator, the native separator, the name as
// typed, the extension. Nothing is upper-cased or checked.
QString CommitTargetPath(const QString &directory, const QString &fileName, const QString &extension);

// The extension a copy keeps: the source's file name from its first period on ("page.v2.tif"
// gives ".v2.tif"); periods in directory names do not count; empty when the name has none.
QString SourceExtension(const QString &sourcePath);

// Ticking Auto-Del warns once; the answer changes nothing.
void AnnounceAutoDelete(Prompter &prompter);

// The steps of the chained commands that belong to the windows.
struct CommitChainSteps {
    // Commit New from the entry window's boxes, the result applied to the window.
    std::function<void()> commitNew;
    // Update Record; sets ChainAborted when the record cannot be stored.
    std::function<void()> updateRecord;
    // Opens the next image file of the directory (Update+Commit+Next only).
    std::function<void()> openNextImage;
    // Shows the entry window again, whose activation links the new image.
    std::function<void()> showEntryWindow;
    // Lets pending window events run; may be empty.
    std::function<void()> processEvents;
};

// Update AND Commit: Commit New, then Update Record unless the commit failed or was declined.
// dirboxText is the directory box as shown.
void UpdateAndCommit(AppState &state, const QString &fileNameBox, const QString &dirboxText,
                     const CommitChainSteps &steps);

// Update+Commit+Next: as Update AND Commit, then the next image file and the entry window again,
// each step only while ChainAborted stays 0.
void UpdateCommitNext(AppState &state, const QString &fileNameBox, const QString &dirboxText,
                      const CommitChainSteps &steps);

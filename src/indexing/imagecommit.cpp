/*
 * Files the shown image into the document directory, either as a byte copy or converted to another
 * format, and ties that to storing the record. CommitImage() checks the request, asks its
 * questions, locks the target, makes sure it is still what the user was asked about, and writes.
 * Its CommitResult carries what CompleteAutoDelete() and UndoCommit() need later. The chains at
 * the end run check, commit and store in that order, and the shared flag ChainAborted is how any
 * step tells the following ones to stop.
 */
#include "indexing/imagecommit.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/replacefile.h"
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imaging/pagesave.h"
#include "indexing/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

using Status = CommitResult::Status;

// A TIFF commit keeps the source's extension, so the target may be called "A1.bmp"; the option
// tells the save code the format that the name does not.
const QString TiffOption = QStringLiteral("EXTENSION = TIF");

// What the questions were asked about, to be found again once the target is locked.
struct TargetState {
    bool present = false; // any file by that name, even an empty one
    // -1 stands for a missing file, which keeps it apart from an empty one of size 0.
    qint64 size = -1;
    QDateTime modified;

    static TargetState of(const QString &path)
    {
        const QFileInfo fi(path);
        if (!fi.exists())
            return {};
        return {true, fi.size(), fi.lastModified()};
    }
    // An empty file holds nothing to append to or to lose, so a conversion treats it like a
    // missing one.
    bool hasContent() const { return present && size > 0; }
    bool operator==(const TargetState &o) const
    {
        return present == o.present && size == o.size && modified == o.modified;
    }
};

// Both paths name one file (also through links), so deleting one would delete the other.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {
    }, sb{};
    // stat() follows symbolic links, and device plus inode number identify a file, so hard links
    // match too. A path that cannot be examined, such as a target not yet written, counts as a
    // different file.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A missing directory would only show as a lock that cannot be taken; the user is better told that.
bool directoryMissing(AppState &state, const QString &target)
{
    const QString dir = QFileInfo(target).absolutePath();
    if (QFileInfo(dir).isDir())
        return false;
    // The user has been told by the time this returns true, so callers end with stopped();
    // failed() would show a second warning.
    state.prompter->warning(QStringLiteral("The directory %1 does not exist.").arg(QDir::toNativeSeparators(dir)));
    return true;
}

CommitResult stopped(AppState &state, Status status)
{
    // The flag, and not just the returned status, is what halts a running chain: commitAndStore()
    // looks at it after the commit step.
    state.indexing.ChainAborted = true;
    CommitResult result;
    result.status = status;
    return result;
}

CommitResult failed(AppState &state, const QString &text)
{
    state.prompter->warning(text);
    return stopped(state, Status::Failed);
}

// Copies through a temporary file beside the target that is renamed over it only when complete.
bool copyReplacing(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
        return false;
    }
    ReplaceFile out(target);
    if (!out.open()) {
        *error = out.errorString();
        return false;
    }
    // One buffer of 1 MiB serves the whole loop. It can start uninitialized because only the n
    // bytes just read are written out.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        // A read error has to be told apart from the end of the file (0): treated as the end, it
        // would let a cut-off copy be committed over the target.
        if (n < 0) {
            *error = QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
            return false;
        }
        if (n == 0)
            break;
        if (!out.write(buffer.constData(), n)) {
            *error = out.errorString();
            return false;
        }
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

// The target must be as it was when the user decided about it; another writer may have come
// between the question and the lock.
bool unchangedSinceAsked(AppState &state, const QString &target, const TargetState &asked, bool contentOnly)
{
    const TargetState now = TargetState::of(target);
    // With contentOnly, only "has content" has to match: a file that grew from 40 KB to 90 KB may
    // still be appended to. Otherwise presence, size and time must all agree, so the same growth
    // stops a replacement.
    const bool same = contentOnly ? now.hasContent() == asked.hasContent() : now == asked;
    if (!same) {
        state.prompter->warning(QStringLiteral("%1 was changed by another program while the commit waited. "
                                               "Nothing was written; please commit again.")
                                    .arg(target));
        qCWarning(lcIndexing) << "commit target changed before it could be written:" << target;
    }
    return same;
}

// Auto-Del, once the commit is complete on disk. A failed delete leaves the commit standing.
void deleteSource(AppState &state, const QString &source, const QString &target, CommitResult &result)
{
    if (sameFile(source, target)) {
        // Committed onto itself: deleting the source would delete the commit.
        qCInfo(lcIndexing) << "Auto-Del keeps" << source << "because it is the committed file";
        return;
    }
    QFile file(source);
    if (!file.remove()) {
        state.prompter->warning(QStringLiteral("Cannot delete %1: %2").arg(source, file.errorString()));
        // The commit stands, but the chain ends here, so UpdateCommitNext() does not go on to the
        // next image.
        state.indexing.ChainAborted = true;
        return;
    }
    // Whatever the cache holds for the path belongs to a file that no longer exists.
    DocumentCache::instance().invalidate(source);
    result.sourceDeleted = true;
}

// The target as the commit leaves it, for taking the commit back later.
void noteTargetAfter(CommitResult &result)
{
    // Has to run after the last write: UndoCommit() compares these numbers with the file to tell
    // whether someone else has changed it since.
    const TargetState after = TargetState::of(result.target);
    result.sizeAfter = after.present ? after.size : -1;
    result.modifiedAfter = after.modified;
}

CommitResult committedResult(const CommitRequest &request, const QString &target)
{
    // The common part of both kinds of commit. The callers still have to set wholeSource, which
    // decides whether Auto-Del may delete the source, and change, which decides how the commit is
    // undone.
    CommitResult result;
    result.status = Status::Committed;
    result.target = target;
    result.source = request.sourcePath;
    result.pageIndex = request.pageIndex;
    result.autoDeletePending = request.autoDelete;
    return result;
}

// Auto-Del now, or left to CompleteAutoDelete when the request deferred it.
void finish(AppState &state, const CommitRequest &request, CommitResult &result)
{
    // Noted even when the deletion is deferred, since that is the case in which the commit may
    // still be taken back.
    noteTargetAfter(result);
    if (!request.deferAutoDelete)
        CompleteAutoDelete(state, result);
}

CommitResult commitCopy(AppState &state, const CommitRequest &request, const QString &target)
{
    const QString &source = request.sourcePath;
    // Taken before the question, so that anything that happens while the user thinks or the lock
    // is awaited shows up as a change.
    const TargetState asked = TargetState::of(target);
    // Presence alone is enough to ask here, even for an empty file, unlike in a conversion. No and
    // Cancel both decline.
    if (asked.present) {
        const PromptAnswer a = state.prompter->question(target.toUpper() + QStringLiteral(" already exists.  OK to overwrite?"),
            PromptButtons::YesNoCancel);
        if (a != PromptAnswer::Yes)
            return stopped(state, Status::Declined);
    }
    CommitResult result = committedResult(request, target);
    // A byte copy carries every page, so Auto-Del needs no page count.
    result.wholeSource = true;
    // Opening the target for replacement is pointless when it is the source itself. The result
    // still counts as committed, so the record can be stored, and Auto-Del keeps the file.
    if (asked.present && sameFile(source, target)) {
        qCInfo(lcIndexing) << "commit copy of" << source << "onto itself: nothing to write";
    } else {
        if (directoryMissing(state, target))
            return stopped(state, Status::Failed);
        FileLock lock(target, request.lockTimeoutMs);
        if (!lock.isLocked())
            return failed(state, lock.errorString());
        // Checked only once the lock is held; a check before it would miss a writer that finished
        // while this commit was waiting.
        if (!unchangedSinceAsked(state, target, asked, false))
            return stopped(state, Status::Failed);
        QString error;
        if (!copyReplacing(source, target, &error))
            return failed(state, error);
        // A document cached under the target's path would show the former content.
        DocumentCache::instance().invalidate(target);
        result.change = asked.present ? CommitResult::Change::Replaced : CommitResult::Change::Created;
    }
    finish(state, request, result);
    return result;
}

// The pages of the source a conversion files: all of them where the target holds pages, else
// the one shown, which the user has to agree to when the source has more.
struct SourcePages {
    std::shared_ptr<ImageDocument> doc; // null when only the shown page is at hand
    int count = -1;                     // pages of the source; -1 when it cannot be read
    // Why the source could not be opened; kept for the warning of CompleteAutoDelete() when the
    // commit succeeds without it.
    QString error;
    bool all = false;
};

// pageIndex counts from 0 and the question from 1, so index 2 is asked about as page 3.
bool onlyShownPageAgreed(Prompter &prompter, const CommitRequest &request, const QString &format, int pages)
{
    const QString name = QFileInfo(request.sourcePath).fileName();
    return prompter.question(QStringLiteral("%1 has %2 pages, and a %3 file holds only one.  Only the page shown, "
                                            "page %4, will be filed.  OK to file that page alone?")
                                 .arg(name)
                                 .arg(pages)
                                 .arg(format)
                                 .arg(request.pageIndex + 1),
               PromptButtons::OkCancel)
        == PromptAnswer::Ok;
}

bool appendAgreed(Prompter &prompter, const CommitRequest &request, const QString &target, int pages)
{
    // Without a lookup function, or when it names no other record, the pages are appended without
    // a question.
    if (!request.otherRecordOf)
        return true;
    const std::optional<QString> owner = request.otherRecordOf(target);
    if (!owner)
        return true;
    const QString name = QFileInfo(target).fileName();
    // An empty name still means that another record owns the file; it only cannot be named.
    const QString whose = owner->isEmpty() ? QStringLiteral("%1 belongs to another record.").arg(name)
                                           : QStringLiteral("%1 belongs to the record of %2.").arg(name, *owner);
    const QString what = pages > 1 ? QStringLiteral("Append these %1 pages to it?").arg(pages)
                                   : QStringLiteral("Append this page to it?");
    return prompter.question(whose + u' ' + what, PromptButtons::YesNo) == PromptAnswer::Yes;
}

CommitResult commitConversion(AppState &state, const CommitRequest &request)
{
    const QString &source = request.sourcePath;
    // Upper case serves the comparisons and messages. The target's extension comes from the
    // setting as written, so "tif" gives ".tif".
    const QString format = state.indexing.CommitFormat.toUpper();
    const bool tiffUnderSourceName = format == u"TIFF";
    const QString target = CommitTarget(state, request.fileName, source);
    const QString saveOptions = tiffUnderSourceName ? TiffOption : QString();
    Prompter &prompter = *state.prompter;
    if (tiffUnderSourceName)
        prompter.plain(target);

    const TargetState asked = TargetState::of(target);
    // Chooses which of the next questions are asked; whether all pages are written is decided by
    // holdsPages further down.
    const bool pagedFormat = format == u"TIF" || format == u"DCX";
    // A new document asks only when it would meet existing content. The other mode expects a
    // document to add to, so it asks when there is none, and can ask twice: once for the format
    // and once for the missing file.
    if (request.mode == CommitMode::New) {
        if (asked.hasContent() && pagedFormat
            && prompter.question(QStringLiteral("File already exists.  OK to append as a NEW PAGE?"), PromptButtons::OkCancel)
                != PromptAnswer::Ok)
            return stopped(state, Status::Declined);
    } else {
        if (!pagedFormat
            && prompter.question(QStringLiteral("Pages not supported for ") + format + QStringLiteral(" format."),
                   PromptButtons::OkCancel)
                != PromptAnswer::Ok)
            return stopped(state, Status::Declined);
        if (!asked.hasContent()
            && prompter.question(QStringLiteral("File does not exist.  OK to create new file?"), PromptButtons::OkCancel)
                != PromptAnswer::Ok)
            return stopped(state, Status::Declined);
    }

    SourcePages pages;
    // A source that cannot be opened is not yet a failure: the page in the window can still be
    // filed. The count then stays at -1, which every "more than 1" test below treats as a single
    // page.
    pages.doc = DocumentCache::instance().open(source, &pages.error);
    if (pages.doc)
        pages.count = pages.doc->pageCount();
    else if (request.page.isNull())
        return failed(state, pages.error.isEmpty() ? QStringLiteral("Cannot read %1.").arg(source) : pages.error);
    const bool holdsPages = FormatHoldsPages(target, saveOptions);
    pages.all = pages.count > 1 && holdsPages;
    if (pages.count > 1 && !holdsPages && !onlyShownPageAgreed(prompter, request, format, pages.count))
        return stopped(state, Status::Declined);
    // A source of 5 pages files 5 where the target holds pages, else 1.
    const int filed = pages.all ? pages.count : 1;

    // A format that holds no pages replaces the file whole: that needs the user's word too.
    const bool replaces = asked.hasContent() && !holdsPages;
    if (replaces
        && prompter.question(target.toUpper() + QStringLiteral(" already exists.  OK to overwrite?"),
               PromptButtons::YesNoCancel)
            != PromptAnswer::Yes)
        return stopped(state, Status::Declined);
    // Pages added to another record's document misfile them, and nothing would show it.
    if (asked.hasContent() && holdsPages && !appendAgreed(prompter, request, target, filed))
        return stopped(state, Status::Declined);

    // The page shown is filed as the window shows it; the others as the file holds them.
    const PageSource pageAt = [&](int p, QString *error) {
        // When only one page is filed, p is 0 whatever page is shown, so it has to be mapped to
        // the shown page's index.
        const int index = pages.all ? p : request.pageIndex;
        // This also protects the line below from a null doc: without a document, only the shown
        // page is filed, and the check after opening made sure that its image is there.
        if (index == request.pageIndex && !request.page.isNull())
            return request.page;
        const QImage page = pages.doc->page(index, error);
        // The save must not fail with a blank message, so a text is supplied when the document
        // gave none.
        if (page.isNull() && error->isEmpty())
            *error = QStringLiteral("Cannot read page %1 of %2.").arg(index + 1).arg(source);
        return page;
    };

    SaveSettings settings;
    settings.SaveOptions = saveOptions;
    settings.SaveSettingA = 5;
    settings.SaveSettingB = 2;
    settings.AppendPage = 1;
    // No save rectangle: every page is written whole, whatever its size.
    settings.Region = QRect();
    if (directoryMissing(state, target))
        return stopped(state, Status::Failed);
    // Declared outside the block because the result is built from it after the lock is gone; the
    // block's end releases the lock before finish() runs.
    PagesWritten written;
    {
        FileLock lock(target, request.lockTimeoutMs);
        if (!lock.isLocked())
            return failed(state, lock.errorString());
        // An append only needs the file to be there still (or still absent); a replace needs
        // the very file the user agreed to lose.
        if (!unchangedSinceAsked(state, target, asked, !replaces))
            return stopped(state, Status::Failed);
        QString error;
        if (!SavePages(filed, pageAt, target, settings, &written, &error, request.lockTimeoutMs))
            return failed(state, error);
    }

    CommitResult result = committedResult(request, target);
    // UndoCommit() chooses by this value between removing the file, cutting off pages and leaving
    // things alone.
    switch (written.change) {
    case PagesWritten::Change::Created:
        result.change = CommitResult::Change::Created;
        break;
    case PagesWritten::Change::Appended:
        result.change = CommitResult::Change::Appended;
        break;
    case PagesWritten::Change::Replaced:
        result.change = CommitResult::Change::Replaced;
        break;
    case PagesWritten::Change::None:
        break;
    }
    // These two numbers tell the undo where the added pages begin and how many there are.
    result.pagesBefore = written.pagesBefore;
    result.pagesAdded = written.pagesAdded;
    result.sourcePages = pages.count;
    result.sourceError = pages.error;
    // False for an unreadable source (-1) and for a source of 3 pages of which one was filed;
    // either way Auto-Del then keeps the source.
    result.wholeSource = pages.count == 1 || pages.all;
    finish(state, request, result);
    return result;
}

} // namespace

QString CommitTargetPath(const QString &directory, const QString &fileName, const QString &extension)
{
    // Drops one trailing separator, so "/docs/" and "/docs" both give "/docs/A1.TIF" for "A1" and
    // ".TIF" where the separator is a slash. The root "/" becomes empty and still gives "/A1.TIF".
    // The extension has to bring its own period.
    QString dir = directory;
    if (dir.endsWith(u'/') || dir.endsWith(u'\\'))
        dir.chop(1);
    return dir + QDir::separator() + fileName + extension;
}

QString SourceExtension(const QString &sourcePath)
{
    // The search starts behind the last separator, so a period in a directory name does not count:
    // "/in.old/scan" has no extension. The first period wins, so "/in/a.b.tif" gives ".b.tif".
    // Without a separator, slash is -1 and the search starts at 0.
    const qsizetype slash = qMax(sourcePath.lastIndexOf(u'/'), sourcePath.lastIndexOf(u'\\'));
    const qsizetype period = sourcePath.indexOf(u'.', slash + 1);
    return period < 0 ? QString() : sourcePath.mid(period);
}

CommitResult CommitImage(AppState &state, const CommitRequest &request)
{
    // Every outcome below may need to speak to the user, so a prompter has to be set before this
    // is called.
    Q_ASSERT(state.prompter);
    // The three checks come before any file is touched. The first two have a status of their own,
    // so that a caller can tell a missing entry from a failed commit.
    if (request.fileName.trimmed().isEmpty()) {
        state.prompter->warning(QStringLiteral("Please enter file name."));
        return stopped(state, Status::NeedFileName);
    }
    if (state.indexing.DocumentDirectory.trimmed().isEmpty()) {
        state.prompter->warning(QStringLiteral("Please specify directory."));
        return stopped(state, Status::NeedDirectory);
    }
    if (request.sourcePath.isEmpty())
        return failed(state, QStringLiteral("There is no image to commit: no image window is open."));

    if (state.indexing.CommitFormat == u"COPY")
        return commitCopy(state, request, CommitTarget(state, request.fileName, request.sourcePath));
    return commitConversion(state, request);
}

QString CommitTarget(const AppState &state, const QString &fileName, const QString &sourcePath)
{
    // A copy, and a TIFF written under the source's name, keep the source's extension.
    const bool sourceExtension = state.indexing.CommitFormat == u"COPY" || state.indexing.CommitFormat.toUpper() == u"TIFF";
    return CommitTargetPath(state.indexing.DocumentDirectory, fileName,
        sourceExtension ? SourceExtension(sourcePath) : u'.' + state.indexing.CommitFormat);
}

void CompleteAutoDelete(AppState &state, CommitResult &result)
{
    if (!result.committed() || !result.autoDeletePending)
        return;
    // Cleared before anything else, so a second call does nothing. commitAndStore() can therefore
    // call this even when the commit step has already done the deletion.
    result.autoDeletePending = false;
    if (sameFile(result.source, result.target)) {
        qCInfo(lcIndexing) << "Auto-Del keeps" << result.source << "because it is the committed file";
    } else if (result.wholeSource) {
        deleteSource(state, result.source, result.target, result);
    } else if (result.sourcePages > 1) {
        // Only the shown page was written: deleting the source would lose the others.
        state.prompter->warning(QStringLiteral("%1 was not deleted: it holds %2 pages and only page %3 was committed.")
                                    .arg(result.source)
                                    .arg(result.sourcePages)
                                    .arg(result.pageIndex + 1));
    } else {
        // Reached without a usable page count: nobody can say whether the source holds more than
        // was filed, so it is kept, the reason is shown and the chain stops.
        state.prompter->warning(QStringLiteral("%1 was not deleted: %2").arg(result.source, result.sourceError));
        state.indexing.ChainAborted = true;
    }
}

// Returns true when the commit leaves nothing behind, also because it never wrote anything, and
// false when the target stays as the commit or another program left it. Apart from those empty
// cases, the user is told the outcome.
bool UndoCommit(AppState &state, const CommitResult &result)
{
    if (!result.committed())
        return true;
    Prompter &prompter = *state.prompter;
    const QString &target = result.target;
    switch (result.change) {
    case CommitResult::Change::None:
        return true;
    case CommitResult::Change::Replaced:
        prompter.warning(QStringLiteral("The record was not stored.  %1 was already written over by the commit "
                                        "and stays as it is now.")
                             .arg(target));
        return false;
    case CommitResult::Change::Created: {
        // Locked before the state is read, so that a cooperating writer cannot change the file
        // between the comparison and the removal.
        FileLock lock(target);
        const TargetState now = TargetState::of(target);
        QString why;
        if (!lock.isLocked())
            why = lock.errorString();
        else if (now.present && (now.size != result.sizeAfter || now.modified != result.modifiedAfter))
            why = QStringLiteral("it was changed by another program since the commit.");
        // A file that has already disappeared needs no removal and counts as success. One of 1200
        // bytes at the commit and 1500 now has another program's work in it and is left alone.
        if (why.isEmpty() && now.present) {
            QFile file(target);
            if (!file.remove())
                why = file.errorString();
        }
        DocumentCache::instance().invalidate(target);
        if (!why.isEmpty()) {
            prompter.warning(QStringLiteral("The record was not stored, and %1 could not be removed again: %2").arg(target, why));
            return false;
        }
        prompter.warning(QStringLiteral("The record was not stored, so %1 was removed again.").arg(target));
        return true;
    }
    case CommitResult::Change::Appended: {
        QString why;
        const QString pages = result.pagesAdded == 1 ? QStringLiteral("the page") : QStringLiteral("the %1 pages").arg(result.pagesAdded);
        // With 3 pages before and 2 added, the last two are to go and the first three to stay.
        if (!CutAddedPages(target, result.pagesBefore, result.pagesAdded, &why)) {
            prompter.warning(QStringLiteral("The record was not stored, and %1 added to %2 could not be taken off again: %3")
                                 .arg(pages, target, why));
            return false;
        }
        prompter.warning(QStringLiteral("The record was not stored, so %1 added to %2 came off again.").arg(pages, target));
        return true;
    }
    }
    return true;
}

void AnnounceAutoDelete(Prompter &prompter)
{
    prompter.message(QStringLiteral("Auto-Delete is activated.  The source files will be deleted automatically."),
        PromptIcon::Warning, PromptButtons::OkCancel, QStringLiteral("Auto-Delete"));
}

namespace {

bool chainCanStart(AppState &state, const QString &fileNameBox, const QString &dirboxText)
{
    // Reset first: a flag left over from an earlier chain would stop this one right after its
    // commit.
    state.indexing.ChainAborted = false;
    if (fileNameBox.trimmed().isEmpty() || dirboxText.isEmpty()) {
        state.prompter->warning(QStringLiteral("Filename is missing"));
        return false;
    }
    return true;
}

void run(const std::function<void()> &step)
{
    // Steps are optional, and calling an empty std::function would throw.
    if (step)
        step();
}

} // namespace

namespace {

// Check, commit, store; the commit taken back when the store fails. True when the record is
// stored with its file.
bool commitAndStore(AppState &state, const CommitChainSteps &steps)
{
    // Runs before the commit, so a record that is refused leaves no file to take back.
    if (steps.checkRecord && !steps.checkRecord()) {
        state.indexing.ChainAborted = true;
        return false;
    }
    const CommitResult commit = steps.commitNew ? steps.commitNew() : CommitResult{};
    // Handlers run here may set ChainAborted too, which is why it is read after this call and not
    // before.
    run(steps.processEvents);
    if (state.indexing.ChainAborted)
        return false;
    run(steps.updateRecord);
    // updateRecord returns nothing; a failed store shows only in this flag. The file is then taken
    // back, since no stored record would point to it.
    if (state.indexing.ChainAborted) {
        if (commit.committed()) {
            UndoCommit(state, commit);
            if (steps.commitUndone)
                steps.commitUndone(commit);
        }
        return false;
    }
    CommitResult stored = commit;
    // The source is deleted only now that the record is stored; deleted earlier, a failed store
    // could cost the user the image. This needs a commit step that deferred the deletion. The copy
    // is there because the call changes the result.
    CompleteAutoDelete(state, stored);
    // Also false when just the deletion failed, although the record and its file are both in
    // place.
    return !state.indexing.ChainAborted;
}

} // namespace

void UpdateAndCommit(AppState &state, const QString &fileNameBox, const QString &dirboxText,
    const CommitChainSteps &steps)
{
    if (!chainCanStart(state, fileNameBox, dirboxText))
        return;
    // The outcome is not needed, since no step follows.
    commitAndStore(state, steps);
}

void UpdateCommitNext(AppState &state, const QString &fileNameBox, const QString &dirboxText,
    const CommitChainSteps &steps)
{
    if (!chainCanStart(state, fileNameBox, dirboxText))
        return;
    // The next image opens only after a full success; otherwise the window stays on the image that
    // needs attention.
    if (!commitAndStore(state, steps))
        return;
    run(steps.processEvents);
    if (state.indexing.ChainAborted)
        return;
    run(steps.openNextImage);
    run(steps.processEvents);
    // Opening the next image, or an event handled after it, can still abort; the entry window is
    // then not brought up.
    if (!state.indexing.ChainAborted)
        run(steps.showEntryWindow);
}

#include "indexing/imagecommit.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "indexing/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace {

using Status = CommitResult::Status;

const QString TiffOption = QStringLiteral("EXTENSION = TIF");

// What the questions were asked about, to be found again once the target is locked.
struct TargetState {
    bool present = false; // any file by that name, even an empty one
    qint64 size = -1;
    QDateTime modified;

    static TargetState of(const QString &path)
    {
        const QFileInfo fi(path);
        if (!fi.exists())
            return {};
        return {true, fi.size(), fi.lastModified()};
    }
    bool hasContent() const { return present && size > 0; }
    bool operator==(const TargetState &o) const
    {
        return present == o.present && size == o.size && modified == o.modified;
    }
};

// Both paths name one file (also through links), so deleting one would delete the other.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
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
    state.prompter->warning(QStringLiteral("The directory %1 does not exist.").arg(QDir::toNativeSeparators(dir)));
    return true;
}

CommitResult stopped(AppState &state, Status status)
{
    state.ChainAborted = 1;
    return {status, QString(), false};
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
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            *error = QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n) {
            *error = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
            out.cancelWriting();
            return false;
        }
    }
    FileLock::keepThroughReplace(target, out.handle());
    if (!out.commit()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        return false;
    }
    return true;
}

// The target must be as it was when the user decided about it; another writer may have come
// between the question and the lock.
bool unchangedSinceAsked(AppState &state, const QString &target, const TargetState &asked, bool contentOnly)
{
    const TargetState now = TargetState::of(target);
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
        state.ChainAborted = 1;
        return;
    }
    DocumentCache::instance().invalidate(source);
    result.sourceDeleted = true;
}

CommitResult commitCopy(AppState &state, const CommitRequest &request, const QString &target)
{
    const QString &source = request.sourcePath;
    const TargetState asked = TargetState::of(target);
    if (asked.present) {
        const PromptAnswer a = state.prompter->question(target.toUpper() + QStringLiteral(" already exists.  OK to overwrite?"),
                                                        PromptButtons::YesNoCancel);
        if (a != PromptAnswer::Yes)
            return stopped(state, Status::Declined);
    }
    CommitResult result{Status::Committed, target, false};
    if (asked.present && sameFile(source, target)) {
        qCInfo(lcIndexing) << "commit copy of" << source << "onto itself: nothing to write";
    } else {
        if (directoryMissing(state, target))
            return stopped(state, Status::Failed);
        FileLock lock(target, request.lockTimeoutMs);
        if (!lock.isLocked())
            return failed(state, lock.errorString());
        if (!unchangedSinceAsked(state, target, asked, false))
            return stopped(state, Status::Failed);
        QString error;
        if (!copyReplacing(source, target, &error))
            return failed(state, error);
        DocumentCache::instance().invalidate(target);
    }
    if (request.autoDelete)
        deleteSource(state, source, target, result);
    return result;
}

CommitResult commitConversion(AppState &state, const CommitRequest &request, const QString &directory)
{
    const QString &source = request.sourcePath;
    const QString format = state.CommitFormat.toUpper();
    const bool tiffUnderSourceName = format == u"TIFF";
    const QString target = CommitTargetPath(directory, request.fileName,
                                            tiffUnderSourceName ? SourceExtension(source)
                                                                : u'.' + state.CommitFormat);
    const QString saveOptions = tiffUnderSourceName ? TiffOption : QString();
    Prompter &prompter = *state.prompter;
    if (tiffUnderSourceName)
        prompter.plain(target);

    const TargetState asked = TargetState::of(target);
    const bool pagedFormat = format == u"TIF" || format == u"DCX";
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
    // A format that holds no pages replaces the file whole: that needs the user's word too.
    const bool replaces = asked.hasContent() && !FormatHoldsPages(target, saveOptions);
    if (replaces
        && prompter.question(target.toUpper() + QStringLiteral(" already exists.  OK to overwrite?"),
                             PromptButtons::YesNoCancel)
            != PromptAnswer::Yes)
        return stopped(state, Status::Declined);

    QString error;
    QImage page = request.page;
    if (page.isNull()) {
        const std::shared_ptr<ImageDocument> doc = DocumentCache::instance().open(source, &error);
        if (doc)
            page = doc->page(request.pageIndex, &error);
        if (page.isNull())
            return failed(state, error.isEmpty() ? QStringLiteral("Cannot read %1.").arg(source) : error);
    }

    SaveSettings settings;
    settings.SaveOptions = saveOptions;
    settings.SaveSettingA = 5;
    settings.SaveSettingB = 2;
    settings.AppendPage = 1;
    settings.Region = QRect(QPoint(0, 0), QPoint(page.width() - 1, page.height() - 1));
    if (directoryMissing(state, target))
        return stopped(state, Status::Failed);
    {
        FileLock lock(target, request.lockTimeoutMs);
        if (!lock.isLocked())
            return failed(state, lock.errorString());
        // An append only needs the file to be there still (or still absent); a replace needs
        // the very file the user agreed to lose.
        if (!unchangedSinceAsked(state, target, asked, !replaces))
            return stopped(state, Status::Failed);
        if (!SaveFile(page, target, settings, &error))
            return failed(state, error);
    }

    CommitResult result{Status::Committed, target, false};
    if (request.autoDelete && sameFile(source, target)) {
        qCInfo(lcIndexing) << "Auto-Del keeps" << source << "because it is the committed file";
    } else if (request.autoDelete) {
        // Only the shown page was written: a source with more pages would lose the others.
        QString why;
        const std::shared_ptr<ImageDocument> doc = DocumentCache::instance().open(source, &why);
        const int pages = doc ? doc->pageCount() : -1;
        if (pages == 1) {
            deleteSource(state, source, target, result);
        } else if (pages > 1) {
            prompter.warning(QStringLiteral("%1 was not deleted: it holds %2 pages and only page %3 was committed.")
                                 .arg(source)
                                 .arg(pages)
                                 .arg(request.pageIndex + 1));
        } else {
            prompter.warning(QStringLiteral("%1 was not deleted: %2").arg(source, why));
            state.ChainAborted = 1;
        }
    }
    return result;
}

} // namespace

QString CommitTargetPath(const QString &directory, const QString &fileName, const QString &extension)
{
    QString dir = directory;
    if (dir.endsWith(u'/') || dir.endsWith(u'\\'))
        dir.chop(1);
    return dir + QDir::separator() + fileName + extension;
}

QString SourceExtension(const QString &sourcePath)
{
    const qsizetype slash = qMax(sourcePath.lastIndexOf(u'/'), sourcePath.lastIndexOf(u'\\'));
    const qsizetype period = sourcePath.indexOf(u'.', slash + 1);
    return period < 0 ? QString() : sourcePath.mid(period);
}

CommitResult CommitImage(AppState &state, const CommitRequest &request)
{
    Q_ASSERT(state.prompter);
    if (request.fileName.trimmed().isEmpty()) {
        state.prompter->warning(QStringLiteral("Please enter file name."));
        return stopped(state, Status::NeedFileName);
    }
    if (state.DocumentDirectory.trimmed().isEmpty()) {
        state.prompter->warning(QStringLiteral("Please specify directory."));
        return stopped(state, Status::NeedDirectory);
    }
    if (request.sourcePath.isEmpty())
        return failed(state, QStringLiteral("There is no image to commit: no image window is open."));

    if (state.CommitFormat == u"COPY") {
        const QString target = CommitTargetPath(state.DocumentDirectory, request.fileName,
                                                SourceExtension(request.sourcePath));
        return commitCopy(state, request, target);
    }
    return commitConversion(state, request, state.DocumentDirectory);
}

void AnnounceAutoDelete(Prompter &prompter)
{
    prompter.message(QStringLiteral("Auto-Delete is activated.  The source files will be deleted automatically."),
                     PromptIcon::Warning, PromptButtons::OkCancel, QStringLiteral("Auto-Delete"));
}

namespace {

bool chainCanStart(AppState &state, const QString &fileNameBox, const QString &dirboxText)
{
    state.ChainAborted = 0;
    if (fileNameBox.trimmed().isEmpty() || dirboxText.isEmpty()) {
        state.prompter->warning(QStringLiteral("Filename is missing"));
        return false;
    }
    return true;
}

void run(const std::function<void()> &step)
{
    if (step)
        step();
}

} // namespace

void UpdateAndCommit(AppState &state, const QString &fileNameBox, const QString &dirboxText,
                     const CommitChainSteps &steps)
{
    if (!chainCanStart(state, fileNameBox, dirboxText))
        return;
    run(steps.commitNew);
    run(steps.processEvents);
    if (state.ChainAborted == 0)
        run(steps.updateRecord);
}

void UpdateCommitNext(AppState &state, const QString &fileNameBox, const QString &dirboxText,
                      const CommitChainSteps &steps)
{
    if (!chainCanStart(state, fileNameBox, dirboxText))
        return;
    run(steps.commitNew);
    run(steps.processEvents);
    if (state.ChainAborted != 0)
        return;
    run(steps.updateRecord);
    run(steps.processEvents);
    if (state.ChainAborted != 0)
        return;
    run(steps.openNextImage);
    run(steps.processEvents);
    if (state.ChainAborted == 0)
        run(steps.showEntryWindow);
}

/*
 * Writes one or more pages to a file under its lock and records in PagesWritten what changed, so
 * that the write can be taken back. SavePages first turns away requests that cannot work, then
 * takes one of three ways: append to the pages already there, write a single page straight to the
 * target, or build several pages in a temporary file and rename it. CutAddedPages undoes an
 * append, and appendPages calls it when a later page fails.
 */
#include "imaging/pagesave.h"

#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/log.h"
#include "imaging/pagerewrite.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Gives -1 when the file cannot be opened; CutAddedPages refuses to cut by such a count.
int countPages(const QString &path)
{
    QString why;
    // Not through the cache: the count must be the file's as it is on disk now.
    const std::shared_ptr<ImageDocument> doc = ImageDocument::open(path, &why);
    return doc ? doc->pageCount() : -1;
}

bool appendPages(int count, const PageSource &page, const QString &target, const SaveSettings &settings,
    PagesWritten *written, QString *error, int lockTimeoutMs)
{
    // Has to be counted before the first SaveFile, because afterwards old and new pages cannot be
    // told apart.
    written->pagesBefore = countPages(target);
    for (int p = 0; p < count; ++p) {
        const QImage image = page(p, error);
        if (image.isNull() || !SaveFile(image, target, settings, error, lockTimeoutMs)) {
            if (written->pagesAdded == 0)
                return false;
            // Part of the pages would be a document nobody filed: the rest comes off again.
            QString why;
            // With 3 pages in the file and page(2) failing, pagesAdded is 2: the cut expects 5
            // pages and keeps the first 3. SavePages still holds its lock here, so FileLock has to
            // admit a second lock on the same target. If the cut fails, written keeps Appended and
            // the count, which tells the caller what is still in the file.
            if (!CutAddedPages(target, written->pagesBefore, written->pagesAdded, &why, lockTimeoutMs)) {
                *error += QStringLiteral(" The %1 pages already added to %2 could not be taken off again: %3")
                              .arg(written->pagesAdded)
                              .arg(QFileInfo(target).fileName(), why);
                qCWarning(lcImaging) << "pages left at the end of" << target << "after a failed append:" << why;
                return false;
            }
            written->pagesAdded = 0;
            written->change = PagesWritten::Change::None;
            return false;
        }
        ++written->pagesAdded;
        written->change = PagesWritten::Change::Appended;
    }
    return true;
}

// Several pages for a new file go into a hidden file beside it first, so that the name never
// shows a file with only some of them. Whoever holds the target's lock is its only writer, so
// a file of this name left by a writer that died is simply written over.
bool buildNewFile(int count, const PageSource &page, const QString &target, const SaveSettings &settings,
    QString *error, int lockTimeoutMs)
{
    const QFileInfo fi(target);
    // /in/scan.tif is built as /in/.scan.tif.filing.tif; staying in the same directory keeps the
    // rename within one file system.
    QString temp = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".filing");
    // The writer tells the format by the extension unless the settings name it.
    if (!fi.suffix().isEmpty())
        temp += u'.' + fi.suffix();
    SaveSettings s = settings;
    for (int p = 0; p < count; ++p) {
        const QImage image = page(p, error);
        // Page 0 starts the file afresh and later pages are appended to it, whatever AppendPage
        // the caller set.
        s.AppendPage = p > 0 ? 1 : 0;
        if (image.isNull() || !SaveFile(image, temp, s, error, lockTimeoutMs)) {
            QFile::remove(temp);
            return false;
        }
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = QStringLiteral("Cannot write %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        // The message is built before this call, which may change errno.
        QFile::remove(temp);
        return false;
    }
    // The target's name now leads to other contents and the temporary name to none, so neither may
    // be served from the cache.
    DocumentCache::instance().invalidate(temp);
    DocumentCache::instance().invalidate(target);
    return true;
}

} // namespace

bool SavePages(int count, const PageSource &page, const QString &target, const SaveSettings &settings,
    PagesWritten *written, QString *error, int lockTimeoutMs)
{
    PagesWritten dummyWritten;
    PagesWritten &w = written ? *written : dummyWritten;
    QString dummyError;
    QString &err = error ? *error : dummyError;
    w = {};
    err.clear();
    if (count < 1) {
        err = QStringLiteral("There is no page to save.");
        return false;
    }
    const bool holdsPages = FormatHoldsPages(target, settings.SaveOptions);
    if (count > 1 && !holdsPages) {
        err = QStringLiteral("%1 cannot hold %2 pages: its format holds one page only.")
                  .arg(QFileInfo(target).fileName())
                  .arg(count);
        return false;
    }
    FileLock lock(target, lockTimeoutMs);
    if (!lock.isLocked()) {
        err = lock.errorString();
        return false;
    }
    const QFileInfo fi(target);
    // Looked up only once the lock is held. An empty file counts as absent: even with AppendPage 1
    // it is written as a new file and reported as Created.
    const bool existed = fi.isFile() && fi.size() > 0;
    if (existed && holdsPages && settings.AppendPage == 1)
        return appendPages(count, page, target, settings, &w, &err, lockTimeoutMs);

    bool ok = false;
    if (count == 1) {
        const QImage image = page(0, &err);
        ok = !image.isNull() && SaveFile(image, target, settings, &err, lockTimeoutMs);
    } else {
        ok = buildNewFile(count, page, target, settings, &err, lockTimeoutMs);
    }
    if (!ok)
        return false;
    w.change = existed ? PagesWritten::Change::Replaced : PagesWritten::Change::Created;
    w.pagesAdded = count;
    return true;
}

bool CutAddedPages(const QString &target, int pagesBefore, int pagesAdded, QString *error, int lockTimeoutMs)
{
    QString dummy;
    QString &err = error ? *error : dummy;
    err.clear();
    if (pagesBefore < 1) {
        err = QStringLiteral("It is not known how many pages %1 held before.").arg(QFileInfo(target).fileName());
        return false;
    }
    FileLock lock(target, lockTimeoutMs);
    if (!lock.isLocked()) {
        err = lock.errorString();
        return false;
    }
    // With 3 pages before and 2 added, a file of 6 pages is left alone, and so is one that cannot
    // be read (-1).
    const int now = countPages(target);
    if (now != pagesBefore + pagesAdded) {
        err = QStringLiteral("%1 holds %2 pages now, not %3: it was changed since.")
                  .arg(QFileInfo(target).fileName())
                  .arg(now)
                  .arg(pagesBefore + pagesAdded);
        return false;
    }
    RewriteRequest r;
    r.path = target;
    r.expectedPages = now;
    // For pagesBefore 3 the order is 0, 1, 2; leaving the later pages out of the list is what
    // removes them.
    for (int p = 0; p < pagesBefore; ++p)
        r.order.append(p);
    return RewritePages(r, &err);
}

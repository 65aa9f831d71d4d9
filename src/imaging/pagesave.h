#pragma once

#include "common/filelock.h"
#include "imaging/imagewriter.h"

#include <QImage>
#include <QString>
#include <functional>

// The pages SavePages writes, asked for one at a time and in order, so that only one page of a
// long file is decoded at once: the page with the given number (0-based), or a null image with
// the reason in error.
using PageSource = std::function<QImage(int page, QString *error)>;

// What SavePages did to its target: what taking the write back again needs.
struct PagesWritten {
    enum class Change {
        None,     // nothing was written
        Created,  // the target did not exist (or was empty) and holds the pages now
        Appended, // the pages were added after the pages the target held
        Replaced, // an existing file was written over whole
    };
    Change change = Change::None;
    // The pages the target held before an append; -1 when they could not be counted.
    int pagesBefore = 0;
    int pagesAdded = 0;
};

// Writes `count` pages, in order, to target as SaveFile writes one; with settings.AppendPage 1
// they are added after the pages of an existing TIF or DCX file. More than one page needs a
// format that holds pages.
//
// All or nothing: a new file of several pages is built beside the target (a hidden file) and
// renamed into place once complete, and when one of several pages added to an existing file
// cannot be written, the pages already added are cut off again. The target is locked for the
// whole write. On failure error holds a readable reason.
bool SavePages(int count, const PageSource &page, const QString &target, const SaveSettings &settings,
    PagesWritten *written, QString *error, int lockTimeoutMs = FileLock::DefaultTimeoutMs);

// Takes pages added to the end of a TIF or DCX file off again, through the page rewrite: the
// file keeps its first pagesBefore pages. Only while it holds exactly pagesBefore + pagesAdded
// pages: pages that another writer added since are never cut.
bool CutAddedPages(const QString &target, int pagesBefore, int pagesAdded, QString *error,
    int lockTimeoutMs = FileLock::DefaultTimeoutMs);

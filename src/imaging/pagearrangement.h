#pragma once

#include "imaging/pagerewrite.h"

#include <QVector>

class Prompter;

// The plan of a file's pages in the Renumber/Delete Pages window: one row per page that stays,
// in the order the pages are to take. Row numbers count from 1, as the window shows them; a page
// is named by its present number, also from 1.
class PageArrangement {
public:
    static constexpr const char *LastPageText = "Last page cannot be removed.  Use File Manager to delete file.";

    // One row per page 1..pageCount, the first row current; clears PagesRemoved.
    void fill(int pageCount);
    // Fills again with the page count it was filled with.
    void refresh() { fill(m_pageCount); }

    // The current row moves up (down) one place with its page; nothing at the top (bottom).
    void up();
    void down();
    // Removes the current row; the row after it, or the one before when it was the last, becomes
    // current. The last row left is never removed: the prompter shows the warning. False when
    // nothing was removed.
    bool remove(Prompter &prompter);

    int rowCount() const { return int(m_pages.size()); }
    // The present page number shown in a row (1-based row).
    int pageAt(int row) const { return m_pages.value(row - 1); }
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    // 1 once a page was removed since the rows were last filled, else 0.
    int PagesRemoved() const { return m_pagesRemoved; }
    // The page count the rows were filled with.
    int filledPageCount() const { return m_pageCount; }

    // The pages to write, 0-based, in row order.
    QVector<int> order() const;
    // The rewrite of path that OK asks for: the rows' order, checked against the page count the
    // rows were filled with, and a copy of the file as it was in the program's directory once a
    // page was removed.
    RewriteRequest request(const QString &path, const QString &programDirectory) const;

private:
    QVector<int> m_pages;
    int m_current = 0;
    int m_pageCount = 0;
    int m_pagesRemoved = 0;
};

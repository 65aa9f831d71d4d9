/*
 * Edits a list of page numbers row by row and turns it into a rewrite request. The current row is
 * 0 only while there are no rows; otherwise its page sits at index m_current - 1. Moves and
 * removals change the list but leave m_pageCount as fill set it.
 */
#include "imaging/pagearrangement.h"

#include "common/prompter.h"

#include <utility>

void PageArrangement::fill(int pageCount)
{
    m_pageCount = qMax(0, pageCount);
    m_pages.resize(m_pageCount);
    for (int i = 0; i < m_pageCount; ++i)
        m_pages[i] = i + 1;
    m_current = m_pageCount > 0 ? 1 : 0;
    m_pagesRemoved = 0;
}

void PageArrangement::setCurrentRow(int row)
{
    if (row >= 1 && row <= rowCount())
        m_current = row;
}

void PageArrangement::up()
{
    if (m_current <= 1)
        return;
    std::swap(m_pages[m_current - 1], m_pages[m_current - 2]);
    --m_current;
}

void PageArrangement::down()
{
    if (m_current < 1 || m_current >= rowCount() || rowCount() < 2)
        return;
    std::swap(m_pages[m_current - 1], m_pages[m_current]);
    ++m_current;
}

bool PageArrangement::remove(Prompter &prompter)
{
    if (rowCount() <= 1) {
        prompter.warning(QString::fromLatin1(LastPageText));
        return false;
    }
    if (m_current < 1)
        return false;
    // After the removal the same number names the row that followed, so only the last row steps
    // back: of 4 rows, removing 4 gives 3, removing 2 keeps 2.
    const int next = m_current == rowCount() ? m_current - 1 : m_current;
    m_pages.removeAt(m_current - 1);
    m_pagesRemoved = 1;
    m_current = next;
    return true;
}

QVector<int> PageArrangement::order() const
{
    QVector<int> out;
    out.reserve(m_pages.size());
    for (int p : m_pages)
        out.append(p - 1);
    return out;
}

RewriteRequest PageArrangement::request(const QString &path, const QString &programDirectory) const
{
    RewriteRequest r;
    r.path = path;
    r.order = order();
    // The count from fill, not the rows left: RewritePages refuses when the file no longer holds
    // that many pages.
    r.expectedPages = m_pageCount;
    if (m_pagesRemoved)
        r.backupPath = PageBackupPath(programDirectory, path);
    return r;
}

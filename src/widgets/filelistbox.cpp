/*
 * Lists the file names that m_pattern finds in m_path. Both setters store their value and then
 * call refresh, which rebuilds the rows from the two.
 */
#include "widgets/filelistbox.h"

#include <QDir>

FileListBox::FileListBox(QWidget *parent)
    : QListWidget(parent)
    , m_path(QDir::currentPath())
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void FileListBox::setPath(const QString &directory)
{
    m_path = directory;
    refresh();
}

void FileListBox::setPattern(const QString &patternList)
{
    m_pattern = FilePattern(patternList);
    refresh();
}

void FileListBox::refresh()
{
    clear();
    addItems(m_pattern.filesIn(m_path));
    setCurrentRow(-1);
    clearSelection();
}

QString FileListBox::selectedName() const
{
    const auto items = selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

int FileListBox::indexOf(const QString &name) const
{
    // The match is exact and case-sensitive; -1 means the name is not listed.
    for (int i = 0; i < count(); ++i)
        if (item(i)->text() == name)
            return i;
    return -1;
}

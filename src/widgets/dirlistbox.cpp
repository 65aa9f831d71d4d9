/*
 * Shows one directory as a tree whose upper levels are its ancestors and whose last level is its
 * subdirectories. Each item keeps its full path in Qt::UserRole, and opening, clicking and lookup
 * go by that path, not by the label. setPath stores the new m_path and has refresh rebuild the
 * whole tree, so item pointers do not outlive a move.
 */
#include "widgets/dirlistbox.h"

#include "common/filepattern.h"

#include <QDir>
#include <QHeaderView>
#include <QStyle>

DirListBox::DirListBox(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(12);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    m_path = QDir::currentPath();
    // Opening an entry refills the list, which deletes the item the signal is still
    // delivering; the move therefore waits until the signal has returned.
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item, int) {
        const QString target = item->data(0, Qt::UserRole).toString();
        QMetaObject::invokeMethod(
            this, [this, target] { setPath(target); }, Qt::QueuedConnection);
    });
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) {
        emit directoryClicked(item->data(0, Qt::UserRole).toString());
    });
    refresh();
}

bool DirListBox::setPath(const QString &path)
{
    QDir d(path);
    // QDir takes an empty path as the current directory, which would pass exists(), so emptiness
    // is tested separately.
    if (path.isEmpty() || !d.exists())
        return false;
    m_path = QDir::cleanPath(d.absolutePath());
    refresh();
    emit pathChanged(m_path);
    return true;
}

void DirListBox::refresh()
{
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QStringList chain;
    // Climbs until cdUp fails at the root; prepending puts the root first, so /usr/lib gives "/",
    // "/usr", "/usr/lib".
    for (QDir d(m_path);;) {
        chain.prepend(d.absolutePath());
        if (!d.cdUp())
            break;
    }
    QTreeWidgetItem *parent = nullptr;
    for (const QString &p : chain) {
        // dirName() is empty for the root, so the root is labelled with its path.
        const QString name = p == QLatin1String("/") ? p : QDir(p).dirName();
        auto *item = parent ? new QTreeWidgetItem(parent, {name}) : new QTreeWidgetItem(this, {name});
        item->setIcon(0, open);
        item->setData(0, Qt::UserRole, p);
        item->setExpanded(true);
        parent = item;
    }
    // After the loop parent is the deepest item, the current directory itself.
    setCurrentItem(parent);
    QStringList subs = QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    sortNamesForDisplay(subs);
    for (const QString &s : subs) {
        auto *item = new QTreeWidgetItem(parent, {s});
        item->setIcon(0, closed);
        item->setData(0, Qt::UserRole, QDir(m_path).filePath(s));
    }
    expandAll();
    if (parent)
        scrollToItem(parent);
}

QStringList DirListBox::entries() const
{
    QStringList out;
    for (QTreeWidgetItemIterator it(const_cast<DirListBox *>(this)); *it; ++it)
        out << (*it)->data(0, Qt::UserRole).toString();
    return out;
}

QTreeWidgetItem *DirListBox::itemFor(const QString &directory) const
{
    // Stored paths have no trailing slash, so "/usr/lib/" must be cleaned to match; a relative
    // path is not made absolute and finds nothing.
    const QString clean = QDir::cleanPath(directory);
    for (QTreeWidgetItemIterator it(const_cast<DirListBox *>(this)); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == clean)
            return *it;
    return nullptr;
}

bool DirListBox::clickEntry(const QString &directory)
{
    QTreeWidgetItem *item = itemFor(directory);
    if (!item)
        return false;
    setCurrentItem(item);
    emit itemClicked(item, 0);
    return true;
}

bool DirListBox::openEntry(const QString &directory)
{
    QTreeWidgetItem *item = itemFor(directory);
    if (!item)
        return false;
    setCurrentItem(item);
    // The connected handler only queues the move, so path() still gives the old directory when
    // this returns.
    emit itemActivated(item, 0);
    return true;
}

/*
 * Shows a directory's ancestors and subdirectories as one indented list, with each row's full path
 * kept under Qt::UserRole. A double-click or activation feeds that path to setPath(), which stores
 * it, rebuilds the rows through refresh() and then emits pathChanged; a single click leaves the
 * list as it is.
 */
#include "app/ui/dirlistbox.h"

#include "app/filepattern.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QStyle>

DirListBox::DirListBox(QWidget *parent) : QListWidget(parent)
{
    m_path = QDir::currentPath();
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        setPath(item->data(Qt::UserRole).toString());
    });
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        setPath(item->data(Qt::UserRole).toString());
    });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        emit directoryClicked(item->data(Qt::UserRole).toString());
    });
    refresh();
}

bool DirListBox::setPath(const QString &path)
{
    QDir d(path);
    // QDir takes an empty path as the working directory, which exists, so emptiness needs its own
    // test.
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
    // cdUp() fails at the root and ends the loop. For /home/ann the chain is /, /home, /home/ann
    // at depths 0 to 2, so subdirectories are indented by 6 spaces.
    for (QDir d(m_path);; ) {
        chain.prepend(d.absolutePath());
        if (!d.cdUp())
            break;
    }
    int depth = 0;
    for (const QString &p : chain) {
        const QString name = p == QLatin1String("/") ? p : QDir(p).dirName();
        auto *item = new QListWidgetItem(open, QString(depth * 2, u' ') + name, this);
        item->setData(Qt::UserRole, p);
        ++depth;
    }
    // Selects the current directory, which is the last row only until the subdirectories are
    // added.
    setCurrentRow(count() - 1);
    QStringList subs = QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    sortNamesForDisplay(subs);
    for (const QString &s : subs) {
        auto *item = new QListWidgetItem(closed, QString(depth * 2, u' ') + s, this);
        item->setData(Qt::UserRole, QDir(m_path).filePath(s));
    }
}

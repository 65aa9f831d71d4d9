#pragma once

#include <QTreeWidget>

// The directory list: the chain of parents down to the current directory, then its
// subdirectories. A double-click (or Enter) opens an entry and changes the path; a single
// click only reports the entry. Typing the start of a name moves to it.
class DirListBox : public QTreeWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    // Moves to a directory and reports the change; a path that does not exist is refused.
    bool setPath(const QString &path);
    void refresh();

    // The entries top to bottom, as directory paths.
    QStringList entries() const;
    // Clicks or opens the entry for a directory path, as the mouse would; false when not listed.
    bool clickEntry(const QString &directory);
    bool openEntry(const QString &directory);

signals:
    void pathChanged(const QString &path);
    void directoryClicked(const QString &path);

private:
    QTreeWidgetItem *itemFor(const QString &directory) const;

    QString m_path;
};

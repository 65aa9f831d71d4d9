#pragma once

#include <QListWidget>

// The directory list: the chain of parents down to the current directory, then its
// subdirectories. A double-click (or Enter) opens an entry and changes the path; a single
// click only reports the entry.
class DirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    // Moves to a directory and reports the change; a path that does not exist is refused.
    bool setPath(const QString &path);
    void refresh();

signals:
    void pathChanged(const QString &path);
    void directoryClicked(const QString &path);

private:
    QString m_path;
};

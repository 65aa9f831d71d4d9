#pragma once

#include "common/filepattern.h"

#include <QListWidget>

// The file list: the files of a directory that match a pattern, sorted by name. Changing the
// directory or the pattern refills it with nothing selected.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    QString pattern() const { return m_pattern.text(); }
    void setPath(const QString &directory);
    void setPattern(const QString &patternList);
    void refresh();

    // The selected file name, or empty when none is selected.
    QString selectedName() const;
    int indexOf(const QString &name) const;

private:
    QString m_path;
    FilePattern m_pattern;
};

#pragma once

#include <QString>
#include <QStringList>

// File patterns as the file lists use them: several patterns separated by ';', each trimmed,
// '*' and '?' wildcards, matched without regard to case.
class FilePattern {
public:
    explicit FilePattern(const QString &patternList = QStringLiteral("*.*"));

    bool matches(const QString &fileName) const;
    const QString &text() const { return m_text; }

    // The plain files of a directory that match, sorted by name without regard to case.
    QStringList filesIn(const QString &directory) const;

private:
    QString m_text;
    QStringList m_patterns;
};

// Sorts names the way the lists show them: without regard to case, ties by exact text.
void sortNamesForDisplay(QStringList &names);

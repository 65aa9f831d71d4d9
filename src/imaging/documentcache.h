#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <memory>

class ImageDocument;

// One document per file: windows that show the same file share one ImageDocument and its
// decoded pages. A file changed on disk (a page appended, a file rewritten) is opened afresh.
class DocumentCache {
public:
    static DocumentCache &instance();

    // Null with a readable reason in error when the file cannot be read.
    std::shared_ptr<ImageDocument> open(const QString &path, QString *error);
    // Forgets a file after the program wrote it, so that the next open reads it again.
    void invalidate(const QString &path);
    void clear();

    static QString key(const QString &path);

private:
    QMutex m_mutex;
    QHash<QString, std::weak_ptr<ImageDocument>> m_documents;
};

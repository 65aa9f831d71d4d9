#pragma once

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QString>
#include <memory>

class ImageDocument;

// The outcome of opening a file, for callers that receive it later.
struct OpenResult {
    std::shared_ptr<ImageDocument> document; // null on failure
    QString error;                           // readable reason on failure
};

// One document per file: windows that show the same file share one ImageDocument and its
// decoded pages. A file changed on disk (a page appended, a file rewritten) is opened afresh.
// Requests for a file that is being opened share that one opening.
class DocumentCache {
public:
    static DocumentCache &instance();

    // Null with a readable reason in error when the file cannot be read.
    std::shared_ptr<ImageDocument> open(const QString &path, QString *error);
    // The same without waiting: the page outlines are read on Qt's shared pool, and a file
    // already open gives a finished future.
    QFuture<OpenResult> openAsync(const QString &path);
    // Forgets a file after the program wrote it, so that the next open reads it again. An
    // opening under way still answers those who asked for it, but is not kept.
    void invalidate(const QString &path);
    void clear();

    static QString key(const QString &path);

private:
    struct Opening {
        QFuture<OpenResult> future;
        quint64 token = 0;
    };
    struct Claim {
        QFuture<OpenResult> future;
        std::shared_ptr<QPromise<OpenResult>> promise; // set when the caller opens the file
        quint64 token = 0;
    };
    Claim claim(const QString &key);
    OpenResult fulfil(const QString &key, const QString &path, quint64 token, QPromise<OpenResult> &promise);

    QMutex m_mutex;
    QHash<QString, std::weak_ptr<ImageDocument>> m_documents;
    QHash<QString, Opening> m_opening;
    quint64 m_nextToken = 1;
};

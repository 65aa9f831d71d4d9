#include "imaging/documentcache.h"

#include "imaging/imagedocument.h"

#include <QFileInfo>

DocumentCache &DocumentCache::instance()
{
    static DocumentCache cache;
    return cache;
}

QString DocumentCache::key(const QString &path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

std::shared_ptr<ImageDocument> DocumentCache::open(const QString &path, QString *error)
{
    const QString k = key(path);
    {
        QMutexLocker lock(&m_mutex);
        if (auto doc = m_documents.value(k).lock(); doc && !doc->isStale())
            return doc;
    }
    // Opened outside the lock: a slow file must not hold up windows on other files.
    std::shared_ptr<ImageDocument> doc = ImageDocument::open(path, error);
    if (!doc)
        return nullptr;
    QMutexLocker lock(&m_mutex);
    if (auto existing = m_documents.value(k).lock(); existing && !existing->isStale())
        return existing;
    m_documents.insert(k, doc);
    // Drop entries whose documents are gone, so the table does not grow with every file browsed.
    for (auto it = m_documents.begin(); it != m_documents.end();)
        it = it.value().expired() ? m_documents.erase(it) : std::next(it);
    return doc;
}

void DocumentCache::invalidate(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_documents.remove(key(path));
}

void DocumentCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_documents.clear();
}

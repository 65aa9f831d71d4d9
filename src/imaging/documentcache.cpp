#include "imaging/documentcache.h"

#include "imaging/imagedocument.h"

#include <QFileInfo>
#include <QThreadPool>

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

DocumentCache::Claim DocumentCache::claim(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (auto doc = m_documents.value(key).lock(); doc && !doc->isStale())
        return {QtFuture::makeReadyFuture(OpenResult{std::move(doc), QString()}), nullptr, 0};
    if (const auto it = m_opening.constFind(key); it != m_opening.constEnd())
        return {it->future, nullptr, 0};
    auto promise = std::make_shared<QPromise<OpenResult>>();
    promise->start();
    const quint64 token = m_nextToken++;
    QFuture<OpenResult> future = promise->future();
    m_opening.insert(key, Opening{future, token});
    return {future, std::move(promise), token};
}

OpenResult DocumentCache::fulfil(const QString &key, const QString &path, quint64 token, QPromise<OpenResult> &promise)
{
    // Opened outside the lock: a slow file must not hold up windows on other files.
    OpenResult r;
    r.document = ImageDocument::open(path, &r.error);
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_opening.constFind(key);
        // An opening that invalidate() or clear() dropped meanwhile may have read the file as it
        // was before the write: it answers its callers but is not kept.
        const bool current = it != m_opening.constEnd() && it->token == token;
        if (current) {
            m_opening.erase(it);
            if (r.document) {
                m_documents.insert(key, r.document);
                // Drop entries whose documents are gone, so the table does not grow with every file browsed.
                for (auto d = m_documents.begin(); d != m_documents.end();)
                    d = d.value().expired() ? m_documents.erase(d) : std::next(d);
            }
        }
    }
    promise.addResult(r);
    promise.finish();
    return r;
}

std::shared_ptr<ImageDocument> DocumentCache::open(const QString &path, QString *error)
{
    const QString k = key(path);
    const Claim c = claim(k);
    const OpenResult r = c.promise ? fulfil(k, path, c.token, *c.promise) : c.future.result();
    if (!r.document && error)
        *error = r.error;
    return r.document;
}

QFuture<OpenResult> DocumentCache::openAsync(const QString &path)
{
    const QString k = key(path);
    Claim c = claim(k);
    if (c.promise)
        QThreadPool::globalInstance()->start(
            [this, k, path, token = c.token, promise = c.promise] { fulfil(k, path, token, *promise); });
    return c.future;
}

void DocumentCache::invalidate(const QString &path)
{
    const QString k = key(path);
    QMutexLocker lock(&m_mutex);
    m_documents.remove(k);
    m_opening.remove(k);
}

void DocumentCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_documents.clear();
    m_opening.clear();
}

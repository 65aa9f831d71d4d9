/*
 * Keeps decoded images in a list ordered by use, with a hash of list iterators to look them up by
 * document and page. An entry must be in both or in neither, and m_used must follow each change;
 * one mutex guards all three. A find moves its page to the front, and eviction takes from the
 * back.
 */
#include "imaging/pagecache.h"

#include "imaging/log.h"

#include <numeric>

namespace {
// The bytes the entries hold, summed afresh: what m_used must always equal.
template <class Entries>
qint64 heldBytes(const Entries &lru)
{
    // The sum starts as a qint64 because accumulate keeps its total in the type of the start
    // value; a plain 0 would make it an int.
    return std::accumulate(lru.begin(), lru.end(), qint64(0),
        [](qint64 sum, const auto &e) { return sum + e.bytes; });
}
} // namespace

// Checked with the mutex held, after every change of the entries or the budget.
#define PAGECACHE_ASSERT_ACCOUNTS()                          \
    do {                                                     \
        Q_ASSERT(qsizetype(m_lru.size()) == m_index.size()); \
        Q_ASSERT(m_used == heldBytes(m_lru));                \
    } while (false)

PageCache &PageCache::instance()
{
    static PageCache cache;
    return cache;
}

PageCache::PageCache(qint64 budgetBytes)
    : m_budget(budgetBytes)
{
}

QImage PageCache::find(quint64 documentId, int page)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_index.constFind(Key{documentId, page});
    if (it == m_index.constEnd())
        return {};
    // splice relinks the node without copying it, so the iterator stored in the index stays valid.
    m_lru.splice(m_lru.begin(), m_lru, it.value());
    return it.value()->image;
}

bool PageCache::contains(quint64 documentId, int page) const
{
    QMutexLocker lock(&m_mutex);
    return m_index.contains(Key{documentId, page});
}

void PageCache::insert(quint64 documentId, int page, const QImage &image)
{
    if (image.isNull())
        return;
    const qint64 bytes = image.sizeInBytes();
    QMutexLocker lock(&m_mutex);
    const Key key{documentId, page};
    // An older image of the page goes first, so its bytes are not counted twice and a replacement
    // too big to keep leaves no stale image behind.
    if (const auto it = m_index.constFind(key); it != m_index.constEnd()) {
        m_used -= it.value()->bytes;
        m_lru.erase(it.value());
        m_index.erase(it);
    }
    PAGECACHE_ASSERT_ACCOUNTS();
    // A page bigger than the whole budget is not kept: the caller holds it while it is shown.
    if (bytes > m_budget) {
        qCInfo(lcImaging) << "page" << page + 1 << "of document" << documentId << "is" << bytes
                          << "bytes, more than the page cache's budget of" << m_budget << "- not kept";
        return;
    }
    m_lru.push_front(Entry{key, image, bytes});
    m_index.insert(key, m_lru.begin());
    m_used += bytes;
    // The new entry is at the front and fits the budget by itself, so eviction stops before
    // reaching it: with a budget of 100 and 90 used, adding 30 drops old entries until at most 100
    // are used.
    evictLocked();
}

void PageCache::removeDocument(quint64 documentId)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_lru.begin(); it != m_lru.end();) {
        if (it->key.document == documentId) {
            m_used -= it->bytes;
            m_index.remove(it->key);
            it = m_lru.erase(it);
        } else {
            ++it;
        }
    }
    PAGECACHE_ASSERT_ACCOUNTS();
}

void PageCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lru.clear();
    m_index.clear();
    m_used = 0;
}

void PageCache::setBudget(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_budget = bytes;
    evictLocked();
}

qint64 PageCache::budget() const
{
    QMutexLocker lock(&m_mutex);
    return m_budget;
}

qint64 PageCache::usedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_used;
}

int PageCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_lru.size());
}

// Call with the mutex held: it is not recursive, so locking it again here would deadlock.
void PageCache::evictLocked()
{
    while (m_used > m_budget && !m_lru.empty()) {
        // A reference into the list node, so its bytes and key must be read before pop_back
        // destroys it.
        const Entry &last = m_lru.back();
        m_used -= last.bytes;
        m_index.remove(last.key);
        m_lru.pop_back();
    }
    PAGECACHE_ASSERT_ACCOUNTS();
}

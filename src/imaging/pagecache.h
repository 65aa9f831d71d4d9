#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <list>

// Decoded pages, least recently used first out, bounded by the bytes the images hold. Shared by
// every document, so that paging through a 1000-page file costs at most the budget plus the
// page being shown. Thread-safe.
class PageCache {
public:
    static constexpr qint64 DefaultBudgetBytes = 192LL * 1024 * 1024;

    static PageCache &instance();

    explicit PageCache(qint64 budgetBytes = DefaultBudgetBytes);

    // A null image when the page is not held.
    QImage find(quint64 documentId, int page);
    // True when the page is held; unlike find, leaves its place in the eviction order alone.
    bool contains(quint64 documentId, int page) const;
    void insert(quint64 documentId, int page, const QImage &image);
    void removeDocument(quint64 documentId);
    void clear();

    void setBudget(qint64 bytes);
    qint64 budget() const;
    qint64 usedBytes() const;
    int count() const;

private:
    struct Key {
        quint64 document;
        int page;
        bool operator==(const Key &o) const { return document == o.document && page == o.page; }
    };
    friend size_t qHash(const Key &k, size_t seed) { return qHashMulti(seed, k.document, k.page); }
    struct Entry {
        Key key;
        QImage image;
        qint64 bytes;
    };
    void evictLocked();

    mutable QMutex m_mutex;
    std::list<Entry> m_lru; // front = most recently used
    QHash<Key, std::list<Entry>::iterator> m_index;
    qint64 m_budget;
    qint64 m_used = 0;
};

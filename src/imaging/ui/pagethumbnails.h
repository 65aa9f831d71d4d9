#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <memory>

class ImageDocument;

// Small pictures of a document's pages, made on demand off the window thread. A window asks
// for the pages it shows (want); at most MaxRunning pages are decoded at a time, and pages
// asked for earlier but no longer shown are not started, so a file of a thousand pages costs
// only the pages scrolled past.
//
//     PageThumbnails thumbs(QSize(48, 64), this);
//     connect(&thumbs, &PageThumbnails::ready, this, [&](int page) { show(thumbs.picture(page)); });
//     thumbs.setDocument(doc);
//     thumbs.want({0, 1, 2});
class PageThumbnails : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxRunning = 2;

    PageThumbnails(QSize box, QObject *parent = nullptr);
    ~PageThumbnails() override;

    // Forgets every picture and every request; pages come from this document from now on
    // (none for a null one).
    void setDocument(std::shared_ptr<ImageDocument> document);
    std::shared_ptr<ImageDocument> document() const { return m_doc; }
    // The pages (0-based) wanted now, in the order to make them; replaces the earlier wish.
    void want(const QList<int> &pages);
    // The picture of a page once made; null until then, and for a page that cannot be read.
    QImage picture(int page) const { return m_pictures.value(page); }
    bool isDone(int page) const { return m_pictures.contains(page); }
    // Decodes under way.
    int running() const { return int(m_running.size()); }

signals:
    // A page's picture is made (or the page found unreadable: picture() stays null).
    void ready(int page);

private:
    void startNext();

    QSize m_box;
    std::shared_ptr<ImageDocument> m_doc;
    quint64 m_generation = 0;
    QList<int> m_wanted;
    QSet<int> m_running;
    QHash<int, QImage> m_pictures;
};

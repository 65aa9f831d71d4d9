#include "imaging/ui/pagethumbnails.h"

#include "imaging/imagedocument.h"
#include "imaging/imageops.h"
#include "imaging/log.h"

#include <QFutureWatcher>
#include <QPointer>

PageThumbnails::PageThumbnails(QSize box, QObject *parent)
    : QObject(parent)
    , m_box(box)
{
}

PageThumbnails::~PageThumbnails() = default;

void PageThumbnails::setDocument(std::shared_ptr<ImageDocument> document)
{
    // Decodes under way finish on their own; their pictures belong to the old generation.
    ++m_generation;
    m_doc = std::move(document);
    m_wanted.clear();
    m_running.clear();
    m_pictures.clear();
}

void PageThumbnails::want(const QList<int> &pages)
{
    m_wanted.clear();
    for (int page : pages)
        if (m_doc && page >= 0 && page < m_doc->pageCount() && !m_pictures.contains(page) && !m_running.contains(page)
            && !m_wanted.contains(page))
            m_wanted << page;
    startNext();
}

void PageThumbnails::startNext()
{
    while (m_doc && m_running.size() < MaxRunning && !m_wanted.isEmpty()) {
        const int page = m_wanted.takeFirst();
        const PageInfo info = m_doc->pageInfo(page);
        const QSize box = m_box;
        // The decode runs where the document runs it (slow renders on their own pool); the
        // scaling follows it on Qt's pool, so the window thread only receives the picture.
        QFuture<QImage> picture = m_doc->pageAsync(page).then(QtFuture::Launch::Async, [info, box](const PageResult &r) {
            if (r.image.isNull())
                qCInfo(lcImaging) << "no page picture for page" << r.page + 1 << ":" << r.error;
            return PageThumbnail(r.image, info.ResolutionX, info.ResolutionY, box);
        });
        m_running.insert(page);
        auto *watcher = new QFutureWatcher<QImage>(this);
        const quint64 generation = m_generation;
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, page, generation] {
            watcher->deleteLater();
            if (generation != m_generation)
                return;
            m_running.remove(page);
            m_pictures.insert(page, watcher->future().isValid() && watcher->future().resultCount() > 0 ? watcher->result() : QImage());
            emit ready(page);
            startNext();
        });
        watcher->setFuture(picture);
    }
}

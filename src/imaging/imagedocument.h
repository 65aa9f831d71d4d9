#pragma once

// The image engine's document: one open image file, its pages' outlines known at once, pixels
// decoded only for the page asked for.
//
// Usage:
//
//     QString error;
//     std::shared_ptr<ImageDocument> doc = DocumentCache::instance().open(path, &error);
//     if (!doc) { show(error); return; }                 // readable reason, nothing thrown
//     doc->pageCount();                                  // pages counted from 0 inside the engine
//     const PageInfo &info = doc->pageInfo(0);           // ImageWidth, ResolutionX, ColorCount, ImageKind...
//     QImage img = doc->page(0, &error);                 // decoded through the shared page cache;
//                                                        // two-colour pages are Format_Mono, index 1 black
//     QImage fit = ScaleToGray(img, QSize(w, h));        // imageops.h: fast scale, grey for 1-bit pages
//
//     // From a window that must not block: the decode runs on Qt's thread pool.
//     auto *watcher = new QFutureWatcher<PageResult>(this);
//     connect(watcher, &QFutureWatcherBase::finished, this, [=] { use(watcher->result()); watcher->deleteLater(); });
//     watcher->setFuture(doc->pageAsync(3));
//
//     // Opening without waiting for the page outlines (documentcache.h):
//     QFuture<OpenResult> opening = DocumentCache::instance().openAsync(path);
//
//     // Writing (imagewriter.h): SaveFile(img, target, options, &ErrString).
//
// Documents are shared: several windows on one file get the same object from DocumentCache and
// share its decoded pages. A document is safe to use from several threads. A page asked for
// while it is being decoded waits for that decode instead of starting another one. Pages whose
// codec waits on an outside program (EPS through Ghostscript) decode on a pool of their own, so
// that slow renders never take every thread of Qt's shared pool.

#include "imaging/pageinfo.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPromise>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class PageReader;
class QThreadPool;

// The outcome of one decode, for callers that receive it later.
struct PageResult {
    int page = -1;
    QImage image;  // null on failure
    QString error; // readable reason on failure
};

class ImageDocument : public std::enable_shared_from_this<ImageDocument> {
public:
    using ReaderFactory = std::function<std::unique_ptr<PageReader>(ImageFileFormat)>;

    // Opens a file without going through the cache (DocumentCache::open is the usual way in).
    // Null with a readable reason in error when the file cannot be read.
    static std::shared_ptr<ImageDocument> open(const QString &path, QString *error);
    // The engine's codec for a format; null for a format it cannot read.
    static std::unique_ptr<PageReader> createReader(ImageFileFormat format);
    // Chooses the codec for every later open in place of createReader (tests put slow codecs
    // in this way); an empty factory restores the engine's own choice.
    static void setReaderFactory(ReaderFactory factory);
    // The threads that decode pages whose codec may block (PageReader::decodeMayBlock).
    static QThreadPool *blockingDecodePool();
    ~ImageDocument();

    ImageDocument(const ImageDocument &) = delete;
    ImageDocument &operator=(const ImageDocument &) = delete;

    QString path() const { return m_path; }
    ImageFileFormat format() const { return m_format; }
    int pageCount() const { return int(m_pages.size()); }
    // An empty outline for a page out of range.
    const PageInfo &pageInfo(int page) const;
    const QVector<PageInfo> &pages() const { return m_pages; }

    // The decoded page, from the shared page cache when it holds it, or from a decode of the
    // page already under way.
    QImage page(int page, QString *error = nullptr);
    // The same, run off the calling thread: on Qt's shared pool, or on blockingDecodePool()
    // when decodeMayBlock().
    QFuture<PageResult> pageAsync(int page);
    bool decodeMayBlock() const { return m_decodeMayBlock; }
    // Starts decoding a page in the background unless it is held or being decoded, so that a
    // later request finds it ready; the page lands in the shared page cache and is bounded by
    // it. Pages that wait on an outside program are never decoded ahead: their threads are
    // few. False when nothing was started.
    bool prefetch(int page);

    // Identity of this opening of the file; the page cache keys on it.
    quint64 id() const { return m_id; }
    // True when the file on disk changed since it was opened: its size, its time, or the file
    // itself (a rewrite renames a new file into place, which may keep size and time to the
    // second). Any writer counts, this program or another.
    bool isStale() const;

private:
    // A request for a page gets either a result to wait for (a page held in the cache, or a
    // decode already under way) or the promise of the decode it has to run itself.
    struct Claim {
        QFuture<PageResult> future;
        std::shared_ptr<QPromise<PageResult>> promise;
    };

    ImageDocument() = default;
    Claim claim(int page);
    PageResult fulfil(int page, QPromise<PageResult> &promise);
    QImage decode(int page, QString *error);

    QString m_path;
    ImageFileFormat m_format = ImageFileFormat::Unknown;
    QVector<PageInfo> m_pages;
    std::unique_ptr<PageReader> m_reader;
    QMutex m_readerMutex; // codecs hold one file handle and are not re-entrant
    bool m_decodeMayBlock = false;
    QMutex m_flightMutex;
    QHash<int, QFuture<PageResult>> m_inFlight; // pages being decoded, by page
    quint64 m_id = 0;
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        bool operator==(const Stamp &) const = default;
    };
    static bool stampOf(const QString &path, Stamp *stamp);
    Stamp m_stamp;
};

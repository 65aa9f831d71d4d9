#include "imaging/imagedocument.h"

#include "imaging/imageformat.h"
#include "imaging/log.h"
#include "imaging/pagecache.h"
#include "imaging/pagereader.h"
#include "imaging/dcxpagereader.h"
#include "imaging/epspagereader.h"
#include "imaging/gemimgpagereader.h"
#include "imaging/magickpagereader.h"
#include "imaging/qtpagereader.h"
#include "imaging/tgapagereader.h"
#include "imaging/tiffpagereader.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <sys/stat.h>

namespace {

std::atomic<quint64> nextDocumentId{1};

QMutex factoryMutex;
ImageDocument::ReaderFactory readerFactory;

std::unique_ptr<PageReader> readerFor(ImageFileFormat format)
{
    QMutexLocker lock(&factoryMutex);
    const ImageDocument::ReaderFactory factory = readerFactory;
    lock.unlock();
    return factory ? factory(format) : ImageDocument::createReader(format);
}

} // namespace

std::unique_ptr<PageReader> ImageDocument::createReader(ImageFileFormat format)
{
    switch (format) {
    case ImageFileFormat::Tiff:
        return std::make_unique<TiffPageReader>();
    case ImageFileFormat::Jpeg:
    case ImageFileFormat::Bmp:
    case ImageFileFormat::Png:
    // Qt's GIF reader takes files with damage that does not matter for the first frame, and
    // decodes only that frame however many follow.
    case ImageFileFormat::Gif:
        return std::make_unique<QtPageReader>();
    case ImageFileFormat::Dcx:
        return std::make_unique<DcxPageReader>();
    case ImageFileFormat::Tga:
        return std::make_unique<TgaPageReader>();
    case ImageFileFormat::Pcx:
    case ImageFileFormat::Wmf:
        return std::make_unique<MagickPageReader>(format);
    case ImageFileFormat::Eps:
        return std::make_unique<EpsPageReader>();
    case ImageFileFormat::GemImg:
        return std::make_unique<GemImgPageReader>();
    default:
        return nullptr;
    }
}

void ImageDocument::setReaderFactory(ReaderFactory factory)
{
    QMutexLocker lock(&factoryMutex);
    readerFactory = std::move(factory);
}

QThreadPool *ImageDocument::blockingDecodePool()
{
    // Two renders at a time: each is a separate Ghostscript process, and a third file waits
    // here instead of in the queue every other page goes through.
    struct Pool : QThreadPool {
        Pool()
        {
            setObjectName(QStringLiteral("papyrion.imaging.blockingdecode"));
            setMaxThreadCount(2);
        }
    };
    static Pool pool;
    return &pool;
}

std::shared_ptr<ImageDocument> ImageDocument::open(const QString &path, QString *error)
{
    QString dummy;
    QString &err = error ? *error : dummy;
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists()) {
        err = QStringLiteral("File not found: %1").arg(path);
        return nullptr;
    }
    if (!fi.isFile() || !fi.isReadable()) {
        err = QStringLiteral("Cannot read %1.").arg(path);
        return nullptr;
    }
    if (fi.size() == 0) {
        err = QStringLiteral("The file %1 is empty.").arg(path);
        return nullptr;
    }
    // Stamped before the outlines are read: a file that changes while being read is stale at once.
    Stamp before;
    if (!stampOf(path, &before)) {
        err = QStringLiteral("Cannot read %1.").arg(path);
        return nullptr;
    }
    const ImageFileFormat format = DetectImageFormat(path);
    std::unique_ptr<PageReader> reader = readerFor(format);
    if (!reader) {
        err = format == ImageFileFormat::Unknown
            ? QStringLiteral("%1 is not an image file of a known format.").arg(fi.fileName())
            : QStringLiteral("%1 files cannot be read.").arg(ImageFormatName(format));
        return nullptr;
    }
    QString why;
    if (!reader->open(path, &why)) {
        err = QStringLiteral("%1: %2").arg(fi.fileName(), why);
        return nullptr;
    }
    if (reader->pages().isEmpty()) {
        err = QStringLiteral("%1: the file holds no page.").arg(fi.fileName());
        return nullptr;
    }
    std::shared_ptr<ImageDocument> doc(new ImageDocument);
    doc->m_path = path;
    doc->m_format = format;
    doc->m_pages = reader->pages();
    doc->m_decodeMayBlock = reader->decodeMayBlock();
    doc->m_reader = std::move(reader);
    doc->m_id = nextDocumentId.fetch_add(1);
    doc->m_stamp = before;
    return doc;
}

ImageDocument::~ImageDocument()
{
    PageCache::instance().removeDocument(m_id);
}

const PageInfo &ImageDocument::pageInfo(int page) const
{
    static const PageInfo none;
    return page >= 0 && page < m_pages.size() ? m_pages.at(page) : none;
}

bool ImageDocument::stampOf(const QString &path, Stamp *stamp)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *stamp = Stamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}

bool ImageDocument::isStale() const
{
    Stamp now;
    return !stampOf(m_path, &now) || !(now == m_stamp);
}

QImage ImageDocument::decode(int page, QString *error)
{
    QString dummy;
    QString &err = error ? *error : dummy;
    if (page < 0 || page >= m_pages.size()) {
        err = QStringLiteral("The file has no page %1.").arg(page + 1);
        return {};
    }
    // The outlines say where the pages of the file as it was lie; in a changed file they point at
    // something else.
    if (isStale()) {
        err = QStringLiteral("The file changed on disk since it was opened; open it again.");
        return {};
    }
    QMutexLocker lock(&m_readerMutex);
    QImage img;
    try {
        img = m_reader->decode(page, &err);
    } catch (const std::exception &e) {
        // A codec that throws must not leave the page's waiters without an answer.
        qCWarning(lcImaging) << "decoding page" << page + 1 << "of" << m_path << "threw:" << e.what();
        err = QStringLiteral("Page %1 cannot be read.").arg(page + 1);
        return {};
    }
    if (img.isNull() && err.isEmpty())
        err = QStringLiteral("Page %1 cannot be read.").arg(page + 1);
    return img;
}

ImageDocument::Claim ImageDocument::claim(int page)
{
    QMutexLocker lock(&m_flightMutex);
    if (const auto it = m_inFlight.constFind(page); it != m_inFlight.constEnd())
        return {it.value(), nullptr};
    // Pages decoded from the file as it was are not shown for the file as it is.
    if (isStale()) {
        PageCache::instance().removeDocument(m_id);
        return {QtFuture::makeReadyFuture(PageResult{page, QImage(),
                    QStringLiteral("The file changed on disk since it was opened; open it again.")}),
            nullptr};
    }
    // Looked up under the flight lock: a decode puts its page in the cache before it leaves the
    // table, so a page being decoded is always found in one or the other.
    const QImage cached = PageCache::instance().find(m_id, page);
    if (!cached.isNull())
        return {QtFuture::makeReadyFuture(PageResult{page, cached, QString()}), nullptr};
    auto promise = std::make_shared<QPromise<PageResult>>();
    promise->start();
    QFuture<PageResult> future = promise->future();
    m_inFlight.insert(page, future);
    return {future, std::move(promise)};
}

PageResult ImageDocument::fulfil(int page, QPromise<PageResult> &promise)
{
    PageResult r;
    r.page = page;
    r.image = decode(page, &r.error);
    PageCache::instance().insert(m_id, page, r.image);
    promise.addResult(r);
    promise.finish();
    QMutexLocker lock(&m_flightMutex);
    m_inFlight.remove(page);
    return r;
}

QImage ImageDocument::page(int page, QString *error)
{
    const Claim c = claim(page);
    const PageResult r = c.promise ? fulfil(page, *c.promise) : c.future.result();
    if (r.image.isNull() && error)
        *error = r.error;
    return r.image;
}

QFuture<PageResult> ImageDocument::pageAsync(int page)
{
    Claim c = claim(page);
    if (!c.promise)
        return c.future;
    QThreadPool *pool = m_decodeMayBlock ? blockingDecodePool() : QThreadPool::globalInstance();
    pool->start([self = shared_from_this(), page, promise = c.promise] { self->fulfil(page, *promise); });
    return c.future;
}

bool ImageDocument::prefetch(int page)
{
    if (m_decodeMayBlock || page < 0 || page >= m_pages.size())
        return false;
    {
        QMutexLocker lock(&m_flightMutex);
        if (m_inFlight.contains(page) || PageCache::instance().contains(m_id, page))
            return false;
    }
    (void)pageAsync(page);
    return true;
}

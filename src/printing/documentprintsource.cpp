/*
 * Feeds a print job from an ImageDocument without a window: showPage() sets m_page, and the size,
 * resolution and drawing calls all read that page, so the page has to be chosen before them.
 */
#include "printing/documentprintsource.h"

#include "imaging/imagedocument.h"
#include "imaging/pagedrawing.h"

DocumentPrintSource::DocumentPrintSource(std::shared_ptr<ImageDocument> document)
    : m_doc(std::move(document))
{
}

int DocumentPrintSource::pageCount() const
{
    return m_doc->pageCount();
}

int DocumentPrintSource::imageWidth() const
{
    return m_doc->pageInfo(m_page).ImageWidth;
}

int DocumentPrintSource::imageHeight() const
{
    return m_doc->pageInfo(m_page).ImageHeight;
}

double DocumentPrintSource::resolutionX() const
{
    return m_doc->pageInfo(m_page).ResolutionX;
}

double DocumentPrintSource::resolutionY() const
{
    return m_doc->pageInfo(m_page).ResolutionY;
}

void DocumentPrintSource::showPage(int page)
{
    // An index out of range leaves m_page as it was; RunPrintJob() notices by comparing
    // currentPage() with the page it asked for.
    if (page >= 0 && page < m_doc->pageCount())
        m_page = page;
}

bool DocumentPrintSource::printPage(QPainter &painter, const QRectF &deviceRect, QString *error)
{
    const QImage img = m_doc->page(m_page, error);
    if (img.isNull())
        return false;
    DrawPageOnDevice(painter, img, deviceRect);
    return true;
}

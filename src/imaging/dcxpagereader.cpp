/*
 * Serves the pages of a DCX file in two stages. Opening checks the page table and every PCX header
 * and keeps only offsets, lengths and outlines; decoding goes back to the file for the bytes of
 * one page and hands them to the image library. The table and the outlines share one index, so a
 * page number checked against the first also fits the second.
 */
#include "imaging/dcxpagereader.h"

#include "imaging/imagelimits.h"
#include "imaging/magicksupport.h"

#include <QFile>

bool DcxPageReader::open(const QString &path, QString *error)
{
    m_path = path;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    const qint64 size = f.size();
    // The mapping lasts only as long as f, so nothing kept after this method may point into it.
    // When mapping fails, the copy takes its place and must outlive the loop below.
    const uchar *data = f.map(0, size);
    QByteArray copy;
    if (!data) {
        copy = f.readAll();
        data = reinterpret_cast<const uchar *>(copy.constData());
    }
    m_table = ReadDcxTable(data, size);
    if (!m_table.error.isEmpty()) {
        *error = m_table.error;
        return false;
    }
    // One bad header fails the whole file. Skipping the page instead would shift m_pages against
    // m_table.pages, and decode() uses one number for both.
    for (int i = 0; i < m_table.pages.size(); ++i) {
        const DcxTable::Page &p = m_table.pages.at(i);
        PageInfo info;
        QString why;
        if (!ReadPcxHeader(data + p.offset, p.length, &info, &why)) {
            *error = QStringLiteral("Page %1: %2").arg(i + 1).arg(why);
            return false;
        }
        m_pages.append(info);
    }
    return true;
}

QImage DcxPageReader::decode(int page, QString *error)
{
    if (page < 0 || page >= m_table.pages.size()) {
        *error = QStringLiteral("The file has no page %1.").arg(page + 1);
        return {};
    }
    // The image library decodes every page to 32-bit pixels whatever its depth; a page whose
    // header promises more than that may take is refused before the library sees it.
    if (const char *why = ImageLimits::check(m_pages[page].ImageWidth, m_pages[page].ImageHeight, 32); *why) {
        *error = QStringLiteral("Page %1: %2").arg(page + 1).arg(QString::fromLatin1(why));
        return {};
    }
    const DcxTable::Page &p = m_table.pages.at(page);
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(p.offset)) {
        *error = QStringLiteral("Cannot read page %1.").arg(page + 1);
        return {};
    }
    const QByteArray bytes = f.read(p.length);
    if (bytes.size() != qsizetype(p.length)) {
        *error = QStringLiteral("Page %1 is cut off.").arg(page + 1);
        return {};
    }
    QImage img = MagickDecode(bytes, "PCX", error);
    // The header's size has already been given out through pages(), so an image of another size is
    // refused rather than returned.
    if (!img.isNull() && img.size() != QSize(m_pages[page].ImageWidth, m_pages[page].ImageHeight)) {
        *error = QStringLiteral("The image data of page %1 does not match its header.").arg(page + 1);
        return {};
    }
    return img;
}

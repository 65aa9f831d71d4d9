/*
 * Serves a GEM raster file as a single page: opening reads just the outline and keeps the path,
 * and decoding reads the file again in full, so no image data is held in between.
 */
#include "imaging/gemimgpagereader.h"

#include "imaging/gemimgcodec.h"

#include <QFile>

bool GemImgPageReader::open(const QString &path, QString *error)
{
    m_path = path;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    // Enough for the header with the largest palette, whose 256 entries end at byte 1558.
    const QByteArray head = f.read(4096);
    PageInfo info;
    if (!ReadGemImgHeader(reinterpret_cast<const uchar *>(head.constData()), head.size(), &info, error))
        return false;
    m_pages = {info};
    return true;
}

QImage GemImgPageReader::decode(int page, QString *error)
{
    if (page != 0) {
        *error = QStringLiteral("The file has no page %1.").arg(page + 1);
        return {};
    }
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return {};
    }
    if (f.size() > MaxFileBytes) {
        *error = QStringLiteral("The file is too large to be opened.");
        return {};
    }
    const QByteArray data = f.readAll();
    return DecodeGemImg(reinterpret_cast<const uchar *>(data.constData()), data.size(), error);
}

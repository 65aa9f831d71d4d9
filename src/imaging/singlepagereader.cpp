/*
 * Serves a one-page file through two function pointers: open() lets m_header fill in the page's
 * outline from the first bytes, and decode() opens the file again and hands its whole content to
 * m_decoder.
 */
#include "imaging/singlepagereader.h"

#include <QFile>

bool SinglePageCodecReader::open(const QString &path, QString *error)
{
    m_path = path;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    // A short file gives fewer bytes than asked for, so the real length is passed on.
    const QByteArray head = f.read(m_headBytes);
    PageInfo info;
    if (!m_header(reinterpret_cast<const uchar *>(head.constData()), head.size(), &info, error))
        return false;
    m_pages = {info};
    return true;
}

QImage SinglePageCodecReader::decode(int page, QString *error)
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
    // Comes before readAll(), so that an oversized file is not taken into memory.
    if (f.size() > m_maxFileBytes) {
        *error = QStringLiteral("The file is too large to be opened.");
        return {};
    }
    const QByteArray data = f.readAll();
    return m_decoder(reinterpret_cast<const uchar *>(data.constData()), data.size(), error);
}

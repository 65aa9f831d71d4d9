#pragma once

#include "imaging/pagereader.h"

// A one-page file read by one of the engine's own codecs: the outline from the head of the
// file, the page from the whole file, which is read only when the page is decoded and only up
// to a size limit.
class SinglePageCodecReader : public PageReader {
public:
    using HeaderReader = bool (*)(const uchar *data, qint64 size, PageInfo *info, QString *error);
    using Decoder = QImage (*)(const uchar *data, qint64 size, QString *error);

    SinglePageCodecReader(HeaderReader header, Decoder decoder, qint64 headBytes, qint64 maxFileBytes)
        : m_header(header)
        , m_decoder(decoder)
        , m_headBytes(headBytes)
        , m_maxFileBytes(maxFileBytes)
    {
    }

    bool open(const QString &path, QString *error) override;
    const QVector<PageInfo> &pages() const override { return m_pages; }
    QImage decode(int page, QString *error) override;

private:
    HeaderReader m_header;
    Decoder m_decoder;
    qint64 m_headBytes;
    qint64 m_maxFileBytes;
    QString m_path;
    QVector<PageInfo> m_pages;
};

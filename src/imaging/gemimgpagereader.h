#pragma once

#include "imaging/pagereader.h"

// GEM raster files through the engine's own codec.
class GemImgPageReader : public PageReader {
public:
    static constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;

    bool open(const QString &path, QString *error) override;
    const QVector<PageInfo> &pages() const override { return m_pages; }
    QImage decode(int page, QString *error) override;

private:
    QString m_path;
    QVector<PageInfo> m_pages;
};

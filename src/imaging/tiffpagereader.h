#pragma once

#include "imaging/pagereader.h"
#include "imaging/tiffdirectorywalk.h"

#include <QFile>

typedef struct tiff TIFF;

// TIFF through libtiff. The directory walk at open remembers where each page's directory starts,
// so decoding page 1000 jumps straight there instead of following the chain again.
class TiffPageReader : public PageReader {
public:
    TiffPageReader();
    ~TiffPageReader() override;

    bool open(const QString &path, QString *error) override;
    const QVector<PageInfo> &pages() const override { return m_pages; }
    QImage decode(int page, QString *error) override;

    const std::vector<TiffDirectory> &directories() const { return m_dirs; }

private:
    bool ensureHandle(QString *error);
    QImage decodeBilevel(const TiffDirectory &dir, QString *error);
    QImage decodeRgba(const TiffDirectory &dir, QString *error);

    QString m_path;
    std::vector<TiffDirectory> m_dirs;
    QVector<PageInfo> m_pages;
    TIFF *m_tif = nullptr;
    QString m_lastTiffError;
    friend int tiffErrorToReader(TIFF *, void *, const char *, const char *, va_list);
};

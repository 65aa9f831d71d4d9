#pragma once

#include "imaging/pagereader.h"

#include <QByteArray>

// PCX, GIF, TGA and WMF through GraphicsMagick, one page per file. The file is read into memory
// once (its size checked first) and handed over with its format named.
class MagickPageReader : public PageReader {
public:
    explicit MagickPageReader(ImageFileFormat format)
        : m_format(format)
    {
    }

    bool open(const QString &path, QString *error) override;
    const QVector<PageInfo> &pages() const override { return m_pages; }
    QImage decode(int page, QString *error) override;

    static constexpr qint64 MaxFileBytes = 512LL * 1024 * 1024;

private:
    const char *magick() const;
    QByteArray load(QString *error) const;

    ImageFileFormat m_format;
    QString m_path;
    QVector<PageInfo> m_pages;
};

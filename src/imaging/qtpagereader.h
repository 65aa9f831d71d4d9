#pragma once

#include "imaging/pagereader.h"

// JPEG, BMP and PNG through Qt's own readers: the header gives the size without decoding.
class QtPageReader : public PageReader {
public:
    bool open(const QString &path, QString *error) override;
    const QVector<PageInfo> &pages() const override { return m_pages; }
    QImage decode(int page, QString *error) override;

private:
    QString m_path;
    QVector<PageInfo> m_pages;
};

#pragma once

#include "imaging/dcxtable.h"
#include "imaging/pagereader.h"

// DCX: the page table is read at open, each page's PCX header gives its outline, and a page's
// bytes are decoded as PCX only when the page is asked for.
class DcxPageReader : public PageReader {
public:
    bool open(const QString &path, QString *error) override;
    const QVector<PageInfo> &pages() const override { return m_pages; }
    QImage decode(int page, QString *error) override;

private:
    QString m_path;
    DcxTable m_table;
    QVector<PageInfo> m_pages;
};

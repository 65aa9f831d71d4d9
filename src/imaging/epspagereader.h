#pragma once

#include "imaging/pagereader.h"

// Encapsulated PostScript, rendered by Ghostscript in safe mode (-dSAFER: the file may not open,
// delete or run anything) at a fixed resolution. The bounding box gives the outline at open.
class EpsPageReader : public PageReader {
public:
    static constexpr int RenderDpi = 150;
    static constexpr int TimeoutMs = 60000;

    bool open(const QString &path, QString *error) override;
    const QVector<PageInfo> &pages() const override { return m_pages; }
    QImage decode(int page, QString *error) override;
    bool decodeMayBlock() const override { return true; }

private:
    QString m_path;
    QVector<PageInfo> m_pages;
};

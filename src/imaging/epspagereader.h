#pragma once

#include "imaging/pagereader.h"

// Encapsulated PostScript, rendered by Ghostscript in safe mode (-dSAFER: the file may not open,
// delete or run anything) at a fixed resolution. The bounding box gives the outline at open: from
// the header, from the trailer when the header defers it with "(atend)", or, when the file gives
// none, measured by Ghostscript's bounding-box device. The page is rendered onto exactly that
// box, so the outline and the decoded page always agree.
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
    double m_llx = 0, m_lly = 0; // lower left corner of the bounding box, in points
    QVector<PageInfo> m_pages;
};

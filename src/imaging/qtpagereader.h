#pragma once

#include "imaging/pagereader.h"

#include <QBuffer>
#include <QFile>
#include <memory>

// JPEG, BMP, PNG and GIF through Qt's own readers: the header gives the size without decoding.
class QtPageReader : public PageReader {
public:
    bool open(const QString &path, QString *error) override;
    const QVector<PageInfo> &pages() const override { return m_pages; }
    QImage decode(int page, QString *error) override;

private:
    bool openDevice(QIODevice **device, QString *error);
    bool readGifLayout(const QByteArray &head);
    QImage gifPage(const QImage &frame) const;

    QString m_path;
    // A bitmap in a header variant Qt does not take, rewritten into the plain form; empty when
    // the file is read as it is.
    QByteArray m_bmp;
    QSize m_gifScreen; // a GIF's logical screen; invalid for other formats
    QRect m_gifFrame;  // where its first frame lies on the screen
    int m_gifColours = 0;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QBuffer> m_buffer;
    QVector<PageInfo> m_pages;
};

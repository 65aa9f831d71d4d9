#pragma once

#include "imaging/pageinfo.h"

#include <QImage>
#include <QString>
#include <QVector>

// A codec's view of one open file: the page outlines are known once the reader is open, pixels
// are decoded one page at a time. A reader is used by one thread at a time (the document locks).
class PageReader {
public:
    virtual ~PageReader() = default;

    // Reads the page outlines. False with a readable reason in error when the file is unusable.
    virtual bool open(const QString &path, QString *error) = 0;
    virtual const QVector<PageInfo> &pages() const = 0;
    // Decodes one page (0-based). Two-colour pages come back as QImage::Format_Mono with colour
    // index 1 black; others as RGB32, ARGB32, Grayscale8 or Indexed8.
    virtual QImage decode(int page, QString *error) = 0;
    // True when a decode waits on a program outside this process and may take seconds. Such
    // decodes get threads of their own, so that they never hold the threads every other page
    // is decoded on.
    virtual bool decodeMayBlock() const { return false; }
};

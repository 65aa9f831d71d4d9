#pragma once

#include "imaging/pageinfo.h"

#include <QString>
#include <QVector>

// One page of a TIFF file as found by the directory walk.
struct TiffDirectory {
    quint64 offset = 0;        // where the page's directory starts; reaches the page directly
    PageInfo info;
    int compression = 1;
    int photometric = -1;
    int bitsPerSample = 1;
    int samplesPerPixel = 1;
};

struct TiffWalkResult {
    QVector<TiffDirectory> pages;
    QString error;             // empty on success
    bool bigTiff = false;
    bool bigEndian = false;
    quint64 lastNextPointerPos = 0; // file position of the last directory's next-directory link
};

// Walks the chain of image directories of a TIFF file held in memory, reading for each page only
// the tags that describe it. Every offset and count is checked against the data; a chain that
// loops back on itself or runs past the end is an error, not a hang or a crash.
TiffWalkResult WalkTiffDirectories(const uchar *data, qint64 size, int maxPages);

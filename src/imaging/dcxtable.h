#pragma once

#include "imaging/pageinfo.h"

#include <QString>
#include <QVector>

// The page table of a DCX file: a signature, then up to 1023 offsets of PCX pages, ended by 0.
struct DcxTable {
    static constexpr quint32 Signature = 0x3ADE68B1;
    static constexpr int MaxPages = 1023;
    static constexpr int TableBytes = 4 + 4 * (MaxPages + 1);

    struct Page {
        quint32 offset = 0;
        quint32 length = 0; // up to the next page or the end of the file
    };
    QVector<Page> pages;
    int tableEntries = 0; // slots the file's table has room for
    QString error;        // empty on success
};

// Reads and checks the table against the file's size: every page must start after the table
// and leave room for a PCX header before the end.
DcxTable ReadDcxTable(const uchar *data, qint64 size);

// The outline of a PCX page from its 128-byte header; false with a reason when the header is bad.
bool ReadPcxHeader(const uchar *data, qint64 size, PageInfo *info, QString *error);

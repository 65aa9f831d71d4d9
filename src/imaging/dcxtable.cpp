/*
 * Turns the raw bytes of a DCX file into a checked list of page positions, and the header of one
 * PCX page into an outline. The table reader collects offsets up to the ending zero, checks the
 * smallest and the largest against the table and the file, then derives each length from the next
 * larger offset. The header reader relies on none of this and checks its own 128 bytes.
 */
#include "imaging/dcxtable.h"

#include "imaging/imagelimits.h"

#include <algorithm>

namespace {
// Lowest byte first: B1 68 DE 3A gives 0x3ADE68B1. The casts come before the shifts because a byte
// of 128 or more shifted by 24 would not fit an int.
quint32 le32(const uchar *p) { return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]; }
int le16(const uchar *p) { return p[1] << 8 | p[0]; }
} // namespace

DcxTable ReadDcxTable(const uchar *data, qint64 size)
{
    DcxTable t;
    if (!data || size < 8 || le32(data) != DcxTable::Signature) {
        t.error = QStringLiteral("The file is not a DCX file.");
        return t;
    }
    QVector<quint32> offsets;
    qint64 pos = 4;
    // Runs one slot past MaxPages, as a full table of 1023 offsets still needs its ending zero in
    // slot 1023; anything else there is an error.
    for (int i = 0; i <= DcxTable::MaxPages; ++i, pos += 4) {
        if (pos + 4 > size) {
            t.error = QStringLiteral("The page table of the DCX file is cut off.");
            return t;
        }
        const quint32 off = le32(data + pos);
        if (off == 0)
            break;
        if (i == DcxTable::MaxPages) {
            t.error = QStringLiteral("The page table of the DCX file has no end.");
            return t;
        }
        offsets.append(off);
    }
    // Writers keep room for 1024 slots; a shorter table ends where the first page begins.
    quint32 firstPage = offsets.isEmpty() ? 0 : *std::min_element(offsets.cbegin(), offsets.cend());
    if (offsets.isEmpty()) {
        t.error = QStringLiteral("The DCX file holds no page.");
        return t;
    }
    // The table takes 4 bytes of signature, 4 for each offset and 4 for the zero. With two pages
    // that is 16 bytes, so a first page at 12 is refused.
    if (qint64(firstPage) < qint64(4 + 4 * (offsets.size() + 1))) {
        t.error = QStringLiteral("The page table of the DCX file points into itself.");
        return t;
    }
    // A first page at 16 leaves room for (16 - 4) / 4 = 3 slots, one at 4100 for 1024; a gap
    // beyond that does not count.
    t.tableEntries = int(qMin<qint64>(DcxTable::MaxPages + 1, (qint64(firstPage) - 4) / 4));
    QVector<quint32> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    // Checking the largest offset is enough: every smaller one then has its 128 header bytes
    // inside the file too.
    if (qint64(sorted.last()) + 128 > size) {
        t.error = QStringLiteral("The page table of the DCX file points past the end of the file.");
        return t;
    }
    for (quint32 off : std::as_const(offsets)) {
        // Pages stay in table order, which need not be file order. In a file of 9000 bytes,
        // offsets 5000 and 4100 give lengths 4000 and 900. The search is for a strictly larger
        // offset, so two equal offsets get the same length instead of one of zero.
        const auto next = std::upper_bound(sorted.cbegin(), sorted.cend(), off);
        const qint64 end = next == sorted.cend() ? size : qint64(*next);
        t.pages.append({off, quint32(end - off)});
    }
    return t;
}

bool ReadPcxHeader(const uchar *d, qint64 size, PageInfo *info, QString *error)
{
    if (!d || size < 128 || d[0] != 0x0A || d[1] > 5 || d[2] > 1) {
        *error = QStringLiteral("The PCX header is damaged.");
        return false;
    }
    const int bits = d[3], planes = d[65];
    // The corners are inclusive: 0 to 639 is 640 pixels wide. A right edge left of the left edge
    // gives zero or less, refused below.
    const int w = le16(d + 8) - le16(d + 4) + 1, h = le16(d + 10) - le16(d + 6) + 1;
    const int bytesPerLine = le16(d + 66);
    // One bit in two or three planes is the EGA 4- and 8-colour layout, with the header's palette.
    const bool known = (bits == 1 && planes >= 1 && planes <= 4) || (bits == 8 && (planes == 1 || planes == 3))
        || (bits == 4 && planes == 1) || (bits == 2 && planes == 1);
    if (!known) {
        *error = QStringLiteral("The PCX header names an unknown pixel layout.");
        return false;
    }
    if (w <= 0 || h <= 0) {
        *error = QStringLiteral("The PCX image has no width or height.");
        return false;
    }
    // The line length counts one plane, so planes stay out of the test. A width of 100 at 1 bit
    // needs 13 bytes: 12 * 8 = 96 is too few, 13 * 8 = 104 will do.
    if (bytesPerLine * 8 < w * bits || bytesPerLine == 0) {
        *error = QStringLiteral("The PCX header's line length does not fit its width.");
        return false;
    }
    if (const char *why = ImageLimits::check(w, h, bits * planes); *why) {
        *error = QString::fromLatin1(why);
        return false;
    }
    info->ImageWidth = w;
    info->ImageHeight = h;
    info->ResolutionX = le16(d + 12);
    info->ResolutionY = le16(d + 14);
    const int bpp = bits * planes;
    info->BitsPerPixel = bpp;
    // One bit in 4 planes makes 4 bits, so 16 colours and a palette of 16; 1 bit makes 2 colours
    // and reports no palette, and 8 bits in 3 planes are full colour without one.
    info->ColorCount = bpp >= 24 ? 16777216 : qint64(1) << bpp;
    info->PaletteInfo = bpp < 24 && bpp > 1 ? int(info->ColorCount) : 0;
    info->ImageKind = 0;
    return true;
}

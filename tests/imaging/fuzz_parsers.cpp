// A bounded mutation fuzzer for the parsers the engine carries itself: the TIFF page-offset walk
// (over memory, and over a file, where both must agree), the DCX page table with its PCX headers,
// the GEM IMG codec (one plane, XIMG palettes, 24 planes) and the TGA codec. It runs for a fixed
// time from
// a fixed seed, so a failure repeats; it is built with AddressSanitizer and UBSan.
//
//   imaging_fuzz_parsers [--seconds N] [--seed S]

#include "imaging/dcxtable.h"
#include "imaging/gemimgcodec.h"
#include "imaging/rasterencoders.h"
#include "imaging/tgapagereader.h"
#include "imaging/tiffdirectorywalk.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QVector>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void le16(QByteArray &b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void le32(QByteArray &b, quint32 v)
{
    le16(b, int(v & 0xFFFF));
    le16(b, int(v >> 16));
}

// Two pages, each directory with the tags the walk reads, values both inline and out of line,
// and gap bytes of image data before each directory (so that the file walk reads across blocks).
QByteArray tiffSeed(int gap = 0)
{
    QByteArray b("II*\0", 4);
    le32(b, quint32(8 + gap));
    auto ifd = [&](quint32 next) {
        const int n = 9;
        const quint32 at = quint32(b.size());
        const quint32 rational = at + 2 + 12 * n + 4;
        le16(b, n);
        auto entry = [&](int tag, int type, quint32 count, quint32 value) { le16(b, tag); le16(b, type); le32(b, count); le32(b, value); };
        entry(256, 3, 1, 100);
        entry(257, 4, 1, 50);
        entry(258, 3, 1, 1);
        entry(259, 3, 1, 4);
        entry(262, 3, 1, 0);
        entry(273, 4, 1, 8);
        entry(282, 5, 1, rational);
        entry(283, 5, 1, rational + 8);
        entry(296, 3, 1, 2);
        le32(b, next);
        le32(b, 204);
        le32(b, 1);
        le32(b, 98);
        le32(b, 1);
    };
    const int dirBytes = 2 + 12 * 9 + 4 + 16;
    b.append(QByteArray(gap, char(0xA5)));
    ifd(quint32(b.size() + dirBytes + gap));
    b.append(QByteArray(gap, char(0xA5)));
    ifd(0);
    return b;
}

QByteArray pcxHeader(int w, int h)
{
    QByteArray p(128, 0);
    p[0] = 0x0A;
    p[1] = 5;
    p[2] = 1;
    p[3] = 1;
    p[8] = char((w - 1) & 0xFF);
    p[9] = char((w - 1) >> 8);
    p[10] = char((h - 1) & 0xFF);
    p[11] = char((h - 1) >> 8);
    p[12] = char(200);
    p[14] = char(200);
    p[65] = 1;
    const int bpl = (w + 15) / 16 * 2;
    p[66] = char(bpl & 0xFF);
    p[67] = char(bpl >> 8);
    return p + QByteArray(bpl * h / 4, char(0xC1));
}

QByteArray dcxSeed()
{
    QByteArray b;
    le32(b, 0x3ADE68B1);
    const QByteArray p1 = pcxHeader(64, 20), p2 = pcxHeader(33, 7);
    le32(b, 4 + 4 * 3);
    le32(b, quint32(4 + 4 * 3 + p1.size()));
    le32(b, 0);
    return b + p1 + p2;
}

QByteArray imgSeed()
{
    QImage page(77, 31, QImage::Format_Mono);
    page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, (x / 9 + y / 3) % 3 == 0);
    return EncodeGemImg(page);
}

void be16(QByteArray &b, int v) { b.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF)); }

// An XIMG of the given planes (4: a 16-entry palette) or a 24-plane page, rows of literal bytes
// with a pattern run and a repeated line, so that every kind of run is seen.
QByteArray ximgSeed(int planes)
{
    const int w = 21, h = 6, entries = planes <= 8 ? 1 << planes : 0;
    QByteArray b;
    be16(b, 1);
    be16(b, 11 + 3 * entries);
    be16(b, planes);
    be16(b, 2);
    be16(b, 85);
    be16(b, 85);
    be16(b, w);
    be16(b, h);
    b.append("XIMG");
    be16(b, 0);
    for (int i = 0; i < entries; ++i)
        for (int c = 0; c < 3; ++c)
            be16(b, (i * 137 + c * 300) % 1001);
    const int lineBytes = planes == 24 ? (w + 15) / 16 * 16 * 3 : (w + 7) / 8;
    for (int y = 0; y < h; y += 2) {
        b.append("\0\0\xFF\x02", 4);
        for (int p = 0; p < (planes == 24 ? 1 : planes); ++p) {
            b.append(char(0x80)).append(char(lineBytes - 2));
            for (int i = 0; i < lineBytes - 2; ++i)
                b.append(char(i * 31 + p * 7 + y));
            b.append("\0\x01\x5A\xA5", 4);
        }
    }
    return b;
}

QImage seedPicture(QImage::Format format)
{
    QImage page(23, 9, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, (x / 3 + y) % 4 == 0 ? qRgb(0, 0, 0) : qRgb(x * 11, y * 28, 200));
    return format == QImage::Format_Mono ? page.convertToFormat(format, Qt::ThresholdDither) : page.convertToFormat(format);
}

QByteArray tgaSeed(QImage::Format format)
{
    QString error;
    return EncodeTga(seedPicture(format), &error);
}

// Uncompressed 16-bit grey with alpha, rows from the bottom and right to left.
QByteArray tgaGreyAlphaSeed()
{
    QByteArray b(18, 0);
    b[2] = 3;
    b[12] = 7;
    b[14] = 5;
    b[16] = 16;
    b[17] = 0x18;
    for (int i = 0; i < 35; ++i)
        b.append(char(i * 7)).append(char(255 - i * 5));
    return b;
}

void mutate(QByteArray &b, std::mt19937 &rng)
{
    static const quint32 interesting[] = {0, 1, 7, 8, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF,
        0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    const int rounds = 1 + int(rng() % 6);
    for (int r = 0; r < rounds && !b.isEmpty(); ++r) {
        const qsizetype at = qsizetype(rng() % quint32(b.size()));
        switch (rng() % 6) {
        case 0:
            b[at] = char(b[at] ^ char(1 << (rng() % 8)));
            break;
        case 1:
            b[at] = char(rng());
            break;
        case 2: {
            const quint32 v = interesting[rng() % (sizeof interesting / sizeof *interesting)];
            const int width = (rng() % 2) ? 2 : 4;
            for (int i = 0; i < width && at + i < b.size(); ++i)
                b[at + i] = char(v >> (8 * i));
            break;
        }
        case 3:
            b.truncate(at);
            break;
        case 4: {
            // Point a field at another place in the file: the usual way a chain starts looping.
            const quint32 v = quint32(rng() % quint32(b.size() + 16));
            for (int i = 0; i < 4 && at + i < b.size(); ++i)
                b[at + i] = char(v >> (8 * i));
            break;
        }
        default:
            b.insert(at, b.mid(qsizetype(rng() % quint32(b.size())), qsizetype(rng() % 32)));
            break;
        }
    }
}

bool sameWalk(const TiffWalkResult &a, const TiffWalkResult &b)
{
    if (a.error != b.error || a.pages.size() != b.pages.size() || a.bigTiff != b.bigTiff
        || a.lastNextPointerPos != b.lastNextPointerPos)
        return false;
    for (std::size_t i = 0; i < a.pages.size(); ++i) {
        const TiffDirectory &x = a.pages[i], &y = b.pages[i];
        if (x.offset != y.offset || x.info.ImageWidth != y.info.ImageWidth || x.info.ImageHeight != y.info.ImageHeight
            || x.info.ResolutionX != y.info.ResolutionX || x.info.ResolutionY != y.info.ResolutionY
            || x.info.ColorCount != y.info.ColorCount || x.compression != y.compression
            || x.photometric != y.photometric)
            return false;
    }
    return true;
}

// The input as a file in memory, for the walk that reads a file.
int asFile(const QByteArray &b)
{
    static const int fd = memfd_create("fuzz_parsers", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, b.constData(), size_t(b.size()), 0) != b.size())
        std::abort();
    return fd;
}

void exercise(const QByteArray &b)
{
    const auto *d = reinterpret_cast<const uchar *>(b.constData());
    const TiffWalkResult walk = WalkTiffDirectories(d, b.size(), 1000);
    for (const TiffDirectory &dir : walk.pages)
        if (dir.offset >= quint64(b.size()))
            std::abort();
    if (!sameWalk(walk, WalkTiffFile(asFile(b), b.size(), 1000))) {
        std::fprintf(stderr, "the file walk and the memory walk disagree\n");
        std::abort();
    }
    const DcxTable table = ReadDcxTable(d, b.size());
    for (const DcxTable::Page &p : table.pages) {
        if (qint64(p.offset) + p.length > b.size())
            std::abort();
        PageInfo info;
        QString error;
        ReadPcxHeader(d + p.offset, p.length, &info, &error);
    }
    PageInfo info;
    QString error;
    if (ReadGemImgHeader(d, b.size(), &info, &error) && qint64(info.ImageWidth) * info.ImageHeight <= 4'000'000)
        DecodeGemImg(d, b.size(), &error);
    if (ReadTgaHeader(d, b.size(), &info, &error) && qint64(info.ImageWidth) * info.ImageHeight <= 4'000'000) {
        const QImage page = DecodeTga(d, b.size(), &error);
        if (!page.isNull() && (page.width() != info.ImageWidth || page.height() != info.ImageHeight))
            std::abort();
    }
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 5;
    unsigned seed = 20240601;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
    }
    // The first directory of the second TIFF seed straddles a block boundary of the file walk.
    const QVector<QByteArray> seeds = {tiffSeed(), dcxSeed(), imgSeed(),
        tiffSeed(4028), tiffSeed(9000), ximgSeed(4),
        ximgSeed(24), tgaSeed(QImage::Format_Mono),
        tgaSeed(QImage::Format_RGB32), tgaSeed(QImage::Format_ARGB32),
        tgaGreyAlphaSeed()};
    // The seeds themselves must parse, or the fuzzer would only ever see rejected input.
    {
        const auto *t = reinterpret_cast<const uchar *>(seeds[0].constData());
        const auto *x = reinterpret_cast<const uchar *>(seeds[1].constData());
        const auto *g = reinterpret_cast<const uchar *>(seeds[2].constData());
        PageInfo info;
        QString error;
        const auto *spread = reinterpret_cast<const uchar *>(seeds[3].constData());
        if (WalkTiffDirectories(t, seeds[0].size(), 10).pages.size() != 2
            || WalkTiffDirectories(spread, seeds[3].size(), 10).pages.size() != 2
            || ReadDcxTable(x, seeds[1].size()).pages.size() != 2
            || DecodeGemImg(g, seeds[2].size(), &error).isNull()) {
            std::fprintf(stderr, "fuzz seeds do not parse\n");
            return 1;
        }
        for (int i = 5; i < seeds.size(); ++i) {
            const auto *p = reinterpret_cast<const uchar *>(seeds[i].constData());
            const QImage page = i < 7 ? DecodeGemImg(p, seeds[i].size(), &error) : DecodeTga(p, seeds[i].size(), &error);
            if (!page.isNull())
                continue;
            std::fprintf(stderr, "fuzz seed %d does not parse: %s\n", i, qPrintable(error));
            return 1;
        }
    }
    std::mt19937 rng(seed);
    QElapsedTimer timer;
    timer.start();
    long runs = 0;
    while (timer.elapsed() < qint64(seconds * 1000)) {
        QByteArray b = seeds[runs % seeds.size()];
        mutate(b, rng);
        exercise(b);
        ++runs;
    }
    std::printf("fuzz_parsers: %ld inputs in %.1f s from seed %u, no fault\n", runs, timer.elapsed() / 1000.0, seed);
    return 0;
}

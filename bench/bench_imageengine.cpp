// Image engine timings on a 1000-page 2550 x 3300 G4 TIFF made here, each figure measured side by
// side with its reference in the same run. Prints a table; not part of the test run.
//
//   bench_imageengine [work directory]     (default: a directory under the system temp dir)

#include "imaging/imagedocument.h"
#include "imaging/imageops.h"
#include "imaging/imagewriter.h"
#include "imaging/pagecache.h"
#include "imaging/tiffpagereader.h"
#include "g4fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <random>
#include <tiffio.h>
#include <unistd.h>

namespace {

// bareDecode and plainBox take these sizes as given and never ask the file for them. A file left
// by an earlier run is checked only for its page count, so delete pages1000.tif after changing W
// or H.
constexpr int W = 2550, H = 3300, Pages = 1000;

// The seed fixes the sequence of random draws, so the same seed gives the same page within one
// build. Adding or moving a draw changes everything laid out after it.
QImage makePage(int seed)
{
    QImage img(W, H, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // A new QImage holds undefined bits. Index 0 is white in the colour table, so this gives blank
    // paper on which set bits are ink.
    img.fill(0);
    std::mt19937 rng(unsigned(seed) * 7919u + 1);
    // Lines of word-like blocks of glyph strokes, a different layout on every page.
    const int margin = 150 + int(rng() % 100);
    int y = 200 + int(rng() % 200);
    // Stopping 250 rows short keeps the strokes inside the image: y is at most 3049 and a line at
    // most 47 rows high, so the last row touched is 3095.
    while (y < H - 250) {
        const int lineHeight = 28 + int(rng() % 20);
        int x = margin;
        const int lineEnd = W - margin - int(rng() % 600);
        while (x < lineEnd) {
            const int word = 40 + int(rng() % 220);
            for (int gx = x; gx < qMin(x + word, lineEnd); gx += 6 + int(rng() % 6)) {
                // The top is lowered by up to 9 rows while a line has at least 28, so a stroke is
                // never shorter than 19 rows.
                const int stroke = 2 + int(rng() % 3), top = y + int(rng() % 10);
                for (int yy = top; yy < y + lineHeight; ++yy) {
                    uchar *row = img.scanLine(yy);
                    // Format_Mono keeps the leftmost pixel in the highest bit. For xx = 203 the
                    // byte is 25 and the mask 0x80 >> 3 = 0x10.
                    for (int xx = gx; xx < gx + stroke && xx < W; ++xx)
                        row[xx >> 3] |= uchar(0x80 >> (xx & 7));
                }
            }
            x += word + 20 + int(rng() % 20);
        }
        // About one line in nine is followed by 120 extra rows, like a paragraph gap.
        y += lineHeight + 20 + int(rng() % 30) + ((rng() % 9) == 0 ? 120 : 0);
    }
    return img;
}

bool writePages(const QString &path, int count)
{
    // The last page repeats the first, so that comparing them measures position, not content.
    return writeG4Pages(path, count, [](int p) { return makePage(p == Pages - 1 ? 0 : p); });
}

double timeMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The before step runs ahead of each timed call and outside the clock, so clearing a cache is not
// charged to f. No warm-up run is dropped; the median absorbs a slow first one.
double medianMs(int runs, const std::function<void()> &f, const std::function<void()> &before = {})
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        v.push_back(timeMs(f));
    }
    return median(v);
}

// The reference decode: libtiff reading the page's strips, no engine code.
QByteArray bareDecode(TIFF *tif, uint64_t offset)
{
    // Jumps to the directory at this byte offset, so the reference does not pay for following the
    // chain to a page in the middle.
    TIFFSetSubDirectory(tif, offset);
    const tmsize_t strip = TIFFStripSize(tif);
    QByteArray buf(TIFFScanlineSize(tif) * H, Qt::Uninitialized);
    tmsize_t at = 0;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        // Strips are packed one behind the other. The size passed is capped at the room left, so a
        // strip cannot write past the buffer.
        const tmsize_t n = TIFFReadEncodedStrip(tif, s, buf.data() + at, qMin<tmsize_t>(strip, buf.size() - at));
        if (n < 0)
            break;
        at += n;
    }
    return buf;
}

// A plain box filter from packed bits to grey, pixel by pixel.
QImage plainBox(const QByteArray &bits, int dw, int dh)
{
    QImage out(dw, dh, QImage::Format_Grayscale8);
    const int bpl = (W + 7) / 8;
    std::vector<int> acc(static_cast<size_t>(dw));
    for (int dy = 0; dy < dh; ++dy) {
        // Integer bounds make neighbouring boxes meet without gap or overlap. With 3300 rows
        // scaled to 1000, output row 2 takes rows 6 to 8 and output row 3 takes rows 9 to 12.
        const int y0 = dy * H / dh, y1 = (dy + 1) * H / dh;
        std::fill(acc.begin(), acc.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const auto *row = reinterpret_cast<const uchar *>(bits.constData()) + qsizetype(y) * bpl;
            for (int x = 0; x < W; ++x)
                acc[size_t(x * dw / W)] += (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        uchar *o = out.scanLine(dy);
        for (int dx = 0; dx < dw; ++dx) {
            const int cols = (dx + 1) * W / dw - dx * W / dw;
            o[dx] = uchar(255 - acc[size_t(dx)] * 255 / qMax(1, cols * (y1 - y0)));
        }
    }
    return out;
}

// Times whole processes, including their start and the writing of their output. Returns -1 when
// the program is not installed or a run exits with an error, which also discards the runs already
// timed.
double toolMs(const QString &program, const QStringList &args, int runs)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return -1;
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        p.waitForFinished(120000);
        if (p.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
            return -1;
        }
        v.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(v);
}

// Takes the field name with its colon and returns the figure in kB: from "VmRSS:   12345 kB" the
// name is cut off, the rest trimmed and 12345 read. Gives -1 if the file or the field does not
// exist.
long rssKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// The target is only printed, never compared with the ratio. A reference of -1 from toolMs shows
// as ratio 0.00.
void row(const char *what, double ours, double ref, const char *refName, const char *target)
{
    std::printf("%-44s %9.2f ms  %-26s %9.2f ms  ratio %5.2f  (%s)\n", what, ours, refName, ref, ref > 0 ? ours / ref : 0.0, target);
}

} // namespace

// The sections run in order and share state: the big file, the open document and the process-wide
// PageCache. A wrong result aborts, so that a failed call cannot pass for a fast one.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + QStringLiteral("/papyrion-bench");
    QDir().mkpath(dir);
    const QString big = dir + QStringLiteral("/pages1000.tif");
    {
        QString err;
        // Making 1000 pages is slow, so a file that opens with the right page count is used again.
        // Its content is not compared; delete it after changing makePage.
        auto doc = QFile::exists(big) ? ImageDocument::open(big, &err) : nullptr;
        if (!doc || doc->pageCount() != Pages) {
            std::printf("making %s (1000 pages)...\n", qPrintable(big));
            std::fflush(stdout);
            if (!writePages(big, Pages))
                return 1;
        }
    }
    std::printf("file: %s, %lld bytes\n\n", qPrintable(big), QFileInfo(big).size());

    // 1. Open and page count.
    const double openOurs = medianMs(15, [&] {
        QString err;
        auto doc = ImageDocument::open(big, &err);
        if (!doc || doc->pageCount() != Pages)
            std::abort();
    });
    const double openRef = medianMs(15, [&] {
        TIFF *tif = TIFFOpen(QFile::encodeName(big).constData(), "r");
        if (TIFFNumberOfDirectories(tif) != Pages)
            std::abort();
        TIFFClose(tif);
    });
    row("open + page count (warm)", openOurs, openRef, "TIFFNumberOfDirectories", "<= 1.5");

    // 2. Page 1000 against page 1, warm and cold.
    QString err;
    // Opened once outside the clock, so sections 2 and 3 time page work without the cost of
    // opening.
    auto doc = ImageDocument::open(big, &err);
    auto decodeOnly = [&](int page) {
        // The page number is captured by value because the returned function outlives the
        // parameter.
        return [&, page] {
            if (doc->page(page, &err).isNull())
                std::abort();
        };
    };
    // Without this a repeated request could be answered from the cache instead of being decoded.
    auto dropCached = [] { PageCache::instance().clear(); };
    // Alternating the two pages keeps drift in the machine's load from favouring either.
    auto alternate = [&](int runs, const std::function<void()> &before, double *first, double *last) {
        std::vector<double> a, b;
        for (int i = 0; i < runs; ++i) {
            before();
            a.push_back(timeMs(decodeOnly(0)));
            before();
            b.push_back(timeMs(decodeOnly(Pages - 1)));
        }
        *first = median(a);
        *last = median(b);
    };
    double warm1 = 0, warm1000 = 0, cold1 = 0, cold1000 = 0;
    alternate(21, dropCached, &warm1, &warm1000);
    row("decode page 1000 (warm)", warm1000, warm1, "decode page 1", "<= 1.1");
    // Both caches have to go: a page still held decoded would need no file access, and file bytes
    // still held by the system would need no disk read.
    auto coldBefore = [&] { PageCache::instance().clear(); evictFromPageCache(big); };
    alternate(11, coldBefore, &cold1, &cold1000);
    row("decode page 1000 (cold, file evicted)", cold1000, cold1, "decode page 1 (cold)", "<= 1.1");

    // 3. Decode plus scale-to-gray to 1000 pixels high.
    const int N = 500;
    const double ours = medianMs(
        9, [&] {
            const QImage img = doc->page(N, &err);
            if (ScaleToHeight(img, 1000).height() != 1000)
                std::abort();
        },
        dropCached);
    TiffPageReader probe;
    probe.open(big, &err);
    // The offset is looked up before timing starts. N counts from 0 here and in the page selectors
    // given to gm and vips, so all of them work on the 501st page.
    const uint64_t off = probe.directories().at(N).offset;
    TIFF *tif = TIFFOpen(QFile::encodeName(big).constData(), "r");
    const double bare = medianMs(9, [&] {
        const QByteArray bits = bareDecode(tif, off);
        plainBox(bits, W * 1000 / H, 1000);
    });
    // Subtracting this from the figure above leaves roughly the share of the plain box filter.
    const double bareDecodeOnly = medianMs(9, [&] { bareDecode(tif, off); });
    TIFFClose(tif);
    row("decode + scale-to-gray to 1000 high", ours, bare, "libtiff + plain box", "<= 2");
    std::printf("%-44s %9.2f ms  (bare libtiff decode alone)\n", "", bareDecodeOnly);
    const QString pgm = dir + QStringLiteral("/scaled.pgm");
    const double gm = toolMs(QStringLiteral("gm"), {QStringLiteral("convert"), QStringLiteral("%1[%2]").arg(big).arg(N), QStringLiteral("-scale"), QStringLiteral("x1000"), pgm}, 3);
    // The factor must be computed in floating point, about 0.303; the integer division 1000 / H
    // would give 0.
    const double vips = toolMs(QStringLiteral("vips"), {QStringLiteral("resize"), QStringLiteral("%1[page=%2]").arg(big).arg(N), dir + QStringLiteral("/scaled.v"), QString::number(1000.0 / H)}, 3);
    row("decode + scale-to-gray to 1000 high", ours, gm, "gm convert -scale x1000", "faster");
    if (vips >= 0)
        row("decode + scale-to-gray to 1000 high", ours, vips, "vips resize", "faster");
    else
        std::printf("vips not installed: comparison skipped\n");

    // 4. Appending a page at 10 pages and at 1000 pages.
    const QString small = dir + QStringLiteral("/pages10.tif");
    // Appends go to a copy, so the big file keeps its 1000 pages and can be used again by the next
    // run.
    const QString bigCopy = dir + QStringLiteral("/pages1000-append.tif");
    writePages(small, 10);
    // QFile::copy does not overwrite, so a copy left behind would otherwise stay in use with its
    // extra pages.
    QFile::remove(bigCopy);
    QFile::copy(big, bigCopy);
    const QImage extra = makePage(4242);
    // Both files start with nothing left to write back, so each append pays only for itself.
    evictFromPageCache(small);
    evictFromPageCache(bigCopy);
    SaveSettings append;
    append.AppendPage = 1;
    // This comes before the timed appends, so they meet a file that has already been walked. The
    // unwalked case is timed further down on its own copy.
    const double walk1000 = medianMs(9, [&] {
        TiffPageReader r;
        if (!r.open(bigCopy, &err))
            std::abort();
    });
    std::printf("%-44s %9.2f ms\n", "  (directory walk of the 1000-page file)", walk1000);
    const double app10 = medianMs(7, [&] {
        if (!SaveFile(extra, small, append, &err))
            std::abort();
    });
    // Each run appends to what the last one left, so the seven runs take this file from 1000 to
    // 1007 pages and the small one from 10 to 17.
    const double app1000 = medianMs(7, [&] {
        if (!SaveFile(extra, bigCopy, append, &err))
            std::abort();
    });
    row("append a page at 1000 pages", app1000, app10, "append at 10 pages", "<= 1.2");
    // A file no one has walked yet: the first append follows the whole chain once.
    const QString fresh = dir + QStringLiteral("/pages1000-fresh.tif");
    QFile::remove(fresh);
    QFile::copy(big, fresh);
    evictFromPageCache(fresh);
    // Timed once, without a median, because a second append to this file would no longer be the
    // first.
    const double firstAppend = timeMs([&] {
        if (!SaveFile(extra, fresh, append, &err))
            std::abort();
    });
    std::printf("%-44s %9.2f ms\n", "  (first append to an unwalked 1000-page file)", firstAppend);
    QFile::remove(fresh);
    QFile::remove(bigCopy);

    // 5. Memory while paging through every page.
    const qint64 budget = 64LL * 1024 * 1024;
    // Emptied before the baseline is read, so pages kept from earlier sections are not counted in
    // it.
    PageCache::instance().clear();
    PageCache::instance().setBudget(budget);
    // Opened before the baseline, so the memory for the document itself stays out of the growth
    // reported below.
    auto pager = ImageDocument::open(big, &err);
    const long before = rssKb("VmRSS:");
    // VmRSS also counts resident file-backed pages, while RssAnon counts anonymous memory alone,
    // so this is the figure to hold against the cache budget.
    const long anonBefore = rssKb("RssAnon:");
    long peak = before, anonPeak = anonBefore;
    qint64 peakCache = 0;
    const qint64 pageBytes = pager->page(0).sizeInBytes();
    for (int i = 0; i < Pages; ++i) {
        pager->page(i, &err);
        // Memory is sampled after each page has been delivered, so a buffer that lives only within
        // the call does not show.
        peak = qMax(peak, rssKb("VmRSS:"));
        anonPeak = qMax(anonPeak, rssKb("RssAnon:"));
        peakCache = qMax(peakCache, PageCache::instance().usedBytes());
    }
    std::printf("\npaging through %d pages: page cache peak %.1f MB (budget %.1f MB, one page %.2f MB); "
                "resident memory grew %.1f MB, of it heap %.1f MB (allowed %.1f MB)\n",
        Pages, peakCache / 1048576.0, budget / 1048576.0, pageBytes / 1048576.0, (peak - before) / 1024.0,
        (anonPeak - anonBefore) / 1024.0, (budget + pageBytes) / 1048576.0);
    // The exit code says only that the measurements ran; a ratio over its target does not change
    // it.
    return 0;
}

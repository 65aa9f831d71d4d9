// What rearranging the pages of a long document costs: a 1000-page file of scanned letter pages
// (2550 x 3300, two colours, G4) rewritten in a shuffled order, every page read back as a check
// on the way, against libtiff's tiffcp copying the same file page by page, run as a process side
// by side in the same run. Prints the median of each over the runs and their ratio; the
// rewrite may take at most twice the copy. Not part of the test run.
//
//   bench_rewrite [runs] [work directory]     (default: 3 runs, a directory under the system temp dir)

#include "imaging/pagerewrite.h"
#include "g4fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int Pages = 1000;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const FileBenchArgs args = fileBenchArgs(argc, argv, QStringLiteral("papyrion-bench-rewrite"));
    const int runs = args.runs;
    const QString work = args.work;
    const QString file = work + QStringLiteral("/book.tif");
    const QString copy = work + QStringLiteral("/copy.tif");
    if (!writeG4PagesFromLayouts(file, Pages, scannedTextLayouts())) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(file));
        return 1;
    }
    std::printf("%d pages, %lld bytes\n", Pages, static_cast<long long>(QFileInfo(file).size()));

    std::vector<int> order(Pages);
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 rng(42);
    std::vector<double> rewriteMs, copyMs;
    bool failed = false;
    for (int run = 0; run < runs; ++run) {
        // tiffcp first, then the rewrite, both from a file the system has in memory.
        QFile::remove(copy);
        QElapsedTimer t;
        t.start();
        const int rc = QProcess::execute(QStringLiteral("tiffcp"), {file, copy});
        copyMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (rc != 0) {
            std::fprintf(stderr, "tiffcp failed (%d)\n", rc);
            return 1;
        }

        std::shuffle(order.begin(), order.end(), rng);
        RewriteRequest r;
        r.path = file;
        r.order = QVector<int>(order.begin(), order.end());
        r.expectedPages = Pages;
        QString error;
        t.restart();
        const bool ok = RewritePages(r, &error);
        rewriteMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!ok) {
            std::fprintf(stderr, "rewrite failed: %s\n", qPrintable(error));
            failed = true;
        }
        std::printf("run %d: tiffcp %.0f ms, rewrite %.0f ms\n", run + 1, copyMs.back(), rewriteMs.back());
    }
    const double c = median(copyMs), w = median(rewriteMs);
    const double ratio = w / c;
    std::printf("median: tiffcp %.0f ms, rewrite in a new order %.0f ms, ratio %.2f (at most 2.00) %s\n", c, w, ratio,
        ratio <= 2.0 && !failed ? "PASS" : "FAIL");
    QFile::remove(copy);
    return ratio <= 2.0 && !failed ? 0 : 1;
}

// What an image window pays to show page N of a 1000-page 2550 x 3300 G4 TIFF made here: the
// page decoded (not held by the page cache) and the part the view shows drawn, fitted to a
// 1000 x 760 view with scale-to-gray and at 100%. Prints a table; not part of the test run.
//
//   bench_showpage [work directory]     (default: a directory under the system temp dir)

#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/pagecache.h"
#include "imaging/viewgeometry.h"
#include "imaging/viewrender.h"
#include "g4fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <random>
#include <tiffio.h>

namespace {

constexpr int W = 2550, H = 3300, Pages = 1000;
const QSize viewport(1000, 760);

bool writeFile(const QString &path)
{
    const QList<QImage> layouts = scannedTextLayouts();
    return writeG4Pages(path, Pages, [&layouts](int p) { return layouts[p % layouts.size()]; });
}

// Decode page n afresh and draw what the view shows at the given fit mode and zoom.
double showPage(ImageDocument &doc, int n, int fitMode, double zoom)
{
    PageCache::instance().clear();
    QElapsedTimer t;
    t.start();
    QString error;
    const QImage page = doc.page(n, &error);
    const ViewGeometry g = ViewGeometry::compute(page.size(), zoom, fitMode, 1.0, viewport);
    const QRect src = g.visibleImageRect(page.size(), viewport, 0, 0);
    const QRectF target = g.imageToView(QRectF(src), 0, 0);
    const QImage shown = RenderPageArea(page, src, target.size().toSize(), ScaleBest);
    const double ms = t.nsecsElapsed() / 1e6;
    if (page.isNull() || shown.isNull())
        std::fprintf(stderr, "page %d not shown: %s\n", n, qPrintable(error));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                 : QDir::temp().filePath(QStringLiteral("papyrion-bench-showpage"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("thousand.tif"));
    if (!QFile::exists(path) && !writeFile(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("file: %s, %lld bytes, %d pages of %d x %d G4\n", qPrintable(path),
        static_cast<long long>(QFile(path).size()), Pages, W, H);

    QElapsedTimer t;
    t.start();
    QString error;
    std::shared_ptr<ImageDocument> doc = DocumentCache::instance().open(path, &error);
    if (!doc) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("open (page outlines of all pages): %.2f ms\n", t.nsecsElapsed() / 1e6);

    std::printf("\n%-28s %12s %12s\n", "showing page N (median ms)", "fitted", "100%");
    for (int n : {0, 499, 999}) {
        std::vector<double> fit, full;
        for (int r = 0; r < 9; ++r) {
            fit.push_back(showPage(*doc, n, ViewGeometry::FitInWindow, 100));
            full.push_back(showPage(*doc, n, ViewGeometry::Zoom, 100));
        }
        std::printf("page %-23d %12.2f %12.2f\n", n + 1, median(fit), median(full));
    }

    // Page Down through 200 pages: what each press costs on the UI side once the worker has
    // the page, and in total with the decode.
    std::vector<double> each;
    for (int n = 300; n < 500; ++n)
        each.push_back(showPage(*doc, n, ViewGeometry::Zoom, 48));
    std::printf("\nPage Down x200 at 48%%: median %.2f ms, worst %.2f ms per page\n", median(each),
        *std::max_element(each.begin(), each.end()));
    return 0;
}

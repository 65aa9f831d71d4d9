// Opening a 10,000-page 2550 x 3300 G4 TIFF made here: how long the image view's open call holds
// the GUI thread, against the directory walk that reads the page outlines (which an open on the
// GUI thread would pay in full), warm and with the file evicted from the system's cache. Prints
// a table; not part of the test run.
//
//   bench_openpages [work directory]     (default: a directory under the system temp dir)

#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/pagecache.h"
#include "imaging/ui/imageview.h"
#include "g4fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Pages = 10000;

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs the event loop until done() holds; false after a minute. The loop sleeps between events
// (a busy loop here would take a core from the worker being measured).
bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (t.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Timings {
    std::vector<double> call, outlines, firstPage;
};

void row(const char *what, double ms, const char *note = "")
{
    std::printf("%-52s %9.3f ms  %s\n", what, ms, note);
}

// The slowest run as well, for the calls that hold the GUI thread.
void rowWithMax(const char *what, const std::vector<double> &v, const char *note = "")
{
    const double worst = v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    std::printf("%-52s %9.3f ms  (slowest %.3f ms) %s\n", what, median(v), worst, note);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + QStringLiteral("/papyrion-bench");
    QDir().mkpath(dir);
    const QString big = dir + QStringLiteral("/pages10000.tif");
    {
        QString err;
        auto doc = QFile::exists(big) ? ImageDocument::open(big, &err) : nullptr;
        if (!doc || doc->pageCount() != Pages) {
            std::printf("making %s (%d pages)...\n", qPrintable(big), Pages);
            std::fflush(stdout);
            const QList<QImage> layouts = scannedTextLayouts();
            if (!writeG4PagesFromLayouts(big, Pages, layouts))
                return 1;
        }
    }
    std::printf("file: %s, %d pages, %lld bytes\n\n", qPrintable(big), Pages, QFileInfo(big).size());

    ImageView view;
    view.resize(1000, 760);
    view.show();
    // Every run opens the file afresh: nothing kept from the run before.
    auto fresh = [&] {
        view.setImagePath(QString());
        DocumentCache::instance().clear();
        PageCache::instance().clear();
        QCoreApplication::processEvents();
    };
    bool ok = true;
    auto openCall = [&](bool async, bool cold, Timings &out) {
        fresh();
        if (cold)
            evictFromPageCache(big);
        QElapsedTimer t;
        t.start();
        if (async)
            view.setImagePathAsync(big);
        else
            ok = view.setImagePath(big) && ok;
        out.call.push_back(msSince(t));
        ok = spinUntil([&] { return !view.isOpening(); }) && ok;
        out.outlines.push_back(msSince(t));
        ok = spinUntil([&] { return !view.isBusy(); }) && ok && view.PageCount() == Pages && !view.shownImage().isNull();
        out.firstPage.push_back(msSince(t));
    };
    auto walk = [&](bool cold) {
        fresh();
        if (cold)
            evictFromPageCache(big);
        QElapsedTimer t;
        t.start();
        QString err;
        auto doc = ImageDocument::open(big, &err);
        ok = doc && doc->pageCount() == Pages && ok;
        return msSince(t);
    };

    auto engineCall = [&](bool cold) {
        fresh();
        if (cold)
            evictFromPageCache(big);
        QElapsedTimer t;
        t.start();
        QFuture<OpenResult> opening = DocumentCache::instance().openAsync(big);
        const double call = msSince(t);
        ok = opening.result().document && ok;
        return call;
    };

    const int runs = 11;
    for (bool cold : {false, true}) {
        std::vector<double> walks, engine;
        Timings async, sync;
        // Interleaved, so that drift in the machine's load favours none of them.
        for (int i = 0; i < runs; ++i) {
            walks.push_back(walk(cold));
            engine.push_back(engineCall(cold));
            openCall(true, cold, async);
            openCall(false, cold, sync);
        }
        std::printf("%s (median of %d)\n", cold ? "cold: file evicted from the system's cache before each open" : "warm", runs);
        row("  page outlines read on the calling thread", median(walks), "(ImageDocument::open: the directory walk)");
        rowWithMax("  DocumentCache::openAsync: calling thread held", engine);
        rowWithMax("  setImagePathAsync: GUI thread held by the call", async.call);
        row("    outlines arrived (worker)", median(async.outlines));
        row("    first page shown", median(async.firstPage));
        rowWithMax("  setImagePath: GUI thread held by the call", sync.call, "(waits for the outlines)");
        row("    first page shown", median(sync.firstPage));
        std::printf("\n");
    }
    if (!ok) {
        std::printf("FAILED: an open did not give %d pages and a shown first page\n", Pages);
        return 1;
    }
    return 0;
}

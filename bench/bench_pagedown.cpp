// Paging with Page Down through a 1000-page 2550 x 3300 G4 TIFF in a real image window, offscreen:
// the time from the key press until the page is painted in the view, for pages near the start
// of the file and near its end. Three paces:
//   reading      the user looks at each page a moment (200 ms) before the next key press
//   key repeat   the next key press as soon as the page is on screen
//   nothing held the page cache emptied before each press, so every page is decoded while
//                the user waits (what a page costs without the page decoded ahead)
// Prints a table; not part of the test run. Target: 30 ms per page, page 1000 as fast as page 10.
//
//   bench_pagedown [work directory]     (default: a directory under the system temp dir)

#include "common/appstate.h"
#include "common/prompter.h"
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/pagecache.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/imageview.h"
#include "shell/ui/mdiform1.h"
#include "g4fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int Pages = 1000;
constexpr int Presses = 40; // near the start (pages 2-41) and near the end (pages 960-999)

class QuietPrompter : public Prompter {
public:
    PromptAnswer message(const QString &, PromptIcon, PromptButtons, const QString &) override { return PromptAnswer::Ok; }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return std::nullopt; }
    void beep() override {}
};

// CPU time of the calling thread: the GUI thread's own work, whatever else the machine runs.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs events until the view shows its page; false after ten seconds.
bool waitUntilShown(ImageView *v)
{
    QElapsedTimer t;
    t.start();
    while (v->isBusy() || v->shownImage().isNull()) {
        if (t.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Lets the window idle for ms, running its events, as while the user reads.
void idle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

struct Row {
    std::vector<double> early, late;
    std::vector<double> cpu; // GUI thread CPU per press, both parts
    int ready = 0;           // presses that found the page decoded ahead
    int presses = 0;
};

void print(const char *pace, const Row &r)
{
    auto worst = [](const std::vector<double> &v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
    std::printf("%-12s pages 2-41: median %6.2f ms, slowest %6.2f ms   pages 960-999: median %6.2f ms, slowest %6.2f ms"
                "   (%d of %d pages decoded ahead)\n",
        pace, median(r.early), worst(r.early), median(r.late), worst(r.late), r.ready, r.presses);
    std::printf("%-12s GUI thread busy per press: median %6.2f ms\n", "", median(r.cpu));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + QStringLiteral("/papyrion-bench");
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/pages1000.tif");
    {
        QString err;
        auto doc = QFile::exists(file) ? ImageDocument::open(file, &err) : nullptr;
        if (!doc || doc->pageCount() != Pages) {
            std::printf("making %s (%d pages)...\n", qPrintable(file), Pages);
            std::fflush(stdout);
            if (!writeG4PagesFromLayouts(file, Pages, scannedTextLayouts()))
                return 1;
        }
    }

    QuietPrompter prompter;
    AppState state;
    state.prompter = &prompter;
    state.program.AppDirectory = dir + u'/';
    state.preferences.ImageWindowWidth = 12000; // twips: a window of about 800 x 660 pixels at 96 dpi
    state.preferences.ImageWindowHeight = 9900;
    MDIForm1 master(state);
    auto *images = new ImageWindows(state, master, &master);
    master.followImageWindows(*images);
    master.resize(1280, 1000);
    master.show();
    images->OpenNewImageWindow();
    state.imaging.ImageFileToOpen = file;
    images->LoadImageIntoWindow();
    FrmImage *w = images->ActiveImageWindow();
    ImageView *v = w->ImageMan1();
    if (!waitUntilShown(v) || v->PageCount() != Pages) {
        std::printf("FAILED: the file did not open with %d pages\n", Pages);
        return 1;
    }
    std::printf("file: %s, %d pages of %d x %d, %lld bytes; view %d x %d at %d%%, scaling method %d\n\n",
        qPrintable(file), Pages, v->ImageWidth(), v->ImageHeight(), QFileInfo(file).size(),
        v->viewport()->width(), v->viewport()->height(), state.imaging.CurrentMagnification, state.preferences.ScaleMethod);

    bool ok = true;
    // One press of Page Down from `from`, timed until the new page is painted.
    const quint64 docId = DocumentCache::instance().open(file, nullptr)->id();
    auto press = [&](int from, bool emptyCache, Row &row) {
        if (v->CurrentPage() != from) {
            w->movePage(from);
            ok = waitUntilShown(v) && ok;
        }
        if (emptyCache)
            PageCache::instance().clear();
        ++row.presses;
        row.ready += PageCache::instance().contains(docId, from + 1) ? 1 : 0;
        QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
        const double cpu0 = threadCpuMs();
        QElapsedTimer t;
        t.start();
        QApplication::sendEvent(v, &down);
        QApplication::sendEvent(v, &up);
        ok = waitUntilShown(v) && v->CurrentPage() == from + 1 && ok;
        v->viewport()->repaint(); // the page drawn on screen, not only decoded
        const double wall = msSince(t);
        row.cpu.push_back(threadCpuMs() - cpu0);
        return wall;
    };

    enum Pace { Reading,
        KeyRepeat,
        NothingHeld };
    for (Pace pace : {Reading, KeyRepeat, NothingHeld}) {
        Row r;
        for (int part = 0; part < 2; ++part) {
            const int first = part == 0 ? 0 : Pages - 1 - Presses;
            std::vector<double> &out = part == 0 ? r.early : r.late;
            w->movePage(first);
            ok = waitUntilShown(v) && ok;
            idle(200);
            for (int p = first; p < first + Presses; ++p) {
                if (pace == Reading)
                    idle(200);
                // Key repeat presses from where the last press left the view.
                out.push_back(press(p, pace == NothingHeld, r));
            }
        }
        print(pace == Reading ? "reading" : pace == KeyRepeat ? "key repeat"
                                                              : "nothing held",
            r);
    }
    if (!ok) {
        std::printf("FAILED: a page did not show\n");
        return 1;
    }
    return 0;
}

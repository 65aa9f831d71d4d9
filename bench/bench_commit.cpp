// What one Commit Append costs as the document grows: 500 scanned pages (2550 x 3300, two
// colours, G4) committed one after another into one TIFF file through the commit path (target
// checks, the writer's lock, the append and its two syncs). Prints the cost of the 10th and the
// 500th commit, each the median over the runs; the 500th may cost at most 1.2 times the 10th.
// Not part of the test run.
//
//   bench_commit [runs] [work directory]     (default: 3 runs, a directory under the system temp dir)

#include "common/appstate.h"
#include "common/filelock.h"
#include "common/prompter.h"
#include "indexing/imagecommit.h"
#include "g4fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int Commits = 500;

// Every question is answered OK; anything else is counted as a failure of the run.
class YesPrompter : public Prompter {
public:
    int boxes = 0;
    QString last;
    PromptAnswer message(const QString &text, PromptIcon, PromptButtons, const QString &) override
    {
        ++boxes;
        last = text;
        return PromptAnswer::Ok;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return std::nullopt; }
    void beep() override {}
};

double meanOf(const std::vector<double> &v, int from, int to)
{
    double sum = 0;
    for (int i = from; i <= to; ++i)
        sum += v[size_t(i)];
    return sum / (to - from + 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const FileBenchArgs args = fileBenchArgs(argc, argv, QStringLiteral("papyrion-bench-commit"));
    const int runs = args.runs;
    const QString work = args.work;

    const QList<QImage> layouts = scannedTextLayouts();

    std::vector<std::vector<double>> times(static_cast<size_t>(runs), std::vector<double>(Commits));
    for (int run = 0; run < runs; ++run) {
        const QString target = work + QStringLiteral("/BENCH.tif");
        QFile::remove(target);
        AppState state;
        YesPrompter prompter;
        state.prompter = &prompter;
        state.indexing.DocumentDirectory = work;
        state.indexing.CommitFormat = QStringLiteral("tif");
        CommitRequest r;
        r.mode = CommitMode::Append;
        r.fileName = QStringLiteral("BENCH");
        r.sourcePath = work + QStringLiteral("/scan.tif");
        for (int i = 0; i < Commits; ++i) {
            r.page = layouts.at(i % layouts.size());
            // The first commit asks whether to create the file; later ones ask nothing.
            const int boxesBefore = prompter.boxes;
            QElapsedTimer t;
            t.start();
            const CommitResult res = CommitImage(state, r);
            times[size_t(run)][size_t(i)] = t.nsecsElapsed() / 1e6;
            if (!res.committed() || (i > 0 && prompter.boxes != boxesBefore)) {
                std::fprintf(stderr, "commit %d failed: %s\n", i + 1, qPrintable(prompter.last));
                return 1;
            }
        }
        std::printf("run %d: %d commits, file %.1f MB\n", run + 1, Commits, QFileInfo(target).size() / 1048576.0);
    }

    auto at = [&](int commit) {
        std::vector<double> v;
        for (const auto &run : times)
            v.push_back(run[size_t(commit - 1)]);
        return median(v);
    };
    auto window = [&](int first, int last) {
        std::vector<double> v;
        for (const auto &run : times)
            v.push_back(meanOf(run, first - 1, last - 1));
        return median(v);
    };
    const double c10 = at(10), c500 = at(Commits);
    const double w10 = window(6, 15), w500 = window(Commits - 9, Commits);
    std::printf("\n%-34s %10s\n", "Commit Append into one TIFF", "ms");
    std::printf("%-34s %10.2f\n", "10th commit (median of runs)", c10);
    std::printf("%-34s %10.2f\n", "500th commit (median of runs)", c500);
    std::printf("%-34s %10.2f\n", "commits 6-15, mean", w10);
    std::printf("%-34s %10.2f\n", "commits 491-500, mean", w500);
    const double ratio = c500 / c10;
    std::printf("\n500th / 10th = %.3f (limit 1.2): %s\n", ratio, ratio <= 1.2 ? "within" : "OVER");
    std::printf("mean 491-500 / mean 6-15 = %.3f\n", w500 / w10);

    // The writer's lock alone, for scale: it is taken once per commit.
    std::vector<double> locks;
    for (int i = 0; i < 1000; ++i) {
        QElapsedTimer t;
        t.start();
        FileLock lock(work + QStringLiteral("/BENCH.tif"));
        if (!lock.isLocked()) {
            std::fprintf(stderr, "lock failed: %s\n", qPrintable(lock.errorString()));
            return 1;
        }
        lock.unlock();
        locks.push_back(t.nsecsElapsed() / 1e3);
    }
    std::printf("taking and releasing the lock: %.1f us (median of 1000)\n", median(locks));
    QFile::remove(work + QStringLiteral("/BENCH.tif"));
    return ratio <= 1.2 ? 0 : 2;
}

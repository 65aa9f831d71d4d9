// The Query window's search against the sqlite3 shell on the same 1,000,000-row table, in one
// run. A small timing program, not a Google Benchmark: the shell is a separate process.
//
//   build/bench/bench_query_shell [rows]
//
// Measures (medians of 5 runs):
//   first 50   the first 50 rows of a search that matches every row, in the grid's model,
//              against `sqlite3 DB "SELECT … LIMIT 50"`;
//   starts     the whole result of Sender STARTS WITH "Smi" (an indexed text field, one row in
//              twenty), against the shell's `LIKE 'Smi%'` and its index range for the same rows;
//   key gap    the longest stretch without an event pass while 1,000,000 rows arrive in the
//              grid, filled the way the window fills it (batches of 200 rows or 40 ms);
//   memory     what the grid's model holds for that result, against the result's UTF-8 text.
#include "benchsupport.h"
#include "common/prompter.h"
#include "data/database.h"
#include "query/queryresult.h"
#include "query/queryresultmodel.h"
#include "query/querysql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

QString statementFor(const QueryFieldInfo &fields, const char *field, const char *filter, Prompter &prompter)
{
    QuerySearch s;
    s.tableName = QStringLiteral("Letters");
    s.fields = fields;
    s.displayList = {QStringLiteral("LetterNo"), QStringLiteral("Sender"), QStringLiteral("Received")};
    s.displayChosen = {true, true, true};
    for (int i = 0; i < s.fields.size(); ++i)
        if (s.fields.at(i).Name == QLatin1String(field))
            s.criteria[0].field = i;
    s.criteria[0].op = int(QueryOperator::StartsWith);
    s.criteria[0].filter = QString::fromLatin1(filter);
    return BuildQuerySql(s, prompter).statement;
}

// Wall time of the shell running one statement, its output thrown away.
double shellMs(const QString &path, const QString &sql)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    const auto t0 = Clock::now();
    p.start(QStringLiteral("sqlite3"), {path, sql});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed on: %s\n", qPrintable(sql));
        std::exit(1);
    }
    return ms(Clock::now() - t0);
}

struct Fill {
    double firstMs = 0, allMs = 0, longestGapMs = 0;
    qint64 rows = 0, textBytes = 0, modelBytes = 0;
};

// Fills a grid model the way the Query window does; stops after `limit` rows when given.
Fill fillModel(const QString &path, const QString &statement, qint64 limit)
{
    Fill out;
    CountingPrompter prompter;
    const auto t0 = Clock::now();
    auto db = Database::open(path, false, true);
    QueryResultModel model;
    model.reset(QList<QueryColumn>(4));
    QList<QStringList> pending;
    QElapsedTimer since;
    since.start();
    int stop = 0;
    auto lastPass = Clock::now();
    auto flush = [&] {
        model.appendRows(pending);
        pending.clear();
    };
    FillQueryResult(
        *db, statement, prompter, stop,
        [&] {
            if (pending.size() >= 200 || since.elapsed() >= 40) {
                flush();
                const auto now = Clock::now();
                out.longestGapMs = std::max(out.longestGapMs, ms(now - lastPass));
                QCoreApplication::processEvents();
                lastPass = Clock::now();
                since.restart();
            }
            if (limit > 0 && out.rows >= limit && stop == 0)
                stop = 2;
        },
        [&](const QStringList &cells) {
            pending.append(cells);
            if (limit == 0)
                for (const QString &c : cells)
                    out.textBytes += c.toUtf8().size();
            if (++out.rows == std::min<qint64>(limit > 0 ? limit : 50, 50)) {
                flush();
                out.firstMs = ms(Clock::now() - t0);
            }
        });
    flush();
    out.allMs = ms(Clock::now() - t0);
    out.modelBytes = model.storedBytes();
    if (prompter.boxes)
        std::fprintf(stderr, "a box was shown during the search\n");
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("letters.db"));
    std::printf("making %d rows...\n", rows);
    MakeLettersTable(path, rows, false, true);
    CountingPrompter prompter;
    const QueryFieldInfo fields = Database::open(path, false, true)->tableDef(QStringLiteral("Letters")).Fields;
    const QString everything = statementFor(fields, "Imagefile", "/archive/", prompter);
    const QString smi = statementFor(fields, "Sender", "Smi", prompter);
    std::printf("statements:\n  %s\n  %s\n", qPrintable(everything), qPrintable(smi));

    // The same rows by a pattern that no index can answer, for the cost of a whole scan.
    QString smiScan = smi;
    smiScan.replace(QLatin1String("'Smi*'"), QLatin1String("'[S]mi*'"));
    // A prefix that picks few rows, where the index pays most.
    const QString few = statementFor(fields, "Sender", "Smith 99", prompter);
    std::vector<double> ours50, shell50, oursStarts, oursScan, shellLike, shellRange, oursFew, shellFew;
    Fill whole;
    for (int run = 0; run < 5; ++run) {
        ours50.push_back(fillModel(path, everything, 50).firstMs);
        shell50.push_back(shellMs(path, QStringLiteral("SELECT LetterNo, Sender, Received, Imagefile FROM Letters "
                                                       "WHERE Imagefile LIKE '/archive/%' LIMIT 50")));
        const Fill f = fillModel(path, smi, 0);
        oursStarts.push_back(f.allMs);
        if (f.rows != rows / 20)
            std::fprintf(stderr, "starts-with found %lld rows, not %d\n", f.rows, rows / 20);
        oursScan.push_back(fillModel(path, smiScan, 0).allMs);
        oursFew.push_back(fillModel(path, few, 0).allMs);
        shellFew.push_back(shellMs(path, QStringLiteral("SELECT LetterNo, Sender, Received, Imagefile FROM Letters "
                                                        "WHERE Sender LIKE 'Smith 99%'")));
        shellLike.push_back(shellMs(path, QStringLiteral("SELECT LetterNo, Sender, Received, Imagefile FROM Letters WHERE Sender LIKE 'Smi%'")));
        shellRange.push_back(shellMs(path, QStringLiteral("SELECT LetterNo, Sender, Received, Imagefile FROM Letters "
                                                          "WHERE Sender >= 'Smi' AND Sender < 'Smj'")));
    }
    whole = fillModel(path, everything, 0);

    std::printf("\nfirst 50 rows:        ours %7.1f ms   shell LIMIT 50 %7.1f ms   ratio %.2f (target <= 1.2)\n",
        median(ours50), median(shell50), median(ours50) / median(shell50));
    std::printf("starts-with, whole:   ours %7.1f ms   shell LIKE %7.1f ms (ratio %.2f)   shell range %7.1f ms (ratio %.2f; target <= 1.5)\n",
        median(oursStarts), median(shellLike), median(oursStarts) / median(shellLike), median(shellRange),
        median(oursStarts) / median(shellRange));
    std::printf("starts-with as a scan: ours %7.1f ms (ratio to shell LIKE %.2f)\n", median(oursScan),
        median(oursScan) / median(shellLike));
    std::printf("selective starts-with (Smith 99): ours %7.1f ms   shell LIKE %7.1f ms (ratio %.2f)\n",
        median(oursFew), median(shellFew), median(oursFew) / median(shellFew));
    std::printf("all %lld rows into the grid: %.0f ms; longest stretch without an event pass %.1f ms (target <= 100)\n",
        whole.rows, whole.allMs, whole.longestGapMs);
    std::printf("grid memory %.1f MB for %.1f MB of text: %.2fx (target < 2)\n", whole.modelBytes / 1e6,
        whole.textBytes / 1e6, double(whole.modelBytes) / double(whole.textBytes));
    return 0;
}

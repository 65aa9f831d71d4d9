// A STARTS WITH search over a 200,000-row table, built and run the way the Query window runs it:
// the statement from the criteria, then the rows streamed as text cells. Reports the time to
// the first row (what the user waits for before the grid shows anything) and to the last.
//
// Searches: "all" matches every row (Imagefile STARTS WITH the archive folder), "some" one row
// in twenty (Sender STARTS WITH Smith), "last" only the last row, so its first row costs a
// whole scan. The second argument is how often pending events run while rows arrive: never,
// before every row, or before every 256th row.
#include "benchsupport.h"
#include "common/prompter.h"
#include "data/database.h"
#include "query/querysql.h"
#include "query/queryresult.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRows = 200000;

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QueryFieldInfo fields;
    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.db"));
        MakeLettersTable(path, kRows, true, false);
        fields = Database::open(path, false, true)->tableDef(QStringLiteral("Letters")).Fields;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

struct Search {
    const char *field;
    const char *filter;
    qint64 rows;
};

const Search kSearches[] = {
    {"Imagefile", "/archive/scans/", kRows},
    {"Sender", "Smith", kRows / 20},
    {"Sender", "Zel", 1},
};

QString statementFor(const Search &search, CountingPrompter &prompter)
{
    QuerySearch s;
    s.tableName = QStringLiteral("Letters");
    s.fields = fixture().fields;
    s.displayList = {QStringLiteral("LetterNo"), QStringLiteral("Sender"), QStringLiteral("Received")};
    s.displayChosen = {true, true, true};
    for (int i = 0; i < s.fields.size(); ++i)
        if (s.fields.at(i).Name == QLatin1String(search.field))
            s.criteria[0].field = i;
    s.criteria[0].op = int(QueryOperator::StartsWith);
    s.criteria[0].filter = QString::fromLatin1(search.filter);
    return BuildQuerySql(s, prompter).statement;
}

void BM_StartsWith(benchmark::State &state)
{
    const Search &search = kSearches[state.range(0)];
    const int events = int(state.range(1));
    auto db = Database::open(fixture().path, false, true);
    CountingPrompter prompter;
    const QString statement = statementFor(search, prompter);
    using Clock = std::chrono::steady_clock;
    std::vector<double> first, all;
    for (auto _ : state) {
        int stop = 0;
        qint64 n = 0, chars = 0;
        const auto t0 = Clock::now();
        Clock::time_point firstAt{};
        const QueryFill f = FillQueryResult(
            *db, statement, prompter, stop,
            [&] {
                if (events == 1 || (events == 2 && n % 256 == 0))
                    QCoreApplication::processEvents();
            },
            [&](const QStringList &cells) {
                if (n++ == 0)
                    firstAt = Clock::now();
                for (const QString &c : cells)
                    chars += c.size();
            });
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(chars);
        if (f.end != QueryFill::End::AllRows || f.rows != search.rows || prompter.boxes != 0)
            state.SkipWithError("the search did not give the rows expected");
        first.push_back(std::chrono::duration<double, std::milli>(firstAt - t0).count());
        all.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    state.counters["first_row_ms"] = median(first);
    state.counters["all_rows_ms"] = median(all);
    state.counters["rows"] = double(search.rows);
    state.SetItemsProcessed(state.iterations() * search.rows);
}

} // namespace

// Arguments: search (0 all, 1 some, 2 last), events (0 never, 1 every row, 2 every 256th row).
BENCHMARK(BM_StartsWith)
    ->ArgsProduct({{0, 1, 2}, {0}})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

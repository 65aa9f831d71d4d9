// The entry window's Search over a 200,000-row table, run the way the window runs it: the
// statement from the typed leading characters, then the record source refreshed until it
// stands on its first record. Reports the time until the window can show that record or say
// that nothing was found, with and without an index on the searched field.
//
// Searches: "Smith" matches one row in twenty, "Zeller" only the last row, "Nobody" nothing;
// without an index the last two read the whole table.
#include "benchsupport.h"
#include "data/database.h"
#include "indexing/entryaids.h"
#include "data/recordset.h"
#include "indexing/entryrecordsource.h"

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
    explicit Fixture(bool index)
    {
        path = dir.filePath(QStringLiteral("bench.db"));
        auto db = Database::CreateDatabase(path, QStringLiteral("Letters"),
            {{QStringLiteral("LetterNo"), FieldType::Long, 0},
                {QStringLiteral("Sender"), FieldType::Text, 40},
                {QStringLiteral("Imagefile"), FieldType::Text, 200}});
        sqlite3 *h = db->handle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO Letters VALUES (?1, ?2, ?3)", -1, &ins, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            const QByteArray sender = benchSender(i, kRows, true);
            const QByteArray file = QStringLiteral("/archive/scans/IMG%1.TIF").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
            sqlite3_bind_int(ins, 1, i);
            sqlite3_bind_text(ins, 2, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, file.constData(), int(file.size()), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        if (index)
            db->createIndex(QStringLiteral("Letters"), QStringLiteral("BySender"), {QStringLiteral("Sender")});
    }
};

Fixture &fixture(bool index)
{
    static Fixture withIndex(true);
    static Fixture without(false);
    return index ? withIndex : without;
}

const char *const kInputs[] = {"Smith", "Zeller", "Nobody"};

void BM_Search(benchmark::State &state)
{
    const QString input = QString::fromLatin1(kInputs[state.range(0)]);
    const bool index = state.range(1) != 0;
    auto db = Database::open(fixture(index).path);
    const TableDef table = db->tableDef(QStringLiteral("Letters"));
    EntryRecordSource source(*db, table, table.fieldCount());
    const QString statement = SearchStatement(table.Name, QStringLiteral("Sender"), input);
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const SearchOutcome outcome = RunSearch(source, statement);
        QString first;
        if (outcome == SearchOutcome::Found)
            first = source.value(1).toString();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        const bool expected = input == QLatin1String("Nobody") ? outcome == SearchOutcome::NoRecords
                                                               : first.startsWith(input);
        if (!expected)
            state.SkipWithError("the search did not find what was expected");
    }
    state.counters["first_record_ms"] = median(times);
}

// The same searches with the event pump the program installs: the longest time the window
// would go without repainting, against the search's whole time.
void BM_SearchPumped(benchmark::State &state)
{
    const QString input = QString::fromLatin1(kInputs[state.range(0)]);
    auto db = Database::open(fixture(false).path);
    const TableDef table = db->tableDef(QStringLiteral("Letters"));
    EntryRecordSource source(*db, table, table.fieldCount());
    const QString statement = SearchStatement(table.Name, QStringLiteral("Sender"), input);
    using Clock = std::chrono::steady_clock;
    Clock::time_point last;
    double longest = 0;
    int pumps = 0;
    Recordset::setEventPump([&] {
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        ++pumps;
    });
    std::vector<double> times, gaps;
    for (auto _ : state) {
        longest = 0;
        const auto t0 = last = Clock::now();
        const SearchOutcome outcome = RunSearch(source, statement);
        const auto t1 = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(t1 - last).count());
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        gaps.push_back(longest);
        if ((outcome == SearchOutcome::NoRecords) != (input == QLatin1String("Nobody")))
            state.SkipWithError("the search did not find what was expected");
    }
    Recordset::setEventPump({});
    state.counters["first_record_ms"] = median(times);
    state.counters["longest_without_events_ms"] = median(gaps);
    state.counters["pumps"] = double(pumps) / double(times.size());
}

} // namespace

// Arguments: input (0 Smith, 1 Zeller, 2 Nobody), index on Sender (0 no, 1 yes).
BENCHMARK(BM_Search)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_SearchPumped)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(7);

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

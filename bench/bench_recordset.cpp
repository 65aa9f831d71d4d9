// Reads a 1,000,000-row result front to back through a Recordset and through a bare
// sqlite3_step loop over the same translated statement, in the same run, reading every value.
#include "data/database.h"
#include "data/sqldialect.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>
#include <sqlite3.h>

namespace {

constexpr int kRows = 1000000;
const QString kStatement = QStringLiteral("SELECT [LetterNo], [Sender], [Received], [Imagefile] FROM [Letters] WHERE [LetterNo] > 0");

struct Fixture {
    QTemporaryDir dir;
    QString path;
    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.db"));
        auto db = Database::CreateDatabase(path, QStringLiteral("Letters"),
            {{QStringLiteral("LetterNo"), FieldType::Long, 0},
                {QStringLiteral("Sender"), FieldType::Text, 40},
                {QStringLiteral("Received"), FieldType::Date, 0},
                {QStringLiteral("Imagefile"), FieldType::Text, 200}});
        sqlite3 *h = db->handle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO Letters VALUES (?1, ?2, ?3, ?4)", -1, &ins, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            const QByteArray sender = QStringLiteral("Sender number %1").arg(i % 5000).toUtf8();
            const QByteArray date = QStringLiteral("19%1-%2-%3").arg(50 + i % 50).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')).toUtf8();
            const QByteArray file = QStringLiteral("/archive/scans/%1/IMG%2.TIF").arg(i / 1000).arg(i, 6, 10, QLatin1Char('0')).toUtf8();
            sqlite3_bind_int(ins, 1, i);
            sqlite3_bind_text(ins, 2, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, file.constData(), int(file.size()), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

qint64 bareRead(Database &db, const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st, nullptr);
    qint64 rows = 0, bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        bytes += sqlite3_column_int64(st, 0);
        for (int c = 1; c < 4; ++c) {
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            bytes += sqlite3_column_bytes(st, c);
        }
        ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
    return rows;
}

// The bare loop doing the caller's part too: text values turned into QString.
qint64 bareReadToQString(Database &db, const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st, nullptr);
    qint64 rows = 0, chars = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        chars += sqlite3_column_int64(st, 0);
        for (int c = 1; c < 4; ++c)
            chars += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                sqlite3_column_bytes(st, c))
                         .size();
        ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(chars);
    return rows;
}

qint64 recordsetReadUtf8(Database &db)
{
    auto rs = db.openRecordset(kStatement);
    QByteArray scratch;
    qint64 rows = 0, bytes = 0;
    for (; !rs->isEOF(); rs->MoveNext()) {
        for (int c = 0; c < 4; ++c)
            bytes += rs->Utf8(c, scratch).size();
        ++rows;
    }
    benchmark::DoNotOptimize(bytes);
    return rows;
}

qint64 recordsetReadText(Database &db)
{
    auto rs = db.openRecordset(kStatement);
    qint64 rows = 0, chars = 0;
    for (; !rs->isEOF(); rs->MoveNext()) {
        for (int c = 0; c < 4; ++c)
            chars += rs->Text(c).size();
        ++rows;
    }
    benchmark::DoNotOptimize(chars);
    return rows;
}

// Each way of reading reads every value of every row.
void BM_BareStep(benchmark::State &state)
{
    auto db = Database::open(fixture().path, false, true);
    const QByteArray sql = TranslateSql(kStatement).sql.toUtf8();
    for (auto _ : state)
        if (bareRead(*db, sql) != kRows)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BareStepToQString(benchmark::State &state)
{
    auto db = Database::open(fixture().path, false, true);
    const QByteArray sql = TranslateSql(kStatement).sql.toUtf8();
    for (auto _ : state)
        if (bareReadToQString(*db, sql) != kRows)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kRows);
}

// As text, as the result grid does.
void BM_RecordsetText(benchmark::State &state)
{
    auto db = Database::open(fixture().path, false, true);
    for (auto _ : state)
        if (recordsetReadText(*db) != kRows)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kRows);
}

// As UTF-8 text, as the command-line export does: the record set's own cost on top of the bare
// loop's work, with no string built per value.
void BM_RecordsetUtf8(benchmark::State &state)
{
    auto db = Database::open(fixture().path, false, true);
    for (auto _ : state)
        if (recordsetReadUtf8(*db) != kRows)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Reading each value as the record set hands it out (QVariant holding QString or qlonglong).
void BM_Recordset(benchmark::State &state)
{
    auto db = Database::open(fixture().path, false, true);
    for (auto _ : state) {
        auto rs = db->openRecordset(kStatement);
        qint64 rows = 0, chars = 0;
        for (; !rs->isEOF(); rs->MoveNext()) {
            chars += rs->Value(0).toLongLong();
            for (int c = 1; c < 4; ++c)
                chars += rs->Value(c).toString().size();
            ++rows;
        }
        if (rows != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same walk without converting the values, to show the cost of movement alone.
void BM_RecordsetMoveOnly(benchmark::State &state)
{
    auto db = Database::open(fixture().path, false, true);
    for (auto _ : state) {
        auto rs = db->openRecordset(kStatement);
        qint64 rows = 0;
        for (; !rs->isEOF(); rs->MoveNext())
            ++rows;
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Host noise on a shared machine moves whole seconds-long runs by a third or more, so separate
// benchmarks can disagree on the ratio. Here each round reads the result once each way back to
// back, and the counters are the medians of the per-round ratios to the bare loop.
void BM_PairedRatios(benchmark::State &state)
{
    auto db = Database::open(fixture().path, false, true);
    const QByteArray sql = TranslateSql(kStatement).sql.toUtf8();
    using Clock = std::chrono::steady_clock;
    auto timed = [&](auto &&read) {
        const auto t0 = Clock::now();
        if (read() != kRows)
            state.SkipWithError("wrong row count");
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    std::vector<double> utf8, text, qstring;
    for (auto _ : state) {
        const double bare = timed([&] { return bareRead(*db, sql); });
        qstring.push_back(timed([&] { return bareReadToQString(*db, sql); }) / bare);
        utf8.push_back(timed([&] { return recordsetReadUtf8(*db); }) / bare);
        text.push_back(timed([&] { return recordsetReadText(*db); }) / bare);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["utf8_per_bare"] = median(utf8);
    state.counters["text_per_bare"] = median(text);
    state.counters["bare_qstring_per_bare"] = median(qstring);
}

} // namespace

BENCHMARK(BM_PairedRatios)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_BareStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareStepToQString)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Recordset)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecordsetText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecordsetUtf8)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecordsetMoveOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();

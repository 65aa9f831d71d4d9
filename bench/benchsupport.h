#pragma once

// What the database and search benchmarks share: a prompter that counts the boxes a run should
// never show, the median of a run's timings, and the senders of the letters tables they fill.

#include "common/prompter.h"
#include "data/database.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <sqlite3.h>
#include <algorithm>
#include <optional>
#include <vector>

// The file benchmarks' command line: the number of runs (first argument, 3 when not given) and
// the folder to work in (second argument, else `name` in the temporary location), made here.
struct FileBenchArgs {
    int runs = 3;
    QString work;
};
inline FileBenchArgs fileBenchArgs(int argc, char **argv, const QString &name)
{
    FileBenchArgs a;
    if (argc > 1)
        a.runs = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    a.work = argc > 2 ? QString::fromLocal8Bit(argv[2])
                      : QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QLatin1Char('/') + name;
    QDir().mkpath(a.work);
    return a;
}

// Any box during a benchmark is a fault of the set-up; it is counted and the run is marked.
class CountingPrompter : public Prompter {
public:
    int boxes = 0;
    PromptAnswer message(const QString &, PromptIcon, PromptButtons, const QString &) override
    {
        ++boxes;
        return PromptAnswer::Cancel;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override
    {
        ++boxes;
        return std::nullopt;
    }
    void beep() override {}
};

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Row i of `rows`: one of twenty surnames with a number, one row in twenty a Smith; with
// `zellerLast` the last row alone is "Zeller", so a search for it costs a whole scan.
inline QByteArray benchSender(int i, int rows, bool zellerLast)
{
    static const char *names[] = {"Adams", "Baker", "Clark", "Davis", "Evans", "Fisher", "Green",
        "Harris", "Irwin", "Jones", "King", "Lewis", "Moore", "Nolan",
        "Owens", "Parker", "Quinn", "Roberts", "Smith", "Turner"};
    if (zellerLast && i == rows)
        return QByteArray("Zeller");
    return QByteArray(names[i % 20]) + ' ' + QByteArray::number(i % 997);
}

// A letters table of `rows` rows (LetterNo, Sender, Received, Imagefile) written in one
// transaction, the way the query benchmarks search it; with `senderIndex` an index on Sender.
inline void MakeLettersTable(const QString &path, int rows, bool zellerLast, bool senderIndex)
{
    auto db = Database::CreateDatabase(path, QStringLiteral("Letters"),
        {{QStringLiteral("LetterNo"), FieldType::Long, 0},
            {QStringLiteral("Sender"), FieldType::Text, 40},
            {QStringLiteral("Received"), FieldType::Date, 0},
            {QStringLiteral("Imagefile"), FieldType::Text, 200}});
    sqlite3 *h = db->handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO Letters VALUES (?1, ?2, ?3, ?4)", -1, &ins, nullptr);
    for (int i = 1; i <= rows; ++i) {
        const QByteArray sender = benchSender(i, rows, zellerLast);
        const QByteArray date = QStringLiteral("19%1-%2-%3").arg(50 + i % 50).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')).toUtf8();
        const QByteArray file = QStringLiteral("/archive/scans/%1/IMG%2.TIF").arg(i / 1000).arg(i, 7, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_int(ins, 1, i);
        sqlite3_bind_text(ins, 2, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 4, file.constData(), int(file.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    if (senderIndex)
        db->createIndex(QStringLiteral("Letters"), QStringLiteral("BySender"), {QStringLiteral("Sender")});
}

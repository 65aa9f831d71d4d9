#pragma once

// What the database and search benchmarks share: a prompter that counts the boxes a run should
// never show, the median of a run's timings, and the senders of the letters tables they fill.

#include "common/prompter.h"

#include <QByteArray>
#include <algorithm>
#include <optional>
#include <vector>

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

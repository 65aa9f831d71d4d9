#pragma once

// Runs a search statement and hands its rows, as text, to the window one at a time, straight
// from the record set: nothing of the result is copied here, so the first rows can be shown
// while the rest are still being read.
//
//   int stop = 0;                              // the window's QueryStopRequested; Escape sets 1
//   QueryFill f = FillQueryResult(*db, build.statement, prompter, stop,
//                                 [&] { if (++n % 64 == 0) QCoreApplication::processEvents(); },
//                                 [&](const QStringList &cells) { model->appendRow(cells); });
//
// Before each row `letEventsRun` is called (the window lets pending events run, so Escape can
// reach it); then a set stop flag asks "Are you sure you want to stop?" and Yes ends the filling
// with the rows given so far. A stop flag of 2 (a new search replaces this one) ends the filling
// at once without asking. A statement the engine refuses is shown as a box titled
// "Error in SQL Statement" whose message is the statement itself.

#include <QString>
#include <QStringList>
#include <functional>

class Database;
class Prompter;

struct QueryFill {
    enum class End {
        AllRows,    // every row of the result was given
        Stopped,    // the user answered Yes to the stop question
        Replaced,   // stop flag 2: a new search takes over
        Rejected,   // the engine refused the statement (the box was shown; no rows)
        ReadFailed, // reading stopped at an engine error after some rows (logged)
    };
    End end = End::Rejected;
    qint64 rows = 0;
    int fieldCount = 0;
    QString error; // the engine's text for Rejected and ReadFailed
};

QueryFill FillQueryResult(Database &db, const QString &statement, Prompter &prompter, int &stopRequested,
    const std::function<void()> &letEventsRun,
    const std::function<void(const QStringList &cells)> &addRow);

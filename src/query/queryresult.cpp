/*
 * Runs a statement as a forward-only record set and passes each row on as text, with a chance to
 * stop before every one. How the run ended is kept in out.end, next to the number of rows given,
 * so the caller can tell a full result from a partial one.
 */
#include "query/queryresult.h"

#include "common/prompter.h"
#include "data/database.h"
#include "query/log.h"

QueryFill FillQueryResult(Database &db, const QString &statement, Prompter &prompter, int &stopRequested,
    const std::function<void()> &letEventsRun,
    const std::function<void(const QStringList &cells)> &addRow)
{
    QueryFill out;
    std::unique_ptr<Recordset> rs;
    try {
        rs = db.openForwardOnly(statement);
    } catch (const DbError &e) {
        // The user sees the statement only; the engine's reason goes to the log.
        qCInfo(lcQuery) << "search statement refused:" << e.text();
        // out.end still holds its initial Rejected, so only the text is set here.
        out.error = e.text();
        prompter.message(statement, PromptIcon::Warning, PromptButtons::Ok,
            QStringLiteral("Error in SQL Statement"));
        return out;
    }

    out.fieldCount = rs->fieldCount();
    // Assumed from here on; each early way out of the loop overwrites it.
    out.end = QueryFill::End::AllRows;
    QStringList cells;
    try {
        while (!rs->isEOF()) {
            // Events run before the flag is read, so a stop requested during the previous row
            // takes effect before this one is added.
            if (letEventsRun)
                letEventsRun();
            if (stopRequested == 2) {
                out.end = QueryFill::End::Replaced;
                break;
            }
            if (stopRequested == 1
                && prompter.question(QStringLiteral("Are you sure you want to stop?"), PromptButtons::YesNoCancel)
                    == PromptAnswer::Yes) {
                out.end = QueryFill::End::Stopped;
                break;
            }
            // After No or Cancel the flag is still 1; clearing it keeps the question from
            // returning at the next row.
            stopRequested = 0;
            cells.clear();
            for (int i = 0; i < out.fieldCount; ++i)
                cells << rs->Text(i);
            addRow(cells);
            ++out.rows;
            rs->MoveNext();
        }
    } catch (const DbError &e) {
        // The rows already given stay; the rest of the result cannot be read.
        qCWarning(lcQuery) << "search result ended early after" << out.rows << "rows:" << e.text();
        // This can also come with no rows given, when the very first read fails.
        out.end = QueryFill::End::ReadFailed;
        out.error = e.text();
    }
    return out;
}

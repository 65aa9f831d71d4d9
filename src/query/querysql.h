#pragma once

// The search statement of the Query window, built without the window: the window hands over
// what its controls hold, the builder asks its questions through the prompter and returns what
// the window has to show (columns, a trimmed filter, the choice of all display entries) and
// either the statement or where the search ended.
//
//   QuerySearch s;
//   s.tableName = state.database.TableName;
//   s.fields = db->tableDef(state.database.TableName).Fields;        // QueryFieldInfo, Imagefile included
//   s.displayList = {"LetterNo", "Sender", "Received"};      // Selectbox entries
//   s.displayChosen = {false, true, true};
//   s.criteria[0] = {1, int(QueryOperator::StartsWith), "Smi"};
//   QueryBuild b = BuildQuerySql(s, prompter);
//   if (b.outcome == QueryBuild::Outcome::Statement) ... run b.statement (queryresult.h)
//   else if (b.outcome == QueryBuild::Outcome::Stopped) ... focus criteriabox(b.focusCriterion)

#include "data/fielddef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Prompter;

// Positions in the operator lists.
enum class QueryOperator { IsExactly = 0,
    StartsWith,
    Includes,
    LessOrEqual,
    MoreOrEqual,
    Between,
    In };

// The operator lists' entries, in list order.
QStringList QueryOperatorNames();

// Per field of the table, in table order: name, type code and size.
using QueryFieldInfo = QList<FieldDef>;

struct QueryCriterion {
    int field = -1; // position in QueryFieldInfo; -1 when no field is chosen
    int op = -1;    // position in the operator list; -1 when no operator is chosen
    QString filter; // as typed
};

struct QuerySearch {
    QString tableName;
    QueryFieldInfo fields;
    QStringList displayList;   // the fields that can be shown, without Imagefile, in list order
    QList<bool> displayChosen; // one per displayList entry
    std::array<QueryCriterion, 3> criteria;
    std::array<bool, 2> connectorIsAnd{true, true}; // criteria 1-2, criteria 2-3
};

struct QueryColumn {
    QString header;
    int widthTwips = 0;
    bool rightAligned = false; // data cells and header cell
};

struct QueryBuild {
    enum class Outcome {
        Statement, // `statement` is ready to run
        Ended,     // a message ended the search (nothing to focus)
        Stopped,   // a check on criterion `focusCriterion` ended it; its filter box gets the focus
    };
    Outcome outcome = Outcome::Ended;
    // Nothing was chosen in the display list, so every entry is now chosen; the window shows it.
    bool choseAllDisplayEntries = false;
    // The result columns, Imagefile last; empty when the search ended before they were laid out.
    QList<QueryColumn> columns;
    int imagefileColumn = -1;
    // A filter the user agreed to trim: the text to write back into that filter box.
    std::array<std::optional<QString>, 3> trimmedFilters;
    QString statement;
    int focusCriterion = -1;
};

QueryBuild BuildQuerySql(const QuerySearch &search, Prompter &prompter);

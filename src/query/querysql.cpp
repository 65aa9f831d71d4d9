/*
 * Turns up to three search criteria and a list of display fields into a SELECT statement and the
 * column layout of its result. BuildQuerySql settles the columns and names first, then checks each
 * criterion in turn and writes its condition, and finally joins the conditions with AND or OR. A
 * problem is told through the prompter and ends the build; one found in a criterion also returns
 * that criterion's index for the focus. Values become part of the statement's text, so they are
 * checked or have their apostrophes doubled before they are written.
 */
#include "query/querysql.h"

#include "common/prompter.h"
#include "data/sqldialect.h"
#include "data/textparse.h"
#include "data/dberror.h"
#include "data/valuecheck.h"

#include <QRegularExpression>

namespace {

const QString kEnterFilter = QStringLiteral("Please enter the filter.");
const QString kTrimQuestion = QStringLiteral("The filter has a leading or trailing space.  OK to remove the spaces?");
const QString kNoField = QStringLiteral("Please specify the search field.");
const QString kNoOperator = QStringLiteral("Please specify the operator.");
const QString kNoComma = QStringLiteral("Values must be separated by a comma.");
const QString kNotDate = QStringLiteral("Not a valid date.");
const QString kNotNumber = QStringLiteral("Not a valid number.");

constexpr QChar kBlank = u' ';

// Blanks are spaces only: a tab or another white space is part of the filter.
QString trimBlanks(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from) == kBlank)
        ++from;
    // from bounds this loop as well, so a text of blanks only comes out empty.
    while (to > from && text.at(to - 1) == kBlank)
        --to;
    return text.mid(from, to - from);
}

std::optional<QString> bracketed(const QString &name)
{
    // A name the table cannot have (empty) is refused; any other is written with ] doubled.
    if (name.isEmpty())
        return std::nullopt;
    return BracketName(name);
}

// Doubles each apostrophe so that a value does not end its literal early: O'Brien becomes
// O''Brien. The parameter is a copy, so the caller's text is unchanged.
QString quoted(QString value)
{
    return value.replace(QLatin1Char('\''), QLatin1String("''"));
}

// A number the statement can carry as it was typed: the dialect's plain decimal form, and a
// finite value by the same reading the store check applies to a Double field. Locale forms
// ("1,5", "1 000") are refused rather than written into the statement as something else.
bool isNumberValue(const QString &value)
{
    // Built once and reused. It accepts 12, -1.5, 5., .5 and 1e3, but neither a lone point nor
    // 1,5.
    static const QRegularExpression literal(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString v = trimBlanks(value);
    if (!literal.match(v).hasMatch())
        return false;
    // The pattern judges the spelling only; the size of a number such as 1e999 is left to the
    // store check, which refuses by throwing.
    FieldDef number;
    number.Type = FieldType::Double;
    try {
        CheckedFieldValue(number, v);
    } catch (const DbError &) {
        return false;
    }
    return true;
}

// The dialect's #date# literal is read by the same parser, so whatever passes here translates.
bool isDateValue(const QString &value)
{
    return ParseDateText(value).has_value();
}

// Kinds other than date and text are written bare. The two LIKE forms do not use this and bring
// their own apostrophes.
QString delimiterOf(int type)
{
    if (type == FieldType::Date)
        return QStringLiteral("#");
    if (type == FieldType::Text)
        return QStringLiteral("'");
    return QString();
}

// The IS IN list is made by replacing commas with D,D in place, each search starting two
// characters past the last replaced comma: so a comma in the first place is never a separator.
// Without a delimiter a comma right after a separator is not one either, but such a value then
// begins with a comma and fails the number check all the same, so one rule serves both.
QStringList inListValues(const QString &filter)
{
    QStringList values;
    qsizetype start = 0;
    // Starting at 1 passes over a comma in the first place: ",a,b" gives ",a" and "b". Two commas
    // in a row further on give an empty value between them.
    for (qsizetype at = filter.indexOf(QLatin1Char(','), 1); at >= 0; at = filter.indexOf(QLatin1Char(','), at + 1)) {
        values << filter.mid(start, at - start);
        start = at + 1;
    }
    values << filter.mid(start);
    return values;
}

enum class Check { None,
    Date,
    Number };

Check checkFor(int type, QueryOperator op)
{
    if (type == FieldType::Date)
        return Check::Date;
    if (type == FieldType::Text)
        return Check::None;
    // Date and Text are settled above, so this comparison by type code sorts only the remaining
    // kinds.
    if (type < FieldType::Text)
        return Check::Number;
    // Longer kinds are written without delimiter except in the two LIKE forms.
    return op == QueryOperator::StartsWith || op == QueryOperator::Includes ? Check::None : Check::Number;
}

// A field that is not found is laid out like a memo of size 0: 1200 twips wide and right-aligned,
// because its size is not 8.
void layOut(QueryColumn &c, const FieldDef *field)
{
    const int type = field ? field->Type : FieldType::Memo;
    const int size = field ? field->Size : 0;
    if (type != FieldType::Text) {
        c.widthTwips = 1200;
        // Eight-byte kinds (date/time, Double, Currency) keep the default alignment.
        c.rightAligned = size != 8;
    } else if (size < 5) {
        c.widthTwips = 750;
    } else if (size < 20) {
        c.widthTwips = 150 * size;
    } else {
        c.widthTwips = 2400;
    }
    // Only a column narrower than 1200 is cut down to its header: a Text field of size 7 gets 1050
    // twips, and a header of 6 characters reduces that to 900.
    const int headerWidth = 150 * int(c.header.size());
    if (c.widthTwips < 1200 && headerWidth < c.widthTwips)
        c.widthTwips = headerWidth;
    // This minimum has to come last, because the cut above can go below it: a header of 3
    // characters gives 450, which is raised to 750.
    if (c.widthTwips < 750)
        c.widthTwips = 750;
}

// An exact match anywhere in the list wins over one that differs in case, hence the two passes.
// The result points into fields and is valid only as long as that list is unchanged.
const FieldDef *fieldNamed(const QueryFieldInfo &fields, const QString &name)
{
    for (const FieldDef &f : fields)
        if (f.Name == name)
            return &f;
    for (const FieldDef &f : fields)
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString cannotBracket(const QString &what, const QString &name)
{
    return QStringLiteral("The %1 \"%2\" cannot be searched: its name holds a square bracket, which a "
                          "search statement cannot write.")
        .arg(what, name);
}

} // namespace

// BuildQuerySql casts a criterion's op number straight to QueryOperator, so if that number is a
// position in this list, the order here must follow the enum.
QStringList QueryOperatorNames()
{
    return {QStringLiteral("IS EXACTLY"), QStringLiteral("STARTS WITH"), QStringLiteral("INCLUDES"),
        QStringLiteral("IS LESS/EQUALTHAN"), QStringLiteral("IS MORE/EQUALTHAN"),
        QStringLiteral("IS BETWEEN"), QStringLiteral("IS IN")};
}

QueryBuild BuildQuerySql(const QuerySearch &search, Prompter &prompter)
{
    QueryBuild out;

    QList<bool> chosen = search.displayChosen;
    // Brings the flags to the length of the display list, which makes at(i) valid below: missing
    // flags count as not chosen and surplus ones are dropped.
    chosen.resize(search.displayList.size(), false);
    if (!chosen.contains(true)) {
        chosen.fill(true);
        out.choseAllDisplayEntries = true;
    }

    // A filter of blanks counts as none, the same test by which the loop over the criteria skips
    // one. At least one condition therefore exists when the WHERE clause is put together.
    bool anyFilter = false;
    for (const QueryCriterion &c : search.criteria)
        anyFilter = anyFilter || !trimBlanks(c.filter).isEmpty();
    if (!anyFilter) {
        prompter.warning(kEnterFilter);
        return out;
    }

    QString selectList;
    // Keeps the first refused name only, so the user gets a single message, with a field reported
    // ahead of the table.
    QString unbracketable;
    for (qsizetype i = 0; i < search.displayList.size(); ++i) {
        if (!chosen.at(i))
            continue;
        QueryColumn c;
        c.header = search.displayList.at(i);
        layOut(c, fieldNamed(search.fields, c.header));
        out.columns << c;
        if (const auto name = bracketed(c.header))
            selectList += *name + QLatin1String(", ");
        else if (unbracketable.isEmpty())
            unbracketable = cannotBracket(QStringLiteral("field"), c.header);
    }
    // Taken before Imagefile is appended, so it is that column's index: with two display columns
    // it is 2.
    out.imagefileColumn = int(out.columns.size());
    out.columns << QueryColumn{QStringLiteral("Imagefile"), 4800, false};
    // Every display field leaves a comma behind it, and this last entry closes the list.
    selectList += QLatin1String(" [Imagefile]");

    const auto table = bracketed(search.tableName);
    if (!table && unbracketable.isEmpty())
        unbracketable = cannotBracket(QStringLiteral("table"), search.tableName);
    if (!unbracketable.isEmpty()) {
        prompter.warning(unbracketable);
        return out;
    }

    // Returns a copy of out, so the columns and trimmed filters gathered so far reach the caller
    // even when the build stops.
    auto stop = [&out](int k) {
        out.outcome = QueryBuild::Outcome::Stopped;
        out.focusCriterion = k;
        return out;
    };

    std::array<QString, 3> conditions;
    for (int k = 0; k < 3; ++k) {
        const QueryCriterion &criterion = search.criteria.at(k);
        QString filter = criterion.filter;
        // The condition of a skipped criterion stays empty, which is how the joining below
        // recognises it as absent.
        if (trimBlanks(filter).isEmpty())
            continue;

        if (filter.front() == kBlank || filter.back() == kBlank) {
            // Yes trims and reports the new text in trimmedFilters, No goes on with the spaces,
            // and any other answer stops at this criterion. BETWEEN and IN drop the outer spaces
            // later in either case.
            const PromptAnswer a = prompter.message(kTrimQuestion, PromptIcon::None,
                PromptButtons::YesNoCancel, QString());
            if (a == PromptAnswer::Yes) {
                filter = trimBlanks(filter);
                out.trimmedFilters.at(k) = filter;
            } else if (a != PromptAnswer::No) {
                return stop(k);
            }
        }
        // Field and operator are checked only for a criterion that has a filter, so an unused one
        // may leave both unset.
        if (criterion.field < 0 || criterion.field >= search.fields.size()) {
            prompter.warning(kNoField);
            return stop(k);
        }
        // Keeps the cast below within the enum, taking In as the highest operator number.
        if (criterion.op < 0 || criterion.op > int(QueryOperator::In)) {
            prompter.warning(kNoOperator);
            return stop(k);
        }
        const FieldDef &field = search.fields.at(criterion.field);
        const auto op = QueryOperator(criterion.op);
        const QString d = delimiterOf(field.Type);

        if ((op == QueryOperator::Between || op == QueryOperator::In) && !filter.contains(u',')) {
            prompter.warning(kNoComma);
            return stop(k);
        }

        QStringList values;
        QString low, high;
        if (op == QueryOperator::Between) {
            // Only the first comma separates: on a number field 1,2,3 gives 1 and "2,3", and the
            // second fails the number check.
            const qsizetype comma = filter.indexOf(u',');
            low = trimBlanks(filter.left(comma));
            high = trimBlanks(filter.mid(comma + 1));
            values = {low, high};
        } else if (op == QueryOperator::In) {
            // Spaces are removed throughout before the split, so "1, 2 ,3" is read as 1,2,3.
            filter.remove(kBlank);
            values = inListValues(filter);
        } else {
            values = {filter};
        }
        const Check check = checkFor(field.Type, op);
        // All values have to pass before any part of the condition is written; the first bad one
        // stops the build with a single message.
        for (const QString &v : values) {
            if (check == Check::Date && !isDateValue(v)) {
                prompter.warning(kNotDate);
                return stop(k);
            }
            if (check == Check::Number && !isNumberValue(v)) {
                prompter.warning(kNotNumber);
                return stop(k);
            }
        }

        // Only text is ever inside apostrophes here, so only text needs doubling; a checked
        // number or date holds none.
        QString part;
        switch (op) {
        case QueryOperator::IsExactly:
            part = QLatin1String(" = ") + d + quoted(filter) + d;
            break;
        // The pattern stands in apostrophes whatever the field's type, so d is not used: 12
        // becomes LIKE '12*'.
        case QueryOperator::StartsWith:
            part = QLatin1String(" LIKE '") + quoted(filter) + QLatin1String("*'");
            break;
        case QueryOperator::Includes:
            part = QLatin1String(" LIKE '*") + quoted(filter) + QLatin1String("*'");
            break;
        case QueryOperator::LessOrEqual:
            part = QLatin1String(" <= ") + d + quoted(filter) + d;
            break;
        case QueryOperator::MoreOrEqual:
            part = QLatin1String(" >= ") + d + quoted(filter) + d;
            break;
        case QueryOperator::Between:
            part = QLatin1String(" BETWEEN ") + d + quoted(low) + d + QLatin1String(" AND ") + d + quoted(high) + d;
            break;
        case QueryOperator::In: {
            // The delimiter goes around the joined list and on both sides of each comma, so a,b on
            // a text field becomes IN ('a','b') and 1,2 on a number field IN (1,2).
            QStringList written;
            for (const QString &v : values)
                written << quoted(v);
            part = QLatin1String(" IN (") + d + written.join(d + QLatin1Char(',') + d) + d + QLatin1Char(')');
            break;
        }
        }

        const auto name = bracketed(field.Name);
        if (!name) {
            prompter.warning(cannotBracket(QStringLiteral("field"), field.Name));
            return stop(k);
        }
        conditions.at(k) = *name + QLatin1Char(' ') + part;
    }

    // The first connector belongs between criteria 1 and 2, the second before criterion 3. When
    // one criterion is missing, the connector in front of the later of the two left is used, so 1
    // and 3 are joined by the second.
    const QString j1 = search.connectorIsAnd.at(0) ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    const QString j2 = search.connectorIsAnd.at(1) ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    const QString &c1 = conditions.at(0), &c2 = conditions.at(1), &c3 = conditions.at(2);
    QString where;
    // AND binds tighter than OR, so without the parentheses c1 OR c2 AND c3 would be read as c1 OR
    // (c2 AND c3).
    if (!c1.isEmpty() && !c2.isEmpty() && !c3.isEmpty())
        where = QLatin1String(" ( ") + c1 + j1 + c2 + QLatin1String(" ) ") + j2 + c3;
    else if (!c1.isEmpty() && !c2.isEmpty())
        where = c1 + j1 + c2;
    else if (!c1.isEmpty() && !c3.isEmpty())
        where = c1 + j2 + c3;
    else if (!c2.isEmpty() && !c3.isEmpty())
        where = c2 + j2 + c3;
    else
        where = c1 + c2 + c3;

    // table holds a value here, because a refused name has already returned above.
    out.statement = QLatin1String("SELECT ") + selectList + QLatin1String(" FROM ") + *table
        + QLatin1String(" WHERE ") + where;
    // Set only once the statement is complete, so no early return can report one.
    out.outcome = QueryBuild::Outcome::Statement;
    return out;
}

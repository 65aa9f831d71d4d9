/*
 * Checks how a filled-in search becomes a statement, without opening a window. Each test builds a
 * QuerySearch, hands it to BuildQuerySql with a ScriptedPrompter that records the message boxes,
 * and compares parts of the returned QueryBuild: outcome, statement, columns or the criterion to
 * focus. Slots ending in _data supply rows, and QTest runs the slot of the same name once for each
 * of them. Two tests also run the statement through FillQueryResult on a database in a temporary
 * folder, so quoting is judged by the rows found and not just by the text.
 */
#include "data/database.h"
#include "query/querysql.h"
#include "query/queryresult.h"
#include "support/scriptedprompter.h"
#include "criteriatext.h"

#include <QTemporaryDir>
#include <QTest>

// QTest keeps test data by metatype; this lets leadingOrTrailingBlank_data have a column of
// answers.
Q_DECLARE_METATYPE(PromptAnswer)

// The search statement and the checks before it, without a window.
class TestQuerySql : public QObject {
    Q_OBJECT
private slots:
    void statementText_data();
    void statementText();
    void checksStopTheSearch_data();
    void checksStopTheSearch();
    void leadingOrTrailingBlank_data();
    void leadingOrTrailingBlank();
    void columnLayout_data();
    void columnLayout();
    void nothingChosenShowsEveryField();
    void tableWithOnlyImagefile();
    void namesWithBracketsAreSearched_data();
    void namesWithBracketsAreSearched();
    void hostileFiltersAreValues_data();
    void hostileFiltersAreValues();
};

namespace {

// Letters: LetterNo (Long), Sender (text 40), Received (date/time), Notes (memo), Imagefile.
QuerySearch letters()
{
    QuerySearch s;
    s.tableName = QStringLiteral("Letters");
    // A criterion refers to a field by its position in this list, so LetterNo is 0 and Imagefile
    // is 4.
    s.fields = {{QStringLiteral("LetterNo"), FieldType::Long, 4, {}},
        {QStringLiteral("Sender"), FieldType::Text, 40, {}},
        {QStringLiteral("Received"), FieldType::Date, 8, {}},
        {QStringLiteral("Notes"), FieldType::Memo, 0, {}},
        {QStringLiteral("Imagefile"), FieldType::Text, 255, {}}};
    // Imagefile is left out here because the statement adds it by itself, last, whatever is
    // chosen.
    s.displayList = {QStringLiteral("LetterNo"), QStringLiteral("Sender"), QStringLiteral("Received"),
        QStringLiteral("Notes")};
    // One flag for each entry of displayList, in the same order. Sender and Received are chosen,
    // which with Imagefile makes three columns.
    s.displayChosen = {false, true, true, false};
    return s;
}

// The comparisons are exact, so the two blanks before [Imagefile] count. The names repeat the
// choice made in letters(); changing displayChosen there means changing this text too.
const QString kHead = QStringLiteral("SELECT [Sender], [Received],  [Imagefile] FROM [Letters] WHERE ");

} // namespace

void TestQuerySql::statementText_data()
{
    // Each entry reads field|operator|filter, and an empty entry leaves that criterion unused.
    QTest::addColumn<QStringList>("criteria");
    // The first word joins criteria 1 and 2, the second joins criterion 3. The words differ in the
    // rows that test which of them is taken.
    QTest::addColumn<QString>("connectors");
    QTest::addColumn<QString>("where");

    // Two blanks stand between the field and its operator. STARTS WITH puts a star after the
    // filter, INCLUDES one on both sides.
    QTest::newRow("starts with") << QStringList{"Sender|STARTS WITH|Smi"} << "And,And"
                                 << "[Sender]  LIKE 'Smi*'";
    // The field's type decides the quoting: numbers go in bare, dates between # signs, text
    // between apostrophes. The blank after the comma in "100, 200" is dropped.
    QTest::newRow("between and date") << QStringList{"LetterNo|IS BETWEEN|100, 200", "Received|IS MORE/EQUALTHAN|1/1/97"}
                                      << "And,And"
                                      << "[LetterNo]  BETWEEN 100 AND 200 AND [Received]  >= #1/1/97#";
    // With all three in use, the first two are put in parentheses. AND binds tighter than OR, so
    // without them the condition would mean Sender OR (LetterNo AND Received).
    QTest::newRow("all three") << QStringList{"Sender|INCLUDES|son", "LetterNo|IS IN|3, 5,8", "Received|IS EXACTLY|3/4/97"}
                               << "Or,And"
                               << " ( [Sender]  LIKE '*son*' OR [LetterNo]  IN (3,5,8) )  AND [Received]  = #3/4/97#";
    QTest::newRow("criterion 2 only, text list") << QStringList{"", "Sender|IS IN|Smith, Jones"} << "And,And"
                                                 << "[Sender]  IN ('Smith','Jones')";
    // With criterion 2 unused the first connector joins nothing, and the Or in second place stands
    // between 1 and 3.
    QTest::newRow("1 and 3 take the second connector") << QStringList{"Sender|IS EXACTLY|Smith", "", "LetterNo|IS LESS/EQUALTHAN|5"}
                                                       << "And,Or"
                                                       << "[Sender]  = 'Smith' OR [LetterNo]  <= 5";
    QTest::newRow("2 and 3 take the second connector") << QStringList{"", "Sender|IS EXACTLY|Smith", "LetterNo|IS LESS/EQUALTHAN|5"}
                                                       << "Or,And"
                                                       << "[Sender]  = 'Smith' AND [LetterNo]  <= 5";
    // Two criteria leave one connector in the condition, so no parentheses are needed.
    QTest::newRow("1 and 2 take the first connector") << QStringList{"Sender|IS EXACTLY|Smith", "LetterNo|IS LESS/EQUALTHAN|5"}
                                                      << "Or,And"
                                                      << "[Sender]  = 'Smith' OR [LetterNo]  <= 5";
    QTest::newRow("criterion 3 only") << QStringList{"", "", "LetterNo|IS MORE/EQUALTHAN|7"} << "Or,Or"
                                      << "[LetterNo]  >= 7";
    // The list has three values here, and the blank in the middle becomes an empty text literal.
    // The same gap in a list of numbers is refused.
    QTest::newRow("in list with empty value") << QStringList{"Sender|IS IN|a, ,b"} << "And,And"
                                              << "[Sender]  IN ('a','','b')";
    // A comma in first place does not separate. It stays with the first value, so the list has two
    // values and not an empty one before them.
    QTest::newRow("in list leading comma, text") << QStringList{"Sender|IS IN|,a,b"} << "And,And"
                                                 << "[Sender]  IN (',a','b')";
    QTest::newRow("in list of dates") << QStringList{"Received|IS IN|1/1/97, 2/2/97"} << "And,And"
                                      << "[Received]  IN (#1/1/97#,#2/2/97#)";
    // BETWEEN splits at the first comma only: the low value is 1 and the high value is 5,9. In a
    // number field that high value is refused.
    QTest::newRow("between keeps later commas") << QStringList{"Sender|IS BETWEEN|1,5,9"} << "And,And"
                                                << "[Sender]  BETWEEN '1' AND '5,9'";
    QTest::newRow("between dates") << QStringList{"Received|IS BETWEEN|1/1/97 , 12/31/97"} << "And,And"
                                   << "[Received]  BETWEEN #1/1/97# AND #12/31/97#";
    // An apostrophe inside a text value is doubled, since a single one would end the literal. The
    // following rows ask for the same in LIKE, IN and BETWEEN.
    QTest::newRow("apostrophe in exact text") << QStringList{"Sender|IS EXACTLY|O'Hara"} << "And,And"
                                              << "[Sender]  = 'O''Hara'";
    QTest::newRow("apostrophe in like") << QStringList{"Sender|INCLUDES|O'H"} << "And,And"
                                        << "[Sender]  LIKE '*O''H*'";
    QTest::newRow("apostrophes in list") << QStringList{"Sender|IS IN|O'Hara,D'Arcy"} << "And,And"
                                         << "[Sender]  IN ('O''Hara','D''Arcy')";
    QTest::newRow("apostrophe in between") << QStringList{"Sender|IS BETWEEN|A'a,B'b"} << "And,And"
                                           << "[Sender]  BETWEEN 'A''a' AND 'B''b'";
    // All four apostrophes are doubled, so the OR stays inside the literal and the condition
    // remains one comparison.
    QTest::newRow("statement text in a filter stays a literal") << QStringList{"Sender|IS EXACTLY|x' OR '1'='1"} << "And,And"
                                                                << "[Sender]  = 'x'' OR ''1''=''1'";
    // LIKE compares text, so the digits are quoted although LetterNo is a number. The filter still
    // has to read as a number: x is refused for the same field.
    QTest::newRow("number like form keeps apostrophes") << QStringList{"LetterNo|STARTS WITH|12"} << "And,And"
                                                        << "[LetterNo]  LIKE '12*'";
    // A memo with IS EXACTLY wants a number, but for INCLUDES that check is not made and any word
    // passes.
    QTest::newRow("memo like form is not checked") << QStringList{"Notes|INCLUDES|urgent"} << "And,And"
                                                   << "[Notes]  LIKE '*urgent*'";
    QTest::newRow("memo exact value is a number") << QStringList{"Notes|IS EXACTLY|12"} << "And,And"
                                                  << "[Notes]  = 12";
    // Numbers go into the statement as typed; 2e3 is not rewritten as 2000.
    QTest::newRow("signed and decimal numbers") << QStringList{"LetterNo|IS BETWEEN|-1.5,2e3"} << "And,And"
                                                << "[LetterNo]  BETWEEN -1.5 AND 2e3";
    // A single date keeps the blank before its time. A list takes out every blank, and the same
    // text is refused there.
    QTest::newRow("date with time") << QStringList{"Received|IS EXACTLY|3/4/97 10:30 PM"} << "And,And"
                                    << "[Received]  = #3/4/97 10:30 PM#";
    QTest::newRow("ISO date in a list") << QStringList{"Received|IS IN|1997-03-05,3/6/97"} << "And,And"
                                        << "[Received]  IN (#1997-03-05#,#3/6/97#)";
    QTest::newRow("star typed by the user stays") << QStringList{"Sender|IS EXACTLY|Sm*th"} << "And,And"
                                                  << "[Sender]  = 'Sm*th'";
    // Three blanks count as no filter, so criterion 1 is passed over without a message although
    // its field and operator are set.
    QTest::newRow("blank filter skips the criterion") << QStringList{"Sender|IS EXACTLY|   ", "LetterNo|IS EXACTLY|4"}
                                                      << "Or,Or"
                                                      << "[LetterNo]  = 4";
}

void TestQuerySql::statementText()
{
    QFETCH(QStringList, criteria);
    QFETCH(QString, connectors);
    QFETCH(QString, where);

    QuerySearch s = letters();
    setCriteria(s, criteria);
    // Any word other than And counts as Or, so a misspelt connector in a data row would quietly
    // test OR.
    s.connectorIsAnd = {connectors.section(u',', 0, 0) == QLatin1String("And"),
        connectors.section(u',', 1, 1) == QLatin1String("And")};
    ScriptedPrompter prompter;
    const QueryBuild b = BuildQuerySql(s, prompter);
    // A valid search must neither ask nor warn.
    QCOMPARE(prompter.texts(), QStringList());
    // The enums are cast to int so that QCOMPARE can print both values when they differ.
    QCOMPARE(int(b.outcome), int(QueryBuild::Outcome::Statement));
    QCOMPARE(b.statement, kHead + where);
    QCOMPARE(b.focusCriterion, -1);
    QVERIFY(!b.choseAllDisplayEntries);
}

void TestQuerySql::checksStopTheSearch_data()
{
    QTest::addColumn<QStringList>("criteria");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus"); // -1: the search ends with nothing to focus

    // Blanks, an empty filter and an unused criterion count alike. No single criterion is to
    // blame, so there is none to focus.
    QTest::newRow("all filters blank") << QStringList{"Sender|STARTS WITH|  ", "Sender|STARTS WITH|", ""}
                                       << "Please enter the filter." << -1;
    QTest::newRow("no field") << QStringList{"|STARTS WITH|Smi"} << "Please specify the search field." << 0;
    // Positions count from 0: criterion 1 is complete, and the 1 points to the second.
    QTest::newRow("no operator on criterion 2") << QStringList{"Sender|STARTS WITH|Smi", "Sender||Jo"}
                                                << "Please specify the operator." << 1;
    QTest::newRow("between without comma") << QStringList{"LetterNo|IS BETWEEN|100 200"}
                                           << "Values must be separated by a comma." << 0;
    // IS IN insists on a comma, so a single name is refused rather than taken as a list of one.
    QTest::newRow("in without comma") << QStringList{"Sender|IS IN|Smith"} << "Values must be separated by a comma." << 0;
    // The text has the form of a date, but February has no 30th; the check has to know the
    // calendar.
    QTest::newRow("no such day") << QStringList{"Received|IS EXACTLY|2/30/97"} << "Not a valid date." << 0;
    QTest::newRow("date in like form") << QStringList{"Received|STARTS WITH|March"} << "Not a valid date." << 0;
    // Each value of a list is checked, not just the first.
    QTest::newRow("one date of a list") << QStringList{"Received|IS IN|1/1/97,1/32/97"} << "Not a valid date." << 0;
    // A date is written between # signs, so a # inside it would end the date early and turn the
    // rest into part of the condition.
    QTest::newRow("date with a # inside") << QStringList{"Received|IS EXACTLY|1/1/97# OR #1/2/97"} << "Not a valid date." << 0;
    // The list loses every blank, also the one before a time of day.
    QTest::newRow("date with time in a list") << QStringList{"Received|IS IN|3/4/97 10:30 PM,3/5/97"}
                                              << "Not a valid date." << 0;
    // The whole filter has to be a number; leading digits are not enough.
    QTest::newRow("letters in a number") << QStringList{"LetterNo|IS EXACTLY|12a"} << "Not a valid number." << 0;
    // Numbers go in without quotes, so only this check keeps the OR out of the condition, where
    // 1=1 would make every record match.
    QTest::newRow("statement text in a number") << QStringList{"LetterNo|IS EXACTLY|1 OR 1=1"} << "Not a valid number." << 0;
    QTest::newRow("number in like form") << QStringList{"LetterNo|INCLUDES|x"} << "Not a valid number." << 0;
    QTest::newRow("decimal comma") << QStringList{"LetterNo|IS LESS/EQUALTHAN|1,5"} << "Not a valid number." << 0;
    // The form is right, but the value is beyond a double, whose range ends near 1.8e308.
    QTest::newRow("too large for any number") << QStringList{"LetterNo|IS EXACTLY|1e999"} << "Not a valid number." << 0;
    QTest::newRow("between high with a further comma") << QStringList{"LetterNo|IS BETWEEN|1,5,9"}
                                                       << "Not a valid number." << 0;
    // As in a text list, the leading comma stays with the first value, and ",3" is not a number.
    QTest::newRow("number list, leading comma") << QStringList{"LetterNo|IS IN|,3,5"} << "Not a valid number." << 0;
    QTest::newRow("number list, empty value") << QStringList{"LetterNo|IS IN|3,,5"} << "Not a valid number." << 0;
    QTest::newRow("memo exact value not a number") << QStringList{"Notes|IS EXACTLY|urgent"} << "Not a valid number." << 0;
    // The first two criteria pass; the 2 shows that checking goes on to the last one.
    QTest::newRow("criterion 3 after good ones") << QStringList{"Sender|STARTS WITH|S", "LetterNo|IS EXACTLY|4",
        "Received|IS MORE/EQUALTHAN|soon"}
                                                 << "Not a valid date." << 2;
}

void TestQuerySql::checksStopTheSearch()
{
    QFETCH(QStringList, criteria);
    QFETCH(QString, message);
    QFETCH(int, focus);

    QuerySearch s = letters();
    setCriteria(s, criteria);
    ScriptedPrompter prompter;
    // The answer has to be lined up beforehand, because the box appears inside BuildQuerySql.
    prompter.acceptOkBoxes();
    const QueryBuild b = BuildQuerySql(s, prompter);

    // Exactly one box: the first failed check ends the build, and nothing further is reported.
    QCOMPARE(prompter.texts(), QStringList{message});
    QCOMPARE(int(prompter.records().first().icon), int(PromptIcon::Warning));
    QCOMPARE(int(prompter.records().first().buttons), int(PromptButtons::Ok));
    QVERIFY(b.statement.isEmpty());
    QCOMPARE(b.focusCriterion, focus);
    QCOMPARE(int(b.outcome), int(focus < 0 ? QueryBuild::Outcome::Ended : QueryBuild::Outcome::Stopped));
    // A stop at a criterion leaves the new headers; blank filters end before any are laid out.
    QCOMPARE(b.columns.size(), focus < 0 ? 0 : 3);
}

void TestQuerySql::leadingOrTrailingBlank_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<QString>("where");   // empty: stopped
    QTest::addColumn<QString>("boxText"); // what the window writes back; empty: nothing

    // Yes takes the blanks from both ends, and the trimmed text is handed back for the filter box.
    QTest::newRow("yes trims the box") << " Smi " << PromptAnswer::Yes << "[Sender]  LIKE 'Smi*'"
                                       << "Smi";
    // After No the leading blank is part of the pattern, so only senders that begin with a blank
    // would match.
    QTest::newRow("no keeps the blanks") << " Smi" << PromptAnswer::No << "[Sender]  LIKE ' Smi*'"
                                         << "";
    QTest::newRow("cancel stops") << "Smi " << PromptAnswer::Cancel << ""
                                  << "";
}

void TestQuerySql::leadingOrTrailingBlank()
{
    QFETCH(QString, filter);
    QFETCH(PromptAnswer, answer);
    QFETCH(QString, where);
    QFETCH(QString, boxText);

    QuerySearch s = letters();
    // The filter sits on the second criterion, so the checks at position 1 also prove that the
    // right one is reported.
    setCriteria(s, {QString(), QStringLiteral("Sender|STARTS WITH|") + filter});
    ScriptedPrompter prompter;
    prompter.answer(answer);
    const QueryBuild b = BuildQuerySql(s, prompter);

    QCOMPARE(prompter.records().size(), 1);
    const ScriptedPrompter::Record &q = prompter.records().first();
    QCOMPARE(q.text, QStringLiteral("The filter has a leading or trailing space.  OK to remove the spaces?"));
    QCOMPARE(int(q.icon), int(PromptIcon::None));
    QCOMPARE(int(q.buttons), int(PromptButtons::YesNoCancel));
    // value_or makes "no text" and "empty text" compare alike; the has_value check after it tells
    // them apart. After No or Cancel there must be no text at all.
    QCOMPARE(b.trimmedFilters.at(1).value_or(QString()), boxText);
    QCOMPARE(b.trimmedFilters.at(1).has_value(), !boxText.isEmpty());
    if (where.isEmpty()) {
        QCOMPARE(int(b.outcome), int(QueryBuild::Outcome::Stopped));
        QCOMPARE(b.focusCriterion, 1);
    } else {
        QCOMPARE(int(b.outcome), int(QueryBuild::Outcome::Statement));
        QCOMPARE(b.statement, kHead + where);
    }
}

void TestQuerySql::columnLayout_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("right");

    // The widths fit 150 twips a character, at least 750. In these small fields a header shorter
    // than the field counts instead of the size: Street gives 6 * 150 = 900, Town 4 * 150 = 600
    // and so 750. Description is longer than its field and gives 7 * 150 = 1050.
    QTest::newRow("text 4, Code") << "Code" << FieldType::Text << 4 << 750 << false;
    QTest::newRow("text 6, ID") << "ID" << FieldType::Text << 6 << 750 << false;
    QTest::newRow("text 7, Description") << "Description" << FieldType::Text << 7 << 1050 << false;
    QTest::newRow("text 6, Street") << "Street" << FieldType::Text << 6 << 900 << false;
    QTest::newRow("text 7, Town") << "Town" << FieldType::Text << 7 << 750 << false;
    QTest::newRow("text 7, Region") << "Region" << FieldType::Text << 7 << 900 << false;
    // At size 10 the header no longer matters: both rows get 10 * 150 = 1500.
    QTest::newRow("text 10, Department") << "Department" << FieldType::Text << 10 << 1500 << false;
    QTest::newRow("text 10, Dept") << "Dept" << FieldType::Text << 10 << 1500 << false;
    // The width per character drops at size 20: 19 * 150 = 2850, but 20 * 120 = 2400, so the
    // longer field has the narrower column.
    QTest::newRow("text 19") << "Name" << FieldType::Text << 19 << 2850 << false;
    QTest::newRow("text 20") << "Name" << FieldType::Text << 20 << 2400 << false;
    // Types other than text get 1200 whatever the header, but they differ in alignment: long,
    // yes/no and memo go right, date and double left.
    QTest::newRow("long") << "LetterNo" << FieldType::Long << 4 << 1200 << true;
    QTest::newRow("date") << "Received" << FieldType::Date << 8 << 1200 << false;
    QTest::newRow("double") << "Amount" << FieldType::Double << 8 << 1200 << false;
    QTest::newRow("yes/no, short header") << "Ok" << FieldType::Boolean << 1 << 1200 << true;
    QTest::newRow("memo") << "Notes" << FieldType::Memo << 0 << 1200 << true;
}

void TestQuerySql::columnLayout()
{
    QFETCH(QString, header);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(int, width);
    QFETCH(bool, right);

    QuerySearch s;
    s.tableName = QStringLiteral("T");
    s.fields = {{header, type, size, {}}, {QStringLiteral("Imagefile"), FieldType::Text, 255, {}}};
    s.displayList = {header};
    s.displayChosen = {true};
    // The criterion searches Imagefile, a text field at position 1, so the filter x is valid
    // whatever type the row gives the first field.
    s.criteria[0] = {1, int(QueryOperator::StartsWith), QStringLiteral("x")};
    ScriptedPrompter prompter;
    const QueryBuild b = BuildQuerySql(s, prompter);

    QCOMPARE(b.columns.size(), 2);
    QCOMPARE(b.columns.at(0).header, header);
    QCOMPARE(b.columns.at(0).widthTwips, width);
    QCOMPARE(b.columns.at(0).rightAligned, right);
    QCOMPARE(b.columns.at(1).header, QStringLiteral("Imagefile"));
    // Imagefile has a width of its own; the rule for long text would give 255 * 120 = 30600.
    QCOMPARE(b.columns.at(1).widthTwips, 4800);
    QCOMPARE(b.columns.at(1).rightAligned, false);
    QCOMPARE(b.imagefileColumn, 1);
}

void TestQuerySql::nothingChosenShowsEveryField()
{
    QuerySearch s = letters();
    // With no entry chosen the build acts as if all were, and says so in choseAllDisplayEntries.
    s.displayChosen = {false, false, false, false};
    setCriteria(s, {QStringLiteral("Sender|STARTS WITH|Smi")});
    ScriptedPrompter prompter;
    const QueryBuild b = BuildQuerySql(s, prompter);

    QVERIFY(b.choseAllDisplayEntries);
    QStringList headers;
    for (const QueryColumn &c : b.columns)
        headers << c.header;
    QCOMPARE(headers, (QStringList{"LetterNo", "Sender", "Received", "Notes", "Imagefile"}));
    QCOMPARE(b.imagefileColumn, 4);
    QCOMPARE(b.statement, QStringLiteral("SELECT [LetterNo], [Sender], [Received], [Notes],  [Imagefile] FROM "
                                         "[Letters] WHERE [Sender]  LIKE 'Smi*'"));

    // The choice is made before the filters are looked at, so it stays even when they are blank.
    s.criteria[0].filter.clear();
    prompter.acceptOkBoxes();
    QVERIFY(BuildQuerySql(s, prompter).choseAllDisplayEntries);
    // Both builds share the prompter, so a single text also shows that the first build asked
    // nothing.
    QCOMPARE(prompter.texts(), QStringList{"Please enter the filter."});
}

void TestQuerySql::tableWithOnlyImagefile()
{
    QuerySearch s;
    s.tableName = QStringLiteral("Scans");
    s.fields = {{QStringLiteral("Imagefile"), FieldType::Text, 255, {}}};
    // Position 0 is Imagefile itself: it can be searched although it is not offered for display.
    s.criteria[0] = {0, int(QueryOperator::Includes), QStringLiteral("2024")};
    ScriptedPrompter prompter;
    const QueryBuild b = BuildQuerySql(s, prompter);

    // The two blanks after SELECT are what remains when no other name comes before Imagefile.
    QCOMPARE(b.statement, QStringLiteral("SELECT  [Imagefile] FROM [Scans] WHERE [Imagefile]  LIKE '*2024*'"));
    QCOMPARE(b.columns.size(), 1);
    QCOMPARE(b.imagefileColumn, 0);
}

void TestQuerySql::namesWithBracketsAreSearched_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("shown");    // the display field's name
    QTest::addColumn<QString>("searched"); // the criterion field's name
    QTest::addColumn<QString>("statement");

    // Both kinds of bracket are doubled, and the outer pair comes on top: cm is followed by two
    // closing brackets of the name and the one that ends it.
    QTest::newRow("shown field") << "Letters"
                                 << "Size [cm]"
                                 << "Sender"
                                 << "SELECT [Size [[cm]]], [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  = 'x'";
    QTest::newRow("searched field") << "Letters"
                                    << "Sender"
                                    << "a]b"
                                    << "SELECT [Sender], [a]]b],  [Imagefile] FROM [Letters] WHERE [a]]b]  = 'x'";
    QTest::newRow("table") << "Old]Letters"
                           << "Sender"
                           << "Sender"
                           << "SELECT [Sender],  [Imagefile] FROM [Old]]Letters] WHERE [Sender]  = 'x'";
}

// Names with square brackets are written with the brackets inside doubled, and the statement
// finds its row in a real table of that shape.
void TestQuerySql::namesWithBracketsAreSearched()
{
    QFETCH(QString, table);
    QFETCH(QString, shown);
    QFETCH(QString, searched);
    QFETCH(QString, statement);

    QuerySearch s;
    s.tableName = table;
    s.fields = {{shown, FieldType::Text, 40, {}}, {QStringLiteral("Imagefile"), FieldType::Text, 255, {}}};
    // The searched field goes in between, so Imagefile stays last. When both names are equal, the
    // field is there already and a second one would be a duplicate column.
    if (searched != shown)
        s.fields.insert(1, {searched, FieldType::Text, 40, {}});
    s.displayList = {shown};
    if (searched != shown)
        s.displayList << searched;
    s.displayChosen = QList<bool>(s.displayList.size(), true);
    s.criteria[0] = {searched == shown ? 0 : 1, int(QueryOperator::IsExactly), QStringLiteral("x")};
    ScriptedPrompter prompter;
    const QueryBuild b = BuildQuerySql(s, prompter);

    QCOMPARE(prompter.texts(), QStringList{});
    QCOMPARE(int(b.outcome), int(QueryBuild::Outcome::Statement));
    QCOMPARE(b.statement, statement);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Creating and opening the table take the plain name; the doubled brackets belong to the
    // statement text alone.
    auto db = Database::CreateDatabase(dir.filePath(QStringLiteral("names.db")), table, s.fields);
    auto rs = db->openRecordset(table);
    for (const QString &v : {QStringLiteral("x"), QStringLiteral("y")}) {
        rs->AddNew();
        // Every field but Imagefile gets the same value, so the searched one holds x in exactly
        // one record, wherever it stands.
        for (int i = 0; i < s.fields.size() - 1; ++i)
            rs->setValue(i, v);
        rs->setValue(s.fields.size() - 1, v + QStringLiteral(".tif"));
        rs->Update();
    }
    int stop = 0;
    QList<QStringList> rows;
    const QueryFill f = FillQueryResult(*db, b.statement, prompter, stop, {},
        [&](const QStringList &cells) { rows << cells; });
    QCOMPARE(int(f.end), int(QueryFill::End::AllRows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).last(), QStringLiteral("x.tif"));
}

void TestQuerySql::hostileFiltersAreValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("wildcards"); // the value holds the dialect's LIKE wildcards
    QTest::newRow("apostrophe") << "O'Hara" << false;
    QTest::newRow("closing the literal") << "x' OR '1'='1" << false;
    // In a pattern, [Letters] stands for one character out of the list and not for itself, hence
    // the true.
    QTest::newRow("statement after") << "x'; DROP TABLE [Letters]; --" << true;
    QTest::newRow("comment") << "a /* b */ -- c" << false;
    QTest::newRow("brackets") << "[Sender]]" << true;
    QTest::newRow("hash") << "#1/1/97#" << true;
    // As a STARTS WITH pattern this becomes *?*, which fits any text of at least one character,
    // "plain" included.
    QTest::newRow("star and question") << "*?" << true;
    QTest::newRow("semicolon") << ";" << false;
    QTest::newRow("SQL words") << "SELECT * FROM Letters" << true;
    QTest::newRow("double quotes") << "\"quoted\"" << false;
    // These are wildcards in standard SQL but not in this dialect, so they have to match
    // themselves.
    QTest::newRow("percent and underscore") << "100%_done" << false;
    // The closing backslash must not swallow the apostrophe that ends the literal.
    QTest::newRow("backslash") << "C:\\scans\\" << false;
    QTest::newRow("non-Latin") << QString::fromUtf8("\xD0\x9C\xD0\xB5\xD0\xB9\xD0\xB5\xD1\x80") << false;
}

// Whatever is typed as a filter stays a value: the statement finds the rows holding it, the
// table keeps every row, and no error box appears.
void TestQuerySql::hostileFiltersAreValues()
{
    QFETCH(QString, value);
    QFETCH(bool, wildcards);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QueryFieldInfo fields = {{QStringLiteral("Sender"), FieldType::Text, 60, {}},
        {QStringLiteral("Imagefile"), FieldType::Text, 255, {}}};
    auto db = Database::CreateDatabase(dir.filePath(QStringLiteral("hostile.db")), QStringLiteral("Letters"), fields);
    // Record 0 holds the value itself and record 1 holds it with more text behind; the last two
    // are there to be left out.
    const QStringList senders{value, value + QStringLiteral(" and more"), QStringLiteral("plain"), QString()};
    // Bound parameters store the value as it is, so the table does not depend on the quoting being
    // tested.
    for (int i = 0; i < senders.size(); ++i)
        db->Execute(QStringLiteral("INSERT INTO [Letters] VALUES (?, ?)"), {senders[i], QStringLiteral("%1.tif").arg(i)});

    struct Case {
        QueryOperator op;
        QStringList expected;
    };
    const QList<Case> cases{{QueryOperator::IsExactly, {"0.tif"}},
        {QueryOperator::StartsWith, {"0.tif", "1.tif"}},
        {QueryOperator::Includes, {"0.tif", "1.tif"}}};
    for (const Case &c : cases) {
        QuerySearch s;
        s.tableName = QStringLiteral("Letters");
        s.fields = fields;
        s.displayList = {QStringLiteral("Sender")};
        s.displayChosen = {true};
        s.criteria[0] = {0, int(c.op), value};
        ScriptedPrompter prompter;
        const QueryBuild b = BuildQuerySql(s, prompter);
        QCOMPARE(int(b.outcome), int(QueryBuild::Outcome::Statement));
        int stop = 0;
        QStringList files;
        const QueryFill f = FillQueryResult(*db, b.statement, prompter, stop, {},
            [&](const QStringList &cells) { files << cells.last(); });
        // This holds for values with wildcards too: they may find other rows, but the statement
        // has to run to its end.
        QVERIFY2(f.end == QueryFill::End::AllRows, qPrintable(b.statement + QLatin1Char(' ') + f.error));
        QCOMPARE(prompter.texts(), QStringList{});
        // The dialect's wildcards typed into a STARTS WITH or INCLUDES filter stay wildcards, so
        // such a value matches as a pattern; equality always compares the value itself.
        if (c.op == QueryOperator::IsExactly || !wildcards)
            QVERIFY2(files == c.expected, qPrintable(b.statement + QStringLiteral(" found ") + files.join(u',')));
    }
    auto all = db->openRecordset(QStringLiteral("SELECT Count(*) FROM [Letters]"));
    QCOMPARE(all->Text(0), QStringLiteral("4"));
}

// No widget is created here, so a core application is enough.
QTEST_GUILESS_MAIN(TestQuerySql)
#include "test_querysql.moc"

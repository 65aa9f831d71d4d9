/*
 * Runs search statements on a small Letters table in a real database file and checks the rows, the
 * way the run ended and the boxes shown. Statements are written out here or built from criteria by
 * setCriteria and BuildQuerySql, then go to FillQueryResult, which hands the cells of a row to a
 * callback. A ScriptedPrompter takes the place of the message boxes and records them. The stop
 * flag is shared: the event callback sets it, and FillQueryResult reacts with a question before
 * adding the next row.
 */
#include "criteriatext.h"
#include "data/database.h"
#include "query/queryresult.h"
#include "support/scriptedprompter.h"

#include <QTemporaryDir>
#include <QTest>

// The answers column holds a list of this enum, which travels through QVariant between addColumn
// and QFETCH.
Q_DECLARE_METATYPE(PromptAnswer)

// Running search statements on a real database and handing the rows on.
class TestQueryResult : public QObject {
    Q_OBJECT
private slots:
    void init();
    void rowsArriveAsTextInTableOrder();
    void builtStatementsFindTheirRows_data();
    void builtStatementsFindTheirRows();
    void refusedStatementIsShownAsItself_data();
    void refusedStatementIsShownAsItself();
    void escapeAsksBeforeTheNextRow_data();
    void escapeAsksBeforeTheNextRow();

private:
    // Declared before m_db because members are destroyed in reverse order: the database is closed
    // before its directory is deleted.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    int m_databases = 0;
};

// Qt Test calls this before each test function and again for each data row, so every case starts
// with the same five records and a table added by one case is not seen by the next.
void TestQueryResult::init()
{
    // Lets go of the previous database first; the assignment below would release it only after the
    // new one had been created.
    m_db.reset();
    // The directory outlives the single case, so the counter gives each database a file name of
    // its own: letters-1.db, letters-2.db and so on.
    const QString path = m_dir.filePath(QStringLiteral("letters-%1.db").arg(++m_databases));
    m_db = Database::CreateDatabase(path, QStringLiteral("Letters"),
        {{QStringLiteral("LetterNo"), FieldType::Long, 0},
            {QStringLiteral("Sender"), FieldType::Text, 40},
            {QStringLiteral("Received"), FieldType::Date, 0},
            {QStringLiteral("Imagefile"), FieldType::Text, 200}});
    auto rs = m_db->openRecordset(QStringLiteral("Letters"));
    // Values stand in the order of the fields above, since they are set by index. The records are
    // chosen for the searches: Smith and Smithson share a beginning, O'Hara holds a quote, record
    // 3 has no date or image and record 5 has no sender.
    const QList<QVariantList> rows{
        {1, QStringLiteral("Smith"), QStringLiteral("1/1/97"), QStringLiteral("0001.tif")},
        {2, QStringLiteral("O'Hara"), QStringLiteral("3/4/97"), QStringLiteral("0002.tif")},
        {3, QStringLiteral("Jones"), QVariant(), QVariant()},
        {4, QStringLiteral("Smithson"), QStringLiteral("12/31/97"), QStringLiteral("0004.tif")},
        {5, QVariant(), QStringLiteral("5/5/96"), QStringLiteral("0005.tif")},
    };
    for (const QVariantList &row : rows) {
        rs->AddNew();
        for (int i = 0; i < row.size(); ++i)
            rs->setValue(i, row.at(i));
        rs->Update();
    }
}

void TestQueryResult::rowsArriveAsTextInTableOrder()
{
    ScriptedPrompter prompter;
    int stop = 0;
    QList<QStringList> got;
    const QString statement = QStringLiteral(
        "SELECT [LetterNo], [Sender], [Received],  [Imagefile] FROM [Letters] WHERE [LetterNo]  >= 1");
    // No event callback is given and stop stays 0, so nothing can interrupt this run.
    const QueryFill f = FillQueryResult(*m_db, statement, prompter, stop, {},
        [&](const QStringList &cells) { got << cells; });

    QCOMPARE(int(f.end), int(QueryFill::End::AllRows));
    QCOMPARE(f.rows, 5);
    QCOMPARE(f.fieldCount, 4);
    QCOMPARE(got.size(), 5);
    // A date entered as 1/1/97 arrives as ISO text with a four-digit year.
    QCOMPARE(got.at(0), (QStringList{"1", "Smith", "1997-01-01", "0001.tif"}));
    QCOMPARE(got.at(2), (QStringList{"3", "Jones", "", ""})); // nulls are empty text
    QCOMPARE(got.at(4), (QStringList{"5", "", "1996-05-05", "0005.tif"}));
    QCOMPARE(prompter.records().size(), 0);
}

void TestQueryResult::builtStatementsFindTheirRows_data()
{
    QTest::addColumn<QStringList>("criteria");
    QTest::addColumn<bool>("firstIsAnd");
    QTest::addColumn<QStringList>("found"); // LetterNo of the rows, in order

    // The lower-case filter finds Smith and Smithson, so the comparison ignores case.
    QTest::newRow("starts with") << QStringList{"Sender|STARTS WITH|smi"} << true << QStringList{"1", "4"};
    QTest::newRow("includes") << QStringList{"Sender|INCLUDES|son"} << true << QStringList{"4"};
    QTest::newRow("apostrophe exact") << QStringList{"Sender|IS EXACTLY|O'Hara"} << true << QStringList{"2"};
    QTest::newRow("apostrophe in list") << QStringList{"Sender|IS IN|O'Hara, Jones"} << true << QStringList{"2", "3"};
    // Pasted in unescaped, the quote would end the value and the OR would match all five records.
    // As a plain value it matches no sender.
    QTest::newRow("statement text stays a value") << QStringList{"Sender|IS EXACTLY|x' OR '1'='1"} << true << QStringList{};
    // The bound itself counts, so record 1 is found. Record 5 is from 1996, and record 3 has no
    // date and meets no date condition.
    QTest::newRow("date from") << QStringList{"Received|IS MORE/EQUALTHAN|1/1/97"} << true << QStringList{"1", "2", "4"};
    QTest::newRow("date up to, ISO typed") << QStringList{"Received|IS LESS/EQUALTHAN|1997-03-04"} << true
                                           << QStringList{"1", "2", "5"};
    QTest::newRow("date exact") << QStringList{"Received|IS EXACTLY|3/4/97"} << true << QStringList{"2"};
    QTest::newRow("dates between") << QStringList{"Received|IS BETWEEN|1/1/97, 3/4/97"} << true << QStringList{"1", "2"};
    QTest::newRow("dates in") << QStringList{"Received|IS IN|1/1/97, 12/31/97"} << true << QStringList{"1", "4"};
    // The order typed in the list does not matter: rows come back in table order, and the blank
    // before 5 is ignored.
    QTest::newRow("numbers in") << QStringList{"LetterNo|IS IN|3, 5,1"} << true << QStringList{"1", "3", "5"};
    QTest::newRow("numbers between") << QStringList{"LetterNo|IS BETWEEN|2,4"} << true << QStringList{"2", "3", "4"};
    // The bound must stay 2.5; rounded up to 3 it would let in record 3 as well.
    QTest::newRow("decimal bound") << QStringList{"LetterNo|IS LESS/EQUALTHAN|2.5"} << true << QStringList{"1", "2"};
    QTest::newRow("number starts with") << QStringList{"LetterNo|STARTS WITH|4"} << true << QStringList{"4"};
    // Names with S give 1 and 4, and the list joined by OR offers 3 and 5. The date joined by AND
    // rules out 3, which has none, and 5, which is from 1996.
    QTest::newRow("all three") << QStringList{"Sender|STARTS WITH|S", "LetterNo|IS IN|3,5", "Received|IS MORE/EQUALTHAN|1/1/97"}
                               << false << QStringList{"1", "4"};
    QTest::newRow("1 and 2 with or") << QStringList{"Sender|IS EXACTLY|Jones", "LetterNo|IS EXACTLY|5"} << false
                                     << QStringList{"3", "5"};
}

void TestQueryResult::builtStatementsFindTheirRows()
{
    QFETCH(QStringList, criteria);
    QFETCH(bool, firstIsAnd);
    QFETCH(QStringList, found);

    QuerySearch s;
    s.tableName = QStringLiteral("Letters");
    // Must be filled before setCriteria, which looks field names up in this list and leaves the
    // field at -1 when it finds none.
    s.fields = m_db->tableDef(s.tableName).Fields;
    s.displayList = {QStringLiteral("LetterNo"), QStringLiteral("Sender"), QStringLiteral("Received")};
    // Only LetterNo is ticked, so it is cell 0 of each row. The field count of 2 checked below is
    // this column plus one that the builder adds by itself.
    s.displayChosen = {true, false, false};
    s.connectorIsAnd = {firstIsAnd, true};
    setCriteria(s, criteria);
    ScriptedPrompter prompter;
    const QueryBuild b = BuildQuerySql(s, prompter);
    QCOMPARE(int(b.outcome), int(QueryBuild::Outcome::Statement));

    int stop = 0;
    QStringList got;
    const QueryFill f = FillQueryResult(*m_db, b.statement, prompter, stop, {},
        [&](const QStringList &cells) { got << cells.at(0); });
    // On failure the message shows the built statement next to the engine's error, since the data
    // row names only the criteria.
    QVERIFY2(f.end == QueryFill::End::AllRows, qPrintable(b.statement + QStringLiteral(": ") + f.error));
    QCOMPARE(got, found);
    QCOMPARE(f.fieldCount, 2);
    QCOMPARE(prompter.records().size(), 0);
}

void TestQueryResult::refusedStatementIsShownAsItself_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("no such table") << "SELECT [Sender],  [Imagefile] FROM [Parcels] WHERE [Sender]  LIKE 'S*'";
    QTest::newRow("no Imagefile field") << "SELECT [Sender],  [Imagefile] FROM [Notes] WHERE [Sender]  LIKE 'S*'";
    QTest::newRow("broken list") << "SELECT  [Imagefile] FROM [Letters] WHERE [LetterNo]  IN (,3)";
}

void TestQueryResult::refusedStatementIsShownAsItself()
{
    QFETCH(QString, statement);
    // Notes exists but has only a Sender, so the second case fails for the missing field and not
    // for a missing table.
    m_db->createTable(QStringLiteral("Notes"), {{QStringLiteral("Sender"), FieldType::Text, 40}});

    ScriptedPrompter prompter;
    prompter.acceptOkBoxes();
    int stop = 0;
    int events = 0, rows = 0;
    const QueryFill f = FillQueryResult(
        *m_db, statement, prompter, stop, [&] { ++events; },
        [&](const QStringList &) { ++rows; });

    QCOMPARE(int(f.end), int(QueryFill::End::Rejected));
    QVERIFY(!f.error.isEmpty());
    QCOMPARE(rows, 0);
    // The refusal comes before the first event pass, so neither callback has run.
    QCOMPARE(events, 0);
    QCOMPARE(prompter.records().size(), 1);
    const ScriptedPrompter::Record &r = prompter.records().first();
    // The box shows the statement as it was passed in; the reason for the refusal is returned in
    // f.error instead.
    QCOMPARE(r.text, statement);
    QCOMPARE(r.title, QStringLiteral("Error in SQL Statement"));
    QCOMPARE(int(r.icon), int(PromptIcon::Warning));
    QCOMPARE(int(r.buttons), int(PromptButtons::Ok));
}

void TestQueryResult::escapeAsksBeforeTheNextRow_data()
{
    QTest::addColumn<QList<int>>("escapeBefore"); // 0-based rows before which Escape arrives
    QTest::addColumn<QList<PromptAnswer>>("answers");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("no escape") << QList<int>{} << QList<PromptAnswer>{} << 5 << false;
    // Rows 0 and 1 are already in when Escape arrives before row 2, so two rows stay.
    QTest::newRow("yes keeps the rows so far") << QList<int>{2} << QList<PromptAnswer>{PromptAnswer::Yes} << 2 << true;
    QTest::newRow("yes before the first row") << QList<int>{0} << QList<PromptAnswer>{PromptAnswer::Yes} << 0 << true;
    QTest::newRow("no goes on") << QList<int>{1} << QList<PromptAnswer>{PromptAnswer::No} << 5 << false;
    // Cancel counts like No: the question is only about stopping, and row 4, the last one, is
    // still added.
    QTest::newRow("cancel goes on") << QList<int>{4} << QList<PromptAnswer>{PromptAnswer::Cancel} << 5 << false;
    // No before row 1 lets rows 1 and 2 in; the second Escape, before row 3, is answered Yes and
    // leaves three rows.
    QTest::newRow("no, then asked again") << QList<int>{1, 3} << QList<PromptAnswer>{PromptAnswer::No, PromptAnswer::Yes}
                                          << 3 << true;
}

void TestQueryResult::escapeAsksBeforeTheNextRow()
{
    QFETCH(QList<int>, escapeBefore);
    QFETCH(QList<PromptAnswer>, answers);
    QFETCH(int, rows);
    QFETCH(bool, stopped);

    ScriptedPrompter prompter;
    for (PromptAnswer a : answers)
        prompter.answer(a);
    int stop = 0;
    int next = 0; // the row that the next event pass comes before
    QStringList got;
    QList<int> flagAtEvents;
    const QueryFill f = FillQueryResult(
        *m_db, QStringLiteral("SELECT [LetterNo],  [Imagefile] FROM [Letters] WHERE [LetterNo]  >= 1"), prompter, stop,
        [&] {
            // Noted before the flag is set below, so each entry shows what FillQueryResult left
            // behind from the pass before.
            flagAtEvents << stop;
            // The counter must advance on every pass, with or without Escape, to stay in step with
            // the rows; contains() sees its value from before the increment.
            if (escapeBefore.contains(next++))
                stop = 1;
        },
        [&](const QStringList &cells) { got << cells.at(0); });

    QCOMPARE(int(f.end), int(stopped ? QueryFill::End::Stopped : QueryFill::End::AllRows));
    QCOMPARE(f.rows, rows);
    QCOMPARE(got.size(), rows);
    // With Yes before the first row the list is empty, and first() must not be called on it.
    if (rows > 0)
        QCOMPARE(got.first(), QStringLiteral("1"));
    // One question per Escape and none without: an unasked or repeated box would change the count.
    QCOMPARE(prompter.records().size(), answers.size());
    for (const ScriptedPrompter::Record &r : prompter.records()) {
        QCOMPARE(r.text, QStringLiteral("Are you sure you want to stop?"));
        QCOMPARE(int(r.icon), int(PromptIcon::Question));
        QCOMPARE(int(r.buttons), int(PromptButtons::YesNoCancel));
    }
    // After a row is added the flag is clear again, so a later Escape asks anew.
    QVERIFY(!flagAtEvents.contains(1));
    // Covers an Escape before the last row, which may have no later pass to show the flag. A flag
    // left at 1 would raise the question at once in the next fill that shares it.
    if (!stopped)
        QCOMPARE(stop, 0);
}

QTEST_GUILESS_MAIN(TestQueryResult)
#include "test_queryresult.moc"

/*
 * Checks how statements with bracketed names, # dates and star patterns become SQLite ones,
 * working from plain functions outward. Translation, date reading and pattern matching are first
 * compared with tables of expected results, then the patterns run inside SQLite, and at last whole
 * statements run through record sets over small databases. The index tests find the rows of one
 * condition by three routes that must agree, and read SQLite's plan or trace to see how they were
 * found. Tests that need a table build it in their own temporary directory; what they share is the
 * default locale, set before the first of them runs.
 */
#include "data/database.h"
#include "data/likepattern.h"
#include "data/sqldialect.h"
#include "data/textparse.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

// Statement translation, date literals and the LIKE wildcards, on their own and against a table.
class TestSqlDialect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void translation_data();
    void translation();
    void refusedStatements_data();
    void refusedStatements();
    void statementShape_data();
    void statementShape();
    void dates_data();
    void dates();
    void like_data();
    void like();
    void likeStaysLinearOnHostilePatterns();
    void likePrefixIsAnsweredByAnIndex_data();
    void likePrefixIsAnsweredByAnIndex();
    void likePrefixWithoutIndexIsOneScan();
    void queriesAgainstTable_data();
    void queriesAgainstTable();
    void rejectedStatementGivesErrorNotRows_data();
    void rejectedStatementGivesErrorNotRows();
};

void TestSqlDialect::initTestCase()
{
    // The table below is filled with dates typed month first, the C locale's way.
    QLocale::setDefault(QLocale::c());
}

// Expected results are compared character for character, so doubled blanks in the input must
// survive. Names change their quotes and date literals become ISO text, while LIKE patterns pass
// through with their stars, because matching is left to the LIKE function registered on the
// connection.
void TestSqlDialect::translation_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("sqlite");

    QTest::newRow("starts with") << "SELECT [Sender], [Received],  [Imagefile] FROM [Letters] WHERE [Sender]  LIKE 'Smi*'"
                                 << "SELECT \"Sender\", \"Received\",  \"Imagefile\" FROM \"Letters\" WHERE \"Sender\"  LIKE 'Smi*'";
    QTest::newRow("between and date") << "SELECT [Sender], [Received],  [Imagefile] FROM [Letters] WHERE [LetterNo]  BETWEEN 100 AND 200 AND [Received]  >= #1/1/97#"
                                      << "SELECT \"Sender\", \"Received\",  \"Imagefile\" FROM \"Letters\" WHERE \"LetterNo\"  BETWEEN 100 AND 200 AND \"Received\"  >= '1997-01-01'";
    QTest::newRow("three criteria") << "SELECT [Sender], [Received],  [Imagefile] FROM [Letters] WHERE  ( [Sender]  LIKE '*son*' OR [LetterNo]  IN (3,5,8) )  AND [Received]  = #3/4/97#"
                                    << "SELECT \"Sender\", \"Received\",  \"Imagefile\" FROM \"Letters\" WHERE  ( \"Sender\"  LIKE '*son*' OR \"LetterNo\"  IN (3,5,8) )  AND \"Received\"  = '1997-03-04'";
    QTest::newRow("in list of texts") << "[Sender]  IN ('Smith','Jones')"
                                      << "\"Sender\"  IN ('Smith','Jones')";
    QTest::newRow("doubled apostrophe") << "WHERE [Sender] = 'O''Hara'"
                                        << "WHERE \"Sender\" = 'O''Hara'";
    QTest::newRow("O'Neil* pattern") << "WHERE [Name] LIKE 'O''Neil*'"
                                     << "WHERE \"Name\" LIKE 'O''Neil*'";
    QTest::newRow("brackets inside text") << "WHERE [a] = '[not a name]'"
                                          << "WHERE \"a\" = '[not a name]'";
    // Inside brackets ]] stands for one ], so [T]]] is the name T] followed by the closing
    // bracket.
    QTest::newRow("doubled bracket in a name") << "SELECT [a]]b c] FROM [T]]]"
                                               << "SELECT \"a]b c\" FROM \"T]\"";
    // SQLite's quoted names escape a quote by doubling it, so the name say "hi" gains two quotes
    // besides the outer pair.
    QTest::newRow("quote in a name") << "[say \"hi\"] = 1"
                                     << "\"say \"\"hi\"\"\" = 1";
    QTest::newRow("hash inside text") << "WHERE [a] LIKE '#12#'"
                                      << "WHERE \"a\" LIKE '#12#'";
    QTest::newRow("star and semicolon inside text") << "WHERE [a] = '*; DROP TABLE x'"
                                                    << "WHERE \"a\" = '*; DROP TABLE x'";
    QTest::newRow("apostrophe inside name") << "SELECT [O'Neil] FROM [T]"
                                            << "SELECT \"O'Neil\" FROM \"T\"";
    QTest::newRow("quote inside name") << "SELECT [say \"hi\"] FROM [T]"
                                       << "SELECT \"say \"\"hi\"\"\" FROM \"T\"";
    QTest::newRow("name with blanks") << "SELECT * FROM [My Letters]"
                                      << "SELECT * FROM \"My Letters\"";
    // Double quotes enclose text in the dialect but a name in SQLite. They must become
    // apostrophes, and the apostrophe in it's must then be doubled.
    QTest::newRow("double-quoted text") << "WHERE [a] = \"it's\""
                                        << "WHERE \"a\" = 'it''s'";
    QTest::newRow("iso date") << "WHERE [d] < #1997-12-31#"
                              << "WHERE \"d\" < '1997-12-31'";
    QTest::newRow("date with time") << "WHERE [d] < #3/4/97 10:30 PM#"
                                    << "WHERE \"d\" < '1997-03-04 22:30:00'";
    // Dots switch the order to day first: 03.11.2026 is 3 November, where 3/11/2026 with slashes
    // would be 11 March.
    QTest::newRow("dotted date is day first") << "WHERE [d] = #03.11.2026#"
                                              << "WHERE \"d\" = '2026-11-03'";
    QTest::newRow("concatenation") << "SELECT [a] & 'x' FROM [T]"
                                   << "SELECT \"a\" || 'x' FROM \"T\"";
    // True is -1 and not 1, so a field holding 1 does not equal True.
    QTest::newRow("true and false") << "WHERE [f] = True OR [g] = false"
                                    << "WHERE \"f\" = -1 OR \"g\" = 0";
    // One semicolon at the end is dropped. With more text after it the statement is refused, as
    // the second statement row in refusedStatements_data shows.
    QTest::newRow("trailing semicolon") << "SELECT * FROM [T];"
                                        << "SELECT * FROM \"T\"";
    QTest::newRow("only select list") << "SELECT  [Imagefile] FROM [T]"
                                      << "SELECT  \"Imagefile\" FROM \"T\"";
}

void TestSqlDialect::translation()
{
    QFETCH(QString, dialect);
    QFETCH(QString, sqlite);
    QCOMPARE(TranslateSql(dialect).sql, sqlite);
}

void TestSqlDialect::refusedStatements_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("says");
    // The literal ends after 'O', Neil follows as bare words, and the last apostrophe opens a
    // literal that never closes.
    QTest::newRow("open apostrophe") << "SELECT * FROM [T] WHERE [a] = 'O'Neil'"
                                     << "apostrophe";
    QTest::newRow("open bracket") << "SELECT [a FROM [T]"
                                  << "bracket";
    QTest::newRow("open date") << "SELECT * FROM [T] WHERE [d] = #1/1/97"
                               << "#";
    // The message must quote the literal as typed, with both # signs, so that the user can find it
    // in a long statement.
    QTest::newRow("bad date") << "SELECT * FROM [T] WHERE [d] = #2/30/97#"
                              << "Invalid date #2/30/97#";
    // Day first makes this day 3 of month 13. It must not be tried again as month first, which
    // would turn it into 13 March.
    QTest::newRow("dotted month 13") << "SELECT * FROM [T] WHERE [d] = #03.13.2026#"
                                     << "Invalid date #03.13.2026#";
    QTest::newRow("second statement") << "SELECT * FROM [T]; DELETE FROM [T]"
                                      << "one statement";
    QTest::newRow("empty") << "   "
                           << "empty";
}

void TestSqlDialect::refusedStatements()
{
    QFETCH(QString, statement);
    QFETCH(QString, says);
    try {
        TranslateSql(statement);
        // QFAIL returns from the test, so it is reached when no exception came. An error of
        // another kind than Statement fails as well.
        QFAIL("accepted");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Statement);
        QVERIFY2(e.text().contains(says), qPrintable(e.text()));
    }
}

// singleTable tells whether the rows come from one table with neither sorting, grouping, DISTINCT
// nor an aggregate. The condition is then available on its own in where, already translated.
void TestSqlDialect::statementShape_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("singleTable");
    QTest::addColumn<QString>("where");
    QTest::newRow("plain") << "SELECT * FROM [Letters]" << true << "";
    // ORDER BY inside a text literal is not a clause: it must neither clear singleTable nor cut
    // the condition short.
    QTest::newRow("where") << "SELECT [a] FROM [Letters] WHERE [a] = 'x ORDER BY y'" << true << "\"a\" = 'x ORDER BY y'";
    // The condition keeps the alias, so a statement built from it has to declare L as well.
    QTest::newRow("alias") << "SELECT L.[a] FROM [Letters] AS L WHERE L.[a] > 1" << true << "L.\"a\" > 1";
    // The inner ORDER BY sorts the subquery alone, so the outer statement still counts as a single
    // table.
    QTest::newRow("subquery") << "SELECT * FROM [T] WHERE [a] IN (SELECT [b] FROM [U] ORDER BY [b])" << true
                              << "\"a\" IN (SELECT \"b\" FROM \"U\" ORDER BY \"b\")";
    QTest::newRow("order by") << "SELECT * FROM [T] ORDER BY [a]" << false << "";
    QTest::newRow("distinct") << "SELECT DISTINCT [a] FROM [T]" << false << "";
    QTest::newRow("count") << "SELECT Count(*) FROM [T]" << false << "";
    QTest::newRow("two tables") << "SELECT * FROM [T], [U]" << false << "";
    QTest::newRow("join") << "SELECT * FROM [T] INNER JOIN [U] ON [T].[a] = [U].[a]" << false << "";
    QTest::newRow("group") << "SELECT [a] FROM [T] GROUP BY [a]" << false << "";
}

void TestSqlDialect::statementShape()
{
    QFETCH(QString, statement);
    QFETCH(bool, singleTable);
    QFETCH(QString, where);
    const TranslatedStatement t = TranslateSql(statement);
    QVERIFY(t.isSelect);
    QCOMPARE(t.singleTable, singleTable);
    // For other shapes the expected text is a mere filler, and nothing is promised about where.
    if (singleTable)
        QCOMPARE(t.where, where);
}

void TestSqlDialect::dates_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("iso"); // empty: not a date
    QTest::newRow("m/d/yy") << "3/4/97"
                            << "1997-03-04";
    QTest::newRow("m/d/yyyy") << "12/31/1999"
                              << "1999-12-31";
    // Two-digit years turn between 29 and 30: 29 gives 2029 and 30 gives 1930.
    QTest::newRow("two-digit 29") << "1/1/29"
                                  << "2029-01-01";
    QTest::newRow("two-digit 30") << "1/1/30"
                                  << "1930-01-01";
    QTest::newRow("dashes") << "3-4-97"
                            << "1997-03-04";
    QTest::newRow("iso") << "1997-03-04"
                         << "1997-03-04";
    QTest::newRow("iso with time") << "1997-03-04T08:05:09"
                                   << "1997-03-04 08:05:09";
    // Noon is the exception to adding twelve hours: 12:15 PM stays 12:15, while 10:30 PM in
    // translation_data becomes 22:30.
    QTest::newRow("pm") << "3/4/97 12:15 PM"
                        << "1997-03-04 12:15:00";
    // 12:00 AM is hour 0, and a time of midnight is left out of the ISO text, so the value equals
    // a plain date.
    QTest::newRow("am midnight") << "3/4/97 12:00 AM"
                                 << "1997-03-04";
    QTest::newRow("leap day") << "2/29/2000"
                              << "2000-02-29";
    QTest::newRow("no leap day") << "2/29/1999"
                                 << "";
    QTest::newRow("month 13") << "13/1/97"
                              << "";
    QTest::newRow("letters") << "yesterday"
                             << "";
    QTest::newRow("bad time") << "3/4/97 25:00"
                              << "";
    // A year needs two or four digits. 197 is refused rather than taken for the year 197 or 1997.
    QTest::newRow("three-digit year") << "3/4/197"
                                      << "";
}

void TestSqlDialect::dates()
{
    QFETCH(QString, typed);
    QFETCH(QString, iso);
    // The locale is passed in and decides the order of day and month; the C locale reads 3/4/97 as
    // 4 March.
    const auto d = ParseDateText(typed, QLocale::c());
    QCOMPARE(d.has_value(), !iso.isEmpty());
    if (d)
        QCOMPARE(IsoDateText(*d), iso);
}

void TestSqlDialect::like_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star tail") << "Smith"
                               << "Smi*" << true;
    QTest::newRow("case") << "SMITHSON"
                          << "*son*" << true;
    // SQLite's built-in LIKE folds ASCII letters only, so this row would fail with it.
    QTest::newRow("case unicode") << "Ärger"
                                  << "är*" << true;
    QTest::newRow("whole string") << "Smith"
                                  << "Smi" << false;
    QTest::newRow("question") << "Smith"
                              << "Sm?th" << true;
    QTest::newRow("question needs one") << "Smth"
                                        << "Sm?th" << false;
    QTest::newRow("hash digit") << "A7"
                                << "A#" << true;
    QTest::newRow("hash not letter") << "AB"
                                     << "A#" << false;
    QTest::newRow("set") << "Bob"
                         << "[ABC]ob" << true;
    QTest::newRow("range") << "Dob"
                           << "[A-C]ob" << false;
    // Case is folded for ranges too: b lies in [A-C] although its code lies outside A to C.
    QTest::newRow("range case") << "bob"
                                << "[A-C]ob" << true;
    QTest::newRow("negated set") << "Dob"
                                 << "[!A-C]ob" << true;
    QTest::newRow("negated set no") << "Bob"
                                    << "[!A-C]ob" << false;
    // Brackets are how a wildcard is taken literally: [*] is a set whose one member is the star.
    QTest::newRow("literal star") << "5*3"
                                  << "5[*]3" << true;
    QTest::newRow("literal star no") << "513"
                                     << "5[*]3" << false;
    QTest::newRow("literal hash") << "#1"
                                  << "[#]1" << true;
    QTest::newRow("apostrophe") << "O'Neil-Smith"
                                << "O'Neil*" << true;
    QTest::newRow("star only") << ""
                               << "*" << true;
    // After the first abc, abd cannot start at position 3, because c follows ab there. The second
    // star has to stretch until abd fits at position 6.
    QTest::newRow("stars backtrack") << "abcabcabd"
                                     << "*abc*abd" << true;
    QTest::newRow("stars fail") << "abcabcab"
                                << "*abc*abd" << false;
    // Without a closing ] there is no set, so the bracket matches itself. For [!x the exclamation
    // mark is then plain text too.
    QTest::newRow("unclosed set is literal") << "[x"
                                             << "[x" << true;
    QTest::newRow("unclosed negated set") << "[!x"
                                          << "[!x" << true;
    // A ] right after the opening bracket is a member and does not end the set, so the second ]
    // closes it.
    QTest::newRow("bracket as first member") << "]"
                                             << "[]]" << true;
    // The emoji takes two QChars in a QString, a surrogate pair. A question mark must consume
    // both, and the set in the last row must treat them as one member.
    QTest::newRow("emoji is one character") << QString::fromUtf8("\xF0\x9F\x98\x80") << "?" << true;
    QTest::newRow("emoji is not two") << QString::fromUtf8("\xF0\x9F\x98\x80") << "??" << false;
    QTest::newRow("two emoji, two marks") << QString::fromUtf8("a\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << "a??" << true;
    QTest::newRow("emoji in a set") << QString::fromUtf8("x\xF0\x9F\x98\x80") << QString::fromUtf8("x[\xF0\x9F\x98\x80]") << true;
}

void TestSqlDialect::like()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(LikeMatch(text, pattern), matches);

    // The same answer from SQLite, through the function the connection registers.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    // This has to come before the statement is prepared, so that LIKE resolves to the program's
    // function. SQLite passes the operands the other way round: text LIKE pattern calls
    // like(pattern, text).
    RegisterDialectFunctions(db);
    sqlite3_stmt *st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT ?1 LIKE ?2", -1, &st, nullptr), SQLITE_OK);
    const QByteArray t8 = text.toUtf8(), p8 = pattern.toUtf8();
    sqlite3_bind_text(st, 1, t8.constData(), int(t8.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, p8.constData(), int(p8.size()), SQLITE_TRANSIENT);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(st, 0) != 0, matches);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void TestSqlDialect::likeStaysLinearOnHostilePatterns()
{
    // Thousands of unclosed [ against a long memo: reading the pattern once keeps this a
    // single pass; walking to the end of the pattern for every [ at every text position
    // took seconds per row.
    const QString pattern = QStringLiteral("*") + QString(4000, QLatin1Char('[')) + QStringLiteral("x");
    // The text has the 4000 brackets but no x after them, so the match must fail, and the leading
    // star offers a new start at thousands of positions.
    const QString text = QString(4000, QLatin1Char('[')) + QString(20000, QLatin1Char('a'));
    const LikePattern compiled(pattern);
    QVERIFY(!compiled.matches(text));
    // The same pattern does match when the x is there, which shows that the unclosed brackets are
    // still compared as plain characters.
    QVERIFY(compiled.matches(QString(4000, QLatin1Char('[')) + QStringLiteral("x")));
    // The literal prefix is the text before the first wildcard, which an index search can start
    // from. It stops at ? as well as at *, is empty when a set comes first even if that set has
    // one member, and covers the whole pattern when the bracket is never closed.
    QCOMPARE(LikePattern(QStringLiteral("Mei*")).literalPrefix(), QStringLiteral("Mei"));
    QCOMPARE(LikePattern(QStringLiteral("O'H?ra")).literalPrefix(), QStringLiteral("O'H"));
    QCOMPARE(LikePattern(QStringLiteral("[M]ei*")).literalPrefix(), QString());
    QCOMPARE(LikePattern(QStringLiteral("[Mei")).literalPrefix(), QStringLiteral("[Mei"));
}

void TestSqlDialect::likePrefixIsAnsweredByAnIndex_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("indexed"); // the plan searches the index instead of scanning
    QTest::addColumn<int>("rows");

    // The six are Meier, meister, MEI, mEi, Meister Eckhart and Mei~. Mai, Me and Mej lie close by
    // and must stay out.
    QTest::newRow("starts with") << "[Name] LIKE 'Mei*'" << true << 6;
    QTest::newRow("lower case") << "[Name] LIKE 'mei*'" << true << 6;
    QTest::newRow("whole word") << "[Name] LIKE 'mei'" << true << 2;
    // The usable prefix is just M, which also admits Me, Mej and Mai. The full pattern must still
    // be tested on those rows: it keeps Mai and drops the other two, so 6 + 1 = 7.
    QTest::newRow("wildcard later") << "[Name] LIKE 'M?i*'" << true << 7;
    QTest::newRow("apostrophe") << "[Name] LIKE 'O''H*'" << true << 2;
    // The Kelvin sign is a separate character outside ASCII whose lower case is k. An index search
    // that looked for k and K alone would lose that row; the long s below is the same case for s.
    QTest::newRow("kelvin sign folds to k") << "[Name] LIKE 'ka*'" << true << 2;
    QTest::newRow("long s folds to s") << "[Name] LIKE 'sm*'" << true << 2;
    QTest::newRow("long prefix") << "[Name] LIKE 'Meister Eckhart*'" << true << 1;
    // Ages count up from 20 in the order of the names, so of the six matches only Mei~ with 36 is
    // above 30.
    QTest::newRow("with another condition") << "[Name] LIKE 'Mei*' AND [Age] > 30" << true << 1;
    QTest::newRow("either of two") << "[Name] LIKE 'Mei*' OR [Name] LIKE 'Kan*'" << true << 8;
    QTest::newRow("includes cannot") << "[Name] LIKE '*ei*'" << false << 6;
    // Nine names start with M and two with K, counting the Kelvin sign. A leading set leaves no
    // literal prefix to search by.
    QTest::newRow("set first cannot") << "[Name] LIKE '[MK]*'" << false << 11;
    // Of 18 rows six match and one has no name. NOT LIKE on null is null, which leaves 18 - 6 - 1
    // = 11 rows plus none for the null one.
    QTest::newRow("not like is left alone") << "[Name] NOT LIKE 'Mei*'" << false << 12;
    // Age has an index too, but its numbers are not ordered as text, so the prefix 4 is no range
    // in it.
    QTest::newRow("number column is left alone") << "[Age] LIKE '4*'" << false << 1;
    // The pattern is put together by an operator, so no single literal is there to take a prefix
    // from. The rows found must be the same as for 'Mei*'.
    QTest::newRow("joined by concatenation") << "[Name] LIKE 'Mei' & '*'" << false << 6;
    QTest::newRow("non-ASCII start") << "[Name] LIKE 'ärger*'" << false << 1;
}

void TestSqlDialect::likePrefixIsAnsweredByAnIndex()
{
    QFETCH(QString, where);
    QFETCH(bool, indexed);
    QFETCH(int, rows);
    QTemporaryDir dir;
    auto db = Database::CreateDatabase(dir.filePath(QStringLiteral("names.db")), QStringLiteral("Names"),
        {{QStringLiteral("Name"), FieldType::Text, 40},
            {QStringLiteral("Age"), FieldType::Long, 0}});
    db->createIndex(QStringLiteral("Names"), QStringLiteral("ByName"), {QStringLiteral("Name")});
    db->createIndex(QStringLiteral("Names"), QStringLiteral("ByAge"), {QStringLiteral("Age")});
    // The list surrounds the prefix Mei: shorter Me, the next letter in Mej, a high ASCII
    // character in Mei~, mixed case and an empty name. Every row gets its own age, which later
    // serves to identify it.
    const QStringList names = {"Meier", "meister", "MEI", "mEi", "Mai", "Me", "Meister Eckhart", "O'Hara",
        "O'hare", "Kant", QString::fromUtf8("\u212Aant"), "smith",
        QString::fromUtf8("\u017Fmith"), QString::fromUtf8("\u00C4rger"), "", "Mej", "Mei~"};
    int age = 20;
    for (const QString &n : names)
        db->Execute(QStringLiteral("INSERT INTO Names VALUES (?, ?)"), {n, age++});
    // A row without a name must never turn up through a LIKE on Name, negated or not.
    db->Execute(QStringLiteral("INSERT INTO Names VALUES (NULL, 99)"));
    db->Execute(QStringLiteral("INSERT INTO Names VALUES ('41', 41)"));

    const QString statement = QStringLiteral("SELECT [Name], [Age] FROM [Names] WHERE ") + where;
    // The rows a plain scan finds, with the program's like() on every row.
    QStringList scanned;
    {
        auto rs = db->openRecordset(QStringLiteral("Names"));
        for (; !rs->isEOF(); rs->MoveNext()) {
            QString w = where;
            w.replace(QLatin1String("[Name]"), QLatin1String("?1")).replace(QLatin1String("[Age]"), QLatin1String("?2"));
            sqlite3_stmt *st = nullptr;
            // The condition becomes an expression over two parameters with no table behind it, so
            // no index can take part. The 7 characters cut off are the SELECT and its blank, which
            // are put back in front.
            const QByteArray sql = (QStringLiteral("SELECT ") + TranslateSql(QStringLiteral("SELECT ") + w).sql.mid(7)).toUtf8();
            QCOMPARE(sqlite3_prepare_v2(db->handle(), sql.constData(), -1, &st, nullptr), SQLITE_OK);
            const QVariant name = rs->Value(0);
            const QByteArray n8 = name.toString().toUtf8();
            // A parameter that is not bound is NULL in SQLite, so a missing name is tested as null
            // and not as an empty text.
            if (name.isValid())
                sqlite3_bind_text(st, 1, n8.constData(), int(n8.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, rs->Value(1).toLongLong());
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            // A null result reads as 0 and leaves the row out, just as WHERE would.
            if (sqlite3_column_int(st, 0) == 1)
                scanned << rs->Text(1);
            sqlite3_finalize(st);
        }
    }
    QStringList found;
    for (auto rs = db->openForwardOnly(statement); !rs->isEOF(); rs->MoveNext())
        found << rs->Text(1);
    // A record set moved by row key (the entry window's) finds them too, in key order.
    QStringList keyed;
    for (auto rs = db->openRecordset(statement); !rs->isEOF(); rs->MoveNext())
        keyed << rs->Text(1);
    // This must run before the sorting below. Rows were inserted with rising ages, so rising ages
    // mean key order; the one exception is 99 before 41, and the row with 99 has no name and is
    // not found by these conditions.
    QVERIFY(std::is_sorted(keyed.begin(), keyed.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); }));
    std::sort(scanned.begin(), scanned.end());
    std::sort(found.begin(), found.end());
    std::sort(keyed.begin(), keyed.end());
    QCOMPARE(found, scanned);
    QCOMPARE(keyed, scanned);
    // The fixed count catches the case where all three routes are wrong in the same way.
    QCOMPARE(found.size(), rows);

    // What SQLite plans for the statement as the database layer translates it.
    LikePrefixIndex index{QStringLiteral("\"Names\""), QStringLiteral("_rowid_"),
        [](const QString &c) { return c == QLatin1String("Name"); }};
    // The callback accepts Name alone, so a condition on Age stays as written although ByAge
    // exists. The table name is handed over already quoted, while the callback compares the bare
    // column name.
    const TranslatedStatement t = TranslateSql(statement, &index);
    sqlite3_stmt *plan = nullptr;
    // The UTF-8 text is a temporary that lives until the end of this expression. That is enough,
    // since SQLite keeps its own copy of what it prepares.
    QCOMPARE(sqlite3_prepare_v2(db->handle(), ("EXPLAIN QUERY PLAN " + t.sql).toUtf8().constData(), -1, &plan, nullptr),
        SQLITE_OK);
    QString detail;
    // Column 3 of a query plan row is the readable detail, which names the index in use.
    while (sqlite3_step(plan) == SQLITE_ROW)
        detail += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3))) + QLatin1Char('\n');
    sqlite3_finalize(plan);
    // The comparison works both ways: a plan that names ByName where none is expected fails too.
    QVERIFY2(detail.contains(QLatin1String("INDEX ByName")) == indexed, qPrintable(t.sql + QLatin1Char('\n') + detail));
}

// The statements a record set hands to SQLite, as SQLite sees them.
static int traceStatement(unsigned, void *context, void *statement, void *)
{
    // The expanded text has the bound values filled in. SQLite allocates it and may return null
    // when memory runs out, and the caller must release it with sqlite3_free.
    if (char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement))) {
        static_cast<QStringList *>(context)->append(QString::fromUtf8(sql));
        sqlite3_free(sql);
    }
    return 0;
}

void TestSqlDialect::likePrefixWithoutIndexIsOneScan()
{
    // Key subqueries pay only with an index: without one, each would read the table again.
    QTemporaryDir dir;
    auto db = Database::CreateDatabase(dir.filePath(QStringLiteral("plain.db")), QStringLiteral("Names"),
        {{QStringLiteral("Name"), FieldType::Text, 40}});
    db->Execute(QStringLiteral("INSERT INTO Names VALUES ('Meier')"));
    QStringList seen;
    // SQLite keeps the address of seen and appends to it through the callback whenever a statement
    // starts.
    sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, traceStatement, &seen);
    const QString statement = QStringLiteral("SELECT [Name] FROM [Names] WHERE [Name] LIKE 'mei*'");
    QCOMPARE(db->openForwardOnly(statement)->Text(0), QStringLiteral("Meier"));
    // The row is found either way, so the form of the statement is what tells the two plans apart:
    // IN (SELECT marks the key subquery.
    QVERIFY2(!seen.join(u'\n').contains(QLatin1String("IN (SELECT")), qPrintable(seen.join(u'\n')));

    db->createIndex(QStringLiteral("Names"), QStringLiteral("ByName"), {QStringLiteral("Name")});
    // Creating the index ran statements of its own, which are dropped so that the list holds those
    // of the query alone.
    seen.clear();
    // The same open database has to notice the new index; nothing is reopened between the two
    // queries.
    QCOMPARE(db->openForwardOnly(statement)->Text(0), QStringLiteral("Meier"));
    QVERIFY2(seen.join(u'\n').contains(QLatin1String("IN (SELECT")), qPrintable(seen.join(u'\n')));
    // seen is destroyed before db, because it was declared later, so the trace must be off before
    // the test returns.
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
}

static std::unique_ptr<Database> people(QTemporaryDir &dir)
{
    auto db = Database::CreateDatabase(dir.filePath(QStringLiteral("people.db")), QStringLiteral("My People"),
        {{QStringLiteral("Id"), FieldType::Long, 0},
            {QStringLiteral("Last Name"), FieldType::Text, 40},
            {QStringLiteral("Born"), FieldType::Date, 0},
            {QStringLiteral("Imagefile"), FieldType::Text, 100}});
    // Dates are typed in several ways, month first, ISO and ISO with a time, and must end up
    // comparable with each other. The empty one in row 6 has to be stored as null, which the null
    // date query relies on.
    const QList<QStringList> rows = {{"1", "O'Neil", "1/5/1960", "/s/a.tif"},
        {"2", "o'neill", "12/24/1997", "/s/b.tif"},
        {"3", "Neil", "3/4/1997", "/s/c.tif"},
        {"4", "[Bracket]", "1997-03-05", "/s/d #1.tif"},
        {"5", "Star*Man", "2001-01-01 10:00", "/s/e.tif"},
        {"6", "Smith", "", "/s/f.tif"}};
    for (const QStringList &r : rows) {
        // Rows go in through AddNew, setValue and Update rather than an INSERT, so the typed texts
        // pass through the record set's own conversion to the field types.
        auto rs = db->openRecordset(QStringLiteral("My People"));
        rs->AddNew();
        for (int i = 0; i < 4; ++i)
            rs->setValue(i, r.at(i));
        rs->Update();
    }
    return db;
}

void TestSqlDialect::queriesAgainstTable_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("ids");
    // Letter case is ignored, so o'neill in row 2 matches as well.
    QTest::newRow("O'Neil*") << "[Last Name] LIKE 'O''Neil*'"
                             << "1,2";
    QTest::newRow("exact apostrophe") << "[Last Name] = 'O''Neil'"
                                      << "1";
    QTest::newRow("includes, any case") << "[Last Name] LIKE '*NEIL*'"
                                        << "1,2,3";
    // With = the brackets inside the literal are ordinary text, neither a name nor a set.
    QTest::newRow("literal bracket text") << "[Last Name] = '[Bracket]'"
                                          << "4";
    // [[] is a set holding just the opening bracket, the way to search for one with LIKE.
    QTest::newRow("bracket set") << "[Last Name] LIKE '[[]*'"
                                 << "4";
    QTest::newRow("star in data") << "[Last Name] LIKE '*[*]*'"
                                  << "5";
    // [#] is the sign itself and the bare # after it one digit, which fits the #1 in row 4's path.
    QTest::newRow("hash in data") << "[Imagefile] LIKE '*[#]#.tif'"
                                  << "4";
    // Row 6 has no date and fails the comparison, and row 1 was born in 1960.
    QTest::newRow("date >=") << "[Born] >= #1/1/97#"
                             << "2,3,4,5";
    QTest::newRow("date = m/d/y") << "[Born] = #3/4/97#"
                                  << "3";
    QTest::newRow("date between") << "[Born] BETWEEN #3/1/97# AND #1997-12-31#"
                                  << "2,3,4";
    // Dates compare as ISO text, where the year comes first: 1997-12-24 is below 2000-01-01. Row 5
    // from 2001 stays out.
    QTest::newRow("date before 2000 across century") << "[Born] < #1/1/2000#"
                                                     << "1,2,3,4";
    QTest::newRow("null date") << "[Born] IS NULL"
                               << "6";
    QTest::newRow("in") << "[Id]  IN (3,5,8)"
                        << "3,5";
    QTest::newRow("not like") << "[Last Name] NOT LIKE '*neil*'"
                              << "4,5,6";
}

void TestSqlDialect::queriesAgainstTable()
{
    QFETCH(QString, where);
    QFETCH(QString, ids);
    QTemporaryDir dir;
    auto db = people(dir);
    // Sorting makes singleTable false in the translation, so the same condition runs in both
    // shapes of statement. Without ORDER BY the expected list relies on rows coming in key order,
    // which is the order people() added them.
    for (const QString &order : {QString(), QStringLiteral(" ORDER BY [Id]")}) {
        auto rs = db->openRecordset(QStringLiteral("SELECT [Id], [Last Name] FROM [My People] WHERE ") + where + order);
        QStringList found;
        for (; !rs->isEOF(); rs->MoveNext())
            found << rs->Value(0).toString();
        QCOMPARE(found.join(QLatin1Char(',')), ids);
    }
}

void TestSqlDialect::rejectedStatementGivesErrorNotRows_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("no such field") << "SELECT [Nope] FROM [My People]";
    QTest::newRow("no such table") << "SELECT * FROM [Nobody]";
    QTest::newRow("syntax") << "SELECT * FROM [My People] WHERE";
    // An ESCAPE clause would call LIKE with a third argument. It has to end in an error and not in
    // a match that ignores the clause.
    QTest::newRow("escape clause") << "SELECT * FROM [My People] WHERE [Last Name] LIKE 'a' ESCAPE '!'";
    QTest::newRow("not a select") << "DELETE FROM [My People]";
}

void TestSqlDialect::rejectedStatementGivesErrorNotRows()
{
    QFETCH(QString, statement);
    QTemporaryDir dir;
    auto db = people(dir);
    // The error must come from opening the record set, before the caller has anything to move
    // through.
    QVERIFY_THROWS_EXCEPTION(DbError, db->openRecordset(statement));
    // The same database object must stay usable after the refusal. Counting through it also shows
    // that the DELETE row removed nothing.
    auto rs = db->openRecordset(QStringLiteral("My People"));
    int n = 0;
    for (; !rs->isEOF(); rs->MoveNext())
        ++n;
    QCOMPARE(n, 6); // nothing was changed
}

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "test_sqldialect.moc"

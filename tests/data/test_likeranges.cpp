/*
 * Checks index ranges for LIKE at three levels: the list computed from a pattern, the SQL that
 * carries it, and the rows a real database returns. LikeMatch is the reference: what it accepts
 * must lie inside the ranges and must come back from the query. The sample texts feed both the
 * pure range check and the tables built by People, so a new sample widens both. Qt Test calls a
 * function ending in _data first and then runs its partner once per row.
 */
#include "data/database.h"
#include "data/likepattern.h"
#include "data/sqldialect.h"

#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

// LIKE over an indexed text column: the ranges of the pattern's leading characters that let
// the index find the rows, and that adding them never changes which rows are found.
class TestLikeRanges : public QObject {
    Q_OBJECT
private slots:
    void prefixRanges_data();
    void prefixRanges();
    void rangesHoldEveryMatch();
    void translation_data();
    void translation();
    void sameRowsThroughTheIndex_data();
    void sameRowsThroughTheIndex();
    void searchUsesTheIndex();
};

namespace {

// The texts of tricky letters: the Kelvin sign and the long s fold to k and s.
const QStringList samples{
    "Smith", "smith", "SMITH", "\u017fmith", "Smythe", "Sm", "S", "", "Kelvin", "\u212aelvin", "kelvin",
    "O'Neil", "o'neil jr", "O'NEILL", "Oneida", "123", "1234", "12", "\u00c9mile", "\u00e9mile", "emile",
    "Zed", "zz", "a*b", "a?b", "[x]", "\uFFFC", "\u4e2d\u6587", "Stra\u00dfe", "STRASSE"};

// Ranges are half-open: with low 123 and high 124, the text 1234 is inside and 124 is not. QString
// compares by UTF-16 code unit without folding case, so every spelling needs a range of its own.
bool inRanges(const QString &text, const QList<LikeRange> &ranges)
{
    for (const LikeRange &r : ranges)
        if (text >= r.low && text < r.high)
            return true;
    return false;
}

} // namespace

void TestLikeRanges::prefixRanges_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("ranges");
    QTest::addColumn<QString>("firstLow");
    QTest::addColumn<QString>("firstHigh");
    QTest::newRow("digits: one range") << "123*" << 1 << "123" << "124";
    QTest::newRow("Smi: S s long-s, M m, I i") << "Smi*" << 12 << "SMI" << "SMJ";
    QTest::newRow("stops at 16 ways") << "O'Neil*" << 16 << "O'NEI" << "O'NEJ";
    QTest::newRow("k has the Kelvin sign") << "k*" << 3 << "K" << "L";
    QTest::newRow("stops at a wildcard") << "ab?c" << 4 << "AB" << "AC";
    QTest::newRow("stops at a set") << "a[bc]" << 2 << "A" << "B";
    QTest::newRow("leading star") << "*abc" << 0 << "" << "";
    QTest::newRow("leading set") << "[ab]c" << 0 << "" << "";
    QTest::newRow("leading digit wildcard") << "#1" << 0 << "" << "";
    QTest::newRow("empty") << "" << 0 << "" << "";
}

void TestLikeRanges::prefixRanges()
{
    QFETCH(QString, pattern);
    QFETCH(int, ranges);
    QFETCH(QString, firstLow);
    QFETCH(QString, firstHigh);
    const auto r = LikePrefixRanges(pattern);
    if (ranges == 0) {
        QVERIFY(!r);
        return;
    }
    QVERIFY(r);
    QCOMPARE(r->size(), ranges);
    QCOMPARE(r->first().low, firstLow);
    QCOMPARE(r->first().high, firstHigh);
}

void TestLikeRanges::rangesHoldEveryMatch()
{
    const QStringList patterns{"Smi*", "smith", "S*", "s?i*", "k*", "KELVIN", "O'Neil*", "o'NEIL*", "12*",
                               "\u00e9m*", "Emile", "Z*", "a[*]b", "Stra*", "\uFFFC*", "\u4e2d*"};
    for (const QString &p : patterns) {
        const auto ranges = LikePrefixRanges(p);
        QVERIFY(ranges);
        // The check goes one way. A text inside a range may fail the pattern, since ranges only
        // narrow the search, but a match outside them would be a lost row.
        for (const QString &t : samples)
            if (LikeMatch(t, p))
                QVERIFY2(inRanges(t, *ranges), qPrintable(p + QStringLiteral(" / ") + t));
    }
}

void TestLikeRanges::translation_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("ranges");
    QTest::newRow("the search") << "SELECT * FROM [People] WHERE [Name] LIKE 'ab*'" << true;
    QTest::newRow("bare name") << "SELECT * FROM People WHERE Name LIKE 'ab*'" << true;
    QTest::newRow("inside AND, parentheses") << "SELECT * FROM [People] WHERE ([Name] LIKE 'ab*') AND [Amount] > 1" << true;
    // NOT here negates the finished comparison, so the LIKE under it can still take ranges,
    // whereas NOT LIKE in the next row cannot.
    QTest::newRow("NOT before") << "SELECT * FROM [People] WHERE NOT [Name] LIKE 'ab*'" << true;
    QTest::newRow("NOT LIKE") << "SELECT * FROM [People] WHERE [Name] NOT LIKE 'ab*'" << false;
    QTest::newRow("not an indexed column") << "SELECT * FROM [People] WHERE [Notes] LIKE 'ab*'" << false;
    QTest::newRow("pattern joined on") << "SELECT * FROM [People] WHERE [Name] LIKE 'ab' & '*'" << false;
    // LIKE and = share one precedence level and group from the left, so the left side of LIKE is
    // the result of 1 = [Name] and not the column.
    QTest::newRow("compared before") << "SELECT * FROM [People] WHERE 1 = [Name] LIKE 'ab*'" << false;
    QTest::newRow("leading wildcard") << "SELECT * FROM [People] WHERE [Name] LIKE '*ab'" << false;
}

void TestLikeRanges::translation()
{
    QFETCH(QString, statement);
    QFETCH(bool, ranges);
    const TranslatedStatement plain = TranslateSql(statement);
    const LikeIndexColumns index{QStringLiteral("\"People\""),
                                 [](const QString &c) { return c.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0; }};
    const TranslatedStatement t = TranslateSql(statement, &index);
    QCOMPARE(t.likeRanges, ranges);
    QCOMPARE(t.singleTable, plain.singleTable);
    if (!ranges) {
        QCOMPARE(t.sql, plain.sql);
        return;
    }
    QVERIFY2(t.sql.contains(QLatin1String(">= 'AB' COLLATE BINARY AND ")), qPrintable(t.sql));
    QVERIFY2(t.sql.contains(QLatin1String("< 'ac' COLLATE BINARY)")), qPrintable(t.sql));
    QVERIFY(t.where.contains(QLatin1String("COLLATE BINARY")));
}

namespace {

struct People {
    // Declared before db so that it is destroyed after it: the database is closed before its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

    explicit People(bool index)
    {
        db = Database::CreateDatabase(dir.filePath(QStringLiteral("people.db")), QStringLiteral("People"),
                                      {{QStringLiteral("Name"), FieldType::Text, 40},
                                       {QStringLiteral("Amount"), FieldType::Long, 0},
                                       {QStringLiteral("Notes"), FieldType::Memo, 0}});
        if (index) {
            db->createIndex(QStringLiteral("People"), QStringLiteral("ByName"), {QStringLiteral("Name")});
            db->createIndex(QStringLiteral("People"), QStringLiteral("ByAmount"), {QStringLiteral("Amount")});
            db->createIndex(QStringLiteral("People"), QStringLiteral("ByNotes"), {QStringLiteral("Notes")});
        }
        int n = 0;
        for (const QString &s : samples)
            db->Execute(QStringLiteral("INSERT INTO [People] VALUES (?, ?, ?)"), {s, ++n * 7, s});
        // A null name must match no pattern, not even a lone star, while its Amount of 123 gives
        // the numeric searches a row besides the multiples of 7.
        db->Execute(QStringLiteral("INSERT INTO [People] VALUES (NULL, 123, '123')"));
    }

    QStringList found(const QString &column, const QString &pattern, bool backwards = false)
    {
        // The two-argument arg() fills both places in one pass, so a percent sign inside the
        // pattern is not taken for a place marker. Quotes are doubled to stay inside the SQL
        // literal.
        auto rs = db->openRecordset(QStringLiteral("SELECT * FROM [People] WHERE %1 LIKE '%2'")
                                        .arg(BracketName(column), QString(pattern).replace(u'\'', QLatin1String("''"))));
        QStringList out;
        if (backwards) {
            // MoveLast is kept away from an empty set. Prepending turns the backward walk into
            // forward order, so both directions can be compared with the same list.
            if (rs->isEOF())
                return out;
            for (rs->MoveLast(); !rs->isBOF(); rs->MovePrevious())
                out.prepend(rs->Text(rs->fieldIndex(column)));
            return out;
        }
        for (; !rs->isEOF(); rs->MoveNext())
            out << rs->Text(rs->fieldIndex(column));
        return out;
    }
};

} // namespace

void TestLikeRanges::sameRowsThroughTheIndex_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("pattern");
    for (const char *p : {"Smi*", "s*", "k*", "O'Neil*", "o'neil*", "12*", "\u00e9*", "E*", "a[*]*", "Stra*", "*", "\u4e2d*"}) {
        QTest::addRow("Name %s", p) << "Name" << QString::fromUtf8(p);
        QTest::addRow("Notes %s", p) << "Notes" << QString::fromUtf8(p);
    }
    // Numbers are matched by their text: 12* should find 126, which is the 18th sample's 18 * 7,
    // and the 123 of the row without a name.
    QTest::newRow("Amount 12*") << "Amount" << "12*";
    QTest::newRow("Amount 1*") << "Amount" << "1*";
}

void TestLikeRanges::sameRowsThroughTheIndex()
{
    QFETCH(QString, column);
    QFETCH(QString, pattern);
    People indexed(true);
    People plain(false);
    // The lists are compared in order too, although the statement has no ORDER BY, so finding rows
    // through an index must not change the order of the record set.
    const QStringList expected = plain.found(column, pattern);
    QCOMPARE(indexed.found(column, pattern), expected);
    QCOMPARE(indexed.found(column, pattern, true), expected);
    // The ground truth, row by row.
    QStringList truth;
    auto rs = plain.db->openRecordset(QStringLiteral("People"));
    for (; !rs->isEOF(); rs->MoveNext())
        if (!rs->IsNull(rs->fieldIndex(column)) && LikeMatch(rs->Text(rs->fieldIndex(column)), pattern))
            truth << rs->Text(rs->fieldIndex(column));
    QCOMPARE(expected, truth);
}

void TestLikeRanges::searchUsesTheIndex()
{
    People p(true);
    const QString statement = QStringLiteral("SELECT * FROM [People] WHERE [Name] LIKE 'Smi*'");
    const LikeIndexColumns index{QStringLiteral("\"People\""), [](const QString &c) { return c == QLatin1String("Name"); }};
    const TranslatedStatement t = TranslateSql(statement, &index);
    // The form the record set moves by: rows in key order from a key on.
    const QByteArray keyed = QStringLiteral("EXPLAIN QUERY PLAN SELECT _rowid_, * FROM %1 WHERE (%2) AND _rowid_ >= 0 ORDER BY _rowid_")
                                 .arg(t.table, t.where).toUtf8();
    // The _rowid_ condition and order offer the planner a plain walk through the table that needs
    // no sort; the test requires that it still picks the name index.
    sqlite3_stmt *st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(p.db->handle(), keyed.constData(), -1, &st, nullptr), SQLITE_OK);
    QString plan;
    while (sqlite3_step(st) == SQLITE_ROW)
        plan += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))) + u'\n';
    sqlite3_finalize(st);
    QVERIFY2(plan.contains(QLatin1String("INDEX ByName")), qPrintable(plan));
    QCOMPARE(p.found(QStringLiteral("Name"), QStringLiteral("Smi*")),
             (QStringList{"Smith", "smith", "SMITH", "\u017fmith"}));
}

QTEST_GUILESS_MAIN(TestLikeRanges)
#include "test_likeranges.moc"

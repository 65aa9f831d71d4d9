#include "query/queryresultmodel.h"

#include <QTest>

// The search result's records: what goes in comes out, cell for cell, at a fraction of the
// memory that lists of strings would take.
class TestQueryResultModel : public QObject {
    Q_OBJECT
private slots:
    void cellsComeBackAsStored();
    void deletedRecordsLeaveTheOthersInPlace();
    void millionRecordsCostLessThanTwiceTheirText();
};

static QList<QueryColumn> columns(int n)
{
    QList<QueryColumn> c;
    for (int i = 0; i < n; ++i)
        c.append(QueryColumn{QStringLiteral("C%1").arg(i)});
    return c;
}

void TestQueryResultModel::cellsComeBackAsStored()
{
    QueryResultModel m;
    m.reset(columns(4));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString huge(3 << 20, QLatin1Char('x')); // larger than a storage block
    const QString cut(200, QChar(0x00E9));         // a length that needs two length bytes
    const QList<QStringList> rows{{"1", "O'Hara", "", "/a/b.tif"},
        {emoji, QString(QChar(0)) + "nul", "\t", cut},
        {"short"}, // missing cells read as empty
        {"2", huge, "x", "y"},
        {"3", "after the big one", "", "z"}};
    m.appendRows(rows.mid(0, 2));
    m.appendRows(rows.mid(2));
    QCOMPARE(m.recordCount(), 5);
    QCOMPARE(m.rowCount(), 6); // the empty last row
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c)
            QCOMPARE(m.cellText(r, c), rows[r].value(c));
    QCOMPARE(m.data(m.index(5, 0), Qt::DisplayRole).toString(), QString());
    QCOMPARE(m.cellText(0, 4), QString());
    QCOMPARE(m.cellText(-1, 0), QString());

    m.reset(columns(1));
    QCOMPARE(m.recordCount(), 0);
    QCOMPARE(m.rowCount(), 1);
}

void TestQueryResultModel::deletedRecordsLeaveTheOthersInPlace()
{
    QueryResultModel m;
    m.reset(columns(2));
    QList<QStringList> rows;
    for (int i = 0; i < 10; ++i)
        rows << QStringList{QString::number(i), QStringLiteral("row %1").arg(i)};
    m.appendRows(rows);
    m.removeDataRows(2, 3);
    m.removeDataRows(100, 1); // past the end: nothing
    m.removeDataRows(6, 5);   // cut at the end
    QStringList left;
    for (int r = 0; r < m.recordCount(); ++r)
        left << m.cellText(r, 1);
    QCOMPARE(left, (QStringList{"row 0", "row 1", "row 5", "row 6", "row 7", "row 8"}));
    m.appendRows({{QStringLiteral("10"), QStringLiteral("row 10")}});
    QCOMPARE(m.cellText(6, 1), QStringLiteral("row 10"));
}

void TestQueryResultModel::millionRecordsCostLessThanTwiceTheirText()
{
    // Columns as the letters of an archive have them: a number, a name, a date, a path.
    QueryResultModel m;
    m.reset(columns(4));
    qsizetype text = 0;
    QList<QStringList> batch;
    for (int i = 0; i < 1000000; ++i) {
        batch << QStringList{QString::number(i), QStringLiteral("Smith %1").arg(i % 997),
            QStringLiteral("1997-03-04"),
            QStringLiteral("/archive/scans/%1/IMG%2.TIF").arg(i / 1000).arg(i, 6, 10, QLatin1Char('0'))};
        for (const QString &c : batch.last())
            text += c.toUtf8().size();
        if (batch.size() == 200) {
            m.appendRows(batch);
            batch.clear();
        }
    }
    m.appendRows(batch);
    QCOMPARE(m.recordCount(), 1000000);
    QCOMPARE(m.cellText(999999, 3), QStringLiteral("/archive/scans/999/IMG999999.TIF"));
    QVERIFY2(m.storedBytes() < 2 * text, qPrintable(QStringLiteral("%1 bytes for %2 bytes of text").arg(m.storedBytes()).arg(text)));
}

QTEST_GUILESS_MAIN(TestQueryResultModel)
#include "test_queryresultmodel.moc"

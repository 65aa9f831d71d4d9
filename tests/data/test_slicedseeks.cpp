#include "data/database.h"
#include "data/recordset.h"

#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

// A keyed record set whose filter must read far through a table gives the caller's thread
// back between slices of the read. Slicing must not change which rows are found or their
// order, in either direction, with dense, sparse and negative keys, and the pump between
// slices may read the same database.
class TestSlicedSeeks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void walksFindTheSameRows_data();
    void walksFindTheSameRows();
    void pumpMayReadTheSameDatabase();
    void nothingFoundEndsEmpty();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Keys of the rows that match "Match*": slice borders (4096 rows), the first and last rows,
// and keys far beyond the dense range.
static const QList<qint64> kMatchKeys = {-5, 1, 4095, 4096, 4097, 8192, 19999, qint64(1) << 40, qint64(1) << 62};

void TestSlicedSeeks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("sliced.db"));
    std::unique_ptr<Database> db = Database::CreateDatabase(m_path, QStringLiteral("Letters"),
        {{QStringLiteral("LetterNo"), FieldType::Long, 0},
            {QStringLiteral("Sender"), FieldType::Text, 20}});
    sqlite3 *h = db->handle();
    QCOMPARE(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt *ins = nullptr;
    QCOMPARE(sqlite3_prepare_v2(h, "INSERT INTO Letters(_rowid_, LetterNo, Sender) VALUES (?1, ?1, ?2)", -1, &ins,
                 nullptr),
        SQLITE_OK);
    QList<qint64> keys = kMatchKeys;
    for (qint64 k = 1; k <= 20000; ++k)
        if (!keys.contains(k))
            keys << k;
    for (const qint64 k : keys) {
        const QByteArray sender = kMatchKeys.contains(k) ? QByteArrayLiteral("Match") : QByteArrayLiteral("Other");
        sqlite3_bind_int64(ins, 1, k);
        sqlite3_bind_text(ins, 2, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(ins), SQLITE_DONE);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    QCOMPARE(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
}

void TestSlicedSeeks::cleanup()
{
    Recordset::setEventPump({});
}

static QList<qint64> walk(Recordset &rs, bool forward)
{
    QList<qint64> seen;
    if (forward) {
        for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
            seen << rs.Value(0).toLongLong();
    } else {
        for (rs.MoveLast(); !rs.isBOF(); rs.MovePrevious())
            seen << rs.Value(0).toLongLong();
    }
    return seen;
}

void TestSlicedSeeks::walksFindTheSameRows_data()
{
    QTest::addColumn<bool>("sliced");
    QTest::addColumn<bool>("forward");
    QTest::newRow("plain forward") << false << true;
    QTest::newRow("plain backward") << false << false;
    QTest::newRow("sliced forward") << true << true;
    QTest::newRow("sliced backward") << true << false;
}

void TestSlicedSeeks::walksFindTheSameRows()
{
    QFETCH(bool, sliced);
    QFETCH(bool, forward);
    int pumped = 0;
    if (sliced) // a slice of 0 ms: every read that is not over at once goes in slices
        Recordset::setEventPump([&] { ++pumped; }, 0);
    auto db = Database::open(m_path);
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Letters WHERE Sender LIKE 'Match*'"));
    QList<qint64> expected = kMatchKeys;
    if (!forward)
        std::reverse(expected.begin(), expected.end());
    QCOMPARE(walk(*rs, forward), expected);
    if (sliced)
        QVERIFY2(pumped > 2, qPrintable(QStringLiteral("pump called %1 times").arg(pumped)));

    // Turning round in the middle: forward three, back one.
    rs->MoveFirst();
    rs->MoveNext();
    rs->MoveNext();
    rs->MovePrevious();
    QCOMPARE(rs->Value(0).toLongLong(), kMatchKeys.at(1));
    // A record changed to match no more is gone for the walk; the rest stays in order.
    rs->MoveNext(); // 4095
    rs->Edit();
    rs->setValue(1, QStringLiteral("Changed"));
    rs->Update();
    QList<qint64> rest = kMatchKeys;
    rest.removeAll(4095);
    if (!forward)
        std::reverse(rest.begin(), rest.end());
    QCOMPARE(walk(*rs, forward), rest);

    auto back = db->openRecordset(QStringLiteral("SELECT * FROM Letters WHERE LetterNo = 4095"));
    back->Edit();
    back->setValue(1, QStringLiteral("Match"));
    back->Update();
}

void TestSlicedSeeks::pumpMayReadTheSameDatabase()
{
    auto db = Database::open(m_path);
    int readsInPump = 0;
    Recordset::setEventPump(
        [&] {
            auto other = db->openRecordset(QStringLiteral("SELECT * FROM Letters WHERE LetterNo = 20000"));
            QVERIFY(!other->isEOF());
            readsInPump += other->Value(0).toLongLong() == 20000;
        },
        0);
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Letters WHERE Sender LIKE 'Match*'"));
    QCOMPARE(walk(*rs, true), kMatchKeys);
    QVERIFY(readsInPump > 0);
}

void TestSlicedSeeks::nothingFoundEndsEmpty()
{
    int pumped = 0;
    Recordset::setEventPump([&] { ++pumped; }, 0);
    auto db = Database::open(m_path);
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Letters WHERE Sender LIKE 'Nobody*'"));
    QVERIFY(rs->isBOF() && rs->isEOF());
    QVERIFY(pumped > 0);
    rs->MoveLast();
    QVERIFY(rs->isBOF() && rs->isEOF());
}

QTEST_GUILESS_MAIN(TestSlicedSeeks)
#include "test_slicedseeks.moc"

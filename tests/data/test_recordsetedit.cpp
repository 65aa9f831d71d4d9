/*
 * Tests record changes through a record set on a real file, each test in a temporary directory of
 * its own. A change follows one path: AddNew or Edit begins it, setValue fills in fields, and
 * Update stores it or CancelUpdate drops it. Results are read back in ways that bypass the editing
 * record set where it matters, such as plain SQLite calls or a reopened database. The executable
 * has two roles, chosen in main by an environment variable: it runs the tests, or it is the child
 * process that stores one change and is killed.
 */
#include "data/database.h"
#include "data/sqldialect.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <thread>

// Changing records: add, edit, update, delete, type checks, index seek and durability of a
// committed update.
class TestRecordsetEdit : public QObject {
    Q_OBJECT
private slots:
    void addEditDelete();
    void deleteLeavesNoCurrentRowUntilMove();
    void typeMismatchStoresNothing_data();
    void typeMismatchStoresNothing();
    void valuesAreStoredInTheirKind_data();
    void valuesAreStoredInTheirKind();
    void selectSetIsUpdatableAndSeesNewRows();
    void readOnlyDatabaseRefusesChanges();
    void fullDiskLosesNoStoredRecord();
    void indexSeek_data();
    void indexSeek();
    void updateSurvivesKilledProcess_data();
    void updateSurvivesKilledProcess();
};

// The database object returned here is dropped at once; only the path is handed on, and each test
// opens its own connection in the mode it needs. Tests rely on the field order, with LetterNo at 0
// and Sender at 1, and on Sender's limit of 10 characters. The caller's directory must outlive the
// path.
static QString lettersDb(QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("letters.db"));
    Database::CreateDatabase(path, QStringLiteral("Letters"),
        {{QStringLiteral("LetterNo"), FieldType::Long, 0},
            {QStringLiteral("Sender"), FieldType::Text, 10},
            {QStringLiteral("Received"), FieldType::Date, 0},
            {QStringLiteral("Urgent"), FieldType::Boolean, 0},
            {QStringLiteral("Pages"), FieldType::Byte, 0},
            {QStringLiteral("Fee"), FieldType::Currency, 0},
            {QStringLiteral("Imagefile"), FieldType::Text, 100}});
    return path;
}

static int countRows(Database &db, const QString &table)
{
    auto rs = db.openRecordset(QStringLiteral("SELECT Count(*) FROM %1").arg(BracketName(table)));
    return rs->Value(0).toInt();
}

void TestRecordsetEdit::addEditDelete()
{
    QTemporaryDir dir;
    auto db = Database::open(lettersDb(dir));
    auto rs = db->openRecordset(QStringLiteral("Letters"));
    QVERIFY(rs->isBOF() && rs->isEOF());
    for (int i = 1; i <= 3; ++i) {
        rs->AddNew();
        rs->setValue(QStringLiteral("LetterNo"), i);
        rs->setValue(QStringLiteral("Sender"), QStringLiteral("S%1").arg(i));
        QCOMPARE(rs->Value(0).toInt(), i); // the value being added is readable
        rs->Update();
        QCOMPARE(rs->Value(0).toInt(), i); // and the new row is current
    }
    rs->MoveFirst();
    rs->MoveNext();
    rs->Edit();
    rs->setValue(1, QStringLiteral("Changed"));
    rs->Update();
    QCOMPARE(rs->Value(1).toString(), QStringLiteral("Changed"));
    QCOMPARE(rs->Value(0).toInt(), 2);

    // Update has ended the edit, so a value set now belongs to no pending change and must be
    // refused.
    QVERIFY_THROWS_EXCEPTION(DbError, rs->setValue(1, QStringLiteral("x"))); // no AddNew/Edit
    rs->Edit();
    rs->setValue(1, QStringLiteral("Dropped"));
    rs->CancelUpdate();
    QCOMPARE(rs->Value(1).toString(), QStringLiteral("Changed"));

    auto other = db->openRecordset(QStringLiteral("SELECT [Sender] FROM [Letters] WHERE [LetterNo] = 2"));
    QCOMPARE(other->Value(0).toString(), QStringLiteral("Changed"));
    QCOMPARE(countRows(*db, QStringLiteral("Letters")), 3);
}

void TestRecordsetEdit::deleteLeavesNoCurrentRowUntilMove()
{
    QTemporaryDir dir;
    auto db = Database::open(lettersDb(dir));
    for (int i = 1; i <= 3; ++i)
        db->Execute(QStringLiteral("INSERT INTO [Letters] ([LetterNo]) VALUES (?)"), {i});
    auto rs = db->openRecordset(QStringLiteral("Letters"));
    rs->MoveNext();
    // Row 2 is deleted from the middle. The position stays in the gap it leaves: there is no row
    // to read, yet neither end of the set is reached, and a move forwards goes on to 3.
    rs->Delete();
    QVERIFY(!rs->hasCurrent());
    QVERIFY(!rs->isEOF() && !rs->isBOF());
    QVERIFY_THROWS_EXCEPTION(DbError, rs->Value(0));
    rs->MoveNext();
    QCOMPARE(rs->Value(0).toInt(), 3);
    rs->MovePrevious();
    QCOMPARE(rs->Value(0).toInt(), 1);
    // Deleting the last row, 3, leaves a gap with nothing after it, so MoveNext reaches the end,
    // and stepping back from there lands on 1, the only row left.
    rs->MoveLast();
    rs->Delete();
    rs->MoveNext();
    QVERIFY(rs->isEOF());
    rs->MovePrevious();
    QCOMPARE(rs->Value(0).toInt(), 1);
    QCOMPARE(countRows(*db, QStringLiteral("Letters")), 1);
}

void TestRecordsetEdit::typeMismatchStoresNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("letters in long") << "LetterNo" << QVariant(QStringLiteral("12a"));
    // A Long is a signed 32-bit number with 2147483647 as its largest value, so this text is a
    // valid number that still does not fit.
    QTest::newRow("long too big") << "LetterNo" << QVariant(QStringLiteral("3000000000"));
    QTest::newRow("invalid date") << "Received" << QVariant(QStringLiteral("2/30/97"));
    QTest::newRow("words as date") << "Received" << QVariant(QStringLiteral("soon"));
    QTest::newRow("text too long") << "Sender" << QVariant(QStringLiteral("elevenchars"));
    QTest::newRow("byte out of range") << "Pages" << QVariant(256);
    QTest::newRow("yes/no") << "Urgent" << QVariant(QStringLiteral("maybe"));
    QTest::newRow("currency") << "Fee" << QVariant(QStringLiteral("ten"));
}

void TestRecordsetEdit::typeMismatchStoresNothing()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QTemporaryDir dir;
    auto db = Database::open(lettersDb(dir));
    db->Execute(QStringLiteral("INSERT INTO [Letters] ([LetterNo], [Sender]) VALUES (1, 'Before')"));
    auto rs = db->openRecordset(QStringLiteral("Letters"));

    // An edit that sets a good value first and a bad one second stores neither.
    rs->Edit();
    rs->setValue(QStringLiteral("Sender"), QStringLiteral("After"));
    // The refusal is expected from Update, not from this call, which stands outside the try block.
    // When the field is Sender itself, the bad value simply replaces After.
    rs->setValue(field, value);
    try {
        rs->Update();
        QFAIL("stored a value that does not fit");
    } catch (const DbError &e) {
        QVERIFY(e.isTypeMismatch());
        QVERIFY2(e.text().contains(field), qPrintable(e.text()));
    }
    rs->CancelUpdate();
    QCOMPARE(rs->Value(QStringLiteral("Sender")).toString(), QStringLiteral("Before"));

    // The same rule holds for a new record: the good Imagefile beside the bad value must not leave
    // a partial row behind, so the count stays 1.
    rs->AddNew();
    rs->setValue(QStringLiteral("Imagefile"), QStringLiteral("/x.tif"));
    rs->setValue(field, value);
    QVERIFY_THROWS_EXCEPTION(DbError, rs->Update());
    rs->CancelUpdate();
    QCOMPARE(countRows(*db, QStringLiteral("Letters")), 1);
    auto check = db->openRecordset(QStringLiteral("SELECT [Sender] FROM [Letters]"));
    QCOMPARE(check->Value(0).toString(), QStringLiteral("Before"));
}

void TestRecordsetEdit::valuesAreStoredInTheirKind_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("date m/d/y") << "Received" << QVariant(QStringLiteral("3/4/97")) << QVariant(QStringLiteral("1997-03-04"));
    QTest::newRow("QDate") << "Received" << QVariant(QDate(2001, 2, 3)) << QVariant(QStringLiteral("2001-02-03"));
    QTest::newRow("number text") << "LetterNo" << QVariant(QStringLiteral(" 42 ")) << QVariant(qlonglong(42));
    // Blank text in a number field means no value and becomes null, while the next two rows show
    // that a text field keeps empty and null apart.
    QTest::newRow("blank number is null") << "LetterNo" << QVariant(QStringLiteral("  ")) << QVariant();
    QTest::newRow("empty text stays empty") << "Sender" << QVariant(QStringLiteral("")) << QVariant(QStringLiteral(""));
    QTest::newRow("null text") << "Sender" << QVariant() << QVariant();
    QTest::newRow("yes") << "Urgent" << QVariant(QStringLiteral("True")) << QVariant(qlonglong(-1));
    // Currency keeps four decimals, so 12.34567 is rounded up to 12.3457.
    QTest::newRow("currency rounds") << "Fee" << QVariant(QStringLiteral("12.34567")) << QVariant(12.3457);
    QTest::newRow("full-length text") << "Sender" << QVariant(QStringLiteral("tencharsok")) << QVariant(QStringLiteral("tencharsok"));
}

void TestRecordsetEdit::valuesAreStoredInTheirKind()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    QTemporaryDir dir;
    auto db = Database::open(lettersDb(dir));
    auto rs = db->openRecordset(QStringLiteral("Letters"));
    rs->AddNew();
    rs->setValue(field, value);
    rs->Update();
    // Read through plain SQLite so that what is in the file is checked, not the layer's view.
    sqlite3_stmt *st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db->handle(), QStringLiteral("SELECT \"%1\" FROM Letters").arg(field).toUtf8().constData(),
                 -1, &st, nullptr),
        SQLITE_OK);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    // The storage class SQLite reports picks the type of the result, so a number kept as text
    // would come back as a string. A null matches no branch and leaves got invalid, which is what
    // the rows expecting QVariant() compare with.
    const int type = sqlite3_column_type(st, 0);
    QVariant got;
    if (type == SQLITE_INTEGER)
        got = qlonglong(sqlite3_column_int64(st, 0));
    else if (type == SQLITE_FLOAT)
        got = sqlite3_column_double(st, 0);
    else if (type == SQLITE_TEXT)
        got = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    QCOMPARE(got, stored);
}

void TestRecordsetEdit::selectSetIsUpdatableAndSeesNewRows()
{
    QTemporaryDir dir;
    auto db = Database::open(lettersDb(dir));
    db->Execute(QStringLiteral("INSERT INTO [Letters] ([LetterNo], [Imagefile]) VALUES (1, '/s/it''s.tif'), (2, '/s/other.tif')"));
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM [Letters] WHERE [Imagefile] = '/s/it''s.tif'"));
    QCOMPARE(rs->Value(0).toInt(), 1);
    rs->AddNew();
    rs->setValue(QStringLiteral("LetterNo"), 7);
    rs->setValue(QStringLiteral("Imagefile"), QStringLiteral("/s/it's.tif"));
    rs->Update();
    // The new row meets the WHERE condition and so has joined the open set at its end. Row 2, with
    // the other file, is filtered out, so stepping back goes from 7 to 1 and then off the front.
    rs->MoveLast();
    QCOMPARE(rs->Value(0).toInt(), 7);
    rs->MovePrevious();
    QCOMPARE(rs->Value(0).toInt(), 1);
    rs->MovePrevious();
    QVERIFY(rs->isBOF());
}

void TestRecordsetEdit::readOnlyDatabaseRefusesChanges()
{
    QTemporaryDir dir;
    const QString path = lettersDb(dir);
    auto db = Database::open(path, false, true);
    QVERIFY(db->isReadOnly());
    auto rs = db->openRecordset(QStringLiteral("Letters"));
    try {
        // The refusal must come from AddNew itself, before any value is entered. Statements run
        // through Execute take another way to the file and are checked separately below.
        rs->AddNew();
        QFAIL("added on a read-only database");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::NotUpdatable);
    }
    QVERIFY_THROWS_EXCEPTION(DbError, db->Execute(QStringLiteral("DELETE FROM [Letters]")));
}

// Records stored until the disk is full: the one that does not fit is refused with a message
// naming the database and the cause, every record stored before it is still there after the
// program ends, and once there is room again the refused one can be stored.
void TestRecordsetEdit::fullDiskLosesNoStoredRecord()
{
    QTemporaryDir dir;
    // Set up before the letters file is created so that the file lands on the limited disk, here 1
    // << 20 = 1048576 bytes. Being declared after dir, it is also destroyed before the directory
    // is removed.
    SmallDisk disk(dir.path(), 1 << 20);
    if (!disk.skipReason().isEmpty())
        QSKIP(qPrintable(disk.skipReason()));
    const QString path = lettersDb(dir);
    int stored = 0;
    QString refusal;
    {
        auto db = Database::open(path);
        auto rs = db->openRecordset(QStringLiteral("Letters"));
        QVERIFY(disk.fill());
        // Room for a few dozen records, so that some are stored before the disk is full.
        QFile filler(dir.filePath(QStringLiteral("filler")));
        // Gives back 48 * 1024 = 49152 bytes. Without them the very first record could be refused,
        // and the later count would prove little.
        QVERIFY(filler.resize(filler.size() - 48 * 1024));
        for (int i = 1; i <= 100000 && refusal.isEmpty(); ++i) {
            try {
                rs->AddNew();
                rs->setValue(QStringLiteral("LetterNo"), i);
                // The number is padded to 60 digits so that each record takes up real room; with
                // 17 characters before it and 4 after, the path has 81 and fits the field's 100.
                rs->setValue(QStringLiteral("Imagefile"), QStringLiteral("/archive/letters/%1.tif").arg(i, 60, 10, QLatin1Char('0')));
                rs->Update();
                stored = i;
            } catch (const DbError &e) {
                refusal = e.text();
                // Cancelling may fail too while the disk is full. That second error is swallowed
                // so that refusal keeps the first message and the loop can end.
                try {
                    rs->CancelUpdate();
                } catch (const DbError &) {
                }
            }
        }
    }
    QVERIFY2(!refusal.isEmpty(), "a full disk never refused a record");
    qInfo("%d records stored, then: %s", stored, qPrintable(refusal));
    QVERIFY2(refusal.contains(path) && refusal.contains(QStringLiteral("full")), qPrintable(refusal));

    disk.makeRoom();
    // The block above has closed the first connection, so this count comes from a newly opened
    // database. The loop stopped at the first refusal, which makes stored + 1 the number of the
    // refused record.
    auto db = Database::open(path);
    QCOMPARE(countRows(*db, QStringLiteral("Letters")), stored);
    auto rs = db->openRecordset(QStringLiteral("Letters"));
    rs->AddNew();
    rs->setValue(QStringLiteral("LetterNo"), stored + 1);
    rs->Update();
    QCOMPARE(countRows(*db, QStringLiteral("Letters")), stored + 1);
}

void TestRecordsetEdit::indexSeek_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expansion"); // empty: NoMatch
    QTest::newRow("exact") << "mr"
                           << "mister";
    QTest::newRow("other case") << "Mr"
                                << "mister";
    // Case folding has to reach beyond ASCII: the key ÄG must find the stored äg.
    QTest::newRow("unicode case") << "ÄG"
                                  << "Aktiengesellschaft";
    QTest::newRow("apostrophe") << "o'"
                                << "O'Neil";
    QTest::newRow("missing") << "xyz"
                             << "";
    QTest::newRow("prefix is not a match") << "m"
                                           << "";
}

void TestRecordsetEdit::indexSeek()
{
    QFETCH(QString, key);
    QFETCH(QString, expansion);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AUTOTEXT.MDB"));
    {
        auto db = Database::CreateDatabase(path, QStringLiteral("AUTOTEXT"),
            {{QStringLiteral("Code"), FieldType::Text, 12},
                {QStringLiteral("Expansion"), FieldType::Memo, 0}});
        db->createIndex(QStringLiteral("AUTOTEXT"), QStringLiteral("index1"), {QStringLiteral("Code")});
        db->Execute(QStringLiteral("INSERT INTO [AUTOTEXT] VALUES ('dr', 'doctor'), ('mr', 'mister'), "
                                   "('äg', 'Aktiengesellschaft'), ('o''', 'O''Neil')"));
    }
    // Opened read-only, as seeking needs no write access. The index is chosen by setIndex before
    // Seek uses it, and naming one that does not exist is an error.
    auto db = Database::open(path, false, true);
    auto rs = db->openRecordset(QStringLiteral("AUTOTEXT"));
    rs->setIndex(QStringLiteral("index1"));
    rs->Seek(QStringLiteral("="), key);
    QCOMPARE(rs->NoMatch(), expansion.isEmpty());
    if (!expansion.isEmpty())
        QCOMPARE(rs->Value(1).toString(), expansion);
    QVERIFY_THROWS_EXCEPTION(DbError, rs->setIndex(QStringLiteral("index2")));
}

// The child half of updateSurvivesKilledProcess: stores one change, says so, and waits to be killed.
static int childUpdate(const QString &path, const QString &mode)
{
    try {
        auto db = Database::open(path);
        auto rs = db->openRecordset(QStringLiteral("Letters"));
        if (mode == QLatin1String("add")) {
            rs->AddNew();
            rs->setValue(QStringLiteral("LetterNo"), 99);
            rs->setValue(QStringLiteral("Sender"), QStringLiteral("Killed"));
        } else {
            rs->Edit();
            rs->setValue(QStringLiteral("Sender"), QStringLiteral("Killed"));
        }
        rs->Update();
        std::fputs("stored\n", stdout);
        // Standard output to a pipe is buffered in blocks; without the flush the word would stay
        // in this process and the parent would time out waiting for it.
        std::fflush(stdout);
        // This loop is never left, so the record set and the database stay open until the kill and
        // no destructor can finish the work.
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

void TestRecordsetEdit::updateSurvivesKilledProcess_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("add new") << "add";
    QTest::newRow("edit") << "edit";
}

void TestRecordsetEdit::updateSurvivesKilledProcess()
{
    QFETCH(QString, mode);
    QTemporaryDir dir;
    const QString path = lettersDb(dir);
    {
        auto db = Database::open(path);
        db->Execute(QStringLiteral("INSERT INTO [Letters] ([LetterNo], [Sender]) VALUES (1, 'Alive')"));
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child is this same executable; main splits the value at the bar into path and mode.
    // Using the environment leaves the argument list to Qt Test.
    env.insert(QStringLiteral("PAPYRION_CHILD_UPDATE"), path + QLatin1Char('|') + mode);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(30000));
    // The kill must come after this word: it shows that Update has returned, and only a change
    // reported as stored has to survive.
    QCOMPARE(child.readLine().trimmed(), QByteArray("stored"));
    child.kill(); // SIGKILL: no destructors, no close of the database
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    auto db = Database::open(path);
    auto rs = db->openRecordset(QStringLiteral("SELECT [LetterNo], [Sender] FROM [Letters] WHERE [Sender] = 'Killed'"));
    QVERIFY(!rs->isEOF());
    QCOMPARE(rs->Value(0).toInt(), mode == QLatin1String("add") ? 99 : 1);
}

int main(int argc, char **argv)
{
    // Checked before Qt Test starts; otherwise the child would run the whole suite and start
    // children of its own.
    const QByteArray child = qgetenv("PAPYRION_CHILD_UPDATE");
    if (!child.isEmpty()) {
        const QList<QByteArray> parts = child.split('|');
        return childUpdate(QString::fromUtf8(parts.value(0)), QString::fromUtf8(parts.value(1)));
    }
    QCoreApplication app(argc, argv);
    // Numbers and dates given as text are read under the program's locale; the rows here write
    // them the C locale's way, whatever the machine's locale is.
    QLocale::setDefault(QLocale::c());
    TestRecordsetEdit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_recordsetedit.moc"

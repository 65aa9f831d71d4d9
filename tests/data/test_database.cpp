/*
 * Checks opening, creating, reading and walking databases through real SQLite files, and the
 * mapping of declared column types to field definitions without a file. Tests that touch the disk
 * make their own QTemporaryDir, so no state passes from one test to the next and their order does
 * not matter. Most of the letter tests follow one path: makeLetters() builds and closes a file,
 * Database::open() reopens it, and openRecordset() gives the cursor whose position and values are
 * compared. Failures are expected as DbError, judged by its kind and often by whether its text
 * names the path.
 */
#include "data/database.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Opening, table and field definitions, movement and values.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    // QTest runs a private slot as a test, except that a slot ending in _data runs before its
    // namesake and fills the table of rows. The test body then runs once per row, with a fresh
    // temporary directory where it needs one.
    void openRefusesWhatIsNotADatabase_data();
    void openRefusesWhatIsNotADatabase();
    void damagedDatabaseGivesReadableError();
    void tablesInDatabaseOrderWithoutInternalOnes();
    void tableLookupIgnoresCase();
    void typeMapping_data();
    void typeMapping();
    void createDatabaseRoundTripsFieldDefinitions();
    void createDatabaseNeverOverwrites();
    void movementRules_data();
    void movementRules();
    void emptySetIsAtBothEnds_data();
    void emptySetIsAtBothEnds();
    void nullIsNotEmptyText();
    void utf8IsTheSameTextAsText();
    void snapshotKeepsPositionWhenMovingBack();
    void lockedDatabaseGivesLockedError();
    void namedPipeIsRefusedAtOnce();
    void interruptedWriterIsPlayedBackOnReadOnlyOpen();
    void recordSetsOverEveryShape_data();
    void recordSetsOverEveryShape();

private:
    // Kept out of the slots section, because QTest would otherwise see a private slot here; this
    // is a helper that tests call themselves.
    QString makeLetters(QTemporaryDir &dir, int rows);
};

// QVERIFY returns from this helper alone when the file cannot be opened, so the calling test
// carries on with the failure already recorded. The QFile destructor closes the file, which puts
// the bytes on disk before the caller opens the path again.
static void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestDatabase::openRefusesWhatIsNotADatabase_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("says");

    // The length must be given because the text starts with a NUL and would otherwise count as
    // empty: 4 bytes, 15 letters and a closing NUL make 20, and the padding brings it to 220.
    const QByteArray jet = QByteArray("\0\x01\0\0Standard Jet DB\0", 20) + QByteArray(200, '\0');
    // A null QByteArray means that no file is written, while QByteArray("") in the next row is
    // empty but not null, so that row does create a file of zero bytes. The test body tells them
    // apart with isNull(); isEmpty() would merge the two cases.
    QTest::newRow("missing") << QByteArray() << int(DbError::Kind::NoSuchFile) << "does not exist";
    QTest::newRow("empty") << QByteArray("") << int(DbError::Kind::NotADatabase) << "is empty; it is not a database";
    QTest::newRow("text") << QByteArray("Name,Imagefile\nSmith,/scans/a.tif\n") << int(DbError::Kind::NotADatabase)
                          << "is not a database: it is a text file";
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << int(DbError::Kind::NotADatabase)
                         << "is not a database: it is a PNG image";
    QTest::newRow("other engine") << jet << int(DbError::Kind::NotADatabase)
                                  << "is not a database: it is a database of another engine";
    // Here the 16-byte SQLite signature is right but the file stops after 19 bytes, well short of
    // the 100-byte header. That makes it a damaged database, not a foreign file, hence the
    // different kind.
    QTest::newRow("cut short") << QByteArray("SQLite format 3\0abc", 19) << int(DbError::Kind::Damaged) << "is damaged";
}

void TestDatabase::openRefusesWhatIsNotADatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(QString, says);
    QTemporaryDir dir;
    // The file name is the same for each row, so the differing answers have to come from the
    // content and not from the suffix.
    const QString path = dir.filePath(QStringLiteral("LETTERS.MDB"));
    if (!content.isNull())
        writeFile(path, content);
    try {
        Database::open(path);
        QFAIL("opened");
    } catch (const DbError &e) {
        // The column holds an int, so the enum is cast on both sides: when the row is made and
        // here. The text must carry both the path and the reason, since a user sees that text and
        // not the kind.
        QCOMPARE(int(e.kind()), kind);
        QVERIFY2(e.text().contains(path), qPrintable(e.text()));
        QVERIFY2(e.text().contains(says), qPrintable(e.text()));
    }
    if (!content.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content); // nothing written into a file that is not ours
    }
}

void TestDatabase::damagedDatabaseGivesReadableError()
{
    QTemporaryDir dir;
    const QString path = makeLetters(dir, 50);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The first 100 bytes are the SQLite file header and stay intact, so the file still passes as
    // a database. Everything after them, starting with the page structure of the first page, is
    // overwritten.
    for (qsizetype i = 100; i < bytes.size(); ++i)
        bytes[i] = char(0xA5);
    // readAll() left the position at the end; without the seek the garbage would be appended and
    // the good pages would stay in place. The length does not change, and close() flushes the
    // bytes before the database is opened.
    f.seek(0);
    f.write(bytes);
    f.close();
    try {
        // The damage may be noticed while opening or not until the table is read, so both calls
        // stand inside the try and either may throw.
        auto db = Database::open(path);
        db->openRecordset(QStringLiteral("Letters"));
        QFAIL("damaged file read");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Damaged);
        QVERIFY(e.text().contains(path));
    }
}

// Builds the four-column Letters table with the given number of rows and returns its path. The
// handle goes out of scope on return, so callers open the file afresh. Columns are addressed by
// position elsewhere: 0 is LetterNo, 3 is Imagefile.
QString TestDatabase::makeLetters(QTemporaryDir &dir, int rows)
{
    const QString path = dir.filePath(QStringLiteral("letters.db"));
    auto db = Database::CreateDatabase(path, QStringLiteral("Letters"),
        {{QStringLiteral("LetterNo"), FieldType::Long, 0},
            {QStringLiteral("Sender"), FieldType::Text, 40},
            {QStringLiteral("Received"), FieldType::Date, 0},
            {QStringLiteral("Imagefile"), FieldType::Text, 200}});
    // LetterNo runs from 1 to rows, and with 0 rows the table stays empty. The day is 1 + i % 28,
    // padded to two digits, so it stays within 01 to 28: row 1 gets 1997-01-02, row 27 gets
    // 1997-01-28 and row 28 gets 1997-01-01.
    for (int i = 1; i <= rows; ++i)
        db->Execute(QStringLiteral("INSERT INTO [Letters] VALUES (?, ?, ?, ?)"),
            {i, QStringLiteral("Sender %1").arg(i), QStringLiteral("1997-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                QStringLiteral("/scans/%1.tif").arg(i)});
    return path;
}

void TestDatabase::tablesInDatabaseOrderWithoutInternalOnes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.db"));
    // The names are chosen so that creation order (Zeta, Alpha, msysLower) differs from
    // alphabetical order. AUTOINCREMENT makes SQLite add its own sqlite_sequence table, which must
    // not be listed, and neither must the view; msysLower is an ordinary table and must be.
    auto db = Database::CreateDatabase(path, QStringLiteral("Zeta"), {{QStringLiteral("a"), FieldType::Long, 0}});
    db->Execute(QStringLiteral("CREATE TABLE [Alpha] (id INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT(5))"));
    db->Execute(QStringLiteral("CREATE TABLE [msysLower] (c MEMO)"));
    db->Execute(QStringLiteral("CREATE VIEW [NotATable] AS SELECT * FROM [Zeta]"));
    db->Execute(QStringLiteral("INSERT INTO [Alpha] (b) VALUES ('x')")); // fills sqlite_sequence
    // Closes the first connection, so the list below is read from the file and not from anything
    // the creating handle remembers.
    db.reset();
    auto again = Database::open(path);
    QCOMPARE(again->tableNames(), (QStringList{"Zeta", "Alpha", "msysLower"}));
    const QList<TableDef> defs = again->tableDefs();
    QCOMPARE(defs.size(), 3);
    QCOMPARE(defs.at(1).Name, QStringLiteral("Alpha"));
    QCOMPARE(defs.at(1).fieldCount(), 2);
}

void TestDatabase::tableLookupIgnoresCase()
{
    QTemporaryDir dir;
    auto db = Database::open(makeLetters(dir, 0));
    // The lookup ignores case but the definition keeps the spelling stored in the database. Field
    // lookup follows the same rule, and the index counts from zero, so the fourth column gives 3.
    const TableDef t = db->tableDef(QStringLiteral("LETTERS"));
    QCOMPARE(t.Name, QStringLiteral("Letters"));
    QCOMPARE(t.fieldIndex(QStringLiteral("IMAGEFILE")), 3);
    try {
        db->tableDef(QStringLiteral("Parcels"));
        QFAIL("found a missing table");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::NoSuchTable);
        QVERIFY(e.text().contains(QStringLiteral("Parcels")));
    }
}

void TestDatabase::typeMapping_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::newRow("TEXT(40)") << "TEXT(40)" << FieldType::Text << 40;
    QTest::newRow("varchar(40)") << "varchar(40)" << FieldType::Text << 40;
    QTest::newRow("CHAR (8)") << "CHAR (8)" << FieldType::Text << 8;
    QTest::newRow("NVARCHAR(100)") << "NVARCHAR(100)" << FieldType::Text << 100;
    // Text without a length gets 255. Types of fixed width report their width in bytes, and Memo
    // and Binary report 0 because they have no set length.
    QTest::newRow("TEXT") << "TEXT" << FieldType::Text << 255;
    QTest::newRow("LONG") << "LONG" << FieldType::Long << 4;
    QTest::newRow("INTEGER") << "INTEGER" << FieldType::Long << 4;
    QTest::newRow("int") << "int" << FieldType::Long << 4;
    QTest::newRow("SHORT") << "SHORT" << FieldType::Integer << 2;
    QTest::newRow("SMALLINT") << "SMALLINT" << FieldType::Integer << 2;
    QTest::newRow("BYTE") << "BYTE" << FieldType::Byte << 1;
    QTest::newRow("YESNO") << "YESNO" << FieldType::Boolean << 1;
    QTest::newRow("BOOLEAN") << "BOOLEAN" << FieldType::Boolean << 1;
    QTest::newRow("CURRENCY") << "CURRENCY" << FieldType::Currency << 8;
    QTest::newRow("SINGLE") << "SINGLE" << FieldType::Single << 4;
    QTest::newRow("DOUBLE") << "DOUBLE" << FieldType::Double << 8;
    QTest::newRow("REAL") << "REAL" << FieldType::Double << 8;
    QTest::newRow("DATETIME") << "DATETIME" << FieldType::Date << 8;
    QTest::newRow("DATE") << "DATE" << FieldType::Date << 8;
    QTest::newRow("MEMO") << "MEMO" << FieldType::Memo << 0;
    QTest::newRow("LONGTEXT") << "LONGTEXT" << FieldType::Memo << 0;
    QTest::newRow("BLOB") << "BLOB" << FieldType::Binary << 0;
    QTest::newRow("LONGBINARY") << "LONGBINARY" << FieldType::Binary << 0;
    QTest::newRow("no type") << "" << FieldType::Memo << 0;
    // These names are not listed types, so SQLite's affinity rules decide: a name containing INT
    // is a whole number, one containing CHAR is text, and one matching no rule is numeric. Known
    // names have to win over these rules, since SMALLINT also contains INT yet maps to Integer.
    // For DECIMAL(10,5) the 10 is a precision, so the size is 8 and not 10.
    QTest::newRow("affinity INT") << "UNSIGNED BIG INT" << FieldType::Long << 4;
    QTest::newRow("affinity CHAR") << "VARYING CHARACTER(12)" << FieldType::Text << 12;
    QTest::newRow("affinity numeric") << "DECIMAL(10,5)" << FieldType::Double << 8;
}

void TestDatabase::typeMapping()
{
    QFETCH(QString, declared);
    QFETCH(int, type);
    QFETCH(int, size);
    const FieldDef f = FieldDefFromDeclaredType(QStringLiteral("F"), declared);
    QCOMPARE(f.Type, type);
    QCOMPARE(f.Size, size);
    // And the type written by CreateDatabase maps back to the same code.
    const FieldDef back = FieldDefFromDeclaredType(QStringLiteral("F"), DeclaredTypeFor(type, size));
    QCOMPARE(back.Type, type);
    // The way back need not give the original spelling, as several names share one code. The
    // length is compared for text alone, where it is part of the declaration.
    if (type == FieldType::Text)
        QCOMPARE(back.Size, size);
}

void TestDatabase::createDatabaseRoundTripsFieldDefinitions()
{
    QTemporaryDir dir;
    const QList<FieldDef> fields = {
        {QStringLiteral("Flag"), FieldType::Boolean, 0}, {QStringLiteral("Small"), FieldType::Byte, 0},
        {QStringLiteral("Count"), FieldType::Integer, 0}, {QStringLiteral("LetterNo"), FieldType::Long, 0},
        {QStringLiteral("Fee"), FieldType::Currency, 0}, {QStringLiteral("Ratio"), FieldType::Single, 0},
        {QStringLiteral("Weight"), FieldType::Double, 0}, {QStringLiteral("Received"), FieldType::Date, 0},
        {QStringLiteral("Sender"), FieldType::Text, 40}, {QStringLiteral("Scan"), FieldType::Binary, 0},
        {QStringLiteral("Notes"), FieldType::Memo, 0}, {QStringLiteral("Imagefile"), FieldType::Text, 128}};
    // The returned handle is dropped at the end of this statement, which closes the file. The
    // definitions below therefore have to survive being written out as column types and read back.
    Database::CreateDatabase(dir.filePath(QStringLiteral("new.db")), QStringLiteral("Mixed"), fields);
    auto db = Database::open(dir.filePath(QStringLiteral("new.db")));
    const TableDef t = db->tableDef(QStringLiteral("Mixed"));
    QCOMPARE(t.fieldCount(), fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        QCOMPARE(t.field(i).Name, fields.at(i).Name);
        QCOMPARE(t.field(i).Type, fields.at(i).Type);
    }
    // Positions follow the list above: 8 is Sender, 11 is Imagefile and 7 is Received. Received
    // was given with size 0 and comes back as 8, because the size of a date follows from its type.
    QCOMPARE(t.field(8).Size, 40);
    QCOMPARE(t.field(11).Size, 128);
    QCOMPARE(t.field(7).Size, 8); // date/time keeps the default grid alignment
    // A record set over the table reports the same definitions.
    auto rs = db->openRecordset(QStringLiteral("Mixed"));
    // No row was ever inserted, so the field definitions must be available without a current
    // record.
    QCOMPARE(rs->fieldCount(), fields.size());
    QCOMPARE(rs->field(8).Type, FieldType::Text);
    QCOMPARE(rs->field(8).Size, 40);
}

void TestDatabase::createDatabaseNeverOverwrites()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.txt"));
    // The existing file is plain text, not a database: CreateDatabase has to refuse any file
    // already at the path, and leave its bytes as they were.
    writeFile(path, "precious");
    QVERIFY_THROWS_EXCEPTION(DbError, Database::CreateDatabase(path, QStringLiteral("T"), {{QStringLiteral("a"), FieldType::Long, 0}}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("precious"));
}

void TestDatabase::movementRules_data()
{
    QTest::addColumn<QString>("source");
    // With three letters in the table, each source yields LetterNo 1, 2, 3 in its first column, so
    // one sequence of moves can check them all. The join still gives three rows because LetterNo
    // is unique and each row matches itself alone.
    QTest::newRow("table") << "Letters";
    QTest::newRow("bracketed table") << "[letters]";
    QTest::newRow("select by key") << "SELECT * FROM [Letters] WHERE [LetterNo] <= 3";
    QTest::newRow("ordered select (snapshot)") << "SELECT [LetterNo], [Sender] FROM [Letters] WHERE [LetterNo] <= 3 ORDER BY [LetterNo]";
    QTest::newRow("join (snapshot)") << "SELECT a.[LetterNo] FROM [Letters] a, [Letters] b WHERE a.[LetterNo] = b.[LetterNo] AND a.[LetterNo] <= 3";
}

void TestDatabase::movementRules()
{
    QFETCH(QString, source);
    QTemporaryDir dir;
    auto db = Database::open(makeLetters(dir, 3));
    auto rs = db->openRecordset(source);
    // Reads the first column of whatever row is current at the time of the call, since rs is
    // captured by reference.
    auto no = [&] { return rs->Value(0).toInt(); };

    // A new record set with rows stands on its first row. Beyond each end lies exactly one further
    // position, BOF or EOF, which has no current record.
    QVERIFY(!rs->isBOF() && !rs->isEOF());
    QCOMPARE(no(), 1);
    rs->MoveNext();
    rs->MoveNext();
    QCOMPARE(no(), 3);
    rs->MoveNext();
    QVERIFY(rs->isEOF());
    QVERIFY(!rs->isBOF());
    // There is no record to read at EOF and no place further on, so both calls throw. The failed
    // move must leave the position alone: the MovePrevious() that follows has to land on row 3.
    QVERIFY_THROWS_EXCEPTION(DbError, rs->Value(0));
    QVERIFY_THROWS_EXCEPTION(DbError, rs->MoveNext());
    rs->MovePrevious(); // from past the end back to the last row
    QCOMPARE(no(), 3);
    rs->MovePrevious();
    QCOMPARE(no(), 2);
    rs->MoveFirst();
    QCOMPARE(no(), 1);
    rs->MovePrevious();
    QVERIFY(rs->isBOF());
    QVERIFY(!rs->isEOF());
    // The mirror image at the front: stepping back from BOF throws without moving, so one
    // MoveNext() is enough to reach row 1 again.
    QVERIFY_THROWS_EXCEPTION(DbError, rs->MovePrevious());
    rs->MoveNext(); // from before the start to the first row
    QCOMPARE(no(), 1);
    rs->MoveLast();
    QCOMPARE(no(), 3);
    rs->MoveNext();
    QVERIFY(rs->isEOF());
    // MoveFirst() works from EOF as well and must clear that flag, not merely fetch the row.
    rs->MoveFirst();
    QCOMPARE(no(), 1);
    QVERIFY(!rs->isBOF() && !rs->isEOF());
}

void TestDatabase::emptySetIsAtBothEnds_data()
{
    QTest::addColumn<QString>("source");
    // An empty set can come from a table, a filter or an ordered query, and these must behave
    // alike. The fixture has no rows at all, so the filters find nothing either.
    QTest::newRow("table") << "Letters";
    QTest::newRow("select") << "SELECT * FROM [Letters] WHERE [Sender] = 'nobody'";
    QTest::newRow("ordered select") << "SELECT * FROM [Letters] WHERE [Sender] = 'nobody' ORDER BY [Sender]";
}

void TestDatabase::emptySetIsAtBothEnds()
{
    QFETCH(QString, source);
    QTemporaryDir dir;
    auto db = Database::open(makeLetters(dir, 0));
    auto rs = db->openRecordset(source);
    QVERIFY(rs->isBOF());
    QVERIFY(rs->isEOF());
    // MoveFirst() and MoveLast() are allowed on an empty set and do nothing, so callers may use
    // them without testing first. The single steps throw, as there is no position to step to, and
    // both flags stay set.
    rs->MoveFirst();
    rs->MoveLast();
    QVERIFY(rs->isBOF() && rs->isEOF());
    QVERIFY_THROWS_EXCEPTION(DbError, rs->MoveNext());
    QVERIFY_THROWS_EXCEPTION(DbError, rs->MovePrevious());
    QVERIFY(rs->isBOF() && rs->isEOF());
}

void TestDatabase::nullIsNotEmptyText()
{
    QTemporaryDir dir;
    auto db = Database::open(makeLetters(dir, 0));
    db->Execute(QStringLiteral("INSERT INTO [Letters] ([LetterNo], [Sender]) VALUES (1, NULL)"));
    db->Execute(QStringLiteral("INSERT INTO [Letters] ([LetterNo], [Sender]) VALUES (2, '')"));
    auto rs = db->openRecordset(QStringLiteral("SELECT [Sender], [Received] FROM [Letters]"));
    // A database NULL comes back as an invalid QVariant. Received is NULL too, since the INSERT
    // did not name it.
    QVERIFY(rs->IsNull(0));
    QVERIFY(!rs->Value(0).isValid());
    QVERIFY(rs->IsNull(1));
    rs->MoveNext();
    QVERIFY(!rs->IsNull(0));
    // The type check carries the distinction: QString treats null and empty strings as equal, so
    // the comparison after it would pass for an invalid value as well.
    QCOMPARE(rs->Value(0).typeId(), QMetaType::QString);
    QCOMPARE(rs->Value(0).toString(), QString());
}

void TestDatabase::utf8IsTheSameTextAsText()
{
    QTemporaryDir dir;
    auto db = Database::open(makeLetters(dir, 0));
    const QString insert = QStringLiteral("INSERT INTO [Letters] VALUES (?, ?, ?, ?)");
    db->Execute(insert, {QVariant(), QString(), QVariant(), QVariant()});
    db->Execute(insert, {-42, QStringLiteral("M\u00fcller \u00bd\tTab"), QStringLiteral("3/4/97"), QByteArray("\x01\xff", 2)});
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Had it passed
    // through a double on its way to text, it would end in 992.
    db->Execute(insert, {0.1, QStringLiteral("x"), QStringLiteral("1996-12-01 09:30:00"), 9007199254740993LL});
    // Expected display text: NULL and empty text both become an empty string, 3/4/97 is read month
    // first and shown as 1997-03-04, a time of day is kept when present, and bytes appear as
    // lower-case hex.
    const QList<QStringList> expected = {
        {QString(), QString(), QString(), QString()},
        {QStringLiteral("-42"), QStringLiteral("M\u00fcller \u00bd\tTab"), QStringLiteral("1997-03-04"),
            QStringLiteral("01ff")},
        {QStringLiteral("0.1"), QStringLiteral("x"), QStringLiteral("1996-12-01 09:30:00"),
            QStringLiteral("9007199254740993")},
    };
    auto rs = db->openRecordset(QStringLiteral("Letters"));
    QByteArray scratch;
    // The same scratch buffer goes into each Utf8() call, so every result is turned into a QString
    // before the next call. Both text reads come before Value(), because the type check is about
    // what they leave behind. It is skipped for the first row, whose number is NULL.
    for (const QStringList &row : expected) {
        QVERIFY(!rs->isEOF());
        for (int c = 0; c < rs->fieldCount(); ++c) {
            QCOMPARE(QString::fromUtf8(rs->Utf8(c, scratch)), row.at(c));
            QCOMPARE(rs->Text(c), row.at(c));
        }
        // Reading a number as text must not change what the value is afterwards.
        if (!row.at(0).isEmpty())
            QVERIFY(rs->Value(0).typeId() != QMetaType::QString);
        rs->MoveNext();
    }
    QVERIFY(rs->isEOF());

    // While editing, the edited value is what both give.
    rs->MoveFirst();
    // The first row was stored with an empty Sender, so "Neu" can only come from the pending edit.
    // The edit is not saved, and reading it must not depend on that.
    rs->Edit();
    rs->setValue(1, QStringLiteral("Neu"));
    QCOMPARE(QString::fromUtf8(rs->Utf8(1, scratch)), QStringLiteral("Neu"));
    QCOMPARE(rs->Text(1), QStringLiteral("Neu"));
}

void TestDatabase::snapshotKeepsPositionWhenMovingBack()
{
    QTemporaryDir dir;
    auto db = Database::open(makeLetters(dir, 500));
    // In descending order the value after n steps is 500 - n: 250 steps give 250, and one step
    // back gives 251. The walk is long so that a step back is tried far from the start.
    auto rs = db->openRecordset(QStringLiteral("SELECT [LetterNo] FROM [Letters] ORDER BY [LetterNo] DESC"));
    for (int i = 0; i < 250; ++i)
        rs->MoveNext();
    QCOMPARE(rs->Value(0).toInt(), 250);
    rs->MovePrevious();
    QCOMPARE(rs->Value(0).toInt(), 251);
    rs->MoveLast();
    QCOMPARE(rs->Value(0).toInt(), 1);
    rs->MoveFirst();
    QCOMPARE(rs->Value(0).toInt(), 500);
    QVERIFY_THROWS_EXCEPTION(DbError, rs->Edit()); // a snapshot is read-only
}

void TestDatabase::lockedDatabaseGivesLockedError()
{
    QTemporaryDir dir;
    const QString path = makeLetters(dir, 1);
    // The second argument asks for exclusive use. The handle must stay alive until the end of the
    // test, because destroying it would release the lock and let the second open succeed.
    auto holder = Database::open(path, true);
    try {
        // The lock may be met on opening or on the first read, so both calls are in the try and
        // must report the same kind.
        auto second = Database::open(path);
        auto rs = second->openRecordset(QStringLiteral("Letters"));
        QFAIL("opened a database held exclusively");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Locked);
        QVERIFY2(e.text().contains(path), qPrintable(e.text()));
    }
}

void TestDatabase::namedPipeIsRefusedAtOnce()
{
    // Reading a pipe would wait for a writer that never comes; the window would hang.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe.db"));
    // mkfifo() takes the path as bytes in the file system's encoding, hence encodeName(). Mode
    // 0600 gives the owner read and write access, so a refusal cannot be put down to missing
    // permissions.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    try {
        Database::open(path);
        QFAIL("opened a named pipe");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::NotADatabase);
        QVERIFY2(e.text().contains(QLatin1String("is not a regular file")), qPrintable(e.text()));
    }
}

void TestDatabase::interruptedWriterIsPlayedBackOnReadOnlyOpen()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("hot.db")));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.constData(), &db), SQLITE_OK);
    // DELETE mode uses a rollback journal, a file beside the database that holds the old pages
    // during a transaction. 5000 rows of 200 characters make about 1 MB, far more than the small
    // cache the child is given below.
    QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; CREATE TABLE T (a TEXT);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                              "INSERT INTO T SELECT printf('%0200d', i) FROM n;",
                 nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Closed before fork(), since an SQLite connection must not be carried into a child process.
    sqlite3_close(db);

    // A writer killed in the middle of a transaction big enough to spill into the file.
    const pid_t child = ::fork();
    // With room for five pages in the cache, SQLite has to write changed pages into the database
    // before any commit. SIGKILL then ends the child with no cleanup, so the journal is not rolled
    // back or deleted. It also keeps the child from running on into the rest of the test.
    if (child == 0) {
        sqlite3 *w = nullptr;
        sqlite3_open(path.constData(), &w);
        sqlite3_exec(w, "PRAGMA cache_size=5; BEGIN; UPDATE T SET a = 'changed';", nullptr, nullptr, nullptr);
        ::kill(::getpid(), SIGKILL);
    }
    // A failed fork() gives -1, which waitpid() would take to mean any child, so it is ruled out
    // first. The wait makes sure the writer is gone and its locks with it.
    QVERIFY(child > 0);
    ::waitpid(child, nullptr, 0);
    // Confirms that the setup worked: without a journal left behind, there would be nothing to
    // play back and the counts below would prove nothing.
    QVERIFY(QFile::exists(QFile::decodeName(path) + QStringLiteral("-journal")));

    try {
        // Opened as not exclusive and read-only. Playing the journal back means writing old pages
        // into the database file, which has to happen although the caller asked for reading alone.
        auto ro = Database::open(QFile::decodeName(path), false, true);
        QVERIFY(ro->isReadOnly());
        // In SQLite a comparison yields 0 or 1, so the sum counts the rows that hold the new text.
        auto rs = ro->openRecordset(QStringLiteral("SELECT count(*), sum(a = 'changed') FROM T"));
        QCOMPARE(rs->Text(0), QStringLiteral("5000"));
        QCOMPARE(rs->Text(1), QStringLiteral("0")); // the half-done update is gone
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.text()));
    }
}

void TestDatabase::recordSetsOverEveryShape_data()
{
    QTest::addColumn<QString>("schema"); // statements run before opening, split at ';'
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("rows"); // first column of every row, forward, joined by ','

    // The script has no semicolon at its end, so rows that add a view start theirs with one. The
    // split is plain, so a semicolon inside a text value would cut a statement in two.
    const QString people = QStringLiteral("CREATE TABLE P (Name TEXT, Age LONG);"
                                          "INSERT INTO P VALUES ('Ann', 30);INSERT INTO P VALUES ('Bob', 40);"
                                          "INSERT INTO P VALUES ('Cy', 50)");
    QTest::newRow("view by name") << people + QStringLiteral(";CREATE VIEW Older AS SELECT Name FROM P WHERE Age > 35")
                                  << "Older"
                                  << "Bob,Cy";
    // The star in the pattern must act as a wildcard; SQLite's own LIKE uses % and would look for
    // a literal star.
    QTest::newRow("select from view") << people + QStringLiteral(";CREATE VIEW Older AS SELECT Name FROM P WHERE Age > 35")
                                      << "SELECT * FROM [Older] WHERE Name LIKE 'C*'"
                                      << "Cy";
    // A real column called _rowid_ hides SQLite's row key of that name. Its values 7, 7, 1 are
    // neither unique nor in order, so using them as the key would lose b or bring c to the front.
    QTest::newRow("column named like the row key")
        << QStringLiteral("CREATE TABLE K (_rowid_ LONG, Name TEXT);INSERT INTO K VALUES (7, 'a');"
                          "INSERT INTO K VALUES (7, 'b');INSERT INTO K VALUES (1, 'c')")
        << "SELECT Name FROM K"
        << "a,b,c";
    // With all three aliases used as column names, the hidden row key cannot be named in SQL at
    // all. The two rows share the values 2 and 2, so they must still count as separate records.
    QTest::newRow("every row-key alias taken")
        << QStringLiteral("CREATE TABLE K (_rowid_ LONG, rowid LONG, oid TEXT);INSERT INTO K VALUES (2, 2, 'x');"
                          "INSERT INTO K VALUES (2, 2, 'y')")
        << "SELECT rowid, oid FROM K"
        << "2,2";
    QTest::newRow("comment before SELECT") << people << "/* note */ SELECT Name FROM P"
                                           << "Ann,Bob,Cy";
    QTest::newRow("line comment before SELECT") << people << "-- note\nSELECT Name FROM P WHERE Age = 40"
                                                << "Bob";
    QTest::newRow("no blank after SELECT") << people << "SELECT*FROM P WHERE Age < 45"
                                           << "Ann,Bob";
    // An unbracketed table name that begins with the word Select must be opened as a table, not
    // run as a query.
    QTest::newRow("table named like a statement")
        << QStringLiteral("CREATE TABLE [Select list] (Name TEXT);INSERT INTO [Select list] VALUES ('z')")
        << "Select list"
        << "z";
}

void TestDatabase::recordSetsOverEveryShape()
{
    QFETCH(QString, schema);
    QFETCH(QString, source);
    QFETCH(QString, rows);
    QTemporaryDir dir;
    try {
        // CreateDatabase needs a first table, so an unrelated one is made. The schema then goes in
        // one statement at a time on the same connection that opens the record set.
        auto db = Database::CreateDatabase(dir.filePath(QStringLiteral("shapes.db")), QStringLiteral("Unused"),
            {{QStringLiteral("X"), FieldType::Long, 0}});
        for (const QString &statement : schema.split(QLatin1Char(';')))
            db->Execute(statement);
        auto rs = db->openRecordset(source);
        QStringList forward;
        for (; !rs->isEOF(); rs->MoveNext())
            forward << rs->Text(0);
        QCOMPARE(forward.join(QLatin1Char(',')), rows);
        // And back again: the same rows, none lost to a key that is not the row's own.
        QStringList backward;
        // Starts from EOF, where the forward loop ended, and walks to BOF. Prepending restores
        // forward order, so both directions are compared with the same expected text.
        for (rs->MoveLast(); !rs->isBOF(); rs->MovePrevious())
            backward.prepend(rs->Text(0));
        QCOMPARE(backward.join(QLatin1Char(',')), rows);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.text()));
    }
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"

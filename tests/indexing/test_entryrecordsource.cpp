#include "data/database.h"
#include "data/sqldialect.h"
#include "indexing/entryrecordsource.h"
#include "indexing/entryvalues.h"

#include <QTemporaryDir>
#include <QTest>
#include <tuple>

// The record source behind the entry window: storing new and changed records, what a failed
// store leaves behind, moving within the set, and tables and fields whose names need quoting.
class TestEntryRecordSource : public QObject {
    Q_OBJECT
private slots:
    void storeReadBackAndRequery();
    void failedStoreChangesNothing();
    void movesStayInsideTheSet();
    void awkwardNamesStoreReadAndLookUp_data();
    void awkwardNamesStoreReadAndLookUp();
    void entryTextsLeaveBinaryFieldsAlone();
    void imageRecordsAndTheirOwner();
};

namespace {

QList<FieldDef> letterFields()
{
    return {{QStringLiteral("LetterNo"), FieldType::Long, 0},
        {QStringLiteral("Sender"), FieldType::Text, 10},
        {QStringLiteral("Received"), FieldType::Date, 0},
        {QStringLiteral("Urgent"), FieldType::Boolean, 0},
        {QStringLiteral("Imagefile"), FieldType::Text, 100}};
}

struct Letters {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<EntryRecordSource> source;

    Letters()
    {
        db = Database::CreateDatabase(dir.filePath(QStringLiteral("letters.db")), QStringLiteral("Letters"),
            letterFields());
        const TableDef table = db->tableDef(QStringLiteral("Letters"));
        source = std::make_unique<EntryRecordSource>(*db, table, table.fieldCount());
        source->refresh();
    }

    int rows() const
    {
        auto rs = db->openRecordset(QStringLiteral("SELECT Count(*) FROM [Letters]"));
        return rs->Value(0).toInt();
    }
};

// One value per bound field; nullopt leaves the field as it is.
QVector<std::optional<QVariant>> values(std::initializer_list<std::optional<QVariant>> list)
{
    return QVector<std::optional<QVariant>>(list);
}

} // namespace

void TestEntryRecordSource::storeReadBackAndRequery()
{
    // The date below is typed the C locale's way, month first.
    QLocale::setDefault(QLocale::c());
    Letters l;
    QVERIFY(l.source->isEmpty());
    l.source->addNew();
    QVERIFY(!l.source->hasCurrent());
    l.source->save(values({QVariant(5), QVariant(QStringLiteral("Smith")), QVariant(QStringLiteral("3/4/97")),
        std::nullopt, std::nullopt}));
    QVERIFY(!l.source->isAdding());
    QVERIFY(l.source->hasCurrent());
    QCOMPARE(l.source->value(2).toString(), QStringLiteral("1997-03-04"));
    QVERIFY(!l.source->value(3).isValid()); // untouched field stays null

    // A change of one field leaves the others as they were.
    l.source->save(values({std::nullopt, QVariant(QStringLiteral("Jones")), std::nullopt, std::nullopt,
        std::nullopt}));
    QCOMPARE(l.source->value(0).toInt(), 5);
    QCOMPARE(l.source->value(1).toString(), QStringLiteral("Jones"));
    QCOMPARE(l.rows(), 1);

    l.source->setRecordSource(QStringLiteral("SELECT * FROM [Letters] WHERE [Sender] LIKE 'jo*'"));
    l.source->refresh();
    QVERIFY(l.source->hasCurrent());
    QCOMPARE(l.source->value(0).toInt(), 5);
    QCOMPARE(l.source->value(1).toString(), QStringLiteral("Jones"));

    // A new record with nothing to store is not added.
    l.source->addNew();
    l.source->save(values({QVariant(), QVariant(), std::nullopt, std::nullopt, std::nullopt}));
    QCOMPARE(l.rows(), 1);
}

void TestEntryRecordSource::failedStoreChangesNothing()
{
    Letters l;
    l.source->addNew();
    // A good value first and one that does not fit second: neither is stored.
    try {
        l.source->save(values({QVariant(QStringLiteral("12a")), QVariant(QStringLiteral("Smith")), std::nullopt,
            std::nullopt, std::nullopt}));
        QFAIL("stored letters in a long");
    } catch (const DbError &e) {
        QVERIFY(e.isTypeMismatch());
    }
    QVERIFY(l.source->isAdding());
    QCOMPARE(l.rows(), 0);
    l.source->save(values({QVariant(12), QVariant(QStringLiteral("Smith")), std::nullopt, std::nullopt, std::nullopt}));
    QCOMPARE(l.source->value(0).toInt(), 12);
    QCOMPARE(l.rows(), 1);

    // On an existing record a refused change keeps the stored values.
    QVERIFY_THROWS_EXCEPTION(DbError, l.source->save(values({std::nullopt, QVariant(QStringLiteral("elevenchars")), std::nullopt, std::nullopt, std::nullopt})));
    QCOMPARE(l.source->value(1).toString(), QStringLiteral("Smith"));
}

void TestEntryRecordSource::movesStayInsideTheSet()
{
    Letters l;
    for (int i = 1; i <= 3; ++i)
        l.db->Execute(QStringLiteral("INSERT INTO [Letters] ([LetterNo]) VALUES (?)"), {i});
    l.source->refresh();
    l.source->moveLast();
    l.source->moveNext();
    QCOMPARE(l.source->value(0).toInt(), 3);
    l.source->moveFirst();
    l.source->movePrevious();
    QCOMPARE(l.source->value(0).toInt(), 1);
    l.source->addNew();
    l.source->moveNext();
    QVERIFY(!l.source->isAdding());
    QCOMPARE(l.source->value(0).toInt(), 2);
    l.source->deleteCurrent();
    QCOMPARE(l.source->value(0).toInt(), 3);
    QCOMPARE(l.rows(), 2);
}

void TestEntryRecordSource::awkwardNamesStoreReadAndLookUp_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("imagefile");
    QTest::newRow("bracket and blank") << "Letters ]1997"
                                       << "Sender] name"
                                       << "Imagefile";
    QTest::newRow("doubled bracket") << "a]]b"
                                     << "]]"
                                     << "Imagefile";
    QTest::newRow("bracket in the image field") << "In ]box"
                                                << "Sender"
                                                << "Image]file x";
    QTest::newRow("quotes and apostrophe") << "The \"Letters\""
                                           << "O'Neil's"
                                           << "Imagefile";
}

void TestEntryRecordSource::awkwardNamesStoreReadAndLookUp()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, imagefile);
    QTemporaryDir dir;
    auto db = Database::CreateDatabase(dir.filePath(QStringLiteral("odd.db")), table,
        {{field, FieldType::Text, 20}, {imagefile, FieldType::Text, 100}});
    const TableDef def = db->tableDef(table);
    QCOMPARE(def.Name, table);
    QCOMPARE(def.field(0).Name, field);

    EntryRecordSource source(*db, def, def.fieldCount());
    source.refresh();
    const QString image = QStringLiteral("/scans/O'Neil ]1.tif");
    for (const QString &path : {QStringLiteral("/scans/other.tif"), image}) {
        source.addNew();
        source.save(values({QVariant(QStringLiteral("From ") + path.right(6)), QVariant(path)}));
    }
    QCOMPARE(source.value(1).toString(), image);

    // The look-up of an image's records, as the entry window runs it.
    source.setRecordSource(imageRecordsSql(def.Name, imagefile, image));
    source.refresh();
    QVERIFY(source.hasCurrent());
    QCOMPARE(source.value(0).toString(), QStringLiteral("From ]1.tif"));
    source.moveNext();
    QCOMPARE(source.value(1).toString(), image); // the only record stays current

    // A change stored through the looked-up set reaches the table.
    source.save(values({QVariant(QStringLiteral("Changed")), std::nullopt}));
    auto check = db->openRecordset(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'Changed'")
                                       .arg(BracketName(field), BracketName(table), BracketName(field)));
    QVERIFY(!check->isEOF());
    QCOMPARE(check->Value(0).toString(), QStringLiteral("Changed"));
    // The table name alone, bracketed, opens the table.
    QVERIFY(!db->openRecordset(BracketName(table))->isEOF());
}

void TestEntryRecordSource::entryTextsLeaveBinaryFieldsAlone()
{
    // Binary contents cannot be typed: whatever text the window hands back for them, storing the
    // record must not touch them.
    QTemporaryDir dir;
    auto db = Database::CreateDatabase(dir.filePath(QStringLiteral("pics.db")), QStringLiteral("Pics"),
        {{QStringLiteral("Sender"), FieldType::Text, 20}, {QStringLiteral("Picture"), FieldType::Binary, 0},
            {QStringLiteral("Imagefile"), FieldType::Text, 100}});
    const QByteArray blob = QByteArray::fromHex("0001ff") + QByteArray("binary");
    db->Execute(QStringLiteral("INSERT INTO [Pics] ([Sender], [Picture], [Imagefile]) VALUES (?, ?, ?)"),
        {QStringLiteral("Smith"), blob, QStringLiteral("/a.tif")});
    const TableDef table = db->tableDef(QStringLiteral("Pics"));
    EntryRecordSource source(*db, table, table.fieldCount());
    source.refresh();
    QCOMPARE(source.entryText(0), QStringLiteral("Smith"));
    source.saveEntryTexts({QStringLiteral("Jones"), QString(), QStringLiteral("/b.tif")});
    source.refresh();
    QCOMPARE(source.entryText(0), QStringLiteral("Jones"));
    QCOMPARE(source.entryText(2), QStringLiteral("/b.tif"));
    QCOMPARE(source.value(1).toByteArray(), blob);

    // A new record stored from texts leaves its binary field empty.
    source.addNew();
    QCOMPARE(source.entryText(0), QString());
    source.saveEntryTexts({QStringLiteral("Brown"), QStringLiteral("typed"), QStringLiteral("/c.tif")});
    QCOMPARE(source.entryText(0), QStringLiteral("Brown"));
    QVERIFY(source.value(1).isNull());
}

void TestEntryRecordSource::imageRecordsAndTheirOwner()
{
    Letters l;
    const int imagefile = 4;
    const QString scan = QStringLiteral("/scans/O'Neil 1.tif");
    for (const auto &[no, sender, path] : {std::tuple{1, "Smith", scan}, std::tuple{2, "Jones", scan},
             std::tuple{3, "Brown", QStringLiteral("/scans/other.tif")}})
        l.db->Execute(QStringLiteral("INSERT INTO [Letters] ([LetterNo], [Sender], [Imagefile]) VALUES (?, ?, ?)"),
            {no, QString::fromLatin1(sender), path});

    // An image with records shows the last of them; the file is that record's own.
    l.source->showImageRecords(imagefile, scan);
    QVERIFY(l.source->hasCurrent());
    QCOMPARE(l.source->entryText(0), QStringLiteral("2"));
    QCOMPARE(l.source->otherRecordOf(imagefile, scan), std::nullopt);
    // A new record for it: the file belongs to another record, named by its sender.
    l.source->addNew();
    QCOMPARE(l.source->otherRecordOf(imagefile, scan), std::optional<QString>(QStringLiteral("Smith")));

    // An image without records starts a new one; moves within the set cannot leave it.
    l.source->showImageRecords(imagefile, QStringLiteral("/scans/none.tif"));
    QVERIFY(l.source->isAdding());
    QCOMPARE(l.source->entryText(0), QString());
    l.source->moveLogged(&EntryRecordSource::moveNext);
    QVERIFY(!l.source->hasCurrent());

    // A new record after the last of the set; a delete starts another new one.
    l.source->showImageRecords(imagefile, scan);
    l.source->moveFirst();
    l.source->startNew();
    QVERIFY(l.source->isAdding());
    l.source->moveLogged(&EntryRecordSource::movePrevious);
    QCOMPARE(l.source->entryText(0), QStringLiteral("1"));
    l.source->deleteAndStartNew();
    QVERIFY(l.source->isAdding());
    QCOMPARE(l.rows(), 2);
}

QTEST_GUILESS_MAIN(TestEntryRecordSource)
#include "test_entryrecordsource.moc"

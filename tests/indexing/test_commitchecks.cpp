/*
 * Runs the checks made before a record is filed against a small Letters table, built anew in a
 * temporary directory for each row of test data. Slots ending in _data fill a table of cases,
 * which Qt Test feeds one row at a time to the slot of the same name, so the QFETCH names and
 * types must match the columns. The storable check is held against a real save through
 * EntryRecordSource, the record name is computed from a bare list of values, and the owner lookup
 * searches records added beforehand.
 */
#include "data/database.h"
#include "data/dberror.h"
#include "data/recordset.h"
#include "indexing/commitchecks.h"
#include "indexing/entryrecordsource.h"
#include "indexing/entryvalues.h"

#include <QTemporaryDir>
#include <QTest>

// Makes the type known to Qt's meta type system, through which test columns are stored and
// fetched. The owner column uses the optional to tell "no other record" from a record with an
// empty name. The macro must stay outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

// What the commit chain asks of the table before it files anything: whether the record can be
// stored (the same answer the store gives), and which other record a file belongs to.
class TestCommitChecks : public QObject {
    Q_OBJECT
private slots:
    void checkAgreesWithTheStore_data();
    void checkAgreesWithTheStore();
    void recordName_data();
    void recordName();
    void otherRecordOfFile_data();
    void otherRecordOfFile();
};

namespace {

// The order matters: rows give their values by position, and ImagefileIndex counts from it. The
// third member is the size, so Sender takes 20 characters and Imagefile 40, limits that two of the
// rows below exceed.
QList<FieldDef> letterFields()
{
    return {{QStringLiteral("LetterNo"), FieldType::Long, 0},
        {QStringLiteral("Sender"), FieldType::Text, 20},
        {QStringLiteral("Received"), FieldType::Date, 0},
        {QStringLiteral("Urgent"), FieldType::Boolean, 0},
        {QStringLiteral("Imagefile"), FieldType::Text, 40},
        {QStringLiteral("Notes"), FieldType::Memo, 0},
        {QStringLiteral("Picture"), FieldType::Binary, 0}};
}

// Counted from zero in letterFields(); it must follow any change of order there.
constexpr int ImagefileIndex = 4;

// Members are destroyed in reverse order, so the database closes before its temporary directory is
// removed. Keep dir first.
struct Letters {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    TableDef table;

    Letters()
    {
        db = Database::CreateDatabase(dir.filePath(QStringLiteral("letters.db")), QStringLiteral("Letters"),
            letterFields());
        // Read back from the database, so the checks work on the fields as the database reports
        // them.
        table = db->tableDef(QStringLiteral("Letters"));
    }

    // Values go in by field position, and a default QVariant stands for null. Nothing is stored
    // until Update ends what AddNew began.
    void add(const QVariantList &row)
    {
        auto rs = db->openRecordset(QStringLiteral("Letters"));
        rs->AddNew();
        for (int i = 0; i < row.size(); ++i)
            rs->setValue(i, row.at(i));
        rs->Update();
    }
};

} // namespace

void TestCommitChecks::checkAgreesWithTheStore_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("refusedField"); // empty: the record can be stored
    QTest::newRow("every value fits") << QStringList{"12", "Smith", "2026-03-04", "-1", "/docs/A.tif", "note", "x"} << "";
    QTest::newRow("nothing typed") << QStringList{"", "", "", "", "", "", ""} << "";
    QTest::newRow("blanks in a number") << QStringList{"  ", "", "", "", "", "", ""} << "";
    QTest::newRow("letters in a number") << QStringList{"12a", "Smith", "", "", "", "", ""} << "LetterNo";
    // All digits, so the refusal comes from the range and not from the form of the number.
    QTest::newRow("number out of range") << QStringList{"99999999999", "", "", "", "", "", ""} << "LetterNo";
    // 22 characters for a field of 20.
    QTest::newRow("text too long") << QStringList{"1", "Smithereens & Sons Ltd", "", "", "", "", ""} << "Sender";
    QTest::newRow("not a date") << QStringList{"1", "", "sometime", "", "", "", ""} << "Received";
    // 44 characters for a field of 40.
    QTest::newRow("image file path too long")
        << QStringList{"1", "", "", "", "/a/very/long/document/directory/INV00003.tif", "", ""} << "Imagefile";
    // LetterNo and Sender are both unfit; the message has to name the one that comes first in the
    // table.
    QTest::newRow("the first of two refused") << QStringList{"x", "Smithereens & Sons Ltd", "", "", "", "", ""} << "LetterNo";
}

void TestCommitChecks::checkAgreesWithTheStore()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, refusedField);
    Letters letters;
    // Stays empty when the check accepts the texts, so one string carries both the verdict and the
    // message.
    QString checked;
    try {
        CheckEntriesStorable(letters.table, texts);
    } catch (const DbError &e) {
        QVERIFY(e.isTypeMismatch());
        checked = e.text();
    }
    QCOMPARE(checked.isEmpty(), refusedField.isEmpty());
    // The blank after the name keeps a field from matching as the beginning of a longer field
    // name.
    if (!refusedField.isEmpty())
        QVERIFY2(checked.contains(QStringLiteral("the field %1 ").arg(refusedField)), qPrintable(checked));

    // The store, given the same texts as the entry window gives them, says the same.
    EntryRecordSource source(*letters.db, letters.table, letters.table.fieldCount());
    source.refresh();
    source.addNew();
    QVector<std::optional<QVariant>> values;
    // A binary field is passed as nullopt, which is not the same as a null value, so the "x" typed
    // for Picture never reaches the save. A number that cannot be read is handed on as typed:
    // "12a" gets to the store and is refused there.
    for (int i = 0; i < texts.size(); ++i)
        values << (letters.table.field(i).Type == FieldType::Binary
                ? std::nullopt
                : std::optional<QVariant>(storedValueForEntry(letters.table.field(i).Type, texts.at(i))));
    QString stored;
    try {
        source.save(values);
    } catch (const DbError &e) {
        stored = e.text();
    }
    // Covers both outcomes: two empty strings if the record was stored, the same wording if it was
    // refused.
    QCOMPARE(stored, checked);
}

void TestCommitChecks::recordName_data()
{
    QTest::addColumn<QVariantList>("row");
    QTest::addColumn<QString>("name");
    const QVariant null;
    // A text is preferred to the number 3 that stands before it.
    QTest::newRow("the first text field") << QVariantList{3, "City Water", null, null, "/d/A.tif", "paid", null}
                                          << "City Water";
    // Imagefile is a text field too, but is passed over as the file's own path, so the memo gives
    // the name.
    QTest::newRow("an empty text field is passed over") << QVariantList{3, "  ", null, null, "/d/A.tif", "paid", null}
                                                        << "paid";
    QTest::newRow("blanks inside are tidied") << QVariantList{3, null, null, null, "/d/A.tif", "two\nlines  here", null}
                                              << "two lines here";
    // With no usable text, the first value that is not null counts, in field order: 3 comes before
    // the date.
    QTest::newRow("no text: the first value") << QVariantList{3, null, "2026-03-04", null, "/d/A.tif", null, null} << "3";
    QTest::newRow("a date when nothing comes before it")
        << QVariantList{null, null, "2026-03-04", null, "/d/A.tif", null, null} << "2026-03-04";
    QTest::newRow("nothing but the file") << QVariantList{null, null, null, null, "/d/A.tif", null, QByteArray("x")}
                                          << "";
    // 70 characters are cut to 60, and the dots come on top, 63 in all.
    QTest::newRow("a long memo is cut") << QVariantList{null, null, null, null, "/d/A.tif", QString(70, u'm'), null}
                                        << QString(60, u'm') + "...";
}

void TestCommitChecks::recordName()
{
    QFETCH(QVariantList, row);
    QFETCH(QString, name);
    Letters letters;
    QCOMPARE(RecordName(letters.table, QVector<QVariant>(row.begin(), row.end()), ImagefileIndex), name);
}

void TestCommitChecks::otherRecordOfFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("edited"); // the stored image file of the record being edited
    // Unset when no record other than the edited one holds the file.
    QTest::addColumn<std::optional<QString>>("owner");
    QTest::newRow("another record's file") << "/docs/INV00003.tif"
                                           << "" << std::optional<QString>("City Water Board");
    // The record that holds the file is the edited one itself, so it does not count as another.
    QTest::newRow("the edited record's own file") << "/docs/INV00003.tif"
                                                  << "/docs/INV00003.tif"
                                                  << std::optional<QString>();
    QTest::newRow("edited record elsewhere") << "/docs/INV00003.tif"
                                             << "/docs/INV00001.tif"
                                             << std::optional<QString>("City Water Board");
    QTest::newRow("nobody's file") << "/docs/INV00004.tif"
                                   << "" << std::optional<QString>();
    // Unescaped in an SQL literal, the apostrophe would end the path early.
    QTest::newRow("an apostrophe in the path") << "/docs/O'Brien/B1.tif"
                                               << "" << std::optional<QString>("O'Brien & Co");
    // Paths are told apart by case, so inv00003.tif is not the stored INV00003.tif.
    QTest::newRow("a path differing in case") << "/docs/inv00003.tif"
                                              << "" << std::optional<QString>();
}

void TestCommitChecks::otherRecordOfFile()
{
    QFETCH(QString, path);
    QFETCH(QString, edited);
    QFETCH(std::optional<QString>, owner);
    Letters letters;
    const QVariant null;
    letters.add({1, "Gas Works", null, null, "/docs/INV00001.tif", null, null});
    letters.add({3, "City Water Board", null, null, "/docs/INV00003.tif", null, null});
    letters.add({4, "O'Brien & Co", null, null, "/docs/O'Brien/B1.tif", null, null});
    QCOMPARE(OtherRecordOfFile(*letters.db, letters.table, ImagefileIndex, path, edited), owner);
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestCommitChecks)
#include "test_commitchecks.moc"

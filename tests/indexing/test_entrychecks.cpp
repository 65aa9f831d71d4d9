/*
 * Drives one text through three routes and demands the same outcome from them: the check on
 * leaving an entry, the value check called directly, and a store through a record set. A data row
 * supplies the field type, the typed text, the locale and the expected stored text, and from that
 * last column the test derives whether the row should be taken or refused. One database with one
 * field per kind is created up front and shared by the rows. The default locale is also shared
 * state: the test body changes it before the record set part, and it is put back after each row.
 */
#include "data/database.h"
#include "data/valuecheck.h"
#include "indexing/entryvalues.h"

#include <QTemporaryDir>
#include <QTest>

// The check on leaving an entry and the check on storing a value read numbers and dates the
// same way: for one text under one locale, either both take it and store the same value, or
// both refuse it. Rows with a locale-dependent reading are the ones that matter.
class TestEntryChecks : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls these slots by name: initTestCase once before the tests, cleanup after each
    // data row, and the slot ending in _data to supply the rows of the slot it is named after.
    void initTestCase();
    void cleanup();
    void leavingAndStoringAgree_data();
    void leavingAndStoringAgree();

private:
    // Declared before m_db so that it is destroyed after it: members go in reverse order, so the
    // database object is gone before the directory holding its file is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

namespace {

// One field of each kind that the leaving check looks at, named after its kind.
const QList<FieldDef> &checkedFields()
{
    // Built once and kept for the run, because the table created from this list and the later
    // look-ups by type must use the same field names.
    static const QList<FieldDef> fields{{QStringLiteral("Long"), FieldType::Long, 0},
        {QStringLiteral("Double"), FieldType::Double, 0},
        {QStringLiteral("Currency"), FieldType::Currency, 0},
        {QStringLiteral("YesNo"), FieldType::Boolean, 0},
        {QStringLiteral("Date"), FieldType::Date, 0}};
    return fields;
}

// Maps a row's type number to the table's field of that kind; the first match is enough because
// each kind is listed once.
FieldDef fieldOfType(int type)
{
    for (const FieldDef &f : checkedFields())
        if (f.Type == type)
            return f;
    // A type not in the list gives a default-made field rather than an error, so a row for a new
    // kind needs an entry in checkedFields() as well.
    return {};
}

} // namespace

void TestEntryChecks::initTestCase()
{
    // A failure in initTestCase keeps the test slots from running, so no row works without a
    // database file.
    QVERIFY(m_dir.isValid());
    m_db = Database::CreateDatabase(m_dir.filePath(QStringLiteral("checks.db")), QStringLiteral("Checks"),
        checkedFields());
}

void TestEntryChecks::cleanup()
{
    // The test makes the row's locale the default for the whole process; without this, it would
    // carry over into the next row.
    QLocale::setDefault(QLocale::system());
}

void TestEntryChecks::leavingAndStoringAgree_data()
{
    // The column types must match what the rows stream in and what QFETCH asks for, so the field
    // type constants travel as int.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stored"); // as the stored value reads back; empty: both refuse

    using namespace FieldType;
    // Numbers: the locale's form first, then the plain form.
    QTest::newRow("German grouping and decimal") << Double << "1.234,5"
                                                 << "de_DE"
                                                 << "1234.5";
    // German reading fails here, since the point is the grouping sign and cannot follow the
    // decimal comma; the plain form then gives 1234.5.
    QTest::newRow("plain form under German") << Double << "1,234.5"
                                             << "de_DE"
                                             << "1234.5";
    QTest::newRow("US grouping and decimal") << Double << "1,234.5"
                                             << "en_US"
                                             << "1234.5";
    // Neither reading fits: in the US form and the plain form alike, a comma cannot group digits
    // after the decimal point.
    QTest::newRow("German form under US") << Double << "1.234,5"
                                          << "en_US"
                                          << "";
    QTest::newRow("German form under C") << Double << "1.234,5"
                                         << "C"
                                         << "";
    // The order of the two readings decides this row: the German one gives 1.234, while the plain
    // one, had it come first, would give 1234.
    QTest::newRow("comma is the German decimal") << Double << "1,234"
                                                 << "de_DE"
                                                 << "1.234";
    QTest::newRow("point is the German grouping") << Double << "1.234"
                                                  << "de_DE"
                                                  << "1234";
    QTest::newRow("comma is the US grouping") << Double << "1,234"
                                              << "en_US"
                                              << "1234";
    QTest::newRow("French blank grouping") << Double << "1 234,5"
                                           << "fr_FR"
                                           << "1234.5";
    // The text reads as 1.5 and is stored as 2. Rounding half up and rounding half to even both
    // give 2, so this row does not settle which is used.
    QTest::newRow("German decimal in a long rounds") << Long << "1,5"
                                                     << "de_DE"
                                                     << "2";
    // The leading digits must not be taken alone: the result is a refusal, not 12.
    QTest::newRow("letters in a long") << Long << "12a"
                                       << "C"
                                       << "";
    QTest::newRow("padded long") << Long << " 42 "
                                 << "C"
                                 << "42";
    QTest::newRow("German currency") << Currency << "12,50"
                                     << "de_DE"
                                     << "12.5";
    // True is stored as -1, so a typed 1 does not read back as 1.
    QTest::newRow("number in yes/no") << Boolean << "1"
                                      << "C"
                                      << "-1";
    QTest::newRow("zero in yes/no") << Boolean << "0"
                                    << "de_DE"
                                    << "0";
    // Dates: ISO first, then the locale's short form; the C locale's is month/day/year.
    QTest::newRow("03/04/1997 under US") << Date << "03/04/1997"
                                         << "en_US"
                                         << "1997-03-04";
    QTest::newRow("03/04/1997 under British") << Date << "03/04/1997"
                                              << "en_GB"
                                              << "1997-04-03";
    // The German short form is written with points, so a date with slashes is neither ISO nor the
    // locale's form.
    QTest::newRow("03/04/1997 under German") << Date << "03/04/1997"
                                             << "de_DE"
                                             << "";
    QTest::newRow("03.04.1997 under German") << Date << "03.04.1997"
                                             << "de_DE"
                                             << "1997-04-03";
    QTest::newRow("03/04/1997 under C") << Date << "03/04/1997"
                                        << "C"
                                        << "1997-03-04";
    QTest::newRow("3-4-97 under C") << Date << "3-4-97"
                                    << "C"
                                    << "1997-03-04";
    // Month 13 does not exist, and the text is refused instead of being tried again with the day
    // first.
    QTest::newRow("day first under C") << Date << "13/12/2026"
                                       << "C"
                                       << "";
    // Two-digit years are split between centuries: 26 becomes 2026 here, while 45 in the next row
    // becomes 1945.
    QTest::newRow("US two-digit year") << Date << "12/13/26"
                                       << "en_US"
                                       << "2026-12-13";
    QTest::newRow("US two-digit year, last century") << Date << "1/2/45"
                                                     << "en_US"
                                                     << "1945-01-02";
    QTest::newRow("ISO under German") << Date << "1997-03-04"
                                      << "de_DE"
                                      << "1997-03-04";
    // A time typed without seconds reads back with :00 added; dates typed without a time read back
    // as the date alone.
    QTest::newRow("ISO with time") << Date << "2026-12-13 14:05"
                                   << "en_US"
                                   << "2026-12-13 14:05:00";
    QTest::newRow("C with afternoon time") << Date << "3/4/97 10:30 PM"
                                           << "C"
                                           << "1997-03-04 22:30:00";
    // A day past the end of the month is refused, not carried over into March.
    QTest::newRow("no such day") << Date << "2/30/97"
                                 << "C"
                                 << "";
    QTest::newRow("impossible ISO day") << Date << "2026-02-30"
                                        << "de_DE"
                                        << "";
    QTest::newRow("words") << Date << "soon"
                           << "en_US"
                           << "";
    // Dotted dates are day.month.year under every locale; one that is no valid day.month.year
    // is refused rather than read month first.
    QTest::newRow("dotted under C") << Date << "03.11.2026"
                                    << "C"
                                    << "2026-11-03";
    // The same locale reads 03/04/1997 month first, so the separator alone turns this text into 3
    // November instead of 11 March.
    QTest::newRow("dotted under US") << Date << "03.11.2026"
                                     << "en_US"
                                     << "2026-11-03";
    QTest::newRow("dotted under British") << Date << "3.11.26"
                                          << "en_GB"
                                          << "2026-11-03";
    QTest::newRow("dotted day past 12 under C") << Date << "31.12.2026"
                                                << "C"
                                                << "2026-12-31";
    QTest::newRow("dotted with time under C") << Date << "03.11.2026 14:05"
                                              << "C"
                                              << "2026-11-03 14:05:00";
    // Read month first this would be 13 March, a valid date, so the row shows that a failed dotted
    // reading does not fall through to the C locale's form.
    QTest::newRow("dotted month 13 under C") << Date << "03.13.2026"
                                             << "C"
                                             << "";
    QTest::newRow("dotted month 13 under US") << Date << "11.13.2026"
                                              << "en_US"
                                              << "";
    QTest::newRow("dotted no such day") << Date << "30.02.2026"
                                        << "de_DE"
                                        << "";
    QTest::newRow("dotted three-digit year") << Date << "03.11.202"
                                             << "C"
                                             << "";
    QTest::newRow("dot and slash mixed") << Date << "03.11/2026"
                                         << "C"
                                         << "";
    // Yes/no: the words in any case, those of the locale's language, or a number.
    QTest::newRow("yes") << Boolean << "yes"
                         << "C"
                         << "-1";
    QTest::newRow("No in capitals") << Boolean << "NO"
                                    << "en_US"
                                    << "0";
    QTest::newRow("True") << Boolean << "True"
                          << "C"
                          << "-1";
    // The English words hold under other locales too; a locale's own words, such as ja, are taken
    // only under that language.
    QTest::newRow("false") << Boolean << "false"
                           << "de_DE"
                           << "0";
    QTest::newRow("on") << Boolean << " On "
                        << "C"
                        << "-1";
    QTest::newRow("off") << Boolean << "oFF"
                         << "fr_FR"
                         << "0";
    QTest::newRow("minus one") << Boolean << "-1"
                               << "C"
                               << "-1";
    QTest::newRow("German ja") << Boolean << "Ja"
                               << "de_DE"
                               << "-1";
    QTest::newRow("German nein") << Boolean << "nein"
                                 << "de_DE"
                                 << "0";
    QTest::newRow("French oui") << Boolean << "OUI"
                                << "fr_FR"
                                << "-1";
    QTest::newRow("Spanish sí") << Boolean << "Sí"
                                << "es_ES"
                                << "-1";
    // Ignoring case has to cover letters outside ASCII here, as the typed word contains a capital
    // Ã.
    QTest::newRow("Portuguese não") << Boolean << "NÃO"
                                    << "pt_BR"
                                    << "0";
    QTest::newRow("German word under C") << Boolean << "ja"
                                         << "C"
                                         << "";
    QTest::newRow("German word under French") << Boolean << "nein"
                                              << "fr_FR"
                                              << "";
    QTest::newRow("a letter is no word") << Boolean << "y"
                                         << "C"
                                         << "";
    QTest::newRow("maybe") << Boolean << "maybe"
                           << "en_US"
                           << "";
}

// A failing check macro returns from this function at once, so the later routes are not tried for
// that row; cleanup still runs.
void TestEntryChecks::leavingAndStoringAgree()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(QString, stored);
    // Passed explicitly to the checks below, which run while the default locale is still the
    // system's; a check that used the default instead could give a different answer.
    const QLocale l(locale);
    const FieldDef field = fieldOfType(type);
    // The expected text "0" is not empty, so rows that store false or zero still count as
    // accepted.
    const bool accepted = !stored.isEmpty();

    // Leaving the entry.
    QCOMPARE(checkLeavingEntry(type, text, l), accepted ? LeaveCheck::Accept : LeaveCheck::Refuse);

    // The store's check on the text as typed, and on the value the entry window hands it.
    for (const QVariant &offered : {QVariant(text), storedValueForEntry(type, text, l)}) {
        // Both forms must give the same result, so a converted value must not be read a second
        // time as locale text. Under German, "1,234" means 1.234; handed on as the text "1.234",
        // it would be read as 1234.
        try {
            const QVariant v = CheckedFieldValue(field, offered, l);
            // Reached only if the check did not throw, so a row that should be refused fails here
            // and shows the value that was let through.
            QVERIFY2(accepted, qPrintable(QStringLiteral("stored as %1").arg(v.toString())));
            QCOMPARE(v.toString(), stored);
        } catch (const DbError &e) {
            QVERIFY2(!accepted, qPrintable(e.text()));
            // Only a type mismatch counts as a refusal; a database error of another kind must not
            // make the row pass.
            QVERIFY(e.isTypeMismatch());
        }
    }

    // A record set stores under the program's locale.
    QLocale::setDefault(l);
    // Opened after the default locale is set, because neither setValue nor Update is given a
    // locale.
    auto rs = m_db->openRecordset(QStringLiteral("Checks"));
    rs->AddNew();
    // Stands outside the try block, so the refusal is expected from Update and not from setting
    // the value.
    rs->setValue(field.Name, text);
    try {
        rs->Update();
        QVERIFY2(accepted, "the record set stored a text that the entry refuses");
        // Read from the same record set straight after Update, which relies on it standing on the
        // new record; records left by earlier rows stay in the table.
        QCOMPARE(rs->Value(field.Name).toString(), stored);
    } catch (const DbError &e) {
        QVERIFY2(!accepted, qPrintable(e.text()));
        QVERIFY(e.isTypeMismatch());
        // Drops the record begun with AddNew once its store has been refused.
        rs->CancelUpdate();
    }
}

// The test needs no windows, so a main without GUI support is enough. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestEntryChecks)
#include "test_entrychecks.moc"

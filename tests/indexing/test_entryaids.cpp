/*
 * Feeds the typing aids with plain texts and caret positions, and the aids that need data with
 * databases made on the spot. AutoText lookups run on a TestHome: its state supplies the program
 * directory, and its prompter records messages and beeps for the test to read. A lookup returns a
 * range and a replacement, which the test applies to the text itself. Searches run on a People
 * table through an EntryRecordSource, whose statement and record set are replaced by a search that
 * runs and kept by one that fails. Homes and databases are made anew in the slots that need them,
 * so no test depends on another.
 */
#include "common/appstate.h"
#include "data/database.h"
#include "indexing/autotext.h"
#include "indexing/entryaids.h"
#include "indexing/entryrecordsource.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTest>

// The typing aids without the window: the code in front of the caret and its expansion from
// the AutoText database, Repeat, the template, the character list, Hard Return and the search
// by leading characters.
class TestEntryAids : public QObject {
    Q_OBJECT
private slots:
    void autoTextCode_data();
    void autoTextCode();
    void lookupAutoText_data();
    void lookupAutoText();
    void missingAutoTextDatabaseEveryTime();
    void autoTextDatabaseStaysOpen();
    void autoTextWithoutIndex();
    void repeatText();
    void postedTemplate_data();
    void postedTemplate();
    void characterList();
    void windows1252_data();
    void windows1252();
    void hardReturn_data();
    void hardReturn();
    void searchStatementAndPrompt();
    void search_data();
    void search();
    void failedSearchKeepsTheRecordSource();
};

namespace {

// An AutoText database as a user makes one: any field names, the code first, index1 on it.
void writeAutoText(const QString &path, const QList<QPair<QString, QVariant>> &codes, bool withIndex = true)
{
    // The code field holds 12 characters, as many as AutoTextCode takes from the text at most.
    auto db = Database::CreateDatabase(path, QStringLiteral("AUTOTEXT"),
        {{QStringLiteral("Abbrev"), FieldType::Text, 12},
            {QStringLiteral("Longform"), FieldType::Memo, 0}});
    // Left out just for the test of a table without it, which LookupAutoText turns down.
    if (withIndex)
        db->createIndex(QStringLiteral("AUTOTEXT"), QStringLiteral("index1"), {QStringLiteral("Abbrev")});
    // The values are bound as parameters, so a code such as "[x" needs no escaping and an invalid
    // QVariant is stored as null.
    for (const auto &c : codes)
        db->Execute(QStringLiteral("INSERT INTO [AUTOTEXT] ([Abbrev], [Longform]) VALUES (?, ?)"), {c.first, c.second});
}

// The codes are chosen for their edge cases: "1st" and "[x" do not begin with a letter, "ebau"
// expands to an accented first letter, "cdefghijklmn" is exactly twelve letters long, "nil" has an
// empty expansion and "void" a null one.
const QList<QPair<QString, QVariant>> officeCodes = {
    {QStringLiteral("mr"), QStringLiteral("mister")},
    {QStringLiteral("asap"), QStringLiteral("as soon as possible")},
    {QStringLiteral("1st"), QStringLiteral("first")},
    {QStringLiteral("[x"), QStringLiteral("crossed")},
    {QStringLiteral("ebau"), QStringLiteral("\u00e9bauche")},
    {QStringLiteral("cdefghijklmn"), QStringLiteral("twelve")},
    {QStringLiteral("nil"), QString()},
    {QStringLiteral("void"), QVariant()},
};

} // namespace

void TestEntryAids::autoTextCode_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("code");
    QTest::newRow("after a space") << "Dear mr"
                                   << "mr";
    QTest::newRow("at the start") << "mr"
                                  << "mr";
    QTest::newRow("after a tab") << "Dear\tmr"
                                 << "mr";
    QTest::newRow("after a line feed") << "Dear\nmr"
                                       << "mr";
    QTest::newRow("after CR LF") << "Dear\r\nmr"
                                 << "mr";
    // Blanks, tabs and line ends bound a code, but punctuation does not, so the whole of "word,mr"
    // is the code.
    QTest::newRow("comma is no boundary") << "word,mr"
                                          << "word,mr";
    // Of 16 letters the last 12 count, from e to p.
    QTest::newRow("long word: last 12") << "abcdefghijklmnop"
                                        << "efghijklmnop";
    // The last 12 characters are all letters, so the space further left plays no part and the code
    // begins inside the word.
    QTest::newRow("space outside the 12") << "x abcdefghijklm"
                                          << "bcdefghijklm";
    // Right behind a space there is no code; the word before the space is not taken.
    QTest::newRow("ends in a space") << "Dear "
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestEntryAids::autoTextCode()
{
    QFETCH(QString, before);
    QFETCH(QString, code);
    QCOMPARE(AutoTextCode(before), code);
}

void TestEntryAids::lookupAutoText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caretAfter");
    // Tells a lookup that found nothing for a code from one that had no code to look up: the first
    // beeps, the second stays silent.
    QTest::addColumn<int>("beeps");
    // The code starts at 5, so the caret ends up behind the six letters of "mister", at 11.
    QTest::newRow("Dear mr") << "Dear mr" << 7 << "Dear mister" << 11 << 0;
    QTest::newRow("Dear Mr") << "Dear Mr" << 7 << "Dear Mister" << 11 << 0;
    // The typed case affects just the first letter of the expansion: MR gives Mister, not MISTER.
    // The code itself is found in either case.
    QTest::newRow("MR") << "MR" << 2 << "Mister" << 6 << 0;
    QTest::newRow("after a tab") << "To:\tmr" << 6 << "To:\tmister" << 10 << 0;
    QTest::newRow("after a line feed") << "Dear\nmr" << 7 << "Dear\nmister" << 11 << 0;
    QTest::newRow("at the start") << "mr" << 2 << "mister" << 6 << 0;
    // The text behind the caret is neither read nor changed.
    QTest::newRow("caret inside") << "Dear mr Smith" << 7 << "Dear mister Smith" << 11 << 0;
    // A first character that is not a letter can go either way: the digit in "1st" gives "First"
    // with a capital, the bracket in the next row leaves "crossed" small.
    QTest::newRow("digit first") << "the 1st" << 7 << "the First" << 9 << 0;
    QTest::newRow("bracket first") << "[x" << 2 << "crossed" << 7 << 0;
    // The capital is also applied to an accented letter.
    QTest::newRow("accented expansion") << "EBAU" << 4 << "\u00c9bauche" << 7 << 0;
    // Twelve of the 13 letters are the code, and the first one stays in front of the expansion.
    // The caret goes to 1 + 6 = 7.
    QTest::newRow("13 letters: last 12") << "bcdefghijklmn" << 13 << "btwelve" << 7 << 0;
    QTest::newRow("unknown code") << "Dear xyz" << 8 << "Dear xyz" << 8 << 1;
    // An empty expansion is treated like an unknown code, and a null one too: a beep, and the
    // typed code stays in the text.
    QTest::newRow("empty expansion") << "a nil" << 5 << "a nil" << 5 << 1;
    QTest::newRow("null expansion") << "a void" << 6 << "a void" << 6 << 1;
    QTest::newRow("nothing before caret") << "Dear " << 5 << "Dear " << 5 << 0;
    // The code looked up is "ok,mr", which is unknown, so "mr" is not expanded even though it
    // exists.
    QTest::newRow("comma joins the code") << "ok,mr" << 5 << "ok,mr" << 5 << 1;
}

void TestEntryAids::lookupAutoText()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, after);
    QFETCH(int, caretAfter);
    QFETCH(int, beeps);
    TestHome home;
    // Must be in place before the lookup, which opens the database at this path.
    writeAutoText(AutoTextDatabasePath(home.state.program.AppDirectory), officeCodes);
    const AutoTextResult r = LookupAutoText(home.state, text, caret);
    // Starts as the text given, so rows without an expansion check that nothing has changed.
    QString result = text;
    int resultCaret = caret;
    if (r.outcome == AutoTextResult::Outcome::Expand) {
        result.replace(r.start, r.length, r.replacement);
        // The caret goes behind the inserted text, wherever the code began.
        resultCaret = r.start + int(r.replacement.size());
    }
    QCOMPARE(result, after);
    QCOMPARE(resultCaret, caretAfter);
    QCOMPARE(home.prompter.beeps(), beeps);
    // An unknown code is answered with a beep alone, never with a message.
    QCOMPARE(home.prompter.texts(), QStringList());
}

void TestEntryAids::missingAutoTextDatabaseEveryTime()
{
    TestHome home;
    // The program directory keeps its small letters when the file is opened; only the message
    // shows the path upper-cased.
    const QString path = AutoTextDatabasePath(home.state.program.AppDirectory);
    // Without small letters in the path, the comparison with the upper-cased message would prove
    // nothing.
    QVERIFY(path != path.toUpper());
    home.prompter.acceptOkBoxes();
    // The message comes on every attempt, not just on the first of a run.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(LookupAutoText(home.state, QStringLiteral("Dear mr"), 7).outcome, AutoTextResult::Outcome::NoDatabase);
    QCOMPARE(home.prompter.texts(), QStringList(2, path.toUpper() + QStringLiteral(" database does not exist.")));
    for (const auto &rec : home.prompter.records())
        QCOMPARE(rec.icon, PromptIcon::Warning);

    // The failure is not remembered: once the file is there, the next lookup with the same state
    // opens it, and no message is added to the two from before.
    writeAutoText(path, officeCodes);
    const AutoTextResult r = LookupAutoText(home.state, QStringLiteral("Dear mr"), 7);
    QCOMPARE(r.outcome, AutoTextResult::Outcome::Expand);
    QCOMPARE(r.replacement, QStringLiteral("mister"));
    QCOMPARE(home.prompter.records().size(), 2);
}

void TestEntryAids::autoTextDatabaseStaysOpen()
{
    TestHome home;
    const QString path = AutoTextDatabasePath(home.state.program.AppDirectory);
    writeAutoText(path, officeCodes);
    // This first lookup opens the database, and the ones below work on that open connection.
    QCOMPARE(LookupAutoText(home.state, QStringLiteral("mr"), 2).replacement, QStringLiteral("mister"));
    // Shared: another program adds a code meanwhile, and the next lookup finds it.
    Database::open(path)->Execute(QStringLiteral("INSERT INTO [AUTOTEXT] VALUES ('hq', 'head office')"));
    QCOMPARE(LookupAutoText(home.state, QStringLiteral("hq"), 2).replacement, QStringLiteral("head office"));
    // Opened once: the file going away afterwards does not stop the lookups of this run.
    QVERIFY(QFile::remove(path));
    // This code has not been asked for before, so the answer comes from the open database and not
    // from an earlier result. The step relies on a platform that lets an open file be removed, as
    // Unix systems do.
    QCOMPARE(LookupAutoText(home.state, QStringLiteral("asap"), 4).replacement, QStringLiteral("as soon as possible"));
    QCOMPARE(home.prompter.records().size(), 0);
}

void TestEntryAids::autoTextWithoutIndex()
{
    // A table without index1 cannot be used: the same message as a missing file.
    TestHome home;
    const QString path = AutoTextDatabasePath(home.state.program.AppDirectory);
    writeAutoText(path, officeCodes, false);
    home.prompter.acceptOkBoxes();
    // The file exists this time, yet the outcome is the one for a missing database.
    QCOMPARE(LookupAutoText(home.state, QStringLiteral("mr"), 2).outcome, AutoTextResult::Outcome::NoDatabase);
    QCOMPARE(home.prompter.texts(), QStringList{path.toUpper() + QStringLiteral(" database does not exist.")});
}

void TestEntryAids::repeatText()
{
    std::array<QString, 16> values;
    values[3] = QStringLiteral("Smith");
    QCOMPARE(RepeatText(values, 3), std::optional<QString>(QStringLiteral("Smith")));
    // An entry within the sixteen that was never filled gives an empty text, which is a value to
    // repeat. Beyond them there is no value at all, so callers have to tell the two apart.
    QCOMPARE(RepeatText(values, 4), std::optional<QString>(QString()));
    QCOMPARE(RepeatText(values, 15), std::optional<QString>(QString()));
    // The first index past the array. Larger ones must be caught as well, because the window can
    // have more entries than there are values to repeat.
    QCOMPARE(RepeatText(values, 16), std::nullopt);
    QCOMPARE(RepeatText(values, 29), std::nullopt);
}

void TestEntryAids::postedTemplate_data()
{
    QTest::addColumn<QStringList>("templ");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<int>("imagefile");
    QTest::addColumn<QStringList>("posted");
    // Sixteen empty texts stand for a template that was never filled.
    const QStringList none(16, QString());
    // Posting overwrites "Smith" and "12" with the empty template texts, but a filled Imagefile
    // keeps its path.
    QTest::newRow("no template yet, Imagefile filled")
        << none << QStringList{"Smith", "c:/scan/a.tif", "12"} << 1 << QStringList{"", "c:/scan/a.tif", ""};
    QTest::newRow("no template yet, Imagefile empty")
        << none << QStringList{"Smith", "", "12"} << 1 << QStringList{"", "", ""};
    QStringList t = none;
    t[0] = "Jones";
    t[1] = "c:/old.tif";
    // The template has a path of its own, and it gives way to the one already in the entry.
    QTest::newRow("Imagefile filled keeps its path")
        << t << QStringList{"Smith", "c:/scan/a.tif", "12"} << 1 << QStringList{"Jones", "c:/scan/a.tif", ""};
    // The path of the template is used just when the entry for it is empty.
    QTest::newRow("Imagefile empty takes the template")
        << t << QStringList{"", "", "12"} << 1 << QStringList{"Jones", "c:/old.tif", ""};
    // Twenty entries against sixteen template values: 0 to 15 take the template, including its
    // empty texts, and 16 to 19 keep their "x".
    QStringList wide(20, QStringLiteral("x"));
    QStringList wideAfter = wide;
    for (int i = 0; i < 16; ++i)
        wideAfter[i] = i == 0 ? QStringLiteral("Jones") : i == 1 ? QStringLiteral("c:/old.tif")
                                                                 : QString();
    QTest::newRow("entries from 16 on untouched") << t << wide << 5 << wideAfter;
}

void TestEntryAids::postedTemplate()
{
    QFETCH(QStringList, templ);
    QFETCH(QStringList, current);
    QFETCH(int, imagefile);
    QFETCH(QStringList, posted);
    std::array<QString, 16> values;
    for (int i = 0; i < 16; ++i)
        values[i] = templ.at(i);
    // The wide row's Imagefile (5) is filled, so it keeps "x".
    if (imagefile == 5)
        posted[5] = QStringLiteral("x");
    QCOMPARE(PostedTemplate(values, current, imagefile), posted);
}

void TestEntryAids::characterList()
{
    const QStringList items = AsciiListItems();
    // The 95 characters from 0xA1 to 0xFF (255 - 161 + 1), with "(none)" in front of them.
    QCOMPARE(items.size(), 1 + 95);
    QCOMPARE(items.first(), QStringLiteral("(none)"));
    // An item is a space followed by the character, which is why the loop below takes the
    // character at position 1.
    QCOMPARE(items.at(1), QStringLiteral(" \u00a1"));
    QCOMPARE(items.last(), QStringLiteral(" \u00ff"));
    for (int row = 1; row < items.size(); ++row) {
        // Nothing of the 0x80 range of the set (the euro sign, typographic quotes) is listed.
        const QChar c = items.at(row).at(1);
        QVERIFY2(c.unicode() >= 0xA1 && c.unicode() <= 0xFF, qPrintable(items.at(row)));
        // The row leads back to the character shown in it, so the list and the lookup cannot drift
        // apart.
        QCOMPARE(AsciiListCharacter(row), std::optional<QChar>(c));
    }
    QCOMPARE(AsciiListCharacter(233 - 160), std::optional<QChar>(QChar(0xE9)));
    // Row 0 is "(none)", 96 is one past the last item, and -1 is what Qt's lists give when nothing
    // is selected. None of them yields a character.
    QCOMPARE(AsciiListCharacter(0), std::nullopt);
    QCOMPARE(AsciiListCharacter(96), std::nullopt);
    QCOMPARE(AsciiListCharacter(-1), std::nullopt);
}

void TestEntryAids::windows1252_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("unicode");
    QTest::newRow("A") << 65 << 0x41;
    // Between 0x80 and 0x9F the set differs from Unicode, so the codes have to be translated; from
    // 0xA0 on they are the same as in Unicode.
    QTest::newRow("euro") << 0x80 << 0x20AC;
    // A code without a character gives 0, as does one beyond 255.
    QTest::newRow("unassigned 0x81") << 0x81 << 0;
    QTest::newRow("left double quote") << 0x93 << 0x201C;
    QTest::newRow("Y diaeresis 0x9F") << 0x9F << 0x178;
    QTest::newRow("no-break space") << 160 << 0xA0;
    QTest::newRow("inverted exclamation") << 161 << 0xA1;
    QTest::newRow("e acute") << 233 << 0xE9;
    QTest::newRow("y diaeresis") << 255 << 0xFF;
    QTest::newRow("out of range") << 256 << 0;
}

void TestEntryAids::windows1252()
{
    QFETCH(int, code);
    QFETCH(int, unicode);
    QCOMPARE(int(Windows1252Character(code).unicode()), unicode);
}

void TestEntryAids::hardReturn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caretAfter");
    // The break is two characters long, so the caret moves from 1 to 3 and stands at the start of
    // the new line.
    QTest::newRow("inside") << "abc" << 1 << "a\r\nbc" << 3;
    QTest::newRow("at the end") << "abc" << 3 << "abc\r\n"
                                << 5;
    QTest::newRow("at the start") << "abc" << 0 << "\r\nabc" << 2;
    QTest::newRow("empty") << "" << 0 << "\r\n"
                           << 2;
}

void TestEntryAids::hardReturn()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, after);
    QFETCH(int, caretAfter);
    const TextAtCaret r = InsertHardReturn(text, caret);
    QCOMPARE(r.text, after);
    QCOMPARE(r.caret, caretAfter);
}

void TestEntryAids::searchStatementAndPrompt()
{
    // The field name is shown in capitals, whatever its case in the table.
    QCOMPARE(SearchPrompt(QStringLiteral("Sender")),
        QStringLiteral("Enter one or several leading character(s).\r\n\r\nSearch field: SENDER"));
    // A cancelled prompt and blanks alone both ask for everything, while a blank in front of typed
    // text is kept as part of the search.
    QCOMPARE(SearchInput(std::nullopt), QStringLiteral("*"));
    QCOMPARE(SearchInput(QStringLiteral("  ")), QStringLiteral("*"));
    QCOMPARE(SearchInput(QStringLiteral(" Sm")), QStringLiteral(" Sm"));
    // The star added at the end makes it a search by leading characters. The quote is doubled,
    // since it would otherwise end the literal.
    QCOMPARE(SearchStatement(QStringLiteral("Letters"), QStringLiteral("Sender"), QStringLiteral("O'Neil")),
        QStringLiteral("SELECT * FROM [Letters] WHERE [Sender] LIKE 'O''Neil*'"));
    // Brackets in the table name are doubled. The star for everything gets the usual one added,
    // and two stars match the same as one.
    QCOMPARE(SearchStatement(QStringLiteral("My [Letters]"), QStringLiteral("Sender"), QStringLiteral("*")),
        QStringLiteral("SELECT * FROM [My [[Letters]]] WHERE [Sender] LIKE '**'"));
}

namespace {

// The order of the members matters: they are destroyed from the last to the first, so the source
// goes before the database it refers to, and both before the directory.
struct People {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<EntryRecordSource> source;

    People()
    {
        db = Database::CreateDatabase(dir.filePath(QStringLiteral("people.db")), QStringLiteral("People"),
            {{QStringLiteral("Name"), FieldType::Text, 40},
                {QStringLiteral("Imagefile"), FieldType::Text, 100}});
        // Ten records, the last without a name. The others cover apostrophes, a difference in
        // case, a real star in a name and an accented capital.
        for (const QVariant &name : {QVariant(QStringLiteral("O'Neil")), QVariant(QStringLiteral("O'Neill")),
                 QVariant(QStringLiteral("o'neil jr")), QVariant(QStringLiteral("Oneida")),
                 QVariant(QStringLiteral("Smith")), QVariant(QStringLiteral("Smyth")),
                 QVariant(QStringLiteral("S*ar")), QVariant(QStringLiteral("Sears")),
                 QVariant(QStringLiteral("\u00c9mile")), QVariant()})
            db->Execute(QStringLiteral("INSERT INTO [People] ([Name], [Imagefile]) VALUES (?, 'x.tif')"), {name});
        const TableDef table = db->tableDef(QStringLiteral("People"));
        source = std::make_unique<EntryRecordSource>(*db, table, table.fieldCount());
        source->refresh();
    }

    // Walks the record set of the source to its end, so the current record is lost: look at the
    // current value before calling this. The empty case is handled first, as there is no record to
    // move to.
    QStringList names()
    {
        QStringList out;
        if (source->isEmpty())
            return out;
        source->moveFirst();
        for (Recordset *rs = source->recordset(); !rs->isEOF(); rs->MoveNext())
            out << rs->Value(0).toString();
        return out;
    }
};

} // namespace

void TestEntryAids::search_data()
{
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QStringList>("found");
    // Nine names for ten records: LIKE does not match a null, so the record without a name is
    // missing even from a search for everything. The names stand in the order they were added, and
    // the comparison depends on it.
    const QStringList everyName{"O'Neil", "O'Neill", "o'neil jr", "Oneida", "Smith", "Smyth", "S*ar", "Sears", "\u00c9mile"};
    QTest::newRow("O'Neil") << std::optional<QString>("O'Neil") << QStringList{"O'Neil", "O'Neill", "o'neil jr"};
    QTest::newRow("empty: every name") << std::optional<QString>("") << everyName;
    QTest::newRow("cancelled: every name") << std::optional<QString>() << everyName;
    // A question mark stands for exactly one character, so both spellings are found.
    QTest::newRow("question mark") << std::optional<QString>("Sm?th") << QStringList{"Smith", "Smyth"};
    // A star typed in the middle works as a wildcard next to the one added at the end: S,
    // anything, then an s.
    QTest::newRow("star inside") << std::optional<QString>("S*s") << QStringList{"Sears"};
    // In brackets the star is an ordinary character, so "Sears" does not match.
    QTest::newRow("literal star") << std::optional<QString>("S[*]") << QStringList{"S*ar"};
    // O or S, followed directly by n. "O'Neil" drops out because its second character is the
    // apostrophe.
    QTest::newRow("set") << std::optional<QString>("[OS]n") << QStringList{"Oneida"};
    QTest::newRow("accented, other case") << std::optional<QString>("\u00e9m") << QStringList{"\u00c9mile"};
    // With its quotes doubled, the input remains one long text to compare with, and no name begins
    // with it.
    QTest::newRow("quote cannot end the literal") << std::optional<QString>("x' OR 'a'='a") << QStringList{};
    QTest::newRow("comment cannot cut it") << std::optional<QString>("Smith' --") << QStringList{};
    QTest::newRow("no such name") << std::optional<QString>("Zed") << QStringList{};
}

void TestEntryAids::search()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(QStringList, found);
    People p;
    // A cancelled prompt arrives as an unset optional, which SearchInput turns into the star
    // before the statement is built.
    const QString statement = SearchStatement(QStringLiteral("People"), QStringLiteral("Name"), SearchInput(typed));
    const SearchOutcome outcome = RunSearch(*p.source, statement);
    QCOMPARE(outcome, found.isEmpty() ? SearchOutcome::NoRecords : SearchOutcome::Found);
    // The search stays the record source, also when it found nothing.
    QCOMPARE(p.source->recordSource(), statement);
    // A successful search stands on its first record. This has to be asked before names() moves
    // the record set.
    if (!found.isEmpty())
        QCOMPARE(p.source->value(0).toString(), found.first());
    QCOMPARE(p.names(), found);
}

void TestEntryAids::failedSearchKeepsTheRecordSource()
{
    People p;
    const QString before = p.source->recordSource();
    // Leaves the first record, so that staying in place can be told from a record set opened
    // again, which would be back at "O'Neil".
    p.source->moveNext();
    // The unknown field makes the statement fail. That is reported as an outcome of its own,
    // different from a search that ran and found no records.
    QCOMPARE(RunSearch(*p.source, SearchStatement(QStringLiteral("People"), QStringLiteral("NoSuchField"), QStringLiteral("a"))),
        SearchOutcome::Failed);
    QCOMPARE(p.source->recordSource(), before);
    // The record set in use is the one from before, still on its record.
    QCOMPARE(p.source->value(0).toString(), QStringLiteral("O'Neill"));
}

QTEST_GUILESS_MAIN(TestEntryAids)
#include "test_entryaids.moc"

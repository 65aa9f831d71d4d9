/*
 * Checks the functions that step the serial at the end of a file name and that propose a free name
 * from the names already taken. Qt Test runs each slot once per row of the table that its _data
 * partner fills. Where a function may speak to the user, a ScriptedPrompter built anew for the row
 * records the messages and beeps, so the row states what is seen and heard. The last slot makes
 * real files in a temporary directory and feeds the names read from it to ProposedFileName.
 */
#include "indexing/serialfilename.h"
#include "support/scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Status = IncrementResult::Status;
// Lets a test column hold the enum, since addColumn and QFETCH pass values through Qt's meta-type
// system. The macro specializes a global template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(IncrementResult::Status)

class TestSerialFileName : public QObject {
    Q_OBJECT
private slots:
    void nextSerial_data();
    void nextSerial();
    void increment_data();
    void increment();
    void incrementButton_data();
    void incrementButton();
    void proposedName_data();
    void proposedName();
    void nameAfterCommit_data();
    void nameAfterCommit();
    void documentFileNames();
};

// The word "error" in the result column is compared as a plain string: it is what the function
// returns when it cannot step the name.
void TestSerialFileName::nextSerial_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("result");
    QTest::newRow("step one") << "ABC00012" << 1 << "ABC00013";
    // 99 + 1 is 100, padded back to the five digits the serial had. Only a serial with no zero
    // left to give up grows, as ABC99 does in the next row.
    QTest::newRow("carry keeps width") << "ABC00099" << 1 << "ABC00100";
    QTest::newRow("short serial grows") << "ABC99" << 1 << "ABC100";
    QTest::newRow("eight become nine") << "ABCDE999" << 1 << "ABCDE1000";
    QTest::newRow("step back") << "ABC00010" << -1 << "ABC00009";
    QTest::newRow("below zero") << "ABC00000" << -1 << "error";
    QTest::newRow("no digits at the end") << "ABC" << 1 << "error";
    QTest::newRow("digits inside only") << "AB12C" << 1 << "error";
    // With no letters in front the width is not kept: 0012 gives 13, while ABC00012 gives
    // ABC00013.
    QTest::newRow("all digits lose zeros") << "0012" << 1 << "13";
    QTest::newRow("all zeros step back") << "00" << -1 << "error";
    QTest::newRow("zero alone") << "0" << 1 << "error";
    QTest::newRow("empty") << "" << 1 << "error";
    QTest::newRow("path with backslashes") << "C:\\DOCS\\PG0007" << -1 << "C:\\DOCS\\PG0006";
    QTest::newRow("native path") << "/srv/docs/PG0007" << -1 << "/srv/docs/PG0006";
    // Steps larger than one follow the same width rule: 1100 - 1001 is 99, written 0099 to keep
    // four digits.
    QTest::newRow("big step") << "A0100" << 1000 << "A1100";
    QTest::newRow("big step back") << "A1100" << -1001 << "A0099";
    QTest::newRow("step back to zero") << "A1000" << -1000 << "A0000";
    QTest::newRow("dash is a separator") << "INV-0012" << 1 << "INV-0013";
    // The serial is the run of digits after the point, not a decimal fraction, so 9 becomes 10.
    QTest::newRow("point is a separator") << "V1.9" << 1 << "V1.10";
    // These serials do not fit in 64 bits, so the arithmetic must not go through a built-in
    // integer. Stepping back leaves a leading zero to hold the width.
    QTest::newRow("longer than any integer")
        << "X99999999999999999999999" << 1 << "X100000000000000000000000";
    QTest::newRow("long serial steps back") << "X100000000000000000000000" << -1 << "X099999999999999999999999";
}

void TestSerialFileName::nextSerial()
{
    QFETCH(QString, name);
    QFETCH(int, step);
    QFETCH(QString, result);
    QCOMPARE(NextSerialFileName(name, step), result);
}

// Status, path, message and beep are separate outcomes. SerialFull gives a message without a beep,
// NoSerial gives both and hands the path back unchanged, and Failed beeps without a message.
// SerialFull and Failed return an empty path.
void TestSerialFileName::increment_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("beeps");
    const QStringList none;
    const QStringList full{QStringLiteral("Please check serial number in file name.")};
    const QStringList noSerial{QStringLiteral("This file name cannot be incremented.")};
    QTest::newRow("step one") << "C:\\DOCS\\ABC00012.TIF" << Status::Incremented << "C:\\DOCS\\ABC00013.TIF" << none << 0;
    // Unlike NextSerialFileName, this function keeps the leading zeros of a name made of digits
    // alone.
    QTest::newRow("all-digit name keeps zeros")
        << "C:\\DOCS\\00000009.TIF" << Status::Incremented << "C:\\DOCS\\00000010.TIF" << none << 0;
    QTest::newRow("carry inside the window")
        << "C:\\DOCS\\ABC00999.TIF" << Status::Incremented << "C:\\DOCS\\ABC01000.TIF" << none << 0;
    QTest::newRow("native path") << "/srv/docs/pg000041.tif" << Status::Incremented << "/srv/docs/pg000042.tif" << none << 0;
    // The 7 that ends the directory name must stay as it is; only the 19 of the file name steps.
    QTest::newRow("short name, directory not counted")
        << "/srv/docs7/A19.tif" << Status::Incremented << "/srv/docs7/A20.tif" << none << 0;
    // 99999 + 1 needs a sixth digit. Here that is refused, where NextSerialFileName would widen
    // the serial.
    QTest::newRow("all nines") << "C:\\DOCS\\ABC99999.TIF" << Status::SerialFull << "" << full << 0;
    QTest::newRow("one-digit nine has no room") << "C:\\DOCS\\ABCDEFG9.TIF" << Status::SerialFull << "" << full << 0;
    QTest::newRow("no serial") << "C:\\DOCS\\SCANPAGE.TIF" << Status::NoSerial << "C:\\DOCS\\SCANPAGE.TIF" << noSerial << 1;
    QTest::newRow("too short") << "AB12.TIF" << Status::Failed << "" << none << 1;
    QTest::newRow("empty") << "" << Status::Failed << "" << none << 1;
    // The least length is twelve characters, counted over the whole path with directory and
    // extension. That is why A19.tif passes above in a longer directory while AB12.TIF alone
    // fails.
    QTest::newRow("eleven characters") << "/d/A000.tif" << Status::Failed << "" << none << 1;
    QTest::newRow("twelve characters") << "/d/A0000.tif" << Status::Incremented << "/d/A0001.tif" << none << 0;
}

void TestSerialFileName::increment()
{
    QFETCH(QString, path);
    QFETCH(Status, status);
    QFETCH(QString, result);
    QFETCH(QStringList, messages);
    QFETCH(int, beeps);
    ScriptedPrompter prompter;
    prompter.acceptOkBoxes();
    const IncrementResult r = IncrementFileName(path, prompter);
    QCOMPARE(r.status, status);
    QCOMPARE(r.path, result);
    QCOMPARE(prompter.texts(), messages);
    QCOMPARE(prompter.beeps(), beeps);
    // The records hold beeps as well as messages, and only messages have an icon and buttons to
    // compare.
    for (const ScriptedPrompter::Record &rec : prompter.records()) {
        if (rec.kind == ScriptedPrompter::Record::Message) {
            QCOMPARE(rec.icon, PromptIcon::Warning);
            QCOMPARE(rec.buttons, PromptButtons::Ok);
        }
    }
    // The message comes before the beep when both sound.
    if (!messages.isEmpty() && beeps > 0)
        QCOMPARE(prompter.records().last().kind, ScriptedPrompter::Record::Beep);
}

// The result column is read only in rows where changed is true.
void TestSerialFileName::incrementButton_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("beeps");
    QTest::newRow("steps") << "PG0009" << true << "PG0010" << 0;
    QTest::newRow("blanks do nothing") << "   " << false << "" << 0;
    QTest::newRow("no serial beeps") << "SCAN" << false << "" << 1;
}

void TestSerialFileName::incrementButton()
{
    QFETCH(QString, box);
    QFETCH(bool, changed);
    QFETCH(QString, result);
    QFETCH(int, beeps);
    ScriptedPrompter prompter;
    // No value means the box is to be left alone. Blanks do so silently and a name without a
    // serial beeps, but neither shows a message.
    const std::optional<QString> r = IncrementFileNameBox(box, prompter);
    QCOMPARE(r.has_value(), changed);
    if (changed)
        QCOMPARE(*r, result);
    QCOMPARE(prompter.beeps(), beeps);
    QVERIFY(prompter.texts().isEmpty());
}

void TestSerialFileName::proposedName_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("proposed");
    // The first three letters of the table name in capitals, then a serial of five digits.
    QTest::newRow("none yet") << QStringList{} << "Invoices"
                              << "INV00001";
    QTest::newRow("after the highest") << QStringList{"INV00001", "INV00003", "INV00002"} << "Invoices"
                                       << "INV00004";
    QTest::newRow("a gap is not filled") << QStringList{"INV00001", "INV00007"} << "Invoices"
                                         << "INV00008";
    QTest::newRow("case of the files kept") << QStringList{"inv00003"} << "Invoices"
                                            << "inv00004";
    // LTR has more names and higher numbers here, yet INV wins because it comes from the table
    // name Invoices.
    QTest::newRow("the table's series first") << QStringList{"LTR00009", "LTR00010", "INV00002"} << "Invoices"
                                              << "INV00003";
    QTest::newRow("else the biggest series") << QStringList{"LTR00009", "LTR00010", "SCAN0001"} << "Invoices"
                                             << "LTR00011";
    QTest::newRow("names without a serial") << QStringList{"README", "COVER"} << "Invoices"
                                            << "INV00001";
    // The thirteen-character name is passed over altogether; neither its series nor its 12 affects
    // the proposal.
    QTest::newRow("too long for the box") << QStringList{"INVOICE000012"} << "Invoices"
                                          << "INV00001";
    QTest::newRow("letters of the table only") << QStringList{} << "2024 tax-returns"
                                               << "TAX00001";
    QTest::newRow("short table name") << QStringList{} << "Tb"
                                      << "TB00001";
    QTest::newRow("no letters at all") << QStringList{} << "2024"
                                       << "DOC00001";
    QTest::newRow("widens past nines") << QStringList{"INV99999"} << "Invoices"
                                       << "INV100000";
}

void TestSerialFileName::proposedName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, table);
    QFETCH(QString, proposed);
    QCOMPARE(ProposedFileName(taken, table), proposed);
}

void TestSerialFileName::nameAfterCommit_data()
{
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QStringList>("taken"); // the committed name among them
    QTest::addColumn<QString>("next");
    QTest::newRow("the next serial") << "INV00003" << QStringList{"INV00003"} << "INV00004";
    QTest::newRow("past the names taken") << "INV00003" << QStringList{"INV00003", "INV00004", "INV00005"} << "INV00006";
    // The committed name's own series goes on from 7 to 8, although INV is the table's series and
    // has a higher number.
    QTest::newRow("another series goes its own way") << "LTR00007" << QStringList{"INV00010", "LTR00007"} << "LTR00008";
    QTest::newRow("no serial: the directory's next") << "COVER" << QStringList{"COVER", "INV00002"} << "INV00003";
    QTest::newRow("no serial, nothing else") << "COVER" << QStringList{"COVER"} << "INV00001";
    QTest::newRow("blanks around the name") << " INV00003 " << QStringList{"INV00003"} << "INV00004";
    // Names are compared without regard to case, so inv00004 blocks INV00004. The proposal keeps
    // the case of the committed name.
    QTest::newRow("the next one taken in another case") << "INV00003" << QStringList{"INV00003", "inv00004"}
                                                        << "INV00005";
}

void TestSerialFileName::nameAfterCommit()
{
    QFETCH(QString, committed);
    QFETCH(QStringList, taken);
    QFETCH(QString, next);
    // The table name shows its effect only in the COVER rows, where there is no serial to go on
    // from.
    QCOMPARE(FileNameAfterCommit(committed, taken, QStringLiteral("Invoices")), next);
}

void TestSerialFileName::documentFileNames()
{
    QTemporaryDir dir;
    // A name ends at its first point, so INV00002.v2.tif counts as INV00002. The hidden file must
    // be left out, or the proposal below would be INV00010.
    for (const char *name : {"INV00001.tif", "INV00002.v2.tif", "NOEXT", ".INV00009.tif.filing.tif"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A directory is not a document: if it counted, the proposal would be INV00006 instead of
    // INV00003.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("INV00005")));
    QStringList names = DocumentFileNames(dir.path());
    // Sorted so that the comparison does not depend on the order of the listing.
    names.sort();
    QCOMPARE(names, (QStringList{"INV00001", "INV00002", "NOEXT"}));
    QCOMPARE(ProposedFileName(names, QStringLiteral("Invoices")), QStringLiteral("INV00003"));
    QCOMPARE(DocumentFileNames(QString()), QStringList());
}

// No widget is used, so a core application without a GUI is enough. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSerialFileName)
#include "test_serialfilename.moc"

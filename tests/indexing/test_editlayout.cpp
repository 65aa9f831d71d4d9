/*
 * Checks the arithmetic and the text rules of the entry window by calling plain functions, with no
 * window and no database. The layout part goes from the width of one entry to the height and width
 * of the whole window; the value part follows a typed text from leaving the entry to the value
 * that is stored, and a stored value back to the text shown. The remaining slots cover the
 * statement that finds the records of an image file and the short name taken from a file path. The
 * tests share no state and can run in any order.
 */
#include "data/fielddef.h"
#include "indexing/dubfilename.h"
#include "indexing/editlayout.h"
#include "data/sqldialect.h"
#include "indexing/entryvalues.h"

#include <QTest>

namespace {

using namespace FieldType;

// Gives count fields in all: Imagefile first, then the numbers F1 to F(count - 1). A count of 1
// gives Imagefile alone.
QList<EntryField> fieldsWithImagefile(int count)
{
    QList<EntryField> f;
    f.append({QStringLiteral("Imagefile"), Text, 128});
    for (int i = 1; i < count; ++i)
        f.append({QStringLiteral("F%1").arg(i), Long, 4});
    return f;
}

} // namespace

class TestEditLayout : public QObject {
    Q_OBJECT
private slots:
    void entryWidth_data();
    void entryWidth();
    void windowHeights_data();
    void windowHeights();
    void areaWidthAndImagefileField();
    void leavingEntry_data();
    void leavingEntry();
    void storedValues_data();
    void storedValues();
    void shownValues();
    void imageRecordsStatement();
    void dubFileName_data();
    void dubFileName();
};

void TestEditLayout::entryWidth_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("limit");
    // The text rows fit 100 units a character plus 300, capped at 4000: size 36 gives 3900, 37
    // reaches 4000 exactly and 255 stays there. These two sizes mark the edge of the cap. The
    // field size is also the input limit.
    QTest::newRow("text 36") << Text << 36 << 3900 << 36;
    QTest::newRow("text 37") << Text << 37 << 4000 << 37;
    QTest::newRow("text 1") << Text << 1 << 400 << 1;
    QTest::newRow("text 255") << Text << 255 << 4000 << 255;
    // For types other than text the size is not handed on as a limit: Long has size 4 and Date
    // size 8, yet both give 0.
    QTest::newRow("memo") << Memo << 0 << 4000 << 0;
    QTest::newRow("long") << Long << 4 << 900 << 0;
    QTest::newRow("date") << Date << 8 << 1900 << 0;
}

void TestEditLayout::entryWidth()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(int, width);
    QFETCH(int, limit);
    const EntryWidth w = entryWidthFor(type, size);
    QCOMPARE(w.width, width);
    QCOMPARE(w.maxLength, limit);
}

void TestEditLayout::windowHeights_data()
{
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<bool>("scrollBar");
    // Up to 15 entries the viewport takes 330 units for each, and the window is 2100 taller: 10
    // entries give 3300 and 5400.
    QTest::newRow("1") << 1 << 1 << 2430 << 330 << false;
    QTest::newRow("10") << 10 << 10 << 5400 << 3300 << false;
    QTest::newRow("15") << 15 << 15 << 7050 << 4950 << false;
    // Sixteen entries would need 16 * 330 = 5280 units. The viewport stops at 4935 instead and the
    // scroll bar appears, which leaves this window slightly lower than the one for 15 entries,
    // 6975 against 7050.
    QTest::newRow("16") << 16 << 16 << 6975 << 4935 << true;
    QTest::newRow("30") << 30 << 30 << 6975 << 4935 << true;
    // More than thirty fields still give thirty entries, and the heights no longer change.
    QTest::newRow("35") << 35 << 30 << 6975 << 4935 << true;
}

void TestEditLayout::windowHeights()
{
    QFETCH(int, fields);
    QFETCH(int, entries);
    QFETCH(int, windowHeight);
    QFETCH(int, viewportHeight);
    QFETCH(bool, scrollBar);
    const EditLayout l = computeEditLayout(fieldsWithImagefile(fields));
    QCOMPARE(l.entryFieldCount, entries);
    // The list must really hold as many entries as the count says, also where fields were left
    // out.
    QCOMPARE(l.entries.size(), entries);
    QCOMPARE(l.windowHeight, windowHeight);
    QCOMPARE(l.viewportHeight, viewportHeight);
    QCOMPARE(l.scrollBarVisible, scrollBar);
    // The position of the bar is checked just for the rows that show it; the others promise
    // nothing about it.
    if (scrollBar) {
        QCOMPARE(l.scrollBarTop, editlayout::ViewportTop);
        QCOMPARE(l.scrollBarHeight, 4935);
        QCOMPARE(l.scrollBarLeft, l.areaWidth + 30);
    }
    // The last entry fits the area that the scroll bar can reach.
    QCOMPARE(editlayout::scrolledAreaTop(editlayout::ScrollMax), -4500);
}

void TestEditLayout::areaWidthAndImagefileField()
{
    // Narrow fields keep the minimum width; a long text field widens the window.
    EditLayout l = computeEditLayout({{QStringLiteral("imagefile"), Text, 20}, {QStringLiteral("N"), Long, 4}});
    // The name is matched without regard to case: "imagefile" here and "IMAGEFILE" below both
    // count.
    QCOMPARE(l.imagefileIndex, 0);
    // A text of 20 is 2300 wide, and 1440 + 2300 + 120 = 3860 stays below the minimum of 4500. The
    // window adds 480 to the area.
    QCOMPARE(l.areaWidth, 4500);
    QCOMPARE(l.windowWidth, 4980);
    l = computeEditLayout({{QStringLiteral("Name"), Text, 37}, {QStringLiteral("IMAGEFILE"), Text, 200}});
    QCOMPARE(l.imagefileIndex, 1);
    // The widest entry decides. A text of 37 already has the full 4000, so the text of 200 beside
    // it adds nothing, and the sum of 5560 exceeds the minimum.
    QCOMPARE(l.areaWidth, 1440 + 4000 + 120);
    QCOMPARE(l.windowWidth, 1440 + 4000 + 120 + 480);

    // A field beyond the thirtieth gets no entry, so it cannot be the image file field.
    QList<EntryField> many;
    // F0 to F29 use up the thirty entries, which leaves Imagefile at index 30 without one.
    for (int i = 0; i < 30; ++i)
        many.append({QStringLiteral("F%1").arg(i), Long, 4});
    many.append({QStringLiteral("Imagefile"), Text, 100});
    QCOMPARE(computeEditLayout(many).imagefileIndex, -1);
    // A name that only contains the word does not count.
    QCOMPARE(computeEditLayout({{QStringLiteral("Imagefile2"), Text, 10}}).imagefileIndex, -1);
}

void TestEditLayout::leavingEntry_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("expected");
    // The columns hold int, so the enum values are cast here and the result is cast again when
    // compared.
    const int accept = int(LeaveCheck::Accept), emptied = int(LeaveCheck::Emptied), refuse = int(LeaveCheck::Refuse);
    QTest::newRow("12a in long") << Long << "12a"
                                 << "C" << refuse;
    QTest::newRow("12 in long") << Long << "12"
                                << "C" << accept;
    QTest::newRow("padded number") << Long << " 12 "
                                   << "C" << accept;
    // Blanks alone have an outcome of their own, for text as well as for numbers, while an entry
    // with nothing in it is simply accepted.
    QTest::newRow("blanks in long") << Long << "   "
                                    << "C" << emptied;
    QTest::newRow("blanks in text") << Text << "  "
                                    << "C" << emptied;
    QTest::newRow("empty") << Long << ""
                           << "C" << accept;
    QTest::newRow("letters in yes/no") << Boolean << "x"
                                       << "C" << refuse;
    // In German notation the point groups thousands and the comma is the decimal sign, so this is
    // 1234.5. The next row shows that the plain notation is understood as well.
    QTest::newRow("German decimal") << Double << "1.234,5"
                                    << "de_DE" << accept;
    QTest::newRow("plain decimal under German locale") << Double << "1234.5"
                                                       << "de_DE" << accept;
    QTest::newRow("ISO date") << Date << "2026-12-13"
                              << "en_US" << accept;
    QTest::newRow("ISO date and time") << Date << "2026-12-13 14:05:00"
                                       << "en_US" << accept;
    QTest::newRow("US short date") << Date << "12/13/2026"
                                   << "en_US" << accept;
    QTest::newRow("US short date two-digit year") << Date << "12/13/26"
                                                  << "en_US" << accept;
    QTest::newRow("C locale month/day/year") << Date << "12/13/2026"
                                             << "C" << accept;
    // The C locale reads the month first, as the row before shows, and there is no month 13.
    QTest::newRow("C locale day/month refused") << Date << "13/12/2026"
                                                << "C" << refuse;
    QTest::newRow("German short date") << Date << "13.12.2026"
                                       << "de_DE" << accept;
    // The form is right, but February has no 30th: the date must exist, not just look like one.
    QTest::newRow("impossible date") << Date << "2026-02-30"
                                     << "en_US" << refuse;
    QTest::newRow("words in date") << Date << "soon"
                                   << "en_US" << refuse;
    // Text and memo entries have no form to keep to, so the text that Long refuses passes here.
    QTest::newRow("anything in text") << Text << "12a"
                                      << "C" << accept;
    QTest::newRow("anything in memo") << Memo << "x y"
                                      << "C" << accept;
}

void TestEditLayout::leavingEntry()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(int, expected);
    // The locale comes from the row, which keeps the result independent of the settings of the
    // machine.
    QCOMPARE(int(checkLeavingEntry(type, text, QLocale(locale))), expected);
}

void TestEditLayout::storedValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVariant>("value");
    // The type counts too: the result has to be a qlonglong, not an int of the same value.
    QTest::newRow("long") << Long << "12"
                          << "C" << QVariant(qlonglong(12));
    QTest::newRow("German decimal") << Double << "1,5"
                                    << "de_DE" << QVariant(1.5);
    QTest::newRow("plain decimal") << Double << "2.25"
                                   << "de_DE" << QVariant(2.25);
    // Dates become ISO texts. Two-digit years are split between the centuries: 26 becomes 2026 and
    // the 45 of the next row 1945, so the turn lies between them.
    QTest::newRow("US date, year 26") << Date << "12/13/26"
                                      << "en_US" << QVariant(QStringLiteral("2026-12-13"));
    QTest::newRow("US date, year 45") << Date << "1/2/45"
                                      << "en_US" << QVariant(QStringLiteral("1945-01-02"));
    // Missing seconds are filled in as 00, so a stored time has one form.
    QTest::newRow("ISO date with time") << Date << "2026-12-13 14:05"
                                        << "en_US" << QVariant(QStringLiteral("2026-12-13 14:05:00"));
    // An invalid QVariant stands for null.
    QTest::newRow("empty is null") << Long << ""
                                   << "C" << QVariant();
    // No error is raised at this point; the text goes on unchanged, and it is left to the store to
    // refuse it.
    QTest::newRow("bad number goes on as typed") << Long << "12a"
                                                 << "C" << QVariant(QStringLiteral("12a"));
    // Blanks around a text belong to it and are not trimmed.
    QTest::newRow("text as typed") << Text << " a "
                                   << "C" << QVariant(QStringLiteral(" a "));
}

void TestEditLayout::storedValues()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(QVariant, value);
    const QVariant got = storedValueForEntry(type, text, QLocale(locale));
    // Validity is compared first, since a null has no type to check. The types are compared before
    // the values because QVariant converts between number types when comparing, so an int 12 would
    // pass as a qlonglong 12.
    QCOMPARE(got.isValid(), value.isValid());
    if (value.isValid()) {
        QCOMPARE(got.typeId(), value.typeId());
        QCOMPARE(got, value);
    }
}

void TestEditLayout::shownValues()
{
    QCOMPARE(entryTextForValue(QVariant(), Text), QString());
    QCOMPARE(entryTextForValue(2.5, Double), QStringLiteral("2.5"));
    QCOMPARE(entryTextForValue(qlonglong(7), Long), QStringLiteral("7"));
    // A time of midnight is left out, so a date stored without a time looks the way it was typed.
    QCOMPARE(entryTextForValue(QDateTime(QDate(2026, 1, 2), QTime(0, 0)), Date), QStringLiteral("2026-01-02"));
    QCOMPARE(entryTextForValue(QDateTime(QDate(2026, 1, 2), QTime(9, 3, 4)), Date), QStringLiteral("2026-01-02 09:03:04"));
    // A date that comes as text is shown as it is.
    QCOMPARE(entryTextForValue(QStringLiteral("2026-01-02"), Date), QStringLiteral("2026-01-02"));
}

void TestEditLayout::imageRecordsStatement()
{
    // Quotes are doubled inside the literal, while the backslashes stay single.
    QCOMPARE(imageRecordsSql(QStringLiteral("Letters"), QStringLiteral("imagefile"), QStringLiteral("C:\\O'Neil\\it's.tif")),
        QStringLiteral("SELECT * FROM [Letters] WHERE [imagefile] = 'C:\\O''Neil\\it''s.tif'"));
    // Two quotes are doubled to four, and the enclosing pair makes six.
    QCOMPARE(SqlTextLiteral(QStringLiteral("''")), QStringLiteral("''''''"));
    // A closing bracket in a name is doubled so that it does not end the name early: "]" becomes
    // "]]", and "]]" becomes four.
    QCOMPARE(imageRecordsSql(QStringLiteral("In ]box"), QStringLiteral("Image]]file"), QStringLiteral("/a.tif")),
        QStringLiteral("SELECT * FROM [In ]]box] WHERE [Image]]]]file] = '/a.tif'"));
}

void TestEditLayout::dubFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // The name comes without directory and extension, in capitals, and has at most eight letters.
    QTest::newRow("eight letters") << "C:\\SCAN\\page0001.tif"
                                   << "PAGE0001";
    QTest::newRow("one letter") << "C:\\A.TIF"
                                << "A";
    QTest::newRow("ten letters") << "C:\\SCAN\\LONGNAME12.TIF"
                                 << "";
    // The first length that is too long. The result is empty, not a name cut to eight letters.
    QTest::newRow("nine letters") << "C:\\SCAN\\LONGNAME1.TIF"
                                  << "";
    // Without a separator in the path there is no result, though SCAN would be short enough.
    QTest::newRow("no directory") << "SCAN.TIF"
                                  << "";
    // A forward slash separates directories as well as a backslash does.
    QTest::newRow("native separator") << "/scan/abc.tif"
                                      << "ABC";
    QTest::newRow("too short") << "a.b"
                               << "";
}

void TestEditLayout::dubFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(DubFileName(path), name);
}

QTEST_GUILESS_MAIN(TestEditLayout)
#include "test_editlayout.moc"

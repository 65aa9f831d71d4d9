/*
 * Drives the data entry window from outside, through its entries, buttons, menus and keys, and
 * checks the result both in the widgets and in rows read back from the database file. Each test
 * builds a Fixture, makes a table with makeDb(), adds rows where it needs them, sets the shared
 * state in home.state and then calls open(). State that the first activation must see, such as the
 * current image or the ini text, has to be set before open(). Answers for message boxes are queued
 * before the step that raises the box.
 */
#include "shell/startup.h"
#include "common/settings.h"
#include "common/twips.h"
#include "shell/ui/mdiform1.h"
#include "widgets/windowswitcher.h"
#include "data/database.h"
#include "indexing/entryrecordsource.h"
#include "widgets/picturebutton.h"
#include "indexing/ui/editbuttonpictures.h"
#include "indexing/ui/editform.h"
#include "support/testsupport.h"
#include "widgets/qtprompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QGroupBox>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

namespace {

// Expected sizes are written in twips, 1440 to the inch, and turned into pixels with the screen's
// own resolution, so the checks hold on any display. At 96 dots per inch a pixel is 15 twips, so
// px(3900) is 260. It needs the running application, which supplies the primary screen.
int px(double t)
{
    return twips::toPixels(t, QGuiApplication::primaryScreen()->logicalDotsPerInch());
}

// Size stays 0 for the types that are given no length here, such as numbers, dates and memos.
FieldDef field(const QString &name, int type, int size = 0)
{
    FieldDef f;
    f.Name = name;
    f.Type = type;
    f.Size = size;
    return f;
}

// A table of `count` fields: Imagefile first, then Name (text 20), Amount (long), Stamp
// (date/time), and long fields F4... for the rest.
QList<FieldDef> standardFields(int count)
{
    // The order is relied on throughout: entry 0 is the image path, 1 the name, 2 the number and 3
    // the date.
    QList<FieldDef> f{field("Imagefile", FieldType::Text, 128), field("Name", FieldType::Text, 20),
        field("Amount", FieldType::Long), field("Stamp", FieldType::Date)};
    // The number in a name is the field's own index, so F16 is shown in entry 16 and a table of 20
    // fields ends with F19.
    for (int i = int(f.size()); i < count; ++i)
        f.append(field(QStringLiteral("F%1").arg(i), FieldType::Long));
    // Cuts the list for a count below four, where the loop above adds nothing; a count of 2 leaves
    // Imagefile and Name.
    return f.mid(0, count);
}

// A master window with the entry window's database made in the test's home.
struct Fixture {
    // Must stay above master, which is built from home.state. Members are destroyed in reverse
    // order, so the state outlives the window that uses it.
    TestHome home;
    MDIForm1 master{home.state};
    QString dbPath;
    // Log of the requests to show the database selection window, filled by the callback set in the
    // constructor.
    QStringList shown;

    Fixture()
    {
        home.state.program.GraphicsFormats = graphicsFormatNames();
        // Only the database selection gets a callback. Query is left unregistered, and
        // menusAndShortcuts() counts on finding its menu entry disabled until it registers one
        // itself.
        master.switcher().setShower(MainTarget::DatabaseSelection, [this] { shown << "selection"; });
        master.resize(1200, 900);
        master.show();
        // QApplication::focusWidget() reports a widget only in the active window, so the focus
        // checks in the tests need the master to be active first.
        QApplication::setActiveWindow(&master);
        QVERIFY(QTest::qWaitForWindowActive(&master));
    }

    // The master's menu bar refresh must not run on a half-destroyed master.
    ~Fixture()
    {
        // subWindowList() returns a copy, so deleting while looping does not disturb the loop.
        // This body runs before the members are destroyed, so master and home are still whole
        // while the child windows go.
        for (QMdiSubWindow *sub : master.mdiArea()->subWindowList())
            delete sub;
    }

    // Creates the database file and points the shared state at it. Call it before addRow(),
    // rowCount(), stored() or open(), which depend on the path and table name set here. A test
    // that wants a wrong path or table changes the state afterwards.
    void makeDb(const QList<FieldDef> &fields, const QString &table = QStringLiteral("Letters"))
    {
        dbPath = home.path(QStringLiteral("archive.db"));
        Database::CreateDatabase(dbPath, table, fields);
        home.state.database.DatabasePath = dbPath;
        home.state.database.TableName = table;
    }

    // Stores one row over a connection of its own, apart from the one the entry window uses. The
    // keys are field names, and fields left out of the map are not set. If the engine refuses the
    // row, the DbError passes to the caller, which engineRefusalIsReportedAndKeepsTyping() uses.
    void addRow(const QVariantMap &values)
    {
        auto db = Database::open(dbPath);
        auto rs = db->openRecordset(home.state.database.TableName);
        rs->AddNew();
        for (auto it = values.begin(); it != values.end(); ++it)
            rs->setValue(it.key(), it.value());
        rs->Update();
    }

    // Opens the file afresh and walks the table to its end, so it counts what was really stored
    // and not what the window still holds as typing.
    int rowCount()
    {
        auto db = Database::open(dbPath);
        auto rs = db->openRecordset(home.state.database.TableName);
        int n = 0;
        for (; !rs->isEOF(); rs->MoveNext())
            ++n;
        return n;
    }

    // Reads one field of the row at a zero-based position in the table, again over a fresh
    // connection. The row must be less than rowCount(), since the loop steps forward without
    // testing for the end.
    QVariant stored(int row, const QString &name)
    {
        auto db = Database::open(dbPath);
        auto rs = db->openRecordset(home.state.database.TableName);
        for (int i = 0; i < row; ++i)
            rs->MoveNext();
        return rs->Value(name);
    }

    // Gives null when the window declines to open, as the missing database and missing field tests
    // expect. Pending events are handled before returning, so the tests see the window after its
    // first showing has settled.
    Editform *open()
    {
        Editform *f = Editform::showIn(master);
        QApplication::processEvents();
        return f;
    }
};

// QTest::mouseMove only moves the cursor on the offscreen platform; the move itself is sent.
void sendMove(QWidget *w, QPoint at)
{
    // No button is held, so the widget sees a plain hover. sendEvent() delivers at once, and the
    // hover text can be checked on the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// Moves the focus and lets queued work finish, including what the entry being left does. The focus
// need not end up on w: when the old entry holds a bad value it goes back there, which
// badNumberBeepsAndKeepsFocus() checks.
void focusAndWait(QWidget *w)
{
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

// The real cues on the real entries, with message boxes answered OK and their texts kept
// (a real box would wait for a user).
class CueingPrompter : public QtPrompter {
public:
    CueingPrompter()
        : QtPrompter(QStringLiteral("Papyrion"))
    {
    }
    // Texts of the boxes in the order they were raised.
    QStringList texts;

    // Only message boxes are replaced. Beeps still go to the base class, so the visible cue is
    // really drawn on the entry and can be looked for.
    PromptAnswer message(const QString &text, PromptIcon, PromptButtons, const QString &) override
    {
        texts << text;
        return PromptAnswer::Ok;
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot ending in _data first
// to get the rows for its test. Each test makes its own Fixture, so none leans on what another
// left behind.
class TestEditform : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void entriesAndScrollBar_data();
    void entriesAndScrollBar();
    void lowerCaseImagefileAndWidths();
    void missingDatabase_data();
    void missingDatabase();
    void missingImagefileField();
    void activationKeepsEditsForSameImage();
    void apostropheInImagePath();
    void navigationStopsAtEnds();
    void blanksEmptiedOnLeaving();
    void badNumberBeepsAndKeepsFocus();
    void updateRecordStoresAndKeepsRepeatValues();
    void typeMismatchIsReportedAndKeepsTyping();
    void longImagePathIsNotCut();
    void typeMismatchShowsTheEntry_data();
    void typeMismatchShowsTheEntry();
    void engineRefusalIsReportedAndKeepsTyping();
    void deleteCloneRestoreClear();
    void movesStoreTyping();
    void menusAndShortcuts();
    void menuBarTitlesWindowsAndSearch();
    void editMenuEnabling();
    void keysAndFocusColour();
    void scrolling();
    void toolbarAndHoverText();
    void commitSettingsAndAutoDub();
    void exitAndUnload();
};

// Runs once before the first test. Without menu animation a clicked menu title opens at once,
// which the menu bar test needs for steady results.
void TestEditform::initTestCase()
{
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
}

// The rows lie on both sides of two limits. Thirty-five fields still give only 30 entries, and
// going from 15 to 16 fields brings in the scroll bar and changes the window height from 7050 to
// 6975 twips.
void TestEditform::entriesAndScrollBar_data()
{
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("scrollBar");
    QTest::newRow("35 fields") << 35 << 30 << 6975 << true;
    QTest::newRow("15 fields") << 15 << 15 << 7050 << false;
    QTest::newRow("16 fields") << 16 << 16 << 6975 << true;
}

void TestEditform::entriesAndScrollBar()
{
    QFETCH(int, fields);
    QFETCH(int, entries);
    QFETCH(int, height);
    QFETCH(bool, scrollBar);
    Fixture fx;
    fx.makeDb(standardFields(fields));
    Editform *f = fx.open();
    QVERIFY(f);
    QCOMPARE(f->objectName(), QStringLiteral("Editform"));
    QCOMPARE(f->property("tag").toString(), QStringLiteral("Edit"));
    QCOMPARE(f->windowTitle(), QStringLiteral("Data Edit and Indexing"));
    QCOMPARE(f->entryFieldCount(), entries);
    // All 30 entries can be asked for even when the table has fewer fields; the spare ones must be
    // hidden. isVisibleTo() still counts an entry that is merely scrolled out of sight, so 35
    // fields give 30.
    int visible = 0;
    for (int i = 0; i < 30; ++i)
        visible += f->entry(i)->isVisibleTo(f) ? 1 : 0;
    QCOMPARE(visible, entries);
    // Labels follow the table's field order up to the last entry: with 35 fields, entry 29 is
    // labelled F29.
    QCOMPARE(f->label(entries - 1)->text(), standardFields(fields).at(entries - 1).Name);
    QCOMPARE(f->layoutTwips().windowHeight, height);
    QCOMPARE(f->vScroll1()->isVisibleTo(f), scrollBar);
    // The form sits inside an MDI child window, and the height is checked on that outer window,
    // frame included. At 96 dots per inch 6975 twips are 465 pixels.
    auto *sub = qobject_cast<QMdiSubWindow *>(f->parentWidget());
    QCOMPARE(sub->height(), px(height));
    // The window sits at the top right of the master's work area.
    QVERIFY(sub->geometry().right() <= fx.master.mdiArea()->viewport()->width());
    // A loose bound that tells right from left without fixing the window's width.
    QVERIFY(sub->x() > fx.master.mdiArea()->viewport()->width() / 3);
    // The last entry is as far as Down goes; fields past the thirtieth are not reachable.
    focusAndWait(f->entry(entries - 1));
    QTest::keyClick(f->entry(entries - 1), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), f->entry(entries - 1));
}

// The image field is found whatever its letter case and wherever it stands in the table; here it
// is the third field, so its index is 2. The other fields cover the widths: text of 36 and 37
// characters, a memo and a number.
void TestEditform::lowerCaseImagefileAndWidths()
{
    Fixture fx;
    fx.makeDb({field("Name", FieldType::Text, 36), field("Remark", FieldType::Text, 37),
        field("imagefile", FieldType::Text, 100), field("Notes", FieldType::Memo), field("N", FieldType::Long)});
    Editform *f = fx.open();
    QVERIFY(f);
    QCOMPARE(fx.home.state.indexing.CurrentEntryIndex, 2);
    QCOMPARE(f->imagefileEntry(), f->entry(2));
    // The width changes between 36 and 37 characters: 3900 twips for the first, 4000 for the
    // second. A memo gets 4000 as well and a number 900.
    QCOMPARE(f->entry(0)->width(), px(3900));
    QCOMPARE(f->entry(0)->maxLength(), 36);
    QCOMPARE(f->entry(1)->width(), px(4000));
    QCOMPARE(f->entry(1)->maxLength(), 37);
    QCOMPARE(f->entry(3)->width(), px(4000));
    QCOMPARE(f->entry(4)->width(), px(900));
    QCOMPARE(f->entry(1)->accessibleName(), QStringLiteral("Remark"));
    QCOMPARE(f->entry(1)->objectName(), QStringLiteral("Entry(1)"));
    QCOMPARE(f->label(1)->objectName(), QStringLiteral("Thelabel(1)"));
    QVERIFY(f->label(1)->alignment() & Qt::AlignRight);
    // The limit holds for typing too.
    focusAndWait(f->entry(1));
    // Forty characters are typed and the last three are dropped.
    QTest::keyClicks(f->entry(1), QString(40, u'x'));
    QCOMPARE(f->entry(1)->text().size(), 37);
}

// Each row names a database and table that cannot be used. An empty string means that nothing has
// been chosen, and those rows expect no warning in the log.
void TestEditform::missingDatabase_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("logged"); // the engine's reason, which the message leaves out
    QTest::newRow("no database") << ""
                                 << "Letters" << false;
    QTest::newRow("no table") << "archive"
                              << "" << false;
    QTest::newRow("missing file") << "nowhere"
                                  << "Letters" << true;
    QTest::newRow("missing table") << "archive"
                                   << "Invoices" << true;
    QTest::newRow("not a database") << "junk"
                                    << "Letters" << true;
}

void TestEditform::missingDatabase()
{
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(bool, logged);
    Fixture fx;
    // Made for every row, so that archive.db holds the table Letters and the "missing table" row
    // fails on the table name alone.
    fx.makeDb(standardFields(4));
    // Also made for every row, though only "not a database" points at it. The file for "nowhere"
    // is never created.
    QFile junk(fx.home.path("junk.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a database at all, just some text\n");
    junk.close();
    // Overrides what makeDb() set: "archive" gives the real file, an empty name gives an empty
    // path, and other names become a .db file in the test's home.
    fx.home.state.database.DatabasePath = database == "archive" ? fx.dbPath
        : database.isEmpty()                                    ? QString()
                                                                : fx.home.path(database + ".db");
    fx.home.state.database.TableName = table;
    fx.home.prompter.answer(PromptAnswer::Ok);
    // Has to come before the window is opened. Qt Test fails a test whose expected message never
    // arrives, so it is set only for the rows that log one.
    if (logged)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^entry window: cannot open .*: .+")));
    // The cases end alike for the user: no window, one warning, then the database selection is
    // shown. The same message text serves them all, and only the log tells the causes apart.
    QVERIFY(!fx.open());
    QCOMPARE(fx.home.prompter.texts(), QStringList{"Please select the database."});
    QCOMPARE(fx.home.prompter.records().first().icon, PromptIcon::Warning);
    QCOMPARE(fx.shown, QStringList{"selection"});
    QVERIFY(fx.master.mdiArea()->subWindowList().isEmpty());
}

// "Imagefile2" shows that the whole name must match and not just its beginning. The message gives
// the table name in capitals, so Letters appears as LETTERS. Unlike a missing database, this does
// not lead to the database selection.
void TestEditform::missingImagefileField()
{
    Fixture fx;
    fx.makeDb({field("Name", FieldType::Text, 20), field("Imagefile2", FieldType::Text, 20)}, "Letters");
    fx.home.prompter.answer(PromptAnswer::Ok);
    QVERIFY(!fx.open());
    QCOMPARE(fx.home.prompter.texts(),
        QStringList{"There is no 'Imagefile' field in the LETTERS database.  The database table MUST include a "
                    "field called 'Imagefile'.  That field will contain the image file path name."});
    QCOMPARE(fx.home.prompter.records().first().icon, PromptIcon::None);
    QVERIFY(fx.master.mdiArea()->subWindowList().isEmpty());
    QVERIFY(fx.shown.isEmpty());
}

void TestEditform::activationKeepsEditsForSameImage()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    // Set before open(), so the first activation already looks for this image's records. There are
    // none, and the window starts a new record with the path filled in.
    fx.home.state.imaging.CurrentImageFile = "/scans/page0001.tif";
    Editform *f = fx.open();
    QVERIFY(f);
    QCOMPARE(f->entry(0)->text(), QStringLiteral("/scans/page0001.tif"));
    QVERIFY(f->dataSource()->isAdding());
    QVERIFY(f->dataSource()->recordSource().startsWith("SELECT * FROM [Letters] WHERE [Imagefile] = "));
    f->entry(1)->setText("Smith");
    // Activating again and showing again with the same current image must both leave the form
    // alone. "Smith" is not stored yet, so a reload at either step would lose it.
    f->activate();
    Editform::showIn(fx.master);
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Smith"));
    QCOMPARE(f->entry(0)->text(), QStringLiteral("/scans/page0001.tif"));

    // Another image links the window to that image's records.
    fx.addRow({{"Imagefile", "/scans/page0002.tif"}, {"Name", "Jones"}});
    // Changing the current image does nothing by itself; the next activate() compares it with the
    // last one and links the window to the new image's record.
    fx.home.state.imaging.CurrentImageFile = "/scans/page0002.tif";
    f->activate();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Jones"));
    QCOMPARE(fx.home.state.indexing.LastActivatedImage, std::optional<QString>(QStringLiteral("/scans/page0002.tif")));
    QCOMPARE(QApplication::focusWidget(), f->entry(0));
}

// The path goes into the text of a WHERE clause, where a bare apostrophe would end the string
// early. This one has two, and its two records must be found while the one for other.tif, stored
// between them, stays out.
void TestEditform::apostropheInImagePath()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    const QString path = "/scans/O'Neil's letter.tif";
    fx.addRow({{"Imagefile", path}, {"Name", "first"}});
    fx.addRow({{"Imagefile", "/scans/other.tif"}, {"Name", "other"}});
    fx.addRow({{"Imagefile", path}, {"Name", "second"}});
    fx.home.state.imaging.CurrentImageFile = path;
    Editform *f = fx.open();
    QVERIFY(f);
    // The last of the image's records is shown.
    QCOMPARE(f->entry(1)->text(), QStringLiteral("second"));
    QVERIFY(!f->dataSource()->isAdding());
    // Steps from "second" straight to "first", past the other image's record that lies between
    // them in the table. The second step back finds nothing earlier and stays.
    f->priorRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("first"));
    f->priorRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("first"));
}

void TestEditform::navigationStopsAtEnds()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    // Three complete rows, so the walk has two ends and a middle. A date stored without a time
    // must also be shown without one.
    for (const char *n : {"A", "B", "C"})
        fx.addRow({{"Imagefile", QStringLiteral("/s/%1.tif").arg(n)}, {"Name", n}, {"Amount", 7}, {"Stamp", "2026-12-13"}});
    Editform *f = fx.open();
    QVERIFY(f);
    QCOMPARE(f->entry(1)->text(), QString()); // a new record first
    // Goes from the blank new record to the end of the set. Moving on from there must keep showing
    // C, whether by method or by toolbar button; the same is then checked backwards at A.
    f->lastRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("C"));
    QCOMPARE(f->entry(2)->text(), QStringLiteral("7"));
    QCOMPARE(f->entry(3)->text(), QStringLiteral("2026-12-13"));
    f->nextRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("C"));
    f->thebutton(2)->click();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("C"));
    f->firstRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("A"));
    f->thebutton(3)->click();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("A"));
    f->nextRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("B"));
    // Reaching an end is silent: neither a box nor a beep was recorded.
    QVERIFY(fx.home.prompter.records().isEmpty());

    // An empty set does not move and focuses the first entry.
    Fixture empty;
    empty.makeDb(standardFields(4));
    Editform *g = empty.open();
    // The focus is first put elsewhere, so finding it on the first entry afterwards shows that the
    // moves brought it there.
    focusAndWait(g->entry(2));
    g->nextRecord();
    g->priorRecord();
    QCOMPARE(QApplication::focusWidget(), g->entry(0));
    QVERIFY(g->dataSource()->isAdding());
}

void TestEditform::blanksEmptiedOnLeaving()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    Editform *f = fx.open();
    // The blanks are typed and then the entry is left, as the clearing happens on leaving and not
    // while typing.
    focusAndWait(f->entry(1));
    QTest::keyClicks(f->entry(1), "   ");
    focusAndWait(f->entry(2));
    QCOMPARE(f->entry(1)->text(), QString());
    QCOMPARE(fx.home.prompter.beeps(), 0);
    // Blanks in a number field are emptied too, without a beep.
    QTest::keyClicks(f->entry(2), "  ");
    focusAndWait(f->entry(1));
    QCOMPARE(f->entry(2)->text(), QString());
    QCOMPARE(fx.home.prompter.beeps(), 0);
}

void TestEditform::badNumberBeepsAndKeepsFocus()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    Editform *f = fx.open();
    focusAndWait(f->entry(2));
    QTest::keyClicks(f->entry(2), "12a");
    // Return would go on to entry 3. The check on leaving beeps instead and brings the focus back,
    // with the text left for mending; events are handled first so the return of the focus is
    // complete.
    QTest::keyClick(f->entry(2), Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(fx.home.prompter.beeps(), 1);
    // The beep names what the entry takes, for desktops without a bell.
    QCOMPARE(fx.home.prompter.records().last().text, QStringLiteral("a whole number"));
    QCOMPARE(QApplication::focusWidget(), f->entry(2));
    QCOMPARE(f->entry(2)->text(), QStringLiteral("12a"));
    // A bad date the same.
    f->entry(2)->setText("12");
    focusAndWait(f->entry(3));
    // Well formed but not in the calendar, so a check of the pattern alone would let it through.
    QTest::keyClicks(f->entry(3), "2026-02-30");
    focusAndWait(f->entry(1));
    QCOMPARE(fx.home.prompter.beeps(), 2);
    QCOMPARE(fx.home.prompter.records().last().text, QStringLiteral("a date such as 1997-03-04 or 3/4/97"));
    QCOMPARE(QApplication::focusWidget(), f->entry(3));
    // A good one passes.
    f->entry(3)->setText("2026-02-28");
    focusAndWait(f->entry(1));
    QCOMPARE(fx.home.prompter.beeps(), 2);
    QCOMPARE(QApplication::focusWidget(), f->entry(1));
}

void TestEditform::updateRecordStoresAndKeepsRepeatValues()
{
    Fixture fx;
    fx.makeDb(standardFields(5));
    Editform *f = fx.open();
    // Old repeat values are planted for two entries. Entry 3 is then left empty and entry 1
    // filled: storing must keep "older" for the empty one and replace "old name" with "O'Neil". An
    // empty entry never wipes a remembered value here.
    fx.home.state.indexing.RepeatValues[3] = "older";
    fx.home.state.indexing.RepeatValues[1] = "old name";
    f->entry(0)->setText("/s/1.tif");
    f->entry(1)->setText("O'Neil");
    f->entry(2)->setText("42");
    f->entry(3)->clear();
    f->entry(4)->setText("5");
    f->menuAction("&Update Record")->trigger();
    QCOMPARE(fx.home.state.indexing.RepeatValues[3], QStringLiteral("older"));
    QCOMPARE(fx.home.state.indexing.RepeatValues[1], QStringLiteral("O'Neil"));
    QCOMPARE(fx.home.state.indexing.RepeatValues[2], QStringLiteral("42"));
    QCOMPARE(fx.rowCount(), 1);
    QCOMPARE(fx.stored(0, "Name").toString(), QStringLiteral("O'Neil"));
    QCOMPARE(fx.stored(0, "Amount").toLongLong(), 42);
    // An empty date entry is stored as no value at all, not as an empty text.
    QVERIFY(!fx.stored(0, "Stamp").isValid());
    // A new blank record with the focus in the first entry.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(f->entry(i)->text(), QString());
    QCOMPARE(QApplication::focusWidget(), f->entry(0));
    // Set to false by a store that worked; the tests of refused stores expect true.
    QCOMPARE(fx.home.state.indexing.ChainAborted, false);
    // The confirm button does the same.
    f->entry(1)->setText("Second");
    f->thebutton(1)->click();
    QCOMPARE(fx.rowCount(), 2);
    // An edited record is stored in place.
    f->lastRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Second"));
    // Hours and minutes are accepted when typed, and the stored form adds the seconds, so 10:30
    // becomes 10:30:00. The row count staying at 2 shows that the existing row was changed and
    // none added.
    f->entry(3)->setText("2026-12-13 10:30");
    QVERIFY(f->updateRecord());
    QCOMPARE(fx.rowCount(), 2);
    QCOMPARE(fx.stored(1, "Stamp").toString(), QStringLiteral("2026-12-13 10:30:00"));
    // A blank new record stores nothing.
    QVERIFY(f->updateRecord());
    QCOMPARE(fx.rowCount(), 2);
}

void TestEditform::typeMismatchIsReportedAndKeepsTyping()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    Editform *f = fx.open();
    f->entry(0)->setText("/s/a.tif");
    f->entry(1)->setText("Kept");
    f->entry(2)->setText("12a"); // put in without leaving the entry, as a paste and a click would
    fx.home.prompter.answer(PromptAnswer::Ok);
    // The refusal leaves all three entries as typed and no row behind, so one bad entry does not
    // cause a partly filled record.
    QVERIFY(!f->updateRecord());
    QCOMPARE(fx.home.prompter.texts(), QStringList{"Incorrect format."});
    QCOMPARE(fx.home.prompter.records().first().icon, PromptIcon::Warning);
    QCOMPARE(fx.home.state.indexing.ChainAborted, true);
    QCOMPARE(f->entry(0)->text(), QStringLiteral("/s/a.tif"));
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Kept"));
    QCOMPARE(f->entry(2)->text(), QStringLiteral("12a"));
    QCOMPARE(fx.rowCount(), 0);
    // Mended, the same record stores.
    f->entry(2)->setText("12");
    QVERIFY(f->updateRecord());
    QCOMPARE(fx.rowCount(), 1);
    QCOMPARE(fx.stored(0, "Name").toString(), QStringLiteral("Kept"));
}

void TestEditform::typeMismatchShowsTheEntry_data()
{
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("bad"); // the entry holding a value its field refuses
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // A date that fits the pattern but does not exist is refused with the same hint as other bad
    // dates.
    QTest::newRow("no such day") << 4 << 3 << "2026-02-30"
                                 << "a date such as 1997-03-04 or 3/4/97";
    // In the dotted form the middle number is the month, so 13 is refused here rather than read as
    // a day.
    QTest::newRow("dotted month 13") << 4 << 3 << "03.13.2026"
                                     << "a date such as 1997-03-04 or 3/4/97";
    QTest::newRow("letters in a number") << 4 << 2 << "12a"
                                         << "a whole number";
    // The field takes 128 characters and the text has 130.
    QTest::newRow("path longer than its field") << 4 << 0 << QString(130, u'p') << "text of at most 128 characters";
    // Entry 18 of 20 lies below the visible part when the window opens, so it has to be scrolled
    // into view as well as focused.
    QTest::newRow("entry scrolled out of sight") << 20 << 18 << "x"
                                                 << "a whole number";
}

// "Incorrect format." names no field, so the entry that holds the refused value takes the focus,
// comes into sight and shows the cue that leaving it would have shown.
void TestEditform::typeMismatchShowsTheEntry()
{
    QFETCH(int, fields);
    QFETCH(int, bad);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Fixture fx;
    CueingPrompter prompter;
    // Takes the place of the scripted prompter before the window opens, since that one only
    // records beeps and would draw no cue.
    fx.home.state.prompter = &prompter;
    fx.makeDb(standardFields(fields));
    Editform *f = fx.open();
    // Starts the focus on an entry without a fault, so that finding it on the bad one later must
    // come from the refused store.
    focusAndWait(f->entry(1));
    f->entry(1)->setText("Kept");
    // Put in without leaving the entry, as a paste and a click on the toolbar would.
    f->entry(bad)->setMaxLength(int(text.size()));
    f->entry(bad)->setText(text);
    QVERIFY(!f->updateRecord());
    QCOMPARE(prompter.texts, QStringList{"Incorrect format."});
    QCOMPARE(fx.home.state.indexing.ChainAborted, true);
    // The focus, the scrolling and the cue may need events to take effect, so these run before any
    // of them is looked at.
    QApplication::processEvents();
    QLineEdit *entry = f->entry(bad);
    QCOMPARE(QApplication::focusWidget(), entry);
    auto *cue = entry->findChild<QFrame *>(QStringLiteral("beepCue"));
    QVERIFY(cue && cue->isVisible());
    QCOMPARE(entry->toolTip(), QStringLiteral("Expected here: ") + expected);
    // Wholly inside the part of the entry area that shows.
    auto *viewport = f->findChild<QWidget *>(QStringLiteral("Picture2"));
    QVERIFY(viewport);
    // The entry's rectangle in the viewport's coordinates. contains() asks for the whole of it, so
    // an entry cut by the upper or lower edge fails too, not just one that is out of sight.
    const QRect shown(entry->mapTo(viewport, QPoint(0, 0)), entry->size());
    QVERIFY2(viewport->rect().contains(shown), qPrintable(QStringLiteral("entry at %1,%2 in a viewport %3 high").arg(shown.x()).arg(shown.y()).arg(viewport->height())));
    // Nothing stored, nothing lost.
    QCOMPARE(entry->text(), text);
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Kept"));
    QCOMPARE(fx.rowCount(), 0);
}

// The path has 38 characters and its field takes 20. Cut by the typing limit it would become
// "/scans/a/rather/long", which fits and would be stored as a wrong path without a word. The
// window must show it whole and have the store refused instead.
void TestEditform::longImagePathIsNotCut()
{
    Fixture fx;
    fx.makeDb({field("Imagefile", FieldType::Text, 20), field("Name", FieldType::Text, 10)});
    const QString path = "/scans/a/rather/long/path/page0001.tif";
    fx.home.state.imaging.CurrentImageFile = path;
    Editform *f = fx.open();
    QCOMPARE(f->entry(0)->text(), path);
    fx.home.prompter.answer(PromptAnswer::Ok);
    QVERIFY(!f->updateRecord());
    QCOMPARE(fx.home.prompter.texts(), QStringList{"Incorrect format."});
    QCOMPARE(f->entry(0)->text(), path);
    QCOMPARE(fx.rowCount(), 0);
    // The typing limit comes back with the next record.
    f->entry(0)->setText("/s/a.tif");
    QVERIFY(f->updateRecord());
    QCOMPARE(f->entry(0)->maxLength(), 20);
}

// Here the values suit their fields and it is the database engine that says no, because of a
// unique index. Its own text is shown in the box in place of "Incorrect format.".
void TestEditform::engineRefusalIsReportedAndKeepsTyping()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    fx.addRow({{"Imagefile", "/s/a.tif"}, {"Name", "Stored"}});
    {
        auto db = Database::open(fx.dbPath);
        db->Execute("CREATE UNIQUE INDEX [byimage] ON [Letters] ([Imagefile])");
    }
    QString engineText;
    // Provokes the same refusal directly to get the engine's wording, so the test does not depend
    // on how the engine phrases it. The failed row is not stored.
    try {
        fx.addRow({{"Imagefile", "/s/a.tif"}});
    } catch (const DbError &e) {
        engineText = e.text();
    }
    // Guards the comparison below: had the index not worked, no error would have been thrown and
    // there would be no text to compare with.
    QVERIFY(!engineText.isEmpty());
    Editform *f = fx.open();
    f->entry(0)->setText("/s/a.tif");
    f->entry(1)->setText("Typed");
    fx.home.prompter.answer(PromptAnswer::Ok);
    QVERIFY(!f->updateRecord());
    QCOMPARE(fx.home.prompter.texts(), QStringList{engineText});
    QCOMPARE(fx.home.prompter.records().first().icon, PromptIcon::Warning);
    QCOMPARE(fx.home.state.indexing.ChainAborted, true);
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Typed"));
    QCOMPARE(fx.rowCount(), 1);
    // The window is still on its unsaved new record, so the typing can be changed and stored
    // again.
    QVERIFY(f->dataSource()->isAdding());
}

void TestEditform::deleteCloneRestoreClear()
{
    Fixture fx;
    // Twenty fields, so that there are entries beyond the sixteenth for the clone check.
    fx.makeDb(standardFields(20));
    fx.addRow({{"Imagefile", "/s/a.tif"}, {"Name", "A"}});
    fx.addRow({{"Imagefile", "/s/b.tif"}, {"Name", "B"}});
    Editform *f = fx.open();
    // Set after opening and without activating the window, so the form stays unlinked from this
    // image until Clear Screen picks the path up near the end of the test.
    fx.home.state.imaging.CurrentImageFile = "/s/new.tif";

    // Restore puts the stored values back.
    f->firstRecord();
    f->entry(1)->setText("changed");
    f->menuAction("&Restore Record")->trigger();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("A"));

    // Delete asks first; Cancel keeps the record.
    fx.home.prompter.answer(PromptAnswer::Cancel);
    f->deleteRecord();
    QCOMPARE(fx.rowCount(), 2);
    const auto q = fx.home.prompter.records().last();
    QCOMPARE(q.text, QStringLiteral("Are you sure you want to delete this record?"));
    QCOMPARE(q.icon, PromptIcon::Question);
    QCOMPARE(q.buttons, PromptButtons::OkCancel);
    fx.home.prompter.answer(PromptAnswer::Ok);
    f->deleteRecord();
    QCOMPARE(fx.rowCount(), 1);
    // Record A is gone and B has moved up to position 0. The window turns to a blank new record
    // rather than to B.
    QCOMPARE(fx.stored(0, "Name").toString(), QStringLiteral("B"));
    QVERIFY(f->dataSource()->isAdding());
    QCOMPARE(f->entry(1)->text(), QString());

    // Clone stores the record and starts a new one with the first 16 entries copied.
    f->entry(0)->setText("/s/c.tif");
    f->entry(1)->setText("C");
    // Entries 15 and 16 lie on each side of the limit. Both are stored with the record, as F16
    // shows, but the new record gets entries 0 to 15 only, so entry 16 comes up empty.
    f->entry(15)->setText("15");
    f->entry(16)->setText("16");
    f->menuAction("C&lone Record")->trigger();
    QCOMPARE(fx.rowCount(), 2);
    QCOMPARE(fx.stored(1, "F16").toLongLong(), 16);
    QVERIFY(f->dataSource()->isAdding());
    QCOMPARE(f->entry(1)->text(), QStringLiteral("C"));
    QCOMPARE(f->entry(15)->text(), QStringLiteral("15"));
    QCOMPARE(f->entry(16)->text(), QString());

    // Clear screen drops the typing and starts a new record for the current image.
    f->entry(1)->setText("typing");
    f->thebutton(0)->click();
    QCOMPARE(f->entry(1)->text(), QString());
    QCOMPARE(f->entry(0)->text(), QStringLiteral("/s/new.tif"));
    QCOMPARE(QApplication::focusWidget(), f->entry(0));
    // Still two rows: the cloned record was dropped with the typing and not stored on the way.
    QCOMPARE(fx.rowCount(), 2);
}

void TestEditform::movesStoreTyping()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    fx.addRow({{"Imagefile", "/s/a.tif"}, {"Name", "A"}});
    fx.addRow({{"Imagefile", "/s/b.tif"}, {"Name", "B"}});
    Editform *f = fx.open();
    f->firstRecord();
    focusAndWait(f->entry(1));
    // The typing then replaces the old name instead of being added to it.
    f->entry(1)->selectAll();
    QTest::keyClicks(f->entry(1), "A2");
    // The change is stored before the move, without Update Record being called: the window shows B
    // while row 0 already holds "A2".
    f->nextRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("B"));
    QCOMPARE(fx.stored(0, "Name").toString(), QStringLiteral("A2"));
    // A refused store stops the move and keeps the typing.
    focusAndWait(f->entry(2));
    QTest::keyClicks(f->entry(2), "x");
    f->entry(2)->setText("x");
    fx.home.prompter.answer(PromptAnswer::Ok);
    // A move back would show A. Since the number is refused the window stays on B with the "x"
    // still in place.
    f->priorRecord();
    QCOMPARE(fx.home.prompter.texts().last(), QStringLiteral("Incorrect format."));
    QCOMPARE(f->entry(1)->text(), QStringLiteral("B"));
    QCOMPARE(f->entry(2)->text(), QStringLiteral("x"));
}

void TestEditform::menusAndShortcuts()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    Editform *f = fx.open();
    QStringList titles;
    for (QMenu *m : f->childMenus())
        titles << m->title();
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Search", "&Windows", "&Help"}));
    // Menu entries are looked up by their full text, ampersand included, and an empty pair of
    // braces means that the entry must have no shortcut.
    const QList<QPair<QString, QKeySequence>> entries{
        {"&Update Record", QKeySequence("Ctrl+U")}, {"&Update + Next", QKeySequence("Ctrl+N")},
        {"&Restore Record", {}}, {"&First Record", {}}, {"&Next Record", {}}, {"&Prior Record", {}},
        {"&Last Record", {}}, {"&Delete Record", {}}, {"Database &Selection", QKeySequence("F9")},
        {"&Query", QKeySequence("F8")}, {"&Imaging", QKeySequence("F12")}, {"E&xit", {}},
        {"&Undo", QKeySequence("Ctrl+Z")}, {"Cu&t", QKeySequence("Ctrl+X")}, {"&Copy", QKeySequence("Ctrl+C")},
        {"&Paste", QKeySequence("Ctrl+V")}, {"Clear &Screen", {}}, {"C&lone Record", {}},
        {"Update &AND Commit", QKeySequence("Ctrl+F12")}, {"Update&+Commit+Next", QKeySequence("Ctrl+Shift+F12")},
        {"&Increment ImageFile", QKeySequence("Ctrl+I")},
        {"&TechInfo", {}}, {"Technical &Support", {}}};
    for (const auto &e : entries) {
        QAction *a = f->menuAction(e.first);
        QVERIFY2(a, qPrintable(e.first));
        QCOMPARE(a->shortcut(), e.second);
    }
    // The master shows the window's menus while it is active.
    QStringList bar;
    for (QAction *a : fx.master.menuBar()->actions())
        bar << a->text();
    QCOMPARE(bar, titles);
    // The Windows menu lists the open child windows, the active one ticked.
    QMenu *windows = f->childMenus().at(3);
    // The list is filled when the menu is about to open. Sending the signal by hand does that
    // without popping the menu up.
    emit windows->aboutToShow();
    QCOMPARE(windows->actions().size(), 1);
    QCOMPARE(windows->actions().first()->text(), QStringLiteral("&1 Data Edit and Indexing"));
    QVERIFY(windows->actions().first()->isChecked());
    // Switch entries follow what is registered; imaging waits for the image windows.
    QVERIFY(f->menuAction("Database &Selection")->isEnabled());
    QVERIFY(!f->menuAction("&Query")->isEnabled());
    QVERIFY(!f->menuAction("&Imaging")->isEnabled());
    bool queryShown = false;
    // Registering a callback after the form has opened is enough to enable the entry; the window
    // is not reopened.
    fx.master.switcher().setShower(MainTarget::Query, [&] { queryShown = true; });
    QVERIFY(f->menuAction("&Query")->isEnabled());
    QTest::keyClick(f->entry(0), Qt::Key_F8);
    QVERIFY(queryShown);
    QTest::keyClick(f->entry(0), Qt::Key_F9);
    QCOMPARE(fx.shown, QStringList{"selection"});
    // The entries leave the menus' keys to the menus, but keep their own editing keys.
    QKeyEvent ctrlU(QEvent::ShortcutOverride, Qt::Key_U, Qt::ControlModifier);
    ctrlU.setAccepted(false);
    QApplication::sendEvent(f->entry(0), &ctrlU);
    QVERIFY(!ctrlU.isAccepted());
    QKeyEvent ctrlC(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
    ctrlC.setAccepted(false);
    QApplication::sendEvent(f->entry(0), &ctrlC);
    QVERIFY(ctrlC.isAccepted());
    // Ctrl+U reaches Update Record through the master's menu bar.
    f->entry(0)->setText("/s/x.tif");
    QTest::keyClick(f->entry(0), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(fx.rowCount(), 1);
}

// The menu titles as the user clicks them on the master's menu bar: Windows lists the child
// windows that are open (a closed image window, kept hidden for reuse, is not one of them) and
// brings the chosen one forward; Search runs the search in the field that has the focus.
void TestEditform::menuBarTitlesWindowsAndSearch()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    fx.addRow({{"Imagefile", "/s/a.tif"}, {"Name", "Miller"}});
    Editform *f = fx.open();
    QMdiArea *mdi = fx.master.mdiArea();
    // Adds a plain titled child window, enough to appear in the Windows list, and returns the MDI
    // frame around it.
    auto child = [mdi](const QString &title) {
        auto *w = new QWidget;
        w->setWindowTitle(title);
        QMdiSubWindow *sub = mdi->addSubWindow(w);
        sub->show();
        return sub;
    };
    QMdiSubWindow *letter = child(QStringLiteral("/scans/letter.tif"));
    QMdiSubWindow *closed = child(QStringLiteral("/scans/closed.tif"));
    QMdiSubWindow *minimised = child(QStringLiteral("/scans/small.tif"));
    // Hidden and minimised windows are to be told apart: the first must be missing from the list,
    // the second must be in it.
    closed->hide();
    minimised->showMinimized();
    auto *own = qobject_cast<QMdiSubWindow *>(f->parentWidget());
    QVERIFY(own);
    // Showing the other children took the activation away. The form's menus are on the master's
    // bar only while the form is active, so it is brought back before the bar is used.
    mdi->setActiveSubWindow(own);
    QCOMPARE(mdi->activeSubWindow(), own);

    QMenuBar *bar = fx.master.menuBar();
    // Finds a bar title by its exact text, or gives null when the active window has no such menu.
    auto title = [bar](const QString &text) -> QAction * {
        for (QAction *a : bar->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    QAction *windowsTitle = title(QStringLiteral("&Windows"));
    QVERIFY(windowsTitle);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(windowsTitle).center());
    QMenu *windows = windowsTitle->menu();
    QTRY_VERIFY(windows->isVisible());
    QStringList listed;
    for (QAction *a : windows->actions())
        listed << a->text();
    // The numbers run without a gap over the listed windows, so small.tif is third although it was
    // the fourth to be added.
    QCOMPARE(listed, (QStringList{"&1 Data Edit and Indexing", "&2 /scans/letter.tif", "&3 /scans/small.tif"}));
    QVERIFY(windows->actions().first()->isChecked());
    QVERIFY(!windows->actions().at(1)->isChecked());
    // Choosing the minimised window must both activate it and restore it to its normal size.
    windows->actions().at(2)->trigger();
    windows->close();
    QCOMPARE(mdi->activeSubWindow(), minimised);
    QVERIFY(!minimised->isMinimized());
    mdi->setActiveSubWindow(letter);
    // The form has to be active again for its Search title to be on the bar.
    mdi->setActiveSubWindow(own);

    // Search is a command on the bar itself: a click runs it for the focused field.
    focusAndWait(f->entry(1));
    // Queued before the click, because the search asks for its text as soon as it runs. "mil"
    // finds "Miller", so letter case and the rest of the name do not matter.
    fx.home.prompter.answerInput(QStringLiteral("mil"));
    QAction *searchTitle = title(QStringLiteral("&Search"));
    QVERIFY(searchTitle);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(searchTitle).center());
    // Waits, as the search need not have run by the time the click returns. One record means the
    // user was asked once and got no further message.
    QTRY_COMPARE(fx.home.prompter.records().size(), 1);
    QCOMPARE(fx.home.prompter.records().first().kind, ScriptedPrompter::Record::Input);
    QCOMPARE(fx.home.prompter.records().first().title, QStringLiteral("Search"));
    // The title still has a menu behind it, which must not stay open once the command has run.
    QTRY_VERIFY(!searchTitle->menu()->isVisible());
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Miller"));
}

void TestEditform::editMenuEnabling()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    Editform *f = fx.open();
    QMenu *edit = f->childMenus().at(1);
    // A known start: with an empty clipboard, no selection and nothing typed, all four commands
    // have nothing to work on.
    QGuiApplication::clipboard()->clear();
    focusAndWait(f->entry(1));
    // The enabled states are worked out when the menu is about to open, so the signal is sent
    // again before each new check.
    emit edit->aboutToShow();
    QVERIFY(!f->menuAction("&Paste")->isEnabled());
    QVERIFY(!f->menuAction("Cu&t")->isEnabled());
    QVERIFY(!f->menuAction("&Copy")->isEnabled());
    QVERIFY(!f->menuAction("&Undo")->isEnabled());

    QTest::keyClicks(f->entry(1), "hello");
    // Selects "hell", so the cut leaves "o" in the entry and puts the rest on the clipboard.
    f->entry(1)->setSelection(0, 4);
    emit edit->aboutToShow();
    QVERIFY(f->menuAction("Cu&t")->isEnabled());
    QVERIFY(f->menuAction("&Copy")->isEnabled());
    QVERIFY(f->menuAction("&Undo")->isEnabled());
    f->menuAction("Cu&t")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hell"));
    QCOMPARE(f->entry(1)->text(), QStringLiteral("o"));
    emit edit->aboutToShow();
    QVERIFY(f->menuAction("&Paste")->isEnabled());
    // Behind the "o", so the paste gives "ohell". The undo then takes back the paste alone and not
    // the cut before it.
    f->entry(1)->setCursorPosition(1);
    f->menuAction("&Paste")->trigger();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("ohell"));
    f->menuAction("&Undo")->trigger();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("o"));
}

void TestEditform::keysAndFocusColour()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    fx.home.state.imaging.CurrentImageFile = "/scans/shown.tif";
    Editform *f = fx.open();
    focusAndWait(f->entry(1));
    // The focused entry is marked by its background and goes back to white when the focus leaves,
    // as the check after Return shows.
    QCOMPARE(f->entry(1)->palette().color(QPalette::Base), QColor(255, 255, 128));
    QCOMPARE(f->lastEntryIndex(), 1);
    QTest::keyClick(f->entry(1), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f->entry(2));
    QCOMPARE(f->entry(1)->palette().color(QPalette::Base), QColor(Qt::white));
    QTest::keyClick(f->entry(2), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), f->entry(1));
    QTest::keyClick(f->entry(1), Qt::Key_Down);
    QTest::keyClick(f->entry(2), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), f->entry(3));
    // The last of four entries: Down does not wrap round to the first, just as Up in the first
    // does not wrap to the last.
    QTest::keyClick(f->entry(3), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), f->entry(3));
    focusAndWait(f->entry(0));
    QTest::keyClick(f->entry(0), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), f->entry(0));
    // A click on a label focuses its entry.
    QTest::mouseClick(f->label(2), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), f->entry(2));
    // Double-click fills the image file entry only.
    f->entry(0)->clear();
    QTest::mouseDClick(f->entry(1), Qt::LeftButton);
    QCOMPARE(f->entry(1)->text(), QString());
    QTest::mouseDClick(f->entry(0), Qt::LeftButton);
    QCOMPARE(f->entry(0)->text(), QStringLiteral("/scans/shown.tif"));
}

void TestEditform::scrolling()
{
    Fixture fx;
    fx.makeDb(standardFields(25));
    Editform *f = fx.open();
    // With 25 entries the bar runs from 0 to 12, and a page is 11 steps.
    QCOMPARE(f->vScroll1()->maximum(), 12);
    QCOMPARE(f->vScroll1()->pageStep(), 11);
    focusAndWait(f->entry(20));
    // The far end of the bar moves the inner panel up by 4500 twips, 300 pixels at 96 dots per
    // inch. The focus stays where it was.
    f->vScroll1()->setValue(12);
    QCOMPARE(f->picture1()->y(), px(-4500));
    QCOMPARE(QApplication::focusWidget(), f->entry(20));
    // The last entry's top edge now lies above the lower edge of the visible area, so the full
    // scroll is enough to reach it.
    QVERIFY(f->entry(24)->mapTo(f->picture2(), QPoint(0, 0)).y() < f->picture2()->height());
    // Moving the focus does not scroll.
    QTest::keyClick(f->entry(20), Qt::Key_Up);
    QCOMPARE(f->picture1()->y(), px(-4500));
}

void TestEditform::toolbarAndHoverText()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    Editform *f = fx.open();
    // The index of a button is not its place: from left to right they stand as 3, 2, 0, 1, that is
    // prior, next, clear and confirm.
    QVERIFY(f->thebutton(3)->x() < f->thebutton(2)->x());
    QVERIFY(f->thebutton(2)->x() < f->thebutton(0)->x());
    QVERIFY(f->thebutton(0)->x() < f->thebutton(1)->x());
    const QStringList hover{"Clear screen", "Confirm transaction", "Next record", "Prior record"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(f->thebutton(i)->accessibleName(), hover.at(i));
        sendMove(f->thebutton(i), QPoint(3, 3));
        QCOMPARE(f->actionbox()->text(), hover.at(i));
    }
    // The hover text must go away over the bare form, over the frame and over the text label
    // itself. A button is hovered again before the second and third check, since an already empty
    // label would prove nothing.
    sendMove(f, QPoint(f->width() - 5, 5));
    QCOMPARE(f->actionbox()->text(), QString());
    sendMove(f->thebutton(1), QPoint(3, 3));
    sendMove(f->findChild<QGroupBox *>("Frame1"), QPoint(3, 3));
    QCOMPARE(f->actionbox()->text(), QString());
    sendMove(f->thebutton(1), QPoint(3, 3));
    sendMove(f->actionbox(), QPoint(3, 3));
    QCOMPARE(f->actionbox()->text(), QString());
    // Pressing shows the pressed picture until the click completes.
    QTest::mousePress(f->thebutton(2), Qt::LeftButton);
    QVERIFY(f->thebutton(2)->showsPressedPicture());
    QTest::mouseRelease(f->thebutton(2), Qt::LeftButton);
    QVERIFY(!f->thebutton(2)->showsPressedPicture());
    // Each button runs the menu entry of the same command: one action, one enabled state.
    const QStringList entries{"Clear &Screen", "&Update Record", "&Next Record", "&Prior Record"};
    for (int i = 0; i < 4; ++i) {
        QAction *a = f->menuAction(entries.at(i));
        QVERIFY2(a && f->thebutton(i)->action() == a, qPrintable(entries.at(i)));
        a->setEnabled(false);
        QVERIFY(!f->thebutton(i)->isEnabled());
        a->setEnabled(true);
        QVERIFY(f->thebutton(i)->isEnabled());
    }
    f->entry(1)->setText(QStringLiteral("typed"));
    QAction *update = f->menuAction("&Update Record");
    // The same click is made twice. With the action disabled the typed name is not stored; with it
    // enabled again one row appears, so the button cannot get round the menu's state.
    update->setEnabled(false);
    QTest::mouseClick(f->thebutton(1), Qt::LeftButton);
    QCOMPARE(fx.rowCount(), 0);
    update->setEnabled(true);
    QTest::mouseClick(f->thebutton(1), Qt::LeftButton);
    QCOMPARE(fx.rowCount(), 1);
}

void TestEditform::commitSettingsAndAutoDub()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    // Written before the window opens, which reads it then. The closing slash of the directory is
    // dropped, the blank before the 1 is accepted, and file type 13 gives the COPY format.
    fx.home.writeIni("[EditSetup]\nDestFile=/docs/archive/\nFileType=13\nAutoDub= 1\n");
    fx.home.state.indexing.RememberedFileName = "LAST";
    fx.home.state.imaging.CurrentImageFile = "/scans/page0001.tif";
    Editform *f = fx.open();
    QCOMPARE(fx.home.state.indexing.DocumentDirectory, QStringLiteral("/docs/archive"));
    // Paths are case-sensitive: the box shows the directory the commits go to, as it is.
    QCOMPARE(f->findChild<QLabel *>("Dirbox")->text(), QStringLiteral("/docs/archive"));
    QCOMPARE(fx.home.state.indexing.CommitFormat, QStringLiteral("COPY"));
    QCOMPARE(f->findChild<QLabel *>("Fileboxlabel")->text(), QStringLiteral("File Name (COPY)"));
    // COPY leaves a single button, named after the format; the second one is hidden. The other
    // fixture below shows the pair of buttons for an ordinary format.
    QCOMPARE(f->findChild<QPushButton *>("Confirmbutton(0)")->text(), QStringLiteral("&Copy"));
    QVERIFY(!f->findChild<QPushButton *>("Confirmbutton(1)")->isVisibleTo(f));
    QVERIFY(f->autodub()->isChecked());
    QVERIFY(!f->findChild<QCheckBox *>("Autodelete")->isChecked());
    QCOMPARE(f->filenamebox()->maxLength(), 8);
    QCOMPARE(f->findChild<QGroupBox *>("Frame1")->title(), QStringLiteral("Image File (optional)"));
    // The activation linked the image and Auto-Dub named the file from it.
    QCOMPARE(f->filenamebox()->text(), QStringLiteral("PAGE0001"));
    // Unticking empties the name and writes the setting with a leading blank.
    f->autodub()->click();
    QCOMPARE(f->filenamebox()->text(), QString());
    QVERIFY(fx.home.readIni().contains("AutoDub= 0"));
    QCOMPARE(fx.home.state.indexing.RememberedFileName, QString());

    // The contrast case: with no AutoDub setting the remembered name is used, and file type 3
    // gives dcx.
    Fixture other;
    other.makeDb(standardFields(4));
    other.home.writeIni("[EditSetup]\nFileType=3\n");
    other.home.state.indexing.RememberedFileName = "LAST";
    Editform *g = other.open();
    QCOMPARE(other.home.state.indexing.CommitFormat, QStringLiteral("dcx"));
    QCOMPARE(g->findChild<QPushButton *>("Confirmbutton(0)")->text(), QStringLiteral("&Commit &New"));
    QVERIFY(g->findChild<QPushButton *>("Confirmbutton(1)")->isVisibleTo(g));
    QCOMPARE(g->filenamebox()->text(), QStringLiteral("LAST"));
}

void TestEditform::exitAndUnload()
{
    Fixture fx;
    fx.makeDb(standardFields(4));
    // A newer image directory is held in the preferences while the ini has an old one. Exit from
    // this window must pass code 0 on once and leave the ini text exactly as it was.
    fx.home.writeIni("[Windows]\nInitDir=/old\n");
    fx.home.state.preferences.LastImageDirectory = "/new";
    Editform *f = fx.open();
    f->menuAction("E&xit")->trigger();
    QCOMPARE(fx.home.exitCalls, QList<int>{0});
    QCOMPARE(fx.home.readIni(), QByteArray("[Windows]\nInitDir=/old\n"));
    // Closing the window unloads it; the next showing rebuilds it and looks the image up again.
    fx.home.state.indexing.LastActivatedImage = "/s/a.tif";
    fx.master.mdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    // Waits, because the window may be destroyed only after closing has returned.
    QTRY_VERIFY(!fx.home.state.indexing.LastActivatedImage.has_value());
    QVERIFY(fx.master.mdiArea()->subWindowList().isEmpty());
    // The same image as before the closing. Had the old value survived, the new window would take
    // the image as already handled and leave its path entry empty.
    fx.home.state.imaging.CurrentImageFile = "/s/a.tif";
    Editform *g = fx.open();
    QVERIFY(g);
    QCOMPARE(fx.home.state.indexing.LastActivatedImage, std::optional<QString>(QStringLiteral("/s/a.tif")));
    QCOMPARE(g->entry(0)->text(), QStringLiteral("/s/a.tif"));
}

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEditform)
#include "test_editform.moc"

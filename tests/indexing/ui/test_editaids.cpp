/*
 * Drives a real entry window with simulated keys, clicks and menu actions, then checks the entry
 * texts, the focus, the scripted prompts and the rows in a scratch database. Each test builds its
 * own Fixture, which creates the database, points the shared application state at it and shows the
 * main window; open() then puts the entry window inside it. Prompts go to the scripted prompter in
 * the fixture's home, so answers have to be queued before the action that asks for them. What was
 * saved is read back through a separate database handle rather than from the window under test.
 */
#include "common/appstate.h"
#include "common/settings.h"
#include "data/database.h"
#include "indexing/autotext.h"
#include "indexing/entryrecordsource.h"
#include "indexing/ui/editform.h"
#include "shell/ui/mdiform1.h"
#include "widgets/windowswitcher.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

// The typing aids in the entry window, driven through its keys and menus: AutoText, Repeat,
// the template, the character list, Hard Return and Search.
class TestEditAids : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order declared here, with initTestCase once before the
    // tests.
    void initTestCase();
    void menuEntries();
    void autoTextExpandsAndMovesOn();
    void autoTextMissingDatabase();
    void repeatFillsAndMovesOn();
    void templates();
    void accentedCharacterStoredAndReadBack();
    void hardReturnKeepsTheLineBreak();
    void searchFindsAndNavigates();
    void searchFindsNothing();
    void searchNeedsAnEntry();
};

namespace {

// Member order matters: master is built on home.state, so home has to be constructed first and
// destroyed last.
struct Fixture {
    TestHome home;
    MDIForm1 master{home.state};
    QString dbPath;

    Fixture()
    {
        home.state.program.GraphicsFormats = graphicsFormatNames();
        // An empty shower stands in for the database selection window, so a switch to that target
        // opens nothing here.
        master.switcher().setShower(MainTarget::DatabaseSelection, [] {});
        master.resize(1200, 900);
        master.show();
        // Keyboard focus belongs to the active window. Without this and the wait below, the
        // comparisons with QApplication::focusWidget() could not hold.
        QApplication::setActiveWindow(&master);
        QVERIFY(QTest::qWaitForWindowActive(&master));
        dbPath = home.path(QStringLiteral("archive.db"));
        // The column order gives the entry indexes used in the tests: 0 Imagefile, 1 Sender, 2
        // Subject, 3 Pages. Adding or moving a column shifts them.
        Database::CreateDatabase(dbPath, QStringLiteral("Letters"),
            {{QStringLiteral("Imagefile"), FieldType::Text, 128},
                {QStringLiteral("Sender"), FieldType::Text, 40},
                {QStringLiteral("Subject"), FieldType::Text, 60},
                {QStringLiteral("Pages"), FieldType::Long, 0}});
        // The entry window finds its table through this state, so both values are set before
        // open() is called.
        home.state.database.DatabasePath = dbPath;
        home.state.database.TableName = QStringLiteral("Letters");
    }

    // Closes the child windows while master and home still exist, since members are destroyed only
    // after this body has run. subWindowList() returns a list of its own, so deleting the windows
    // does not disturb the loop.
    ~Fixture()
    {
        for (QMdiSubWindow *sub : master.mdiArea()->subWindowList())
            delete sub;
    }

    // The values are bound as parameters, so a name such as O'Neil needs no quote doubling here.
    // Pages is left unset.
    void addLetter(const QString &sender, const QString &subject)
    {
        auto db = Database::open(dbPath);
        db->Execute(QStringLiteral("INSERT INTO [Letters] ([Imagefile], [Sender], [Subject]) VALUES ('a.tif', ?, ?)"),
            {sender, subject});
    }

    // Reads one field of a saved record; row counts from 0, so row 1 is the second letter. The row
    // must exist, as the loop does not check for the end of the recordset.
    QVariant stored(int row, const QString &name)
    {
        auto db = Database::open(dbPath);
        auto rs = db->openRecordset(QStringLiteral("Letters"));
        for (int i = 0; i < row; ++i)
            rs->MoveNext();
        return rs->Value(name);
    }

    Editform *open()
    {
        Editform *f = Editform::showIn(master);
        QApplication::processEvents();
        return f;
    }

    // Puts the AutoText database where the program looks for it, with the single code mr. Call it
    // before pressing F2; autoTextMissingDatabase leaves it out on purpose.
    void writeAutoText()
    {
        auto db = Database::CreateDatabase(AutoTextDatabasePath(home.state.program.AppDirectory), QStringLiteral("AUTOTEXT"),
            {{QStringLiteral("Code"), FieldType::Text, 12},
                {QStringLiteral("Expansion"), FieldType::Memo, 0}});
        db->createIndex(QStringLiteral("AUTOTEXT"), QStringLiteral("index1"), {QStringLiteral("Code")});
        db->Execute(QStringLiteral("INSERT INTO [AUTOTEXT] VALUES ('mr', 'mister')"));
    }
};

// Processes the pending events after moving the focus, so that handlers which depend on the
// focused entry have run before the test goes on.
void focusAndWait(QWidget *w)
{
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

} // namespace

void TestEditAids::initTestCase()
{
    // An animated menu appears and disappears over time, which would make the visibility checks
    // depend on timing.
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
}

void TestEditAids::menuEntries()
{
    Fixture fx;
    Editform *f = fx.open();
    QVERIFY(f);
    // Captions are compared exactly, including the ampersands and the space that ends "&Repeat ".
    // An empty key sequence means that the entry must have no shortcut.
    const QList<QPair<QString, QKeySequence>> entries{
        {"&Hard Return", {}}, {"&ASCII Characters", {}}, {"AutoTe&xt", QKeySequence("F2")},
        {"&Repeat ", QKeySequence("F3")}, {"Create Template", {}}, {"Post Template", QKeySequence("Ctrl+F3")}};
    QMenu *edit = f->childMenus().at(1);
    QStringList captions;
    for (QAction *a : edit->actions())
        captions << a->text();
    for (const auto &e : entries) {
        QAction *a = f->menuAction(e.first);
        QVERIFY2(a && edit->actions().contains(a), qPrintable(e.first));
        QCOMPARE(a->shortcut(), e.second);
    }
    // In the order of the menu: after Clone Record, before Increment ImageFile.
    QVERIFY(captions.indexOf("C&lone Record") < captions.indexOf("&Hard Return"));
    QVERIFY(captions.indexOf("Post Template") < captions.indexOf("&Increment ImageFile"));
    QCOMPARE(f->childMenus().at(2)->title(), QStringLiteral("&Search"));
}

void TestEditAids::autoTextExpandsAndMovesOn()
{
    Fixture fx;
    fx.writeAutoText();
    Editform *f = fx.open();
    focusAndWait(f->entry(2));
    QTest::keyClicks(f->entry(2), QStringLiteral("Dear Mr"));
    QTest::keyClick(f->entry(2), Qt::Key_F2);
    // Only the last word is taken as the code. The stored pair is mr and mister in lower case, so
    // the capital of the typed Mr is carried over to Mister.
    QCOMPARE(f->entry(2)->text(), QStringLiteral("Dear Mister"));
    QCOMPARE(QApplication::focusWidget(), f->entry(3));
    // Typed as it was stored: the record keeps the expansion.
    f->entry(1)->setText(QStringLiteral("Jones"));
    f->updateRecord();
    QCOMPARE(fx.stored(0, "Subject").toString(), QStringLiteral("Dear Mister"));
    // An unknown code beeps, the text stays and so does the focus.
    focusAndWait(f->entry(2));
    QTest::keyClicks(f->entry(2), QStringLiteral("Dear xx"));
    QTest::keyClick(f->entry(2), Qt::Key_F2);
    QCOMPARE(f->entry(2)->text(), QStringLiteral("Dear xx"));
    // The count covers the whole test, so it also shows that the successful expansion above did
    // not beep.
    QCOMPARE(fx.home.prompter.beeps(), 1);
    QCOMPARE(QApplication::focusWidget(), f->entry(2));
}

void TestEditAids::autoTextMissingDatabase()
{
    Fixture fx;
    Editform *f = fx.open();
    fx.home.prompter.acceptOkBoxes();
    focusAndWait(f->entry(1));
    QTest::keyClicks(f->entry(1), QStringLiteral("mr"));
    QTest::keyClick(f->entry(1), Qt::Key_F2);
    QTest::keyClick(f->entry(1), Qt::Key_F2);
    const QString message = AutoTextDatabasePath(fx.home.state.program.AppDirectory).toUpper() + QStringLiteral(" database does not exist.");
    // Two presses give two messages: a missing database is reported again on the next F2. Only the
    // path is put in upper case, not the rest of the sentence.
    QCOMPARE(fx.home.prompter.texts(), QStringList(2, message));
    QCOMPARE(f->entry(1)->text(), QStringLiteral("mr"));
}

void TestEditAids::repeatFillsAndMovesOn()
{
    Fixture fx;
    Editform *f = fx.open();
    f->entry(1)->setText(QStringLiteral("O'Neil"));
    f->entry(2)->setText(QStringLiteral("Invoice"));
    // Saving is what gives Repeat its values. Pages was blank in this record, so F3 has nothing to
    // bring back for it further down.
    f->updateRecord();
    focusAndWait(f->entry(1));
    QTest::keyClick(f->entry(1), Qt::Key_F3);
    QCOMPARE(f->entry(1)->text(), QStringLiteral("O'Neil"));
    QCOMPARE(QApplication::focusWidget(), f->entry(2));
    QTest::keyClick(f->entry(2), Qt::Key_F3);
    QCOMPARE(f->entry(2)->text(), QStringLiteral("Invoice"));
    // Nothing remembered: the entry is emptied.
    QCOMPARE(QApplication::focusWidget(), f->entry(3));
    f->entry(3)->setText(QStringLiteral("7"));
    QTest::keyClick(f->entry(3), Qt::Key_F3);
    QCOMPARE(f->entry(3)->text(), QString());
    f->updateRecord();
    QCOMPARE(fx.stored(1, "Sender").toString(), QStringLiteral("O'Neil"));
    // A blank Pages is stored as null rather than 0, which reads back as an invalid QVariant.
    QVERIFY(!fx.stored(1, "Pages").isValid());
}

void TestEditAids::templates()
{
    Fixture fx;
    Editform *f = fx.open();
    f->entry(0)->setText(QStringLiteral("/scans/a.tif"));
    f->entry(1)->setText(QStringLiteral("Smith"));
    f->entry(3)->setText(QStringLiteral("2"));
    focusAndWait(f->entry(1));
    // Before any Create Template: everything empties but the filled Imagefile.
    QTest::keyClick(f->entry(1), Qt::Key_F3, Qt::ControlModifier);
    QCOMPARE(f->entry(0)->text(), QStringLiteral("/scans/a.tif"));
    QCOMPARE(f->entry(1)->text(), QString());
    QCOMPARE(f->entry(3)->text(), QString());

    f->entry(0)->setText(QStringLiteral("/scans/template.tif"));
    f->entry(1)->setText(QStringLiteral("Jones"));
    f->entry(2)->setText(QStringLiteral("Order"));
    f->menuAction(QStringLiteral("Create Template"))->trigger();
    f->clearScreen();
    f->entry(0)->setText(QStringLiteral("/scans/b.tif"));
    f->entry(2)->setText(QStringLiteral("typed"));
    f->menuAction(QStringLiteral("Post Template"))->trigger();
    // Posting overwrites typed text, as Subject shows, but leaves an Imagefile that is already
    // filled. Once that entry is cleared, the second post takes the path from the template.
    QCOMPARE(f->entry(0)->text(), QStringLiteral("/scans/b.tif"));
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Jones"));
    QCOMPARE(f->entry(2)->text(), QStringLiteral("Order"));
    f->entry(0)->clear();
    f->menuAction(QStringLiteral("Post Template"))->trigger();
    QCOMPARE(f->entry(0)->text(), QStringLiteral("/scans/template.tif"));
}

void TestEditAids::accentedCharacterStoredAndReadBack()
{
    Fixture fx;
    Editform *f = fx.open();
    focusAndWait(f->entry(1));
    QTest::keyClicks(f->entry(1), QStringLiteral("Caf"));
    f->menuAction(QStringLiteral("&ASCII Characters"))->trigger();
    QListWidget *list = f->asciilist();
    QVERIFY(list->isVisible());
    // The rows stand for codes 160 to 255, hence 96 of them, and a code's row is the code less
    // 160: e acute, 233, is row 73. Row 0 holds "(none)" in place of code 160.
    QCOMPARE(list->count(), 96);
    QCOMPARE(list->font().pointSize(), 12);
    // The list offers e acute at code 233; a click on it writes it at the caret.
    QCOMPARE(list->item(233 - 160)->text(), QStringLiteral(" \u00e9"));
    // A row outside the visible part would put the click position outside the viewport, so it is
    // scrolled into view first.
    list->scrollToItem(list->item(233 - 160));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(233 - 160)).center());
    QVERIFY(!list->isVisible());
    // The space that leads the list item's text is not written to the entry.
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Caf\u00e9"));
    QCOMPARE(QApplication::focusWidget(), f->entry(1));
    f->entry(0)->setText(QStringLiteral("/scans/c.tif"));
    f->updateRecord();
    QCOMPARE(fx.stored(0, "Sender").toString(), QStringLiteral("Caf\u00e9"));
    // Loads the saved record back into the entries, so the check below covers reading as well as
    // storing.
    f->lastRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Caf\u00e9"));
    // Choosing "(none)" only hides the list; leaving the entry hides it too.
    f->menuAction(QStringLiteral("&ASCII Characters"))->trigger();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QVERIFY(!list->isVisible());
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Caf\u00e9"));
    f->menuAction(QStringLiteral("&ASCII Characters"))->trigger();
    focusAndWait(f->entry(2));
    QVERIFY(!list->isVisible());
}

void TestEditAids::hardReturnKeepsTheLineBreak()
{
    Fixture fx;
    Editform *f = fx.open();
    focusAndWait(f->entry(2));
    f->entry(2)->setText(QStringLiteral("line oneline two"));
    // Position 8 is just after "line one". The break is two characters, CR and LF, so the caret
    // ends at 10.
    f->entry(2)->setCursorPosition(8);
    f->menuAction(QStringLiteral("&Hard Return"))->trigger();
    QCOMPARE(f->entry(2)->text(), QStringLiteral("line one\r\nline two"));
    QCOMPARE(f->entry(2)->cursorPosition(), 10);
    f->entry(0)->setText(QStringLiteral("/scans/d.tif"));
    f->updateRecord();
    QCOMPARE(fx.stored(0, "Subject").toString(), QStringLiteral("line one\r\nline two"));
}

void TestEditAids::searchFindsAndNavigates()
{
    Fixture fx;
    fx.addLetter(QStringLiteral("Smith"), QStringLiteral("one"));
    fx.addLetter(QStringLiteral("O'Neil"), QStringLiteral("two"));
    fx.addLetter(QStringLiteral("O'Neill"), QStringLiteral("three"));
    Editform *f = fx.open();
    focusAndWait(f->entry(1));
    // Queued before the menu opens, because opening it already asks for the input. The lower case
    // also shows that the match ignores case.
    fx.home.prompter.answerInput(QStringLiteral("o'neil"));
    // Opening the Search menu runs the search.
    QMenu *search = f->childMenus().at(2);
    search->popup(f->mapToGlobal(QPoint(10, 10)));
    // The search may run only once events are processed after popup() returns, so the test waits
    // for the prompt instead of checking at once.
    QTRY_COMPARE(fx.home.prompter.records().size(), 1);
    const auto &box = fx.home.prompter.records().first();
    QCOMPARE(box.kind, ScriptedPrompter::Record::Input);
    QCOMPARE(box.title, QStringLiteral("Search"));
    QCOMPARE(box.text, QStringLiteral("Enter one or several leading character(s).\r\n\r\nSearch field: SENDER"));
    QTRY_VERIFY(!search->isVisible());
    QCOMPARE(f->entry(1)->text(), QStringLiteral("O'Neil"));
    QCOMPARE(f->entry(2)->text(), QStringLiteral("two"));
    f->nextRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("O'Neill"));
    // Only two letters match, so another step forward stays on the last one.
    f->nextRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("O'Neill"));
    // The quote in the input is doubled for the SQL literal and a * is added for the leading
    // match; the case stays as typed.
    QCOMPARE(f->dataSource()->recordSource(), QStringLiteral("SELECT * FROM [Letters] WHERE [Sender] LIKE 'o''neil*'"));

    // An empty input finds every letter with a sender.
    focusAndWait(f->entry(1));
    fx.home.prompter.answerInput(QString());
    f->search();
    // Smith was not in the previous result, so a new search starts from the whole table and does
    // not narrow the last one.
    QCOMPARE(f->entry(1)->text(), QStringLiteral("Smith"));
    f->lastRecord();
    QCOMPARE(f->entry(1)->text(), QStringLiteral("O'Neill"));
}

void TestEditAids::searchFindsNothing()
{
    Fixture fx;
    fx.addLetter(QStringLiteral("Smith"), QStringLiteral("one"));
    Editform *f = fx.open();
    focusAndWait(f->entry(1));
    f->entry(1)->setText(QStringLiteral("typed"));
    fx.home.prompter.answerInput(QStringLiteral("Zed"));
    fx.home.prompter.acceptOkBoxes();
    f->search();
    // The input box is recorded first, so the message is the last text.
    QCOMPARE(fx.home.prompter.texts().last(), QStringLiteral("No records found."));
    QCOMPARE(fx.home.prompter.records().last().icon, PromptIcon::Warning);
    // A new blank record over the empty search result.
    QVERIFY(f->dataSource()->isAdding());
    QVERIFY(f->dataSource()->isEmpty());
    // The text typed before the search is gone, as the blank record replaces it.
    QCOMPARE(f->entry(1)->text(), QString());
    QVERIFY(f->dataSource()->recordSource().contains(QStringLiteral("'Zed*'")));
}

void TestEditAids::searchNeedsAnEntry()
{
    Fixture fx;
    Editform *f = fx.open();
    // Focus goes to a control that is not one of the record's entries, so there is no field to
    // search.
    focusAndWait(f->autodub());
    fx.home.prompter.acceptOkBoxes();
    f->search();
    // Comparing the whole list shows that the search stopped at this warning and never asked for
    // input.
    QCOMPARE(fx.home.prompter.texts(), QStringList{"Please activate the field that you wish to search"});
    QCOMPARE(fx.home.prompter.records().first().icon, PromptIcon::Warning);
}

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is defined in a source file.
QTEST_MAIN(TestEditAids)
#include "test_editaids.moc"

/*
 * Drives the database selection window over small databases made on the spot: listing files and
 * tables, keeping the choice in the shared home.state, and writing it to the settings on OK.
 * Selecting a file fills the table list, and a single visible table is selected by itself. The
 * choice lives in the state as soon as it is made, so a second window opened on the same state can
 * restore it through activate(). Other tests cover refused files, the closing of dependent
 * windows, the start-up reading of the settings, the imaging entry and the hover hints.
 */
#include "common/settings.h"
#include "shell/startup.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"
#include "shell/ui/mdiform1.h"
#include "widgets/windowswitcher.h"
#include "data/database.h"
#include "data/ui/databaseform.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

namespace {

const QList<FieldDef> letterFields = {{"LetterNo", FieldType::Long, 4, {}},
    {"Sender", FieldType::Text, 40, {}},
    {"Imagefile", FieldType::Text, 128, {}}};

// The first table is created together with the file and the others are added to it, so the list
// must hold at least one name. Returning the path lets a caller create and remember a database in
// one step.
QString makeDatabase(const QString &path, const QStringList &tables)
{
    auto db = Database::CreateDatabase(path, tables.first(), letterFields);
    for (int i = 1; i < tables.size(); ++i)
        db->createTable(tables[i], letterFields);
    return path;
}

QStringList items(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Asks for the selection rather than the current item, because a Qt list can have a current row
// that is not selected. No selection gives an empty string.
QString selected(QListWidget *list)
{
    const auto sel = list->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text();
}

// A main window of the master that only carries a tag, like the entry, query and image windows.
QMdiSubWindow *addTaggedChild(MDIForm1 &master, const QString &tag)
{
    auto *w = new QWidget;
    w->setProperty("tag", tag);
    QMdiSubWindow *sub = master.mdiArea()->addSubWindow(w);
    // Closing the subwindow destroys it, which lets a QPointer turning null serve as proof that it
    // was closed.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    return sub;
}

} // namespace

class TestDatabaseform : public QObject {
    Q_OBJECT
private slots:
    void choosingAndReopening();
    void systemTablesAreHidden();
    void directoryClickForgetsChoice();
    void notADatabaseKeepsLists();
    void okWritesSettingsAndClosesWindows();
    void storedPathIsWholeAndTableCutAtNextStart();
    void imagingOnlyWithoutImageWindow();
    void hoverHints();
};

void TestDatabaseform::choosingAndReopening()
{
    TestHome home;
    const QString one = makeDatabase(home.path("one.db"), {"Letters"});
    // The upper-case extension checks that files are matched without regard to case, while
    // notes.txt below must stay out of the list.
    makeDatabase(home.path("Many.MDB"), {"Letters", "Invoices", "Contracts"});
    QFile(home.path("notes.txt")).open(QIODevice::WriteOnly);
    MDIForm1 master(home.state);
    {
        Databaseform form(home.state, master);
        form.dirList()->setPath(home.dir.path());
        QCOMPARE(items(form.fileList()), (QStringList{"Many.MDB", "one.db"}));
        // Row 1 is one.db, as the comparison above has just established the order.
        form.fileList()->setCurrentRow(1);
        QCOMPARE(home.state.database.DatabasePath, one);
        QCOMPARE(items(form.tableList()), QStringList{"Letters"});
        QCOMPARE(selected(form.tableList()), QStringLiteral("Letters"));
        QCOMPARE(home.state.database.TableName, QStringLiteral("Letters"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Database Selection    Table: LETTERS"));
    }
    {
        // Reopened: the stored file is selected again, and its only table with it.
        Databaseform form(home.state, master);
        // activate() reads the path left in home.state by the first window; nothing is clicked
        // here.
        form.activate();
        QCOMPARE(form.dirList()->path(), home.dir.path());
        QCOMPARE(form.fileList()->selectedName(), QStringLiteral("one.db"));
        QCOMPARE(selected(form.tableList()), QStringLiteral("Letters"));
    }
    home.state.database.DatabasePath = home.dir.path() + "/many.mdb"; // the case of the name may differ
    {
        Databaseform form(home.state, master);
        form.activate();
        QCOMPARE(form.fileList()->selectedName(), QStringLiteral("Many.MDB"));
        QCOMPARE(items(form.tableList()), (QStringList{"Letters", "Invoices", "Contracts"}));
        // With three tables to pick from, reopening selects none, although one of them is called
        // Letters.
        QVERIFY(selected(form.tableList()).isEmpty());
        home.prompter.answer(PromptAnswer::Ok);
        form.ok();
        QCOMPARE(home.prompter.texts(), QStringList{"Please select a table."});
        // The settings are still empty: neither the refused OK nor the earlier selections wrote
        // anything.
        QVERIFY(home.readIni().isEmpty());
    }
}

void TestDatabaseform::systemTablesAreHidden()
{
    TestHome home;
    // The hidden prefix is matched with its case: MSysObjects and MSysACEs disappear, but
    // msysNotes is an ordinary table.
    makeDatabase(home.path("sys.db"), {"MSysObjects", "MSysACEs", "Letters", "msysNotes"});
    // Two tables are stored and one is visible, so the automatic selection has to count after the
    // system tables are filtered out.
    makeDatabase(home.path("single.db"), {"MSysObjects", "Letters"});
    MDIForm1 master(home.state);
    Databaseform form(home.state, master);
    form.dirList()->setPath(home.dir.path());
    form.fileList()->setCurrentRow(form.fileList()->indexOf("sys.db"));
    QCOMPARE(items(form.tableList()), (QStringList{"Letters", "msysNotes"}));
    form.fileList()->setCurrentRow(form.fileList()->indexOf("single.db"));
    QCOMPARE(items(form.tableList()), QStringList{"Letters"});
    QCOMPARE(selected(form.tableList()), QStringLiteral("Letters"));
}

void TestDatabaseform::directoryClickForgetsChoice()
{
    TestHome home;
    makeDatabase(home.path("one.db"), {"Letters"});
    MDIForm1 master(home.state);
    Databaseform form(home.state, master);
    form.dirList()->setPath(home.dir.path());
    form.fileList()->setCurrentRow(0);
    QCOMPARE(home.state.database.TableName, QStringLiteral("Letters"));
    // Going to another directory clears both path and table, so no choice outlives the file list
    // it was made from.
    QVERIFY(form.dirList()->clickEntry(QStringLiteral("/")));
    QVERIFY(home.state.database.DatabasePath.isEmpty());
    QVERIFY(home.state.database.TableName.isEmpty());
}

void TestDatabaseform::notADatabaseKeepsLists()
{
    TestHome home;
    makeDatabase(home.path("good.db"), {"Letters", "Invoices"});
    {
        // The inner block closes the file, so its text is written out before the window tries to
        // read it.
        QFile f(home.path("fake.mdb"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("This is a letter, not a database.\n");
    }
    MDIForm1 master(home.state);
    Databaseform form(home.state, master);
    form.dirList()->setPath(home.dir.path());
    form.fileList()->setCurrentRow(form.fileList()->indexOf("good.db"));
    const QStringList before = items(form.tableList());
    home.prompter.answer(PromptAnswer::Ok);
    form.fileList()->setCurrentRow(form.fileList()->indexOf("fake.mdb"));
    QCOMPARE(home.prompter.records().size(), 1);
    QCOMPARE(home.prompter.records().first().icon, PromptIcon::Warning);
    QVERIFY2(home.prompter.records().first().text.contains("fake.mdb"), qPrintable(home.prompter.records().first().text));
    QCOMPARE(items(form.tableList()), before);

    // A refused file leaves the earlier choice in the state, matching the table list that stayed
    // on screen.
    QCOMPARE(home.state.database.DatabasePath, home.path("good.db"));
    // The activation that follows the warning box shows the lists as they were.
    form.activate();
    // Still one record: activating the window must not try the bad file again, or the warning
    // would return each time its own box closes.
    QCOMPARE(home.prompter.records().size(), 1);
    QCOMPARE(items(form.tableList()), before);
    QCOMPARE(form.fileList()->selectedName(), QStringLiteral("good.db"));
}

void TestDatabaseform::okWritesSettingsAndClosesWindows()
{
    TestHome home;
    const QString path = makeDatabase(home.path("one.db"), {"Letters"});
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    QPointer<QMdiSubWindow> edit = addTaggedChild(master, "Edit");
    QPointer<QMdiSubWindow> query = addTaggedChild(master, "SQL2");
    QPointer<QMdiSubWindow> image = addTaggedChild(master, "1");
    // Made on the heap because the window is deleted after ok(); an object on the stack would be
    // destroyed twice.
    QPointer<Databaseform> form = new Databaseform(home.state, master);
    form->show();
    form->dirList()->setPath(home.dir.path());
    form->fileList()->setCurrentRow(0);
    form->ok();
    // Deletion may wait for the event loop, hence the QTRY macros. The image window is checked
    // last, after the other two have gone, so that it had the same chance to close.
    QTRY_VERIFY(form.isNull());
    QTRY_VERIFY(edit.isNull());
    QTRY_VERIFY(query.isNull());
    QVERIFY(!image.isNull());
    QCOMPARE(ReadSetting(home.state, "Database", "Database", {}, 100), path);
    QCOMPARE(ReadSetting(home.state, "Database", "Table", {}, 30), QStringLiteral("Letters"));
    QCOMPARE(master.windowTitle(), QStringLiteral("Tabulion Documents 5.2   ") + path);
}

void TestDatabaseform::storedPathIsWholeAndTableCutAtNextStart()
{
    TestHome home;
    // This path has 126 characters, more than the 100 the OK test allows when it reads the same
    // key, so any such limit at start-up would cut it.
    const QString longPath = QStringLiteral("/") + QString(120, u'd') + QStringLiteral("/x.db");
    const QString longTable = QString(40, u't');
    WriteSetting(home.state, "Database", "Database", longPath);
    WriteSetting(home.state, "Database", "Table", longTable);
    RunStartup(home.state, StartupEnvironment{});
    // A path is read whole; the table name keeps its key's capacity.
    QCOMPARE(home.state.database.DatabasePath, longPath);
    // Of the 40 characters 29 remain, one fewer than the capacity of 30 used for this key in the
    // OK test.
    QCOMPARE(home.state.database.TableName, longTable.left(29));
}

void TestDatabaseform::imagingOnlyWithoutImageWindow()
{
    TestHome home;
    MDIForm1 master(home.state);
    int shown = 0;
    // A counter takes the place of the real image window, so the test sees each request without
    // opening anything.
    master.switcher().setShower(MainTarget::DefaultImage, [&] { ++shown; });
    Databaseform form(home.state, master);
    addTaggedChild(master, "Edit");
    form.imaging();
    QCOMPARE(shown, 1);
    // The F12 entry runs the same check rather than showing the image window outright.
    QAction *f12 = nullptr;
    // The entry is found by its shortcut, not its text or position; if none has F12 the pointer
    // stays null and the check below stops the test.
    for (QAction *a : form.menus()->actions().first()->menu()->actions())
        if (a->shortcut() == QKeySequence(Qt::Key_F12))
            f12 = a;
    QVERIFY(f12 && f12->isEnabled());
    f12->trigger();
    QCOMPARE(shown, 2);
    // A window tagged "2" blocks both ways in, whereas the "Edit" window above blocked neither.
    // The count therefore stays at 2.
    addTaggedChild(master, "2");
    form.imaging();
    f12->trigger();
    QCOMPARE(shown, 2);
}

void TestDatabaseform::hoverHints()
{
    TestHome home;
    MDIForm1 master(home.state);
    Databaseform form(home.state, master);
    form.show();
    auto move = [](QWidget *w) {
        // Lists receive mouse events on their viewport, so callers pass that and not the list.
        // sendEvent delivers at once, which allows the hint to be read on the next line.
        QMouseEvent e(QEvent::MouseMove, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    };
    move(form.fileList()->viewport());
    QCOMPARE(form.commentBox()->text(), QStringLiteral("Click ou your selection"));
    move(form.dirList()->viewport());
    QCOMPARE(form.commentBox()->text(), QStringLiteral("Double-click ou your selection"));
    move(form.tableList()->viewport());
    QCOMPARE(form.commentBox()->text(), QStringLiteral("Click ou your selection"));
    // Moving over the bare form clears the hint left by the last list.
    move(&form);
    QVERIFY(form.commentBox()->text().isEmpty());
}

QTEST_MAIN(TestDatabaseform)
#include "test_databaseform.moc"

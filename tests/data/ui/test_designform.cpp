/*
 * Runs the design window inside a complete master window and checks that what is designed there
 * reaches the database file, the settings and the entry window. Program holds the home, the master
 * and the paths the file chooser will return; a test fills these and the prompter's answers first,
 * then opens the window by menu, button or switcher. designWindow() finds the open form, and the
 * helpers reach its grid and buttons by name. Every refusal is checked against the files as they
 * were before. After each test cleanup() removes the chooser and any remaining design window, both
 * of which are shared by the whole process.
 */
#include "common/settings.h"
#include "data/database.h"
#include "data/tabledesign.h"
#include "data/ui/designform.h"
#include "indexing/ui/editform.h"
#include "shell/startup.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/startarea.h"
#include "shell/ui/windowregistry.h"
#include "support/testsupport.h"
#include "widgets/windowswitcher.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// The design window, driven through its controls in a master window with every window
// registered, as the program runs it.
class TestDesignform : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void newArchiveFromTemplateOpensTheEntryWindow();
    void designMenusOpenTheWindowOnTheChosenTable();
    void refusalsMakeNothing_data();
    void refusalsMakeNothing();
    void storedTableGetsImagefileAndKeepsItsRecords();
    void entryWindowOffersToAddImagefile();
    void deletingATableAsksFirst();
};

namespace {

// The program as one test sees it. The order of members matters: master is built on home.state, so
// home must come first and is destroyed last.
struct Program {
    TestHome home;
    MDIForm1 master{home.state};
    // What the file chooser returns for each kind of choice. A choice without an entry gives an
    // empty string.
    QMap<Designform::FileChoice, QString> paths;

    Program()
    {
        // The chooser is static and captures this Program, so it must not be called once the
        // Program is gone; cleanup() resets it.
        Designform::setDefaultFileChooser([this](Designform::FileChoice choice, const QString &) {
            return paths.value(choice);
        });
        RegisterMainWindows(master);
        master.load(StartupEnvironment{});
        master.resize(1000, 700);
        master.show();
    }
    // The default "(none)" separates a key that was never written from one stored empty: a refused
    // design leaves "(none)", while deleting the chosen table leaves an empty string.
    QString setting(const char *section, const char *key) const
    {
        return ReadSetting(home.state, QLatin1String(section), QLatin1String(key), QStringLiteral("(none)"),
            PathSettingCapacity);
    }
};

// Only a visible top-level window counts, so null means that the window was closed or never
// opened, even if a hidden object still exists.
Designform *designWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<Designform *>(w); form && form->isVisible())
            return form;
    return nullptr;
}

// findChild gives null for an unknown name and the callers use the result directly, so a renamed
// button has to be renamed here too.
QPushButton *buttonOf(QWidget *form, const char *name)
{
    return form->findChild<QPushButton *>(QLatin1String(name));
}

// Names come in row order, so a comparison checks the order of the fields as well. Each row needs
// an item in the name column, empty or not.
QStringList gridNames(Designform *form)
{
    QStringList names;
    for (int r = 0; r < form->fieldGrid()->rowCount(); ++r)
        names << form->fieldGrid()->item(r, Designform::NameColumn)->text();
    return names;
}

// The files of a folder, without the journals of a database that is open.
QStringList filesIn(const QString &dir)
{
    // Hidden files are included so that a leftover one would be noticed. entryList sorts by name,
    // which makes two lists directly comparable.
    QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    files.removeIf([](const QString &f) { return f.endsWith(QLatin1String("-wal")) || f.endsWith(QLatin1String("-shm")); });
    return files;
}

// The match is exact in case and gives -1 if there is none. An empty name finds the first unnamed
// row, which is how the tests reach a field just added.
int rowOf(Designform *form, const QString &name)
{
    return int(gridNames(form).indexOf(name));
}

void makeScansTable(const QString &path, int rows)
{
    // As an import leaves a table: no Imagefile, a key field, a text field.
    auto db = Database::CreateDatabase(path, QStringLiteral("Scans"),
        {{QStringLiteral("No"), FieldType::Long, 0, {}}, {QStringLiteral("Title"), FieldType::Text, 80, {}},
            {QStringLiteral("Remark"), FieldType::Text, 40, {}}});
    // Number and title carry the same value, as in 7 and "Title 7", so a later read can tell
    // whether each record kept its own data.
    for (int i = 1; i <= rows; ++i)
        db->Execute(QStringLiteral("INSERT INTO [Scans] VALUES (?, ?, ?)"), {i, QStringLiteral("Title %1").arg(i), QStringLiteral("r")});
}

} // namespace

// Qt Test calls this after every test function, including one that a failed check ended early. A
// window left over would otherwise be found by designWindow() in the next test.
void TestDesignform::cleanup()
{
    Designform::setDefaultFileChooser({});
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<Designform *>(w))
            delete w;
}

void TestDesignform::newArchiveFromTemplateOpensTheEntryWindow()
{
    Program p;
    // A settings file that names another archive and its directory, as the demo leaves it.
    makeScansTable(p.home.path("demo.db"), 1);
    // DestFile belongs to the demo archive here. Creating another archive replaces it, and the end
    // of the test checks that the demo's directory is still remembered.
    p.home.writeIni(QStringLiteral("[Database]\nDatabase=%1\nTable=Scans\n[EditSetup]\nDestFile=%2\n")
                        .arg(p.home.path("demo.db"), p.home.path("demodocs"))
                        .toUtf8());
    QVERIFY(QDir().mkpath(p.home.path("office")));
    const QString archive = p.home.path("office/invoices");
    // Given without an extension, so the window has to add ".db" itself.
    p.paths[Designform::FileChoice::NewDatabase] = archive;

    // The first-start area offers it.
    p.home.state.database = {};
    p.master.setMasterCaption();
    auto *start = p.master.startArea()->findChild<QPushButton *>(QStringLiteral("StartNewArchive"));
    QVERIFY(start);
    QCOMPARE(start->text(), QStringLiteral("Create a new archive\u2026"));
    QVERIFY(start->isEnabled());
    start->click();
    Designform *form = designWindow();
    QVERIFY(form);
    QCOMPARE(form->databasePath(), archive + QStringLiteral(".db"));
    QVERIFY(form->isNewDatabase());
    QVERIFY(!QFile::exists(archive + QStringLiteral(".db"))); // made by Create only
    // The proposed document directory lies beside the new archive, not in the demo's directory
    // from the settings.
    QCOMPARE(form->documentDirectoryBox()->text(), p.home.path("office/documents"));

    form->templateList()->setCurrentText(QStringLiteral("Invoices"));
    // Setting the text of a combo box from code does not emit textActivated, so the signal a
    // user's choice would send is emitted by hand.
    emit form->templateList()->textActivated(QStringLiteral("Invoices"));
    QCOMPARE(form->tableNameBox()->text(), QStringLiteral("Invoices"));
    QCOMPARE(gridNames(form), (QStringList{"Supplier", "Invoice No", "Invoice Date", "Amount", "Paid", "Notes", "Imagefile"}));
    // Imagefile is there for good: neither renamed nor removed.
    const int imagefile = rowOf(form, QStringLiteral("Imagefile"));
    QVERIFY(!(form->fieldGrid()->item(imagefile, Designform::NameColumn)->flags() & Qt::ItemIsEditable));
    QVERIFY(!form->typeBox(imagefile)->isEnabled());
    form->fieldGrid()->setCurrentCell(imagefile, Designform::NameColumn);
    p.home.prompter.acceptOkBoxes();
    buttonOf(form, "RemoveFieldButton")->click();
    QCOMPARE(p.home.prompter.texts().value(0),
        QStringLiteral("The field Imagefile holds the path of each record's image file; it cannot be removed or renamed."));
    // The refused removal leaves all seven rows of the template in place.
    QCOMPARE(form->fieldGrid()->rowCount(), 7);
    p.home.prompter.clear();
    p.home.prompter.acceptOkBoxes(false);

    buttonOf(form, "CreateButton")->click();
    // Creating must raise no prompt at all; the texts are printed if one appears.
    QVERIFY2(p.home.prompter.records().isEmpty(), qPrintable(p.home.prompter.texts().join(u'\n')));
    QVERIFY(QFile::exists(archive + QStringLiteral(".db")));
    // The window may close only after create has returned, hence the wait.
    QTRY_VERIFY(!designWindow());

    // Chosen as OK chooses, with the archive's own document directory.
    QCOMPARE(p.home.state.database.DatabasePath, archive + QStringLiteral(".db"));
    QCOMPARE(p.home.state.database.TableName, QStringLiteral("Invoices"));
    QCOMPARE(p.setting("Database", "Database"), archive + QStringLiteral(".db"));
    QCOMPARE(p.setting("Database", "Table"), QStringLiteral("Invoices"));
    QCOMPARE(p.setting("EditSetup", "DestFile"), p.home.path("office/documents"));
    QVERIFY(QFileInfo(p.home.path("office/documents")).isDir());
    // The directory is checked in the settings, on disk and in the running state, since a change
    // missing from one of them would show only later or after a restart.
    QCOMPARE(p.home.state.indexing.DocumentDirectory, p.home.path("office/documents"));
    // DestFile now names the new archive's directory, so the demo's must have been kept under its
    // own database path.
    QCOMPARE(RememberedDocumentDirectory(p.home.state, p.home.path("demo.db")), p.home.path("demodocs"));
    QVERIFY(p.master.windowTitle().endsWith(archive + QStringLiteral(".db")));

    // The entry window is ready for the first record of the new table.
    auto *edit = p.master.findChild<Editform *>();
    QVERIFY(edit);
    QTRY_VERIFY(edit->isVisible());
    QCOMPARE(edit->label(0)->text(), QStringLiteral("Supplier"));
    QCOMPARE(edit->label(6)->text(), QStringLiteral("Imagefile"));
    QVERIFY(edit->entry(0)->isVisible());
    QVERIFY(edit->entry(6)->isVisible());
    // Seven fields use entries 0 to 6, so entry 7 has to stay hidden.
    QVERIFY(!edit->entry(7)->isVisible());
    // The field width of the template, 30 for Invoice No, limits what can be typed.
    QCOMPARE(edit->entry(1)->maxLength(), 30);
}

void TestDesignform::designMenusOpenTheWindowOnTheChosenTable()
{
    Program p;
    makeScansTable(p.home.path("scans.db"), 3);
    p.home.state.database.DatabasePath = p.home.path("scans.db");
    // Stored in lower case on purpose: the window must still select the table listed as Scans.
    p.home.state.database.TableName = QStringLiteral("scans");

    QAction *fileEntry = p.master.action(QStringLiteral("mnuDatabaseDesign"));
    QAction *menuEntry = p.master.action(QStringLiteral("mnuDesignDatabase"));
    QVERIFY(fileEntry && menuEntry);
    QCOMPARE(fileEntry->text(), QStringLiteral("D&atabase Design"));
    QCOMPARE(menuEntry->text(), QStringLiteral("&Design Database"));
    QVERIFY(fileEntry->isVisible());
    QMenu *file = p.master.menuBar()->actions().first()->menu();
    QVERIFY(file->actions().contains(fileEntry));
    QStringList menus;
    for (QAction *a : p.master.menuBar()->actions())
        if (a->isVisible())
            menus << a->text();
    QCOMPARE(menus, (QStringList{"&File", "&Database", "Set&up", "&Help"}));

    // Both entries must lead to the same window. It is closed at the end of each round so that the
    // next designWindow() cannot return the old one.
    for (QAction *entry : {fileEntry, menuEntry}) {
        entry->trigger();
        Designform *form = designWindow();
        QVERIFY(form);
        QCOMPARE(form->databasePath(), p.home.path("scans.db"));
        QCOMPARE(form->tableList()->currentItem()->text(), QStringLiteral("Scans"));
        QCOMPARE(gridNames(form), (QStringList{"No", "Title", "Remark"}));
        // The table has no Imagefile, so adding it is offered, while Create is for designs not yet
        // stored.
        QVERIFY(buttonOf(form, "AddImagefileButton")->isVisible());
        QVERIFY(!buttonOf(form, "CreateButton")->isVisible());
        form->close();
    }
}

// Each row names a branch of refusalsMakeNothing and the message expected there. The text is
// searched for inside the prompt, so a fragment is enough. A new row needs a matching branch,
// otherwise the untouched design would be created.
void TestDesignform::refusalsMakeNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("names differing in case") << "dup"
                                             << "The field name \"sender\" is used twice (names are compared without regard to case).";
    QTest::newRow("size not a number") << "sizeText"
                                       << "The size of the Text field \"Sender\" must be a number from 1 to 255.";
    QTest::newRow("size out of range") << "size300"
                                       << "The size of the Text field \"Sender\" must be from 1 to 255; it is 300.";
    QTest::newRow("empty name") << "empty"
                                << "The field needs a name.";
    QTest::newRow("name with a bracket") << "bracket"
                                         << "contains \"[\"";
    QTest::newRow("more fields than the entry window holds") << "many"
                                                             << "at most 29 fields besides Imagefile";
    QTest::newRow("table name used") << "tableUsed"
                                     << "A table named \"Scans\" already exists in this database.";
    QTest::newRow("file that is not a database") << "textFile"
                                                 << "exists and is not a database; it is left as it is.";
    QTest::newRow("new file where a database is") << "dbFile"
                                                  << "exists already; open it to add a table.";
}

// Spoils the Letters design in one way per row, then checks that the attempt is refused and that
// folder, database and settings are as before.
void TestDesignform::refusalsMakeNothing()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    Program p;
    p.home.prompter.acceptOkBoxes();
    makeScansTable(p.home.path("scans.db"), 2);
    {
        QFile text(p.home.path("notes.db"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("my notes\n");
    }
    // Taken after the fixtures are written and before the window opens, so any difference later is
    // the window's doing.
    const QStringList before = filesIn(p.home.dir.path());
    // The lambda closes the file again before the program starts to work with it.
    const QByteArray scansBefore = [&] {
        QFile f(p.home.path("scans.db"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    p.paths[Designform::FileChoice::NewDatabase] = p.home.path("new.db");
    p.paths[Designform::FileChoice::OpenDatabase] = p.home.path("scans.db");
    p.master.action(QStringLiteral("mnuNewArchive"))->trigger();
    Designform *form = designWindow();
    QVERIFY(form);
    emit form->templateList()->textActivated(QStringLiteral("Letters"));
    QTableWidget *grid = form->fieldGrid();

    if (change == u"dup") {
        buttonOf(form, "AddFieldButton")->click();
        // Differs from the template's Sender only in case, which already counts as a duplicate.
        grid->item(rowOf(form, QString()), Designform::NameColumn)->setText(QStringLiteral("sender"));
    } else if (change == u"sizeText") {
        grid->item(rowOf(form, QStringLiteral("Sender")), Designform::SizeColumn)->setText(QStringLiteral("long"));
    } else if (change == u"size300") {
        grid->item(rowOf(form, QStringLiteral("Sender")), Designform::SizeColumn)->setText(QStringLiteral("300"));
    } else if (change == u"empty") {
        buttonOf(form, "AddFieldButton")->click();
    } else if (change == u"bracket") {
        grid->item(0, Designform::NameColumn)->setText(QStringLiteral("Sender [old]"));
    } else if (change == u"many") {
        // The template brings 7 rows, Imagefile among them, so 24 more give 31. That is 30 fields
        // besides Imagefile, one over the limit of 29.
        for (int i = 0; i < 24; ++i) {
            buttonOf(form, "AddFieldButton")->click();
            grid->item(rowOf(form, QString()), Designform::NameColumn)->setText(QStringLiteral("Extra %1").arg(i));
        }
        QCOMPARE(grid->rowCount(), 31);
        // New fields went in before Imagefile.
        QCOMPARE(gridNames(form).last(), QStringLiteral("Imagefile"));
    } else if (change == u"tableUsed") {
        QVERIFY(form->openDatabase(p.home.path("scans.db")));
        buttonOf(form, "NewTableButton")->click();
        emit form->templateList()->textActivated(QStringLiteral("Letters"));
        // Table names are compared without regard to case as well, and the message quotes the
        // stored spelling, Scans.
        form->tableNameBox()->setText(QStringLiteral("SCANS"));
    } else if (change == u"textFile" || change == u"dbFile") {
        const QString path = p.home.path(change == u"textFile" ? "notes.db" : "scans.db");
        // These two are refused when the file is chosen, before there is a design to create, so
        // create() is not called for them below.
        QVERIFY(!form->startNewDatabase(path));
        QVERIFY2(p.home.prompter.texts().join(u'\n').contains(message), qPrintable(p.home.prompter.texts().join(u'\n')));
        QCOMPARE(form->databasePath(), p.home.path("new.db")); // the earlier choice stays
    }
    if (change != u"textFile" && change != u"dbFile") {
        QVERIFY(!form->create());
        // One message only: the first problem ends the attempt, and the window stays open for
        // correction.
        QCOMPARE(p.home.prompter.texts().size(), 1);
        QVERIFY2(p.home.prompter.texts().first().contains(message), qPrintable(p.home.prompter.texts().first()));
        QVERIFY(designWindow());
    }
    QCOMPARE(filesIn(p.home.dir.path()), before);
    QFile f(p.home.path("scans.db"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared byte by byte, so even a change that leaves the records alone would be noticed.
    QCOMPARE(f.readAll(), scansBefore);
    QCOMPARE(p.setting("Database", "Database"), QStringLiteral("(none)"));
}

void TestDesignform::storedTableGetsImagefileAndKeepsItsRecords()
{
    Program p;
    makeScansTable(p.home.path("scans.db"), 40);
    p.paths[Designform::FileChoice::OpenDatabase] = p.home.path("scans.db");
    p.master.action(QStringLiteral("mnuDesignDatabase"))->trigger();
    Designform *form = designWindow();
    QVERIFY(form);
    // No database is chosen in the state, so the window opens empty and the file comes from the
    // chooser.
    QVERIFY(form->databasePath().isEmpty());
    buttonOf(form, "OpenDatabaseButton")->click();
    QCOMPARE(form->databasePath(), p.home.path("scans.db"));
    QVERIFY(form->findChild<QLabel *>(QStringLiteral("DesignNote"))->text().contains(QLatin1String("no Imagefile field")));
    buttonOf(form, "AddImagefileButton")->click();
    QVERIFY(!buttonOf(form, "AddImagefileButton")->isVisible());

    // Removing a stored field asks first and says what is lost; No keeps it.
    form->fieldGrid()->setCurrentCell(rowOf(form, QStringLiteral("Remark")), Designform::NameColumn);
    p.home.prompter.answer(PromptAnswer::No);
    buttonOf(form, "RemoveFieldButton")->click();
    QCOMPARE(p.home.prompter.records().last().text,
        QStringLiteral("Remove the field \"Remark\"? Its values in every record of the table are lost when the change is saved."));
    QCOMPARE(p.home.prompter.records().last().buttons, PromptButtons::YesNo);
    // After No the field is still in the grid; the same button then asks again and Yes removes it.
    QVERIFY(rowOf(form, QStringLiteral("Remark")) >= 0);
    p.home.prompter.answer(PromptAnswer::Yes);
    buttonOf(form, "RemoveFieldButton")->click();
    QCOMPARE(rowOf(form, QStringLiteral("Remark")), -1);
    // A shorter title, renamed.
    form->fieldGrid()->item(rowOf(form, QStringLiteral("Title")), Designform::SizeColumn)->setText(QStringLiteral("20"));
    // The rename comes after the size, because from here on rowOf finds no "Title" and would
    // return -1.
    form->fieldGrid()->item(rowOf(form, QStringLiteral("Title")), Designform::NameColumn)->setText(QStringLiteral("Heading"));
    // Forgets the removal questions, so the check after saving sees only prompts raised by the
    // save.
    p.home.prompter.clear();
    QVERIFY(form->saveChanges());
    QVERIFY2(p.home.prompter.records().isEmpty(), qPrintable(p.home.prompter.texts().join(u'\n')));

    auto db = Database::open(p.home.path("scans.db"));
    const TableDef def = db->tableDef(QStringLiteral("Scans"));
    // Three fields again: Remark is gone and Imagefile was added at the end.
    QCOMPARE(def.fieldCount(), 3);
    QCOMPARE(def.field(1).Name, QStringLiteral("Heading"));
    QCOMPARE(def.field(1).Size, 20);
    QCOMPARE(def.field(2).Name, QStringLiteral("Imagefile"));
    QCOMPARE(def.field(2).Size, 255);
    auto rs = db->openRecordset(QStringLiteral("SELECT [No], [Heading] FROM [Scans]"));
    int rows = 0;
    for (; !rs->isEOF(); rs->MoveNext()) {
        ++rows;
        // Each title must still belong to its number. The longest, "Title 40", has 8 characters,
        // so cutting the size from 80 to 20 loses no text.
        QCOMPARE(rs->Text(1), QStringLiteral("Title %1").arg(rs->Text(0)));
    }
    QCOMPARE(rows, 40);
    // The window shows the table as stored now.
    QCOMPARE(gridNames(form), (QStringList{"No", "Heading", "Imagefile"}));
}

void TestDesignform::entryWindowOffersToAddImagefile()
{
    Program p;
    makeScansTable(p.home.path("scans.db"), 1);
    p.home.state.database.DatabasePath = p.home.path("scans.db");
    p.home.state.database.TableName = QStringLiteral("Scans");
    // Answers are used in the order they are queued: Ok for the notice about the missing field,
    // then Yes for the offer to open the design window.
    p.home.prompter.answer(PromptAnswer::Ok);
    p.home.prompter.answer(PromptAnswer::Yes);
    p.master.switcher().show(MainTarget::DataEdit);
    const QStringList texts = p.home.prompter.texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.at(0).startsWith(QLatin1String("There is no 'Imagefile' field in the SCANS database.")));
    QCOMPARE(texts.at(1), QStringLiteral("Open the table Scans in Database Design to add the Imagefile field?"));
    Designform *form = designWindow();
    QVERIFY(form);
    QCOMPARE(form->tableList()->currentItem()->text(), QStringLiteral("Scans"));
    QVERIFY(buttonOf(form, "AddImagefileButton")->isVisible());
}

void TestDesignform::deletingATableAsksFirst()
{
    Program p;
    makeScansTable(p.home.path("scans.db"), 5);
    {
        // The block ends before the window is shown, so the second table is in the file by the
        // time the list is filled.
        auto db = Database::open(p.home.path("scans.db"));
        CreateDesignedTable(*db, TemplateDesign(QStringLiteral("Letters")));
    }
    p.home.state.database.DatabasePath = p.home.path("scans.db");
    p.home.state.database.TableName = QStringLiteral("Scans");
    p.master.switcher().show(MainTarget::DatabaseDesign);
    Designform *form = designWindow();
    QVERIFY(form);
    QCOMPARE(form->tableList()->count(), 2);
    p.home.prompter.answer(PromptAnswer::No);
    buttonOf(form, "DeleteTableButton")->click();
    // The question gives the real number of records, 5 here, and after No both tables remain.
    QCOMPARE(p.home.prompter.texts().last(), QStringLiteral("Delete the table \"Scans\" and its 5 records? This cannot be undone."));
    QCOMPARE(form->tableList()->count(), 2);
    p.home.prompter.answer(PromptAnswer::Yes);
    buttonOf(form, "DeleteTableButton")->click();
    QCOMPARE(form->tableList()->count(), 1);
    QCOMPARE(form->tableList()->item(0)->text(), QStringLiteral("Letters"));
    // It was the chosen table: nothing is chosen now.
    QCOMPARE(p.home.state.database.TableName, QString());
    // The key exists and is empty; had it never been written, setting() would return "(none)".
    QCOMPARE(p.setting("Database", "Table"), QString());
    // Read from the file itself, since the list alone would not prove that the table was dropped.
    QVERIFY(!Database::open(p.home.path("scans.db"))->hasTable(QStringLiteral("Scans")));
}

QTEST_MAIN(TestDesignform)
#include "test_designform.moc"

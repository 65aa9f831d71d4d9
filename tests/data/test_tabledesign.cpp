#include "data/database.h"
#include "data/tabledesign.h"
#include "query/queryresult.h"
#include "query/querysql.h"
#include "support/scriptedprompter.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

// Tables designed by users: templates, the checks before anything is written, changes that
// keep every record, and indexes that searches use.
class TestTableDesign : public QObject {
    Q_OBJECT
private slots:
    void templatesReadBackAsDesigned_data();
    void templatesReadBackAsDesigned();
    void rebuildKeepsEveryRowAndValue();
    void changesInPlaceKeepRowsAndFollowRenames();
    void startsWithSearchUsesTheIndexes();
    void refusedDesignsLeaveNoFile_data();
    void refusedDesignsLeaveNoFile();
    void refusedPaths_data();
    void refusedPaths();
    void readOnlyFolderIsRefused();
    void refusedChangesLeaveTheTable_data();
    void refusedChangesLeaveTheTable();
    void programTablesAreNotDesignable();
};

namespace {

DesignField textField(const QString &name, int size, bool indexed = false)
{
    DesignField f;
    f.name = name;
    f.type = FieldType::Text;
    f.size = size;
    f.indexed = indexed;
    return f;
}

DesignField typedField(const QString &name, int type)
{
    DesignField f;
    f.name = name;
    f.type = type;
    f.size = 0;
    return f;
}

QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Every row with its row key, as text, in key order.
QList<QVariantList> allRows(Database &db, const QString &table, const QStringList &columns)
{
    QStringList quoted{QStringLiteral("rowid")};
    for (const QString &c : columns)
        quoted << QStringLiteral("\"%1\"").arg(c);
    return db.queryNative(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(quoted.join(u','), table));
}

QString schemaOf(Database &db)
{
    QStringList sql;
    for (const QVariantList &r : db.queryNative(QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")))
        sql << r.value(0).toString();
    return sql.join(u'\n');
}

int traceStatement(unsigned, void *context, void *statement, void *)
{
    if (char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement))) {
        static_cast<QStringList *>(context)->append(QString::fromUtf8(sql));
        sqlite3_free(sql);
    }
    return 0;
}

} // namespace

void TestTableDesign::templatesReadBackAsDesigned_data()
{
    QTest::addColumn<QString>("templateName");
    for (const QString &name : TemplateNames())
        QTest::newRow(qPrintable(name)) << name;
    QTest::newRow("empty table") << EmptyTemplateName();
}

void TestTableDesign::templatesReadBackAsDesigned()
{
    QFETCH(QString, templateName);
    QTemporaryDir dir;
    TableDesign design = TemplateDesign(templateName);
    if (design.name.isEmpty())
        design.name = QStringLiteral("Scans");
    QCOMPARE(DesignRefusal(design), QString());
    QVERIFY(design.fields.size() <= MaxDesignFields);
    const QString path = dir.filePath(QStringLiteral("archive.db"));
    auto db = CreateDesignedDatabase(path, design);
    QVERIFY(QFileInfo::exists(path));

    // The entry window reads the table through tableDef: the same codes and sizes.
    const TableDef def = db->tableDef(design.name);
    QCOMPARE(def.fieldCount(), design.fields.size());
    for (int i = 0; i < def.fieldCount(); ++i) {
        const DesignField &want = design.fields.at(i);
        QCOMPARE(def.field(i).Name, want.name);
        QCOMPARE(def.field(i).Type, want.type);
        if (want.type == FieldType::Text)
            QCOMPARE(def.field(i).Size, want.size);
    }
    const int imagefile = def.fieldIndex(QStringLiteral("IMAGEFILE"));
    QVERIFY(imagefile >= 0);
    QCOMPARE(def.field(imagefile).Type, int(FieldType::Text));
    QCOMPARE(def.field(imagefile).Size, 255);

    const TableDesign read = ReadTableDesign(*db, design.name);
    for (int i = 0; i < read.fields.size(); ++i) {
        QCOMPARE(read.fields.at(i).indexed, design.fields.at(i).indexed);
        QCOMPARE(read.fields.at(i).required, design.fields.at(i).required);
    }
    // Nothing of the build is left beside the archive (the open database has its journal).
    for (const QString &entry : folderEntries(dir.path()))
        QVERIFY2(entry.startsWith(QLatin1String("archive.db")), qPrintable(entry));
    db.reset();
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("archive.db")});
}

void TestTableDesign::rebuildKeepsEveryRowAndValue()
{
    QTemporaryDir dir;
    TableDesign d;
    d.name = QStringLiteral("Files");
    d.fields = {textField(QStringLiteral("Name"), 40, true), typedField(QStringLiteral("Number"), FieldType::Long),
        typedField(QStringLiteral("Amount"), FieldType::Double), typedField(QStringLiteral("Filed"), FieldType::Date),
        typedField(QStringLiteral("Notes"), FieldType::Memo), typedField(QStringLiteral("Done"), FieldType::Boolean)};
    AddImagefileField(d);
    auto db = CreateDesignedDatabase(dir.filePath(QStringLiteral("files.db")), d);
    db->inTransaction([&] {
        for (int i = 1; i <= 10000; ++i)
            db->queryNative(QStringLiteral("INSERT INTO Files VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
                {i % 13 == 0 ? QVariant() : QVariant(QStringLiteral("Sender \u00e9%1 'quoted'").arg(i)),
                    i % 17 == 0 ? QVariant() : QVariant(i * 7), i % 19 == 0 ? QVariant() : QVariant(i / 3.0),
                    QStringLiteral("1997-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                    i % 5 == 0 ? QVariant(QString(300 + i % 50, QLatin1Char('m'))) : QVariant(),
                    i % 2 == 0 ? -1 : 0, QStringLiteral("/docs/F%1.tif").arg(i, 5, 10, QLatin1Char('0'))});
        // Gaps in the row keys, which the copy must keep as they are.
        db->queryNative(QStringLiteral("DELETE FROM Files WHERE rowid % 7 = 3"));
    });
    // An index the designer does not manage, on two fields, one of which is renamed.
    db->executeNative(QStringLiteral("CREATE INDEX ByDoneAmount ON Files (Done, Amount DESC)"));
    const QStringList kept{QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Filed"),
        QStringLiteral("Notes"), QStringLiteral("Done"), QStringLiteral("Imagefile")};
    const QList<QVariantList> before = allRows(*db, QStringLiteral("Files"), kept);
    QCOMPARE(before.size(), 10000 - 10000 / 7 - (10000 % 7 >= 3 ? 1 : 0));

    TableDesign changed = ReadTableDesign(*db, QStringLiteral("Files"));
    changed.fields.removeAt(changed.indexOf(QStringLiteral("Number")));
    changed.fields[changed.indexOf(QStringLiteral("Name"))].size = 30; // the longest value has 22
    changed.fields[changed.indexOf(QStringLiteral("Amount"))].name = QStringLiteral("Total");
    changed.fields.insert(1, textField(QStringLiteral("Reference"), 20, true));
    const DesignChange plan = PlanDesignChange(*db, QStringLiteral("Files"), changed);
    QVERIFY(plan.rebuild);
    QCOMPARE(plan.removedFields, QStringList{QStringLiteral("Number")});
    ChangeDesignedTable(*db, QStringLiteral("Files"), changed);

    QStringList renamedKept = kept;
    renamedKept[1] = QStringLiteral("Total");
    const QList<QVariantList> after = allRows(*db, QStringLiteral("Files"), renamedKept);
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(after.at(i), before.at(i)); // the row key first, then every value
    const TableDef def = db->tableDef(QStringLiteral("Files"));
    QStringList names;
    for (const FieldDef &f : def.Fields)
        names << f.Name;
    QCOMPARE(names, (QStringList{"Name", "Reference", "Total", "Filed", "Notes", "Done", "Imagefile"}));
    QCOMPARE(def.field(0).Size, 30);
    QCOMPARE(def.field(1).Size, 20);
    QVERIFY(db->queryNative(QStringLiteral("SELECT count(*) FROM Files WHERE Reference IS NOT NULL")).value(0).value(0) == 0);
    const TableDesign read = ReadTableDesign(*db, QStringLiteral("Files"));
    QVERIFY(read.fields.at(0).indexed);
    QVERIFY(read.fields.at(1).indexed);
    QVERIFY(read.fields.at(6).indexed);
    const QString schema = schemaOf(*db);
    QVERIFY2(schema.contains(QLatin1String("\"Total\" COLLATE \"BINARY\" DESC")), qPrintable(schema));
    QVERIFY2(!schema.contains(QLatin1String("_rebuild")), qPrintable(schema));
    QCOMPARE(db->queryNative(QStringLiteral("PRAGMA integrity_check")).value(0).value(0).toString(), QStringLiteral("ok"));
}

void TestTableDesign::changesInPlaceKeepRowsAndFollowRenames()
{
    QTemporaryDir dir;
    auto db = CreateDesignedDatabase(dir.filePath(QStringLiteral("letters.db")), TemplateDesign(QStringLiteral("Letters")));
    for (int i = 1; i <= 50; ++i)
        db->queryNative(QStringLiteral("INSERT INTO Letters (Sender, Pages, Imagefile) VALUES (?1, ?2, ?3)"),
            {QStringLiteral("Sender %1").arg(i), i, QStringLiteral("/d/L%1.tif").arg(i)});
    const QList<QVariantList> before = allRows(*db, QStringLiteral("Letters"), {"Sender", "Pages", "Imagefile"});
    const auto rootPage = [&] {
        return db->queryNative(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Letters'")).value(0).value(0);
    };
    const QVariant rootBefore = rootPage();

    TableDesign changed = ReadTableDesign(*db, QStringLiteral("Letters"));
    changed.fields[changed.indexOf(QStringLiteral("Sender"))].name = QStringLiteral("From");
    changed.fields[changed.indexOf(QStringLiteral("Subject"))].indexed = false;
    changed.fields[changed.indexOf(QStringLiteral("Pages"))].indexed = true;
    changed.fields << textField(QStringLiteral("Reply"), 10);
    const DesignChange plan = PlanDesignChange(*db, QStringLiteral("Letters"), changed);
    QVERIFY(!plan.rebuild);
    QVERIFY(plan.removedFields.isEmpty());
    QVERIFY(!plan.nothing);
    ChangeDesignedTable(*db, QStringLiteral("Letters"), changed);

    QCOMPARE(allRows(*db, QStringLiteral("Letters"), {"From", "Pages", "Imagefile"}), before);
    const TableDesign read = ReadTableDesign(*db, QStringLiteral("Letters"));
    QCOMPARE(read.fields.first().name, QStringLiteral("From"));
    QVERIFY(read.fields.first().indexed); // the index followed the rename
    QVERIFY(!read.fields.at(read.indexOf(QStringLiteral("Subject"))).indexed);
    QVERIFY(read.fields.at(read.indexOf(QStringLiteral("Pages"))).indexed);
    QCOMPARE(read.fields.last().name, QStringLiteral("Reply"));
    QCOMPARE(read.fields.last().size, 10);
    // Made where the table lies: a copy would have its records in new pages.
    QCOMPARE(rootPage(), rootBefore);

    // Reading the design back and saving it changes nothing.
    QVERIFY(PlanDesignChange(*db, QStringLiteral("Letters"), read).nothing);
}

void TestTableDesign::startsWithSearchUsesTheIndexes()
{
    QTemporaryDir dir;
    auto db = CreateDesignedDatabase(dir.filePath(QStringLiteral("invoices.db")), TemplateDesign(QStringLiteral("Invoices")));
    const QStringList suppliers{"Miller & Sons", "Millbrook", "Mills", "Baker", "mill lower", "Zeta"};
    for (int i = 0; i < 600; ++i)
        db->queryNative(QStringLiteral("INSERT INTO Invoices (Supplier, [Invoice No], Imagefile) VALUES (?1, ?2, ?3)"),
            {suppliers.at(i % suppliers.size()), QStringLiteral("R-%1").arg(i), QStringLiteral("/d/I%1.tif").arg(i)});

    auto search = [&](const QString &fieldName, const QString &filter, QStringList *statements) {
        QuerySearch s;
        s.tableName = QStringLiteral("Invoices");
        s.fields = db->tableDef(s.tableName).Fields;
        for (const FieldDef &f : s.fields)
            if (!IsImagefileName(f.Name)) {
                s.displayList << f.Name;
                s.displayChosen << true;
            }
        int field = -1;
        for (int i = 0; i < s.fields.size(); ++i)
            if (s.fields.at(i).Name == fieldName)
                field = i;
        s.criteria[0] = {field, int(QueryOperator::StartsWith), filter};
        ScriptedPrompter prompter;
        const QueryBuild b = BuildQuerySql(s, prompter);
        if (b.outcome != QueryBuild::Outcome::Statement)
            return -1;
        int stop = 0;
        int rows = 0;
        sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, traceStatement, statements);
        FillQueryResult(*db, b.statement, prompter, stop, {}, [&](const QStringList &) { ++rows; });
        sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
        return rows;
    };
    auto usesIndex = [&](const QStringList &statements, const QString &index) {
        for (const QString &sql : statements) {
            if (!sql.contains(QLatin1String("IN (SELECT")))
                continue;
            QString detail;
            for (const QVariantList &r : db->queryNative(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
                detail += r.value(3).toString() + u'\n';
            if (detail.contains(QStringLiteral("INDEX ") + index))
                return true;
        }
        return false;
    };

    QStringList seen;
    QCOMPARE(search(QStringLiteral("Supplier"), QStringLiteral("Mill"), &seen), 400); // LIKE ignores case
    QVERIFY2(usesIndex(seen, QStringLiteral("Invoices_Supplier")), qPrintable(seen.join(u'\n')));
    seen.clear();
    QCOMPARE(search(QStringLiteral("Invoice No"), QStringLiteral("R-59"), &seen), 11);
    QVERIFY2(usesIndex(seen, QStringLiteral("\"Invoices_Invoice No\"")) || usesIndex(seen, QStringLiteral("Invoices_Invoice No")),
        qPrintable(seen.join(u'\n')));

    // After a rebuild the index is there again and still used.
    TableDesign changed = ReadTableDesign(*db, QStringLiteral("Invoices"));
    changed.fields.removeAt(changed.indexOf(QStringLiteral("Notes")));
    ChangeDesignedTable(*db, QStringLiteral("Invoices"), changed);
    seen.clear();
    QCOMPARE(search(QStringLiteral("Supplier"), QStringLiteral("Mill"), &seen), 400);
    QVERIFY2(usesIndex(seen, QStringLiteral("Invoices_Supplier")), qPrintable(seen.join(u'\n')));

    // A field without an index is read in one scan, with no key ranges.
    changed = ReadTableDesign(*db, QStringLiteral("Invoices"));
    changed.fields[changed.indexOf(QStringLiteral("Supplier"))].indexed = false;
    ChangeDesignedTable(*db, QStringLiteral("Invoices"), changed);
    seen.clear();
    QCOMPARE(search(QStringLiteral("Supplier"), QStringLiteral("Mill"), &seen), 400);
    QVERIFY2(!seen.join(u'\n').contains(QLatin1String("IN (SELECT")), qPrintable(seen.join(u'\n')));
}

void TestTableDesign::refusedDesignsLeaveNoFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("same name, other case") << "dup"
                                           << "The field name \"supplier\" is used twice (names are compared without regard to case).";
    QTest::newRow("second Imagefile") << "imagefile2"
                                      << "The field name \"Imagefile\" is used twice";
    QTest::newRow("empty field name") << "emptyname"
                                      << "The field needs a name.";
    QTest::newRow("blank field name") << "blankname"
                                      << "The field needs a name.";
    QTest::newRow("65 characters") << "longname"
                                   << "is longer than 64 characters.";
    QTest::newRow("leading blank") << "leadingblank"
                                   << "begins or ends with a blank.";
    QTest::newRow("dot") << "dot"
                         << "contains \".\"; names may not contain any of . ! ` [ ]";
    QTest::newRow("bracket") << "bracket"
                             << "contains \"]\"";
    QTest::newRow("exclamation") << "bang"
                                 << "contains \"!\"";
    QTest::newRow("newline") << "newline"
                             << "contains a control character";
    QTest::newRow("row key name") << "rowid"
                                  << "is the name of the records' row key";
    QTest::newRow("text size 0") << "size0"
                                 << "The size of the Text field \"Supplier\" must be from 1 to 255; it is 0.";
    QTest::newRow("text size 256") << "size256"
                                   << "must be from 1 to 255; it is 256.";
    QTest::newRow("30 user fields") << "toomany"
                                    << "at most 29 fields besides Imagefile";
    QTest::newRow("binary field") << "binary"
                                  << "has a type that cannot be chosen here.";
    QTest::newRow("Imagefile not text") << "imagefilelong"
                                        << "it must be a Text field.";
    QTest::newRow("no Imagefile") << "noimagefile"
                                  << "The table needs the field Imagefile";
    QTest::newRow("empty table name") << "notable"
                                      << "The table needs a name.";
    QTest::newRow("30-character table name") << "longtable"
                                             << "is longer than 29 characters.";
    QTest::newRow("MSys table") << "msys"
                                << "Tables whose names begin with \"MSys\"";
    QTest::newRow("engine's table") << "sqlite"
                                    << "belong to the database engine";
}

void TestTableDesign::refusedDesignsLeaveNoFile()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    TableDesign d = TemplateDesign(QStringLiteral("Invoices"));
    DesignField &first = d.fields[0];
    const int imagefile = d.indexOf(QStringLiteral("Imagefile"));
    if (change == u"dup")
        d.fields.insert(1, textField(QStringLiteral("supplier"), 10));
    else if (change == u"imagefile2")
        d.fields.insert(1, textField(QStringLiteral("IMAGEFILE"), 10));
    else if (change == u"emptyname")
        first.name.clear();
    else if (change == u"blankname")
        first.name = QStringLiteral("   ");
    else if (change == u"longname")
        first.name = QString(65, QLatin1Char('n'));
    else if (change == u"leadingblank")
        first.name = QStringLiteral(" Supplier");
    else if (change == u"dot")
        first.name = QStringLiteral("No.");
    else if (change == u"bracket")
        first.name = QStringLiteral("Supplier]");
    else if (change == u"bang")
        first.name = QStringLiteral("Hey!");
    else if (change == u"newline")
        first.name = QStringLiteral("Two\nLines");
    else if (change == u"rowid")
        first.name = QStringLiteral("ROWID");
    else if (change == u"size0")
        first.size = 0;
    else if (change == u"size256")
        first.size = 256;
    else if (change == u"toomany")
        for (int i = d.userFieldCount(); i < 30; ++i)
            d.fields.insert(0, textField(QStringLiteral("Extra %1").arg(i), 10));
    else if (change == u"binary")
        first.type = FieldType::Binary;
    else if (change == u"imagefilelong")
        d.fields[imagefile].type = FieldType::Long;
    else if (change == u"noimagefile")
        d.fields.removeAt(imagefile);
    else if (change == u"notable")
        d.name.clear();
    else if (change == u"longtable")
        d.name = QString(30, QLatin1Char('t'));
    else if (change == u"msys")
        d.name = QStringLiteral("MSysInvoices");
    else if (change == u"sqlite")
        d.name = QStringLiteral("SQLITE_invoices");
    QVERIFY2(DesignRefusal(d).contains(message), qPrintable(DesignRefusal(d)));

    QTemporaryDir dir;
    try {
        CreateDesignedDatabase(dir.filePath(QStringLiteral("new.db")), d);
        QFAIL("the design was made");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
    }
    QCOMPARE(folderEntries(dir.path()), QStringList());

    // The same design added to an existing database leaves it as it was.
    auto db = CreateDesignedDatabase(dir.filePath(QStringLiteral("old.db")), TemplateDesign(QStringLiteral("Letters")));
    const QString schema = schemaOf(*db);
    QVERIFY_THROWS_EXCEPTION(DbError, CreateDesignedTable(*db, d));
    QCOMPARE(schemaOf(*db), schema);
}

void TestTableDesign::refusedPaths_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("a text file") << "text"
                                 << "exists and is not a database; it is left as it is.";
    QTest::newRow("a database") << "database"
                                << "exists already; open it to add a table.";
    QTest::newRow("a folder") << "folder"
                              << "is a folder; name a new database file.";
    QTest::newRow("a missing folder") << "missing"
                                      << "does not exist.";
    QTest::newRow("no name") << "empty"
                             << "No database file was named.";
    QTest::newRow("a table name used") << "table"
                                       << "A table named \"Letters\" already exists in this database.";
}

void TestTableDesign::refusedPaths()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("archive.db"));
    QByteArray content;
    if (kind == u"text") {
        content = "not a database\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    } else if (kind == u"database" || kind == u"table") {
        CreateDesignedDatabase(path, TemplateDesign(QStringLiteral("Letters")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        content = f.readAll();
    } else if (kind == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("archive.db")));
    } else if (kind == u"missing") {
        path = dir.filePath(QStringLiteral("no/such/archive.db"));
    } else if (kind == u"empty") {
        path.clear();
    }
    const QStringList entries = folderEntries(dir.path());
    try {
        if (kind == u"table") {
            auto db = Database::open(path);
            CreateDesignedTable(*db, TemplateDesign(QStringLiteral("Letters")));
        } else {
            CreateDesignedDatabase(path, TemplateDesign(QStringLiteral("Invoices")));
        }
        QFAIL("the database was made");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
    }
    QCOMPARE(folderEntries(dir.path()), entries);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
}

void TestTableDesign::readOnlyFolderIsRefused()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("readonly"));
    QVERIFY(QDir().mkpath(folder));
    std::unique_ptr<SmallDisk> disk;
    if (::geteuid() == 0) {
        // Permission bits do not stop an administrator; a file system mounted read-only does.
        disk = std::make_unique<SmallDisk>(folder, 1 << 20);
        if (!disk->skipReason().isEmpty())
            QSKIP(qPrintable(disk->skipReason()));
        if (::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            QSKIP("the small disk cannot be made read-only");
    } else {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    const QString path = folder + QStringLiteral("/archive.db");
    QVERIFY2(NewDatabaseRefusal(path).startsWith(QStringLiteral("Cannot write ") + path), qPrintable(NewDatabaseRefusal(path)));
    QVERIFY_THROWS_EXCEPTION(DbError, CreateDesignedDatabase(path, TemplateDesign(QStringLiteral("Letters"))));
    QCOMPARE(folderEntries(folder), QStringList());
    if (!disk)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestTableDesign::refusedChangesLeaveTheTable_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("size below a stored value")
        << "shrink"
        << "The field \"Sender\" holds values of up to 12 characters; its size cannot be less than 12.";
    QTest::newRow("required with empty values") << "require"
                                                << "The field \"Subject\" is empty in 2 records; it cannot be made required.";
    QTest::newRow("new required field") << "newrequired"
                                        << "The new field \"Ref\" cannot be required: it would be empty in the 3 records";
    QTest::newRow("type of a stored field") << "type"
                                            << "The type of the field \"Pages\" cannot be changed";
    QTest::newRow("renamed onto another table's name") << "tablename"
                                                       << "A table named \"Other\" already exists";
    QTest::newRow("renamed field onto another") << "dupfield"
                                                << "The field name \"Subject\" is used twice";
}

void TestTableDesign::refusedChangesLeaveTheTable()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QTemporaryDir dir;
    auto db = CreateDesignedDatabase(dir.filePath(QStringLiteral("letters.db")), TemplateDesign(QStringLiteral("Letters")));
    TableDesign other;
    other.name = QStringLiteral("Other");
    AddImagefileField(other);
    CreateDesignedTable(*db, other);
    db->queryNative(QStringLiteral("INSERT INTO Letters (Sender, Subject, Pages) VALUES ('Twelve chars', 'S', 1), ('x', NULL, 2), ('y', NULL, 3)"));
    const QString schema = schemaOf(*db);
    const QList<QVariantList> rows = allRows(*db, QStringLiteral("Letters"), {"Sender", "Subject", "Pages"});

    TableDesign d = ReadTableDesign(*db, QStringLiteral("Letters"));
    if (change == u"shrink") {
        d.fields[d.indexOf(QStringLiteral("Sender"))].size = 11;
        d.fields.removeAt(d.indexOf(QStringLiteral("Notes"))); // would rebuild
    } else if (change == u"require") {
        d.fields[d.indexOf(QStringLiteral("Subject"))].required = true;
    } else if (change == u"newrequired") {
        DesignField f = textField(QStringLiteral("Ref"), 10);
        f.required = true;
        d.fields << f;
    } else if (change == u"type") {
        d.fields[d.indexOf(QStringLiteral("Pages"))].type = FieldType::Long;
    } else if (change == u"tablename") {
        d.name = QStringLiteral("other");
    } else if (change == u"dupfield") {
        d.fields[d.indexOf(QStringLiteral("Sender"))].name = QStringLiteral("SUBJECT");
    }
    try {
        ChangeDesignedTable(*db, QStringLiteral("Letters"), d);
        QFAIL("the change was made");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
    }
    QCOMPARE(schemaOf(*db), schema);
    QCOMPARE(allRows(*db, QStringLiteral("Letters"), {"Sender", "Subject", "Pages"}), rows);

    // A shorter size that every value fits is made.
    if (change == u"shrink") {
        d.fields[d.indexOf(QStringLiteral("Sender"))].size = 12;
        ChangeDesignedTable(*db, QStringLiteral("Letters"), d);
        QCOMPARE(db->tableDef(QStringLiteral("Letters")).field(0).Size, 12);
        QCOMPARE(allRows(*db, QStringLiteral("Letters"), {"Sender", "Subject", "Pages"}), rows);
    }
}

void TestTableDesign::programTablesAreNotDesignable()
{
    QTemporaryDir dir;
    auto db = CreateDesignedDatabase(dir.filePath(QStringLiteral("a.db")), TemplateDesign(QStringLiteral("Letters")));
    db->executeNative(QStringLiteral("CREATE TABLE MSysObjects (Id LONG)"));
    db->executeNative(QStringLiteral("CREATE TABLE msysmine (Id LONG)"));
    QCOMPARE(DesignableTables(*db), (QStringList{"Letters", "msysmine"}));
    DropDesignedTable(*db, QStringLiteral("LETTERS"));
    QCOMPARE(DesignableTables(*db), QStringList{QStringLiteral("msysmine")});
    QCOMPARE(db->queryNative(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'")).value(0).value(0).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestTableDesign)
#include "test_tabledesign.moc"

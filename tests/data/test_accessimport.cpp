#include "data/accessimport.h"
#include "data/database.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>

// Access databases imported through the companion reader, compared value by value with what
// the Access tools of the system print for the same files.
class TestAccessImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void kindIsRecognisedByContent_data();
    void kindIsRecognisedByContent();
    void everyValueMatchesTheExport_data();
    void everyValueMatchesTheExport();
    void fieldTypesAndSizesFollowTheDeclaredTypes_data();
    void fieldTypesAndSizesFollowTheDeclaredTypes();
    void indexesKeepNamesAndUniqueness();
    void damagedFilesAreRefusedQuickly_data();
    void damagedFilesAreRefusedQuickly();
    void stoppedImportLeavesNothing();
    void existingTargetIsNeverOverwritten();
    void commandLineReportsAndFails();

private:
    QString fixture(const QString &name) const { return m_fixtures + u'/' + name; }
    // A private copy of a fixture in `dir`; the fixtures themselves are only read.
    QString copyFixture(const QTemporaryDir &dir, const QString &name, const QString &as = QString()) const;
    QByteArray mdbTool(const QString &tool, const QStringList &args) const;
    AccessImportResult import(const QString &source, const QString &target, AccessImportOptions options = {}) const;

    QString m_fixtures;
    QString m_reader;
};

namespace {

QByteArray sha1(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
}

QStringList leftovers(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.part"), QStringLiteral(".*.part"), QStringLiteral("*-journal")},
                               QDir::Files | QDir::Hidden);
}

QString cFormat(const char *format, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return QString::fromLatin1(buf);
}

} // namespace

void TestAccessImport::initTestCase()
{
    const AccessTestInputs in = accessTestInputs();
    if (!in.skip.isEmpty())
        QSKIP(qPrintable(in.skip));
    m_fixtures = in.fixtures;
    m_reader = in.reader;
    if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("mdb-schema")).isEmpty())
        QSKIP("mdb-export and mdb-schema (Debian package mdbtools) are not installed; the import is compared with them.");
}

QString TestAccessImport::copyFixture(const QTemporaryDir &dir, const QString &name, const QString &as) const
{
    return copyFixtureFile(fixture(name), dir.filePath(as.isEmpty() ? name : as));
}

QByteArray TestAccessImport::mdbTool(const QString &tool, const QStringList &args) const
{
    const ProcessResult r = runProgram(tool, args, {}, 60000);
    if (r.exitCode != 0)
        qWarning() << tool << args << "failed:" << r.err;
    return r.out;
}

AccessImportResult TestAccessImport::import(const QString &source, const QString &target, AccessImportOptions options) const
{
    options.readerProgram = m_reader;
    return ImportAccessDatabase(source, target, options);
}

void TestAccessImport::kindIsRecognisedByContent_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    QTest::newRow("Jet 3") << "testV1997.mdb" << int(AccessKind::Jet3);
    QTest::newRow("Jet 4") << "test2V2003.mdb" << int(AccessKind::Jet4);
    QTest::newRow("ACE") << "test2V2007.accdb" << int(AccessKind::Ace);
}

void TestAccessImport::kindIsRecognisedByContent()
{
    QFETCH(QString, file);
    QFETCH(int, kind);
    QTemporaryDir dir;
    // The name says nothing: only the content counts.
    const QString copy = copyFixture(dir, file, QStringLiteral("archive.dat"));
    QCOMPARE(int(AccessFileKind(copy)), kind);

    QFile sqlite(dir.filePath(QStringLiteral("letters.mdb")));
    QVERIFY(sqlite.open(QIODevice::WriteOnly));
    sqlite.write("SQLite format 3\0", 16);
    sqlite.close();
    QCOMPARE(int(AccessFileKind(sqlite.fileName())), int(AccessKind::None));
    QCOMPARE(int(AccessFileKind(dir.filePath(QStringLiteral("missing.mdb")))), int(AccessKind::None));
}

void TestAccessImport::everyValueMatchesTheExport_data()
{
    QTest::addColumn<QString>("file");
    // The kinds of values each fixture holds (not null), so that every kind is compared.
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<bool>("nonAscii");
    using namespace FieldType;
    QTest::newRow("Jet 3") << "testV1997.mdb"
                           << QList<int>{Boolean, Byte, Integer, Long, Currency, Double, Date, Text} << false;
    QTest::newRow("Jet 4") << "test2V2003.mdb"
                           << QList<int>{Boolean, Integer, Long, Double, Date, Text, Memo, Binary} << true;
    QTest::newRow("ACE") << "test2V2007.accdb"
                         << QList<int>{Boolean, Integer, Long, Double, Date, Text, Memo, Binary} << true;
}

void TestAccessImport::everyValueMatchesTheExport()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, kinds);
    QFETCH(bool, nonAscii);
    QTemporaryDir dir;
    const QString source = copyFixture(dir, file);
    const QByteArray originalSum = sha1(fixture(file));
    const QByteArray copySum = sha1(source);
    const QString target = dir.filePath(QStringLiteral("imported.db"));

    const AccessImportResult r = import(source, target);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(QFileInfo::exists(target));
    QVERIFY(leftovers(dir.path()).isEmpty());
    QCOMPARE(sha1(fixture(file)), originalSum);
    QCOMPARE(sha1(source), copySum);

    const QStringList exported = QString::fromUtf8(mdbTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), source}))
                                     .split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(!exported.isEmpty());
    QCOMPARE(r.tables, exported);

    auto db = Database::open(target, false, true);
    QSet<int> seen;
    bool sawNonAscii = false;
    for (const QString &table : exported) {
        // Unusual separators and no quotes keep text as it is; binary as hex; dates in the
        // layer's order of parts.
        const QByteArray csv = mdbTool(QStringLiteral("mdb-export"),
                                       {QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-d"), QStringLiteral("\x1f"),
                                        QStringLiteral("-R"), QStringLiteral("\x1e"), QStringLiteral("-b"), QStringLiteral("hex"),
                                        QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                                        QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), source, table});
        QList<QByteArray> rows = csv.split('\x1e');
        if (!rows.isEmpty() && rows.last().isEmpty())
            rows.removeLast();
        const TableDef def = db->tableDef(table);
        auto rs = db->openForwardOnly(QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(table));
        int row = 0;
        for (; !rs->isEOF(); rs->MoveNext(), ++row) {
            QVERIFY2(row < rows.size(), qPrintable(table));
            const QList<QByteArray> cells = rows.at(row).split('\x1f');
            QCOMPARE(cells.size(), def.fieldCount());
            for (int c = 0; c < def.fieldCount(); ++c) {
                const FieldDef &f = def.field(c);
                const QString expected = QString::fromUtf8(cells.at(c));
                const QVariant v = rs->Value(c);
                const QString where = QStringLiteral("%1.%2 row %3: export \"%4\", imported \"%5\"")
                                          .arg(table, f.Name).arg(row).arg(expected.left(60), v.toString().left(60));
                // The export prints a null and an empty text alike.
                if (expected.isEmpty() && f.Type != FieldType::Boolean) {
                    QVERIFY2(!v.isValid() || v.toString().isEmpty() || v.toByteArray().isEmpty(), qPrintable(where));
                    continue;
                }
                QVERIFY2(v.isValid(), qPrintable(where));
                seen.insert(f.Type);
                QString actual;
                switch (f.Type) {
                case FieldType::Boolean:
                    QVERIFY2(v.toLongLong() == 0 || v.toLongLong() == -1, qPrintable(where));
                    actual = v.toLongLong() ? QStringLiteral("1") : QStringLiteral("0");
                    break;
                case FieldType::Byte: case FieldType::Integer: case FieldType::Long:
                    QCOMPARE(v.typeId(), QMetaType::LongLong);
                    actual = QString::number(v.toLongLong());
                    break;
                case FieldType::Currency:
                    actual = QString::number(v.toDouble(), 'f', 4);
                    break;
                case FieldType::Single:
                    actual = cFormat("%.8g", v.toDouble());
                    break;
                case FieldType::Double:
                    actual = cFormat("%.16g", v.toDouble());
                    break;
                case FieldType::Date: {
                    // The layer keeps a date without a time of day as the date alone.
                    actual = v.toString();
                    if (actual.size() == 10)
                        actual += QStringLiteral(" 00:00:00");
                    break;
                }
                case FieldType::Binary:
                    QCOMPARE(v.typeId(), QMetaType::QByteArray);
                    actual = QString::fromLatin1(v.toByteArray().toHex().toUpper());
                    break;
                default:
                    actual = v.toString();
                    for (const QChar ch : actual)
                        if (ch.unicode() > 127)
                            sawNonAscii = true;
                    break;
                }
                QVERIFY2(actual == expected, qPrintable(where));
            }
        }
        QCOMPARE(row, rows.size());
    }
    for (int kind : kinds)
        QVERIFY2(seen.contains(kind), qPrintable(QStringLiteral("no value of type %1 was compared").arg(FieldTypeName(kind))));
    QCOMPARE(sawNonAscii, nonAscii);
}

void TestAccessImport::fieldTypesAndSizesFollowTheDeclaredTypes_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Jet 3") << "testV1997.mdb";
    QTest::newRow("Jet 4") << "test2V2003.mdb";
    QTest::newRow("ACE") << "test2V2007.accdb";
}

void TestAccessImport::fieldTypesAndSizesFollowTheDeclaredTypes()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString source = copyFixture(dir, file);
    const QString target = dir.filePath(QStringLiteral("imported.db"));
    const AccessImportResult r = import(source, target);
    QVERIFY2(r.ok, qPrintable(r.message));
    auto db = Database::open(target, false, true);

    // The schema as the Access tools describe it: "[Name]  Text (50)", "[Flag]  Boolean NOT NULL".
    const QString schema = QString::fromUtf8(mdbTool(QStringLiteral("mdb-schema"), {source, QStringLiteral("access")}));
    static const QRegularExpression tableRe(QStringLiteral("CREATE TABLE \\[([^\\]]+)\\]\\s*\\(([^;]*)\\);"));
    static const QRegularExpression fieldRe(QStringLiteral("\\[([^\\]]+)\\]\\s+([A-Za-z/ ]+?)(?:\\s*\\((\\d+)\\))?(?: NOT NULL)?,?\\s*$"),
                                            QRegularExpression::MultilineOption);
    const QHash<QString, int> codes{
        {QStringLiteral("Boolean"), FieldType::Boolean}, {QStringLiteral("Byte"), FieldType::Byte},
        {QStringLiteral("Integer"), FieldType::Integer}, {QStringLiteral("Long Integer"), FieldType::Long},
        {QStringLiteral("Currency"), FieldType::Currency}, {QStringLiteral("Single"), FieldType::Single},
        {QStringLiteral("Double"), FieldType::Double}, {QStringLiteral("DateTime"), FieldType::Date},
        {QStringLiteral("Text"), FieldType::Text}, {QStringLiteral("Memo/Hyperlink"), FieldType::Memo},
        {QStringLiteral("OLE"), FieldType::Binary}, {QStringLiteral("Binary"), FieldType::Binary},
        {QStringLiteral("Replication ID"), FieldType::Text},
    };
    int fields = 0;
    auto tables = tableRe.globalMatch(schema);
    while (tables.hasNext()) {
        const auto t = tables.next();
        if (t.captured(1).startsWith(QLatin1String("MSys")) && !db->hasTable(t.captured(1)))
            continue;
        const TableDef def = db->tableDef(t.captured(1));
        auto it = fieldRe.globalMatch(t.captured(2));
        int position = 0;
        while (it.hasNext()) {
            const auto m = it.next();
            const QString kind = m.captured(2).trimmed();
            QVERIFY2(codes.contains(kind), qPrintable(kind));
            QVERIFY(position < def.fieldCount());
            const FieldDef &f = def.field(position++);
            QCOMPARE(f.Name, m.captured(1));
            QCOMPARE(f.Type, codes.value(kind));
            if (kind == QLatin1String("Text"))
                QCOMPARE(f.Size, m.captured(3).toInt());
            else if (kind == QLatin1String("Replication ID"))
                QCOMPARE(f.Size, 38);
            else if (kind == QLatin1String("Binary"))
                QVERIFY(f.Size > 0); // the longest value the field takes, in bytes
            else
                QCOMPARE(f.Size, FieldDefFromDeclaredType(f.Name, DeclaredTypeFor(f.Type, 0)).Size);
            ++fields;
        }
        QCOMPARE(position, def.fieldCount());
    }
    QVERIFY(fields > 0);
}

void TestAccessImport::indexesKeepNamesAndUniqueness()
{
    QTemporaryDir dir;
    const QString source = copyFixture(dir, QStringLiteral("testV1997.mdb"));
    const QString target = dir.filePath(QStringLiteral("imported.db"));
    const AccessImportResult r = import(source, target);
    QVERIFY2(r.ok, qPrintable(r.message));

    auto db = Database::open(target);
    auto indexes = [&](const QString &table) {
        QMap<QString, QPair<bool, QString>> found; // name -> unique, columns
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db->handle(), "SELECT il.name, il.\"unique\", il.origin, "
                                         "(SELECT group_concat(name) FROM pragma_index_info(il.name)) "
                                         "FROM pragma_index_list(?1) il", -1, &st, nullptr);
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString origin = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)));
            const QString name = origin == QLatin1String("pk")
                                     ? QStringLiteral("PrimaryKey")
                                     : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            found[name] = {sqlite3_column_int(st, 1) != 0,
                           QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)))};
        }
        sqlite3_finalize(st);
        return found;
    };
    using Found = QMap<QString, QPair<bool, QString>>;
    QCOMPARE(indexes(QStringLiteral("Table1")),
             (Found{{QStringLiteral("PrimaryKey"), {true, QStringLiteral("A")}}, {QStringLiteral("B"), {false, QStringLiteral("B")}}}));
    QCOMPARE(indexes(QStringLiteral("Table2")).value(QStringLiteral("id")), qMakePair(false, QStringLiteral("column1")));
    // An index name another table already uses is kept with the table's name in front.
    QVERIFY(indexes(QStringLiteral("Table3")).contains(QStringLiteral("Table3_id")));
    QVERIFY(r.notes.join(u'\n').contains(QLatin1String("Table3_id")));

    // The unique key refuses a second row with the same value, as in the original.
    QVERIFY_THROWS_EXCEPTION(DbError, db->Execute(QStringLiteral("INSERT INTO [Table1] ([A], [I]) VALUES ('a', 0)")));

    // Indexes are reached by name as the windows do it: seek on the primary key and on B.
    auto rs = db->openRecordset(QStringLiteral("Table1"));
    rs->setIndex(QStringLiteral("PrimaryKey"));
    rs->Seek(QStringLiteral("="), QStringLiteral("ABCDEFG"));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(rs->Value(QStringLiteral("B")).toString(), QStringLiteral("hijklmnop"));
    rs->setIndex(QStringLiteral("b"));
    rs->Seek(QStringLiteral("="), QStringLiteral("b"));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(rs->Value(QStringLiteral("A")).toString(), QStringLiteral("a"));
}

void TestAccessImport::damagedFilesAreRefusedQuickly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("cutAt");  // -1: whole file
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("damagedPage"); // -1: none
    // Cut inside a page, and cut at a page boundary so that only the reader notices.
    QTest::newRow("cut inside a page") << "testV1997.mdb" << qint64(50000) << 2048 << -1;
    QTest::newRow("cut at a page boundary") << "testV1997.mdb" << qint64(65536) << 2048 << -1;
    // Pages overwritten with a pattern: the table list, a table's rows, and a page on which the
    // library goes round in circles until it is ended.
    QTest::newRow("damaged table list") << "testV1997.mdb" << qint64(-1) << 2048 << 2;
    QTest::newRow("damaged rows, Jet 3") << "testV1997.mdb" << qint64(-1) << 2048 << 31;
    QTest::newRow("damaged rows, Jet 4") << "test2V2003.mdb" << qint64(-1) << 4096 << 60;
    QTest::newRow("reader loops") << "testV1997.mdb" << qint64(-1) << 2048 << 47;
}

void TestAccessImport::damagedFilesAreRefusedQuickly()
{
    QFETCH(QString, file);
    QFETCH(qint64, cutAt);
    QFETCH(int, pageSize);
    QFETCH(int, damagedPage);
    QTemporaryDir dir;
    QFile in(fixture(file));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    if (cutAt >= 0)
        bytes.truncate(cutAt);
    if (damagedPage >= 0)
        for (int i = 0; i < pageSize; ++i)
            bytes[qsizetype(damagedPage) * pageSize + i] = char((i * 131 + 7) & 0xff);
    const QString source = dir.filePath(QStringLiteral("damaged.mdb"));
    QFile out(source);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const QString target = dir.filePath(QStringLiteral("damaged.db"));

    QElapsedTimer timer;
    timer.start();
    const AccessImportResult r = import(source, target);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!r.ok);
    QVERIFY(!r.stopped);
    QVERIFY2(r.message.contains(QDir::toNativeSeparators(source)), qPrintable(r.message));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY2(leftovers(dir.path()).isEmpty(), qPrintable(leftovers(dir.path()).join(u' ')));
}

void TestAccessImport::stoppedImportLeavesNothing()
{
    QTemporaryDir dir;
    const QString source = copyFixture(dir, QStringLiteral("test2V2003.mdb"));
    const QString target = dir.filePath(QStringLiteral("stopped.db"));
    AccessImportOptions options;
    int calls = 0;
    options.progress = [&](const AccessImportProgress &) { return ++calls < 1; };
    const AccessImportResult r = import(source, target, options);
    QVERIFY(!r.ok);
    QVERIFY(r.stopped);
    QCOMPARE(calls, 1);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(leftovers(dir.path()).isEmpty());
}

void TestAccessImport::existingTargetIsNeverOverwritten()
{
    QTemporaryDir dir;
    const QString source = copyFixture(dir, QStringLiteral("testV1997.mdb"));
    const QString target = ImportTargetFor(source);
    QCOMPARE(QFileInfo(target).fileName(), QStringLiteral("testV1997.db"));
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    const AccessImportResult r = import(source, target);
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(QLatin1String("already exists")), qPrintable(r.message));
    QCOMPARE(sha1(target), QByteArray(QCryptographicHash::hash("mine", QCryptographicHash::Sha1).toHex()));

    // A database of the program's own kind is not an Access file.
    const AccessImportResult notAccess = import(target, dir.filePath(QStringLiteral("other.db")));
    QVERIFY(!notAccess.ok);
    QVERIFY2(notAccess.message.contains(QLatin1String("is not an Access database")), qPrintable(notAccess.message));
}

void TestAccessImport::commandLineReportsAndFails()
{
    QTemporaryDir dir;
    const QString source = copyFixture(dir, QStringLiteral("testV1997.mdb"));
    const QString target = dir.filePath(QStringLiteral("cli.db"));
    ProcessResult ok = runPapyrion({QStringLiteral("--import-mdb"), source, target});
    QCOMPARE(ok.exitCode, 0);
    QVERIFY2(ok.err.contains("100%"), ok.err.constData());
    QVERIFY(QFileInfo::exists(target));
    QVERIFY(Database::open(target, false, true)->hasTable(QStringLiteral("Table4")));

    // Run again: the target exists now.
    ProcessResult again = runPapyrion({QStringLiteral("--import-mdb"), source, target});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains("papyrion: ") && again.err.contains("already exists"), again.err.constData());

    ProcessResult usage = runPapyrion({QStringLiteral("--import-mdb"), source});
    QCOMPARE(usage.exitCode, 1);
    QVERIFY(usage.err.contains("Usage"));
}

QTEST_GUILESS_MAIN(TestAccessImport)
#include "test_accessimport.moc"

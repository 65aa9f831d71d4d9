/*
 * Runs Access files through ImportAccessDatabase, directly or by the program's --import-mdb
 * switch, and checks the resulting SQLite database, the messages and what stays behind in the
 * target's folder. Tests of real data go through import(), which names the real reader, and take
 * the mdb-* tools' output for the same file as the truth. Tests of limits, timing and rows that
 * break an index build a byte stream with Stream, and fakeReader wraps it in a shell script that
 * the options or the environment name as the reader. initTestCase has to come first, because it
 * sets the fixture folder and reader path that the rest share.
 */
#include "data/accessimport.h"
#include "data/database.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <future>

// Access databases imported through the companion reader, compared value by value with what
// the Access tools of the system print for the same files.
class TestAccessImport : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase before the other slots, and a slot whose name ends in _data
    // supplies the rows for the slot of the same name without that ending.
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
    void systemTablesAreLeftOut();
    void unreadableIndexesAreAWarning_data();
    void unreadableIndexesAreAWarning();
    void indexTheRowsDoNotFitIsAWarning();
    void readerBeyondLimitsIsEnded_data();
    void readerBeyondLimitsIsEnded();
    void missingSourceIsNamedSo();
    void fullDiskLeavesNoPartialImport();
    void killedImportLeavesNothingForLong();
    void secondImportOfOneTargetIsToldWhy();

private:
    QString fixture(const QString &name) const { return m_fixtures + u'/' + name; }
    // A private copy of a fixture in `dir`; the fixtures themselves are only read.
    QString copyFixture(const QTemporaryDir &dir, const QString &name, const QString &as = QString()) const;
    QByteArray mdbTool(const QString &tool, const QStringList &args) const;
    AccessImportResult import(const QString &source, const QString &target, AccessImportOptions options = {}) const;

    // Set once by initTestCase and only read afterwards.
    QString m_fixtures;
    // Path of the real reader. Tests that run a script of their own put its path in the options or
    // the environment instead.
    QString m_reader;
};

namespace {

// An unreadable file gives an empty array, which cannot equal the digest of a readable one, as
// that has 40 hex characters.
QByteArray sha1(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
}

// Names of the temporary files an import may leave in the folder: its .part files and SQLite's
// rollback journals. QDir::Hidden is needed because some of the names begin with a dot, and
// entryList would drop those without it.
QStringList leftovers(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.part"), QStringLiteral(".*.part"), QStringLiteral("*-journal")},
        QDir::Files | QDir::Hidden);
}

// The companion reader's stream, built by hand for a stand-in reader.
struct Stream {
    QByteArray bytes;
    // Every adder returns the stream itself, so a record is written as one chain in the order its
    // bytes are sent.
    Stream &u8(quint8 v)
    {
        bytes.append(char(v));
        return *this;
    }
    // Least significant byte first whatever the host, so 50 is sent as 32 00 00 00 in hex.
    Stream &u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
        return *this;
    }
    Stream &u64(quint64 v)
    {
        char b[8];
        qToLittleEndian(v, b);
        bytes.append(b, 8);
        return *this;
    }
    // A length-prefixed text: "t" becomes 01 00 00 00 74 in hex. To declare a length without
    // sending the bytes, tests call u32 alone.
    Stream &str(const QByteArray &s) { return u32(quint32(s.size())).raw(s); }
    // Bytes without a length, as needed for the signature at the start of the stream.
    Stream &raw(const QByteArray &s)
    {
        bytes.append(s);
        return *this;
    }
    // The opening and one table "t" of text fields, each 50 characters.
    static Stream opening(quint32 rows, const QList<QByteArray> &fields)
    {
        Stream s;
        // The row count goes out twice, as 64 bits after 'N' for the whole file and as 32 bits
        // after the table's name. The stream stops after the field list, so the caller adds index,
        // row and end records or leaves it unfinished on purpose.
        s.raw("PAPMDB1\n").u8('N').u64(rows).u8('T').str("t").u32(rows).u32(quint32(fields.size()));
        for (const QByteArray &f : fields)
            s.str(f).u8(0x0a).u32(50).u8(0).u8(0);
        return s;
    }
};

// A stand-in for the companion reader: a shell script that sends the pieces one after another
// and then runs `tail`.
QString fakeReader(const QTemporaryDir &dir, const QList<QByteArray> &pieces, const QString &tail = QString())
{
    // Counts over the whole run, so that two scripts made in the same folder never share a name or
    // overwrite each other's pieces.
    static int made = 0;
    const QString name = QStringLiteral("reader%1").arg(++made);
    QString script = QStringLiteral("#!/bin/sh\n");
    for (int i = 0; i < pieces.size(); ++i) {
        // Each piece gets a file of its own, such as reader1-0.bin, because a shell script cannot
        // hold arbitrary bytes such as zeros in its text; cat passes them on unchanged.
        const QString piece = dir.filePath(QStringLiteral("%1-%2.bin").arg(name).arg(i));
        QFile f(piece);
        // A short write counts as a failure too, and the caller then gets an empty path instead of
        // a script that sends half a record.
        if (!f.open(QIODevice::WriteOnly) || f.write(pieces.at(i)) != pieces.at(i).size())
            return {};
        script += QStringLiteral("cat '%1'\n").arg(piece);
    }
    // With an empty tail the script ends after its last piece and its output closes; a tail keeps
    // the reader alive or sends more.
    script += tail + u'\n';
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) < 0)
        return {};
    // Puts the buffered text on disk and gives up the write handle before the path is handed out,
    // since the system may refuse to run a file that is still open for writing.
    f.close();
    // The import starts the script by its path, so the owner needs the execute bit as well.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Where the Jet 3 fixture keeps the index definitions of Table1 (fields A to I, a primary key
// on A and an index on B): the number of its first logical index, and the first field of its
// first real index.
struct Table1Indexes {
    // Both members are byte offsets from the start of the file, not from the page, and -1 means
    // that the table was not found.
    qsizetype logicalNumber = -1;
    qsizetype firstKey = -1;
};

// Goes through the file page by page, reads the field names of each page that looks like a table
// definition, and takes the first one whose names and index count are those of Table1. The two
// offsets follow from where its list of names ends.
Table1Indexes findTable1Indexes(const QByteArray &file)
{
    const qsizetype page = 2048;
    // A last piece shorter than a page is not looked at, so the fixed offsets read below stay
    // inside the buffer.
    for (qsizetype at = 0; at + page <= file.size(); at += page) {
        const auto *b = reinterpret_cast<const uchar *>(file.constData() + at);
        if (b[0] != 2 || b[1] != 1)
            continue;
        const int columns = b[25] | (b[26] << 8);
        const quint32 realIndexes = qFromLittleEndian<quint32>(b + 31);
        // The names start after a fixed part, 8 bytes for each real index and 18 for each field.
        // For Table1, with 2 indexes and 9 fields, that is 43 + 16 + 162 = 221.
        qsizetype pos = 43 + 8 * qsizetype(realIndexes) + 18 * qsizetype(columns);
        QStringList names;
        // The counts come from a page that may only resemble a table definition, so the position
        // is checked against the page's end before each length byte is read.
        for (int c = 0; c < columns && pos < page; ++c) {
            const int n = b[pos];
            // A name that would run over the end of the page stops the reading; the names so far
            // then fail the comparison below unless they already are the ones wanted.
            if (pos + 1 + n > page)
                break;
            names << QString::fromLatin1(reinterpret_cast<const char *>(b + pos + 1), n);
            pos += 1 + n;
        }
        // Nine names of one letter take 2 bytes each, so from 221 the position has moved to 239.
        // The first real index begins there with its first field, and the first logical number
        // lies 2 * 39 + 4 = 82 bytes further on, at 321 within the page.
        if (names.join(QString()) == QLatin1String("ABCDEFGHI") && realIndexes == 2)
            return {at + pos + 39 * qsizetype(realIndexes) + 4, at + pos};
    }
    return {};
}

// Formats through C's printf because numbers are compared as text with what mdb-export prints, and
// both must round to the same count of digits. The longest "%.16g" result has 23 characters, well
// inside the buffer.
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
    // QSKIP in initTestCase skips every test of the class, so no test runs with an empty fixture
    // folder or reader path.
    if (!in.skip.isEmpty())
        QSKIP(qPrintable(in.skip));
    m_fixtures = in.fixtures;
    m_reader = in.reader;
    if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("mdb-schema")).isEmpty())
        QSKIP("mdb-export and mdb-schema (Debian package mdbtools) are not installed; the import is compared with them.");
}

// An empty `as` keeps the fixture's own name.
QString TestAccessImport::copyFixture(const QTemporaryDir &dir, const QString &name, const QString &as) const
{
    return copyFixtureFile(fixture(name), dir.filePath(as.isEmpty() ? name : as));
}

// A failing tool only logs a warning, and whatever it printed is still returned, so the failure
// shows in the caller's comparison.
QByteArray TestAccessImport::mdbTool(const QString &tool, const QStringList &args) const
{
    const ProcessResult r = runProgram(tool, args, {}, 60000);
    if (r.exitCode != 0)
        qWarning() << tool << args << "failed:" << r.err;
    return r.out;
}

// Takes the options by value and replaces their readerProgram in every case. A test with a reader
// script must therefore call ImportAccessDatabase itself, or its script would be ignored.
AccessImportResult TestAccessImport::import(const QString &source, const QString &target, AccessImportOptions options) const
{
    options.readerProgram = m_reader;
    return ImportAccessDatabase(source, target, options);
}

void TestAccessImport::kindIsRecognisedByContent_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    // The enum travels as int, which QCOMPARE can print when two kinds differ.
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

    // The opposite case: an Access extension on a file that starts like an SQLite database.
    QFile sqlite(dir.filePath(QStringLiteral("letters.mdb")));
    QVERIFY(sqlite.open(QIODevice::WriteOnly));
    // The length is given because the header's sixteenth byte is the zero at the end; a write of a
    // plain C string would stop after 15.
    sqlite.write("SQLite format 3\0", 16);
    sqlite.close();
    QCOMPARE(int(AccessFileKind(sqlite.fileName())), int(AccessKind::None));
    // A file that does not exist is also answered with None rather than with an error of its own.
    QCOMPARE(int(AccessFileKind(dir.filePath(QStringLiteral("missing.mdb")))), int(AccessKind::None));
}

void TestAccessImport::everyValueMatchesTheExport_data()
{
    QTest::addColumn<QString>("file");
    // The kinds of values each fixture holds (not null), so that every kind is compared.
    QTest::addColumn<QList<int>>("kinds");
    // Compared for equality at the end, so a row with false also fails when a character above 127
    // turns up.
    QTest::addColumn<bool>("nonAscii");
    using namespace FieldType;
    QTest::newRow("Jet 3") << "testV1997.mdb"
                           << QList<int>{Boolean, Byte, Integer, Long, Currency, Double, Date, Text} << false;
    QTest::newRow("Jet 4") << "test2V2003.mdb"
                           << QList<int>{Boolean, Integer, Long, Double, Date, Text, Memo, Binary} << true;
    QTest::newRow("ACE") << "test2V2007.accdb"
                         << QList<int>{Boolean, Integer, Long, Double, Date, Text, Memo, Binary} << true;
}

// Imports a copy, then walks the rows of mdb-export's output and of the imported table side by
// side, turning each imported value into the text the export would print for it.
void TestAccessImport::everyValueMatchesTheExport()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, kinds);
    QFETCH(bool, nonAscii);
    QTemporaryDir dir;
    const QString source = copyFixture(dir, file);
    // Both sums are taken before the import, so that the checks after it prove that neither the
    // fixture nor the source was written to.
    const QByteArray originalSum = sha1(fixture(file));
    const QByteArray copySum = sha1(source);
    const QString target = dir.filePath(QStringLiteral("imported.db"));

    const AccessImportResult r = import(source, target);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(QFileInfo::exists(target));
    QVERIFY(leftovers(dir.path()).isEmpty());
    QCOMPARE(sha1(fixture(file)), originalSum);
    QCOMPARE(sha1(source), copySum);

    // Access keeps its own tables under names that begin MSys, not all of them flagged as such.
    const QStringList exported = QString::fromUtf8(mdbTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), source}))
                                     .split(u'\n', Qt::SkipEmptyParts)
                                     .filter(QRegularExpression(QStringLiteral("^(?!MSys)"),
                                         QRegularExpression::CaseInsensitiveOption));
    // With no tables the loop below would compare nothing and the test would say little.
    QVERIFY(!exported.isEmpty());
    // The lists must agree in order as well as in names.
    QCOMPARE(r.tables, exported);

    auto db = Database::open(target, false, true);
    // Types of which at least one value that is not empty was compared; checked against the
    // fixture's list at the end.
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
        // Each row ends with the separator, so the split leaves an empty piece behind the last
        // one: two rows give three pieces. For a table without rows the only piece is empty, and
        // removing it leaves zero rows.
        QList<QByteArray> rows = csv.split('\x1e');
        if (!rows.isEmpty() && rows.last().isEmpty())
            rows.removeLast();
        const TableDef def = db->tableDef(table);
        // Rows are paired by position alone, so the import has to insert them in the order in
        // which the export prints them; rowid order brings that order back.
        auto rs = db->openForwardOnly(QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(table));
        int row = 0;
        for (; !rs->isEOF(); rs->MoveNext(), ++row) {
            // Catches rows the export does not have, before the list is read beyond its end.
            // Missing rows are caught after the loop, where the counts are compared.
            QVERIFY2(row < rows.size(), qPrintable(table));
            const QList<QByteArray> cells = rows.at(row).split('\x1f');
            // Holds only while no text contains the separator itself, which is why control
            // characters were chosen over commas.
            QCOMPARE(cells.size(), def.fieldCount());
            for (int c = 0; c < def.fieldCount(); ++c) {
                const FieldDef &f = def.field(c);
                const QString expected = QString::fromUtf8(cells.at(c));
                const QVariant v = rs->Value(c);
                const QString where = QStringLiteral("%1.%2 row %3: export \"%4\", imported \"%5\"")
                                          .arg(table, f.Name)
                                          .arg(row)
                                          .arg(expected.left(60), v.toString().left(60));
                // The export prints a null and an empty text alike.
                if (expected.isEmpty() && f.Type != FieldType::Boolean) {
                    // Null, empty text and empty bytes are all accepted here. The cell is passed
                    // over before its type is recorded, so a column of nothing but empty values
                    // does not count as compared. A Boolean never takes this way out and must hold
                    // a value.
                    QVERIFY2(!v.isValid() || v.toString().isEmpty() || v.toByteArray().isEmpty(), qPrintable(where));
                    continue;
                }
                QVERIFY2(v.isValid(), qPrintable(where));
                seen.insert(f.Type);
                QString actual;
                switch (f.Type) {
                case FieldType::Boolean:
                    // Access writes true as -1 and the import keeps that, while the export prints
                    // 1. A stored 1 would look right in the text comparison, so the raw value is
                    // checked first.
                    QVERIFY2(v.toLongLong() == 0 || v.toLongLong() == -1, qPrintable(where));
                    actual = v.toLongLong() ? QStringLiteral("1") : QStringLiteral("0");
                    break;
                case FieldType::Byte:
                case FieldType::Integer:
                case FieldType::Long:
                    // A number stored as text would print the same digits, so the type of the
                    // stored value is checked separately.
                    QCOMPARE(v.typeId(), QMetaType::LongLong);
                    actual = QString::number(v.toLongLong());
                    break;
                case FieldType::Currency:
                    // Currency has four decimal places, and the export prints all of them: 12.5
                    // becomes "12.5000".
                    actual = QString::number(v.toDouble(), 'f', 4);
                    break;
                case FieldType::Single:
                    // The value was widened from 32 bits, so more digits would show the widening:
                    // 0.1 comes back as 0.10000000149, which eight significant digits turn into
                    // "0.1" again.
                    actual = cFormat("%.8g", v.toDouble());
                    break;
                case FieldType::Double:
                    actual = cFormat("%.16g", v.toDouble());
                    break;
                case FieldType::Date: {
                    // The layer keeps a date without a time of day as the date alone.
                    actual = v.toString();
                    // Ten characters are a bare date such as "2003-05-01"; the export always
                    // prints the time, so midnight is added before comparing.
                    if (actual.size() == 10)
                        actual += QStringLiteral(" 00:00:00");
                    break;
                }
                case FieldType::Binary:
                    // Bytes stored as text could otherwise pass for a blob, so the type is checked
                    // before the value is turned into hex.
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
        // Fails when the import has fewer rows than the export.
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

// Reads the CREATE TABLE statements printed by mdb-schema with two expressions, one for tables and
// one for the fields inside them, and compares every field by position with the imported table's
// definition.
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
    // The body runs to the closing ");" and may not contain a semicolon, so one match cannot
    // swallow the next statement.
    static const QRegularExpression tableRe(QStringLiteral("CREATE TABLE \\[([^\\]]+)\\]\\s*\\(([^;]*)\\);"));
    // For "[Name]  Text (50)," this captures Name, Text and 50. The type is matched lazily so that
    // the size, NOT NULL and the comma stay out of it, and MultilineOption lets $ match at the end
    // of each line instead of only at the end of the body.
    static const QRegularExpression fieldRe(QStringLiteral("\\[([^\\]]+)\\]\\s+([A-Za-z/ ]+?)(?:\\s*\\((\\d+)\\))?(?: NOT NULL)?,?\\s*$"),
        QRegularExpression::MultilineOption);
    // Type names as mdb-schema prints them. A name not listed here fails the test instead of being
    // passed over, so a fixture with a new type needs a new entry.
    const QHash<QString, int> codes{
        {QStringLiteral("Boolean"), FieldType::Boolean},
        {QStringLiteral("Byte"), FieldType::Byte},
        {QStringLiteral("Integer"), FieldType::Integer},
        {QStringLiteral("Long Integer"), FieldType::Long},
        {QStringLiteral("Currency"), FieldType::Currency},
        {QStringLiteral("Single"), FieldType::Single},
        {QStringLiteral("Double"), FieldType::Double},
        {QStringLiteral("DateTime"), FieldType::Date},
        {QStringLiteral("Text"), FieldType::Text},
        {QStringLiteral("Memo/Hyperlink"), FieldType::Memo},
        {QStringLiteral("OLE"), FieldType::Binary},
        {QStringLiteral("Binary"), FieldType::Binary},
        {QStringLiteral("Replication ID"), FieldType::Text},
    };
    // Counts compared fields, so that the test fails if the expressions stop matching the tool's
    // output.
    int fields = 0;
    auto tables = tableRe.globalMatch(schema);
    while (tables.hasNext()) {
        const auto t = tables.next();
        // The schema also lists system tables that the import leaves out. One that was imported
        // after all is still compared.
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
            // A text field keeps its declared size, and a replication ID, imported as text, has
            // the fixed size 38. The types in the last branch have no size of their own in the
            // schema, so they must get the one the database layer derives from the type.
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
        // Fails when the imported table has more fields than the schema names.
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
    // Asks SQLite itself which indexes a table has, not the database layer under test. The result
    // maps each name to its uniqueness and its columns, joined by commas if there are several.
    auto indexes = [&](const QString &table) {
        QMap<QString, QPair<bool, QString>> found; // name -> unique, columns
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db->handle(), "SELECT il.name, il.\"unique\", il.origin, "
                                         "(SELECT group_concat(name) FROM pragma_index_info(il.name)) "
                                         "FROM pragma_index_list(?1) il",
            -1, &st, nullptr);
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString origin = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)));
            // SQLite gives the index behind a primary key a generated name, so it is recognised by
            // its origin "pk" and listed under the name Access uses.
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
    // The extra parentheses keep the commas inside the braces from being taken as separate
    // arguments of the macro.
    QCOMPARE(indexes(QStringLiteral("Table1")),
        (Found{{QStringLiteral("PrimaryKey"), {true, QStringLiteral("A")}}, {QStringLiteral("B"), {false, QStringLiteral("B")}}}));
    QCOMPARE(indexes(QStringLiteral("Table2")).value(QStringLiteral("id")), qMakePair(false, QStringLiteral("column1")));
    // An index name another table already uses is kept with the table's name in front.
    QVERIFY(indexes(QStringLiteral("Table3")).contains(QStringLiteral("Table3_id")));
    // The new name is also reported to the user, through the notes of the result and not as a
    // warning.
    QVERIFY(r.notes.join(u'\n').contains(QLatin1String("Table3_id")));

    // The unique key refuses a second row with the same value, as in the original.
    QVERIFY_THROWS_EXCEPTION(DbError, db->Execute(QStringLiteral("INSERT INTO [Table1] ([A], [I]) VALUES ('a', 0)")));

    // Indexes are reached by name as the windows do it: seek on the primary key and on B.
    auto rs = db->openRecordset(QStringLiteral("Table1"));
    rs->setIndex(QStringLiteral("PrimaryKey"));
    rs->Seek(QStringLiteral("="), QStringLiteral("ABCDEFG"));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(rs->Value(QStringLiteral("B")).toString(), QStringLiteral("hijklmnop"));
    // The index is called B; asking for "b" shows that index names are matched without regard to
    // case.
    rs->setIndex(QStringLiteral("b"));
    rs->Seek(QStringLiteral("="), QStringLiteral("b"));
    QVERIFY(!rs->NoMatch());
    // The row found has 'a' in its key A, the same value that the refused INSERT above tried to
    // add again.
    QCOMPARE(rs->Value(QStringLiteral("A")).toString(), QStringLiteral("a"));
}

void TestAccessImport::damagedFilesAreRefusedQuickly_data()
{
    QTest::addColumn<QString>("file");
    // With pages of 2048 bytes, 50000 falls 848 bytes into a page, as 24 pages are 49152, while
    // 65536 is exactly 32 pages.
    QTest::addColumn<qint64>("cutAt"); // -1: whole file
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

// Writes a shortened or partly overwritten copy of a fixture and expects the import to refuse it
// in time, to name the source and to leave no file behind.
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
    // Page 2 of a Jet 3 file covers bytes 4096 to 6143. The pattern starts 7, 138, 13 and repeats
    // after 256 bytes, so it is the same in every run. The page has to lie inside the file,
    // because the bytes are replaced in place.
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
    // The import runs here with its default limits, so they must end a reader that goes round in
    // circles within these ten seconds.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!r.ok);
    // `stopped` is for an import that the progress callback ended; damage has to be told apart
    // from that.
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
    // The first call raises the counter to 1 and returns false, which asks the import to stop at
    // its first report.
    options.progress = [&](const AccessImportProgress &) { return ++calls < 1; };
    const AccessImportResult r = import(source, target, options);
    QVERIFY(!r.ok);
    QVERIFY(r.stopped);
    // After the callback has returned false it must not be called again.
    QCOMPARE(calls, 1);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(leftovers(dir.path()).isEmpty());
}

void TestAccessImport::existingTargetIsNeverOverwritten()
{
    QTemporaryDir dir;
    const QString source = copyFixture(dir, QStringLiteral("testV1997.mdb"));
    // The proposed target lies beside the source and differs in its extension only, here
    // testV1997.db.
    const QString target = ImportTargetFor(source);
    QCOMPARE(QFileInfo(target).fileName(), QStringLiteral("testV1997.db"));
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    const AccessImportResult r = import(source, target);
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(QLatin1String("already exists")), qPrintable(r.message));
    // Compares the content with the four bytes written above, so replacing the file would fail the
    // test as surely as deleting it.
    QCOMPARE(sha1(target), QByteArray(QCryptographicHash::hash("mine", QCryptographicHash::Sha1).toHex()));

    // A database of the program's own kind is not an Access file.
    const AccessImportResult notAccess = import(target, dir.filePath(QStringLiteral("other.db")));
    // The second target does not exist yet, so this refusal can only be about the source.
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
    // Progress goes to standard error, up to the last step.
    QVERIFY2(ok.err.contains("100%"), ok.err.constData());
    QVERIFY(QFileInfo::exists(target));
    QVERIFY(Database::open(target, false, true)->hasTable(QStringLiteral("Table4")));

    // Run again: the target exists now.
    ProcessResult again = runPapyrion({QStringLiteral("--import-mdb"), source, target});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains("papyrion: ") && again.err.contains("already exists"), again.err.constData());

    // The switch needs both paths: with the source alone the program prints its usage and does not
    // make up a target.
    ProcessResult usage = runPapyrion({QStringLiteral("--import-mdb"), source});
    QCOMPARE(usage.exitCode, 1);
    QVERIFY(usage.err.contains("Usage"));
}

void TestAccessImport::systemTablesAreLeftOut()
{
    QTemporaryDir dir;
    const QString source = copyFixture(dir, QStringLiteral("test2V2007.accdb"));
    // The system tools list it among the user's tables: its system flag is not set.
    QVERIFY(mdbTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), source}).contains("MSysCompactError"));
    const QString target = dir.filePath(QStringLiteral("imported.db"));
    const AccessImportResult r = import(source, target);
    QVERIFY2(r.ok, qPrintable(r.message));
    // The whole list is compared, so any other system table that slipped in would fail here too.
    QCOMPARE(r.tables, QStringList{QStringLiteral("MSP_PROJECTS")});
    QVERIFY(!Database::open(target, false, true)->hasTable(QStringLiteral("MSysCompactError")));
}

void TestAccessImport::unreadableIndexesAreAWarning_data()
{
    QTest::addColumn<QString>("fault");
    // A part of the reason that has to appear in the import's warning, beside the table's name.
    QTest::addColumn<QString>("said");
    // Index definitions the Access library cannot follow while the rows read whole: a logical
    // index numbered in a way the library does not expect, and an index that names a field
    // that is no longer there.
    QTest::newRow("index numbered unexpectedly") << "renumbered"
                                                 << "can't find index #0";
    QTest::newRow("index on a deleted field") << "deleted field"
                                              << "can't find column with internal id 99";
}

// Changes one byte in the index definitions of Table1 and expects the import to succeed with all
// rows, one warning and no index on that table.
void TestAccessImport::unreadableIndexesAreAWarning()
{
    QFETCH(QString, fault);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QFile in(fixture(QStringLiteral("testV1997.mdb")));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    const Table1Indexes at = findTable1Indexes(bytes);
    // Rejects the -1 that stands for a table not found, before it is used as an offset.
    QVERIFY(at.logicalNumber > 0 && at.firstKey > 0);
    if (fault == u"renumbered") {
        // Checking the old value first proves that the offset is the intended one; otherwise the
        // change might damage something else and the test would pass or fail for the wrong reason.
        QCOMPARE(bytes.at(at.logicalNumber), '\0');
        bytes[at.logicalNumber] = 1;
    } else {
        // Fields are numbered from zero, so A is 0 and B is 1.
        QCOMPARE(bytes.at(at.firstKey), '\x01'); // field B
        // The table has nine fields, 0 to 8, so 99 names none of them.
        bytes[at.firstKey] = 99;
    }
    const QString source = dir.filePath(QStringLiteral("indexes.mdb"));
    QFile out(source);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    // The system's own export reads every row.
    const QByteArray csv = mdbTool(QStringLiteral("mdb-export"), {QStringLiteral("-H"), source, QStringLiteral("Table1")});
    // The header is switched off with -H, so two line ends are two rows.
    QCOMPARE(csv.count('\n'), 2);

    const QString target = dir.filePath(QStringLiteral("indexes.db"));
    const AccessImportResult r = import(source, target);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.warnings.size(), 1);
    QVERIFY2(r.warnings.first().contains(QLatin1String("indexes of table Table1 cannot be read"))
            && r.warnings.first().contains(said),
        qPrintable(r.warnings.first()));
    auto db = Database::open(target, false, true);
    auto rs = db->openRecordset(QStringLiteral("SELECT Count(*) FROM [Table1]"));
    QCOMPARE(rs->Value(0).toInt(), 2);
    // Returns -1 when the query gives no row, so a statement that fails cannot be mistaken for a
    // count of zero.
    auto count = [&](const char *sql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db->handle(), sql, -1, &st, nullptr);
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    };
    // None of the table's indexes is made, not even the primary key; the rows are kept without
    // them.
    QCOMPARE(count("SELECT Count(*) FROM pragma_index_list('Table1')"), 0);
    // The other tables keep theirs.
    QVERIFY(count("SELECT Count(*) FROM pragma_index_list('Table2')") > 0);

    // The command line says so on standard error and succeeds.
    const ProcessResult cli = runPapyrion({QStringLiteral("--import-mdb"), source, dir.filePath(QStringLiteral("cli.db"))});
    QVERIFY2(cli.exitCode == 0, cli.err.constData());
    QVERIFY2(cli.err.contains("papyrion: warning: The indexes of table Table1 cannot be read"), cli.err.constData());
}

void TestAccessImport::indexTheRowsDoNotFitIsAWarning()
{
    QTemporaryDir dir;
    // A real Access file is still needed, because the import checks the source's content for
    // itself; the script never reads it.
    const QString source = copyFixture(dir, QStringLiteral("testV1997.mdb"));
    Stream s = Stream::opening(2, {"k"});
    // An index record: the name, two flag bytes, the number of fields (1), the field's position
    // (0) and one more byte. Both rows below hold "same", so a unique index on that field cannot
    // be built.
    s.u8('I').str("kx").u8(0).u8(1).u32(1).u32(0).u8(0);
    for (int i = 0; i < 2; ++i)
        s.u8('R').u8(1).str("same");
    // 'E' closes the table and 'Z' the stream, which makes this a complete import and not a reader
    // that broke off.
    s.u8('E').u8('Z');
    AccessImportOptions options;
    options.readerProgram = fakeReader(dir, {s.bytes});
    const QString target = dir.filePath(QStringLiteral("fit.db"));
    const AccessImportResult r = ImportAccessDatabase(source, target, options);
    QVERIFY2(r.ok, qPrintable(r.message));
    // Both rows stay although they are what the index fails on: data comes before indexes.
    QCOMPARE(r.rows, 2);
    QCOMPARE(r.warnings.size(), 1);
    QVERIFY2(r.warnings.first().contains(QLatin1String("Index kx of table t cannot be made")), qPrintable(r.warnings.first()));
}

void TestAccessImport::readerBeyondLimitsIsEnded_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("said");
    // exec puts sleep in the place of the shell, so ending the reader ends the sleep as well and
    // no child keeps the pipe open. Thirty seconds outlast every limit set in the test.
    const QString wait = QStringLiteral("exec sleep 30");
    // The start shared by several rows. Each row works on a copy, because the adders change the
    // stream they are called on.
    const Stream memo = Stream::opening(1, {"v"});
    // Only the length is sent and none of the bytes. The import has to refuse on the declared
    // size, since waiting for the value would end with a message about time instead.
    QTest::newRow("value declared as 4 GB") << Stream(memo).u8('R').u8(1).u32(0xFFFFFFFFu).bytes << wait
                                            << "a value of 4294967295 bytes";
    // 16u << 20 is 16777216, the number the message must quote.
    QTest::newRow("table name of 16 MB") << Stream().raw("PAPMDB1\n").u8('N').u64(1).u8('T').u32(16u << 20).bytes << wait
                                         << "a table name of 16777216 bytes";
    QTest::newRow("table of 1000 fields")
        << Stream().raw("PAPMDB1\n").u8('N').u64(1).u8('T').str("t").u32(1).u32(1000).bytes << wait << "1000 fields";
    QTest::newRow("index of 50 fields") << Stream(memo).u8('I').str("i").u8(0).u8(0).u32(50).bytes << wait << "50 fields";
    // A byte now and then: never silent, but no record is ever finished.
    QTest::newRow("sends without finishing a record")
        << Stream(memo).u8('R').u8(1).u32(100000).bytes << QStringLiteral("while :; do printf a; sleep 0.1; done")
        << "makes no progress";
    // Rows without end, each one a record: only the time limit ends it.
    QTest::newRow("never finishes")
        << Stream::opening(0x7fffffff, {"v"}).bytes << QStringLiteral("while :; do printf 'R\\001\\001\\000\\000\\000x'; done")
        << "did not finish within";
}

// Runs each stream through a script that goes on after sending it, and checks that the limit under
// test is the one named in the message.
void TestAccessImport::readerBeyondLimitsIsEnded()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, tail);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString source = copyFixture(dir, QStringLiteral("testV1997.mdb"));
    AccessImportOptions options;
    options.readerProgram = fakeReader(dir, {stream}, tail);
    // Far beyond the other limits, so that only the one under test ends the import.
    options.silenceLimitMs = 20000;
    // A reader sending one byte every 0.1 seconds is never silent, yet finishes no record, so it
    // is ended after 1.5 seconds, before the total of 3. Endless rows keep finishing records,
    // which leaves only the total limit to end them.
    options.stallLimitMs = 1500;
    options.totalLimitMs = 3000;
    const QString target = dir.filePath(QStringLiteral("limits.db"));
    const AccessImportResult r = ImportAccessDatabase(source, target, options);
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(said) && r.message.contains(QDir::toNativeSeparators(source)), qPrintable(r.message));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY2(leftovers(dir.path()).isEmpty(), qPrintable(leftovers(dir.path()).join(u' ')));
}

void TestAccessImport::missingSourceIsNamedSo()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("gone.mdb"));
    const AccessImportResult r = import(source, dir.filePath(QStringLiteral("gone.db")));
    QVERIFY(!r.ok);
    // The whole message is compared, so a missing file cannot be reported as one that is not an
    // Access database.
    QCOMPARE(r.message, QStringLiteral("%1 does not exist.").arg(QDir::toNativeSeparators(source)));
    const ProcessResult cli = runPapyrion({QStringLiteral("--import-mdb"), source, dir.filePath(QStringLiteral("gone.db"))});
    QCOMPARE(cli.exitCode, 1);
    QVERIFY2(cli.err.contains("does not exist"), cli.err.constData());
}

// An import onto a full disk fails from the command line naming the target and the cause, and
// leaves nothing in the target's folder; with room again the same import succeeds.
void TestAccessImport::fullDiskLeavesNoPartialImport()
{
    QTemporaryDir dir;
    const QString source = copyFixture(dir, QStringLiteral("testV1997.mdb"));
    const QString folder = dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(folder));
    // A file system of 1 << 20 = 1048576 bytes on the folder, so that filling it does not touch
    // the disk the other tests use.
    SmallDisk disk(folder, 1 << 20);
    // Where such a disk cannot be set up, the test is skipped and not failed.
    if (!disk.skipReason().isEmpty())
        QSKIP(qPrintable(disk.skipReason()));
    QVERIFY(disk.fill());
    const QString target = QDir(folder).filePath(QStringLiteral("imported.db"));
    const ProcessResult full = runPapyrion({QStringLiteral("--import-mdb"), source, target});
    QCOMPARE(full.exitCode, 1);
    QVERIFY2(full.err.contains("imported.db") && full.err.contains("full"), full.err.constData());
    // The file that fills the disk must be the only one left; hidden files are listed too, so a
    // temporary file would show.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("filler")});

    disk.makeRoom();
    const ProcessResult ok = runPapyrion({QStringLiteral("--import-mdb"), source, target});
    QVERIFY2(ok.exitCode == 0, ok.err.constData());
    QVERIFY(Database::open(target, false, true)->hasTable(QStringLiteral("Table4")));
}

// The program killed while it imports leaves its temporary file; the next import of the same
// target clears it and succeeds.
void TestAccessImport::killedImportLeavesNothingForLong()
{
    QTemporaryDir dir;
    const QString source = copyFixture(dir, QStringLiteral("testV1997.mdb"));
    const QString target = dir.filePath(QStringLiteral("killed.db"));
    // Sends the table's opening and then pauses for five seconds, which leaves time to kill the
    // program in the middle of an import.
    const QString slow = fakeReader(dir, {Stream::opening(1, {"v"}).bytes}, QStringLiteral("sleep 5"));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program is a separate process and cannot be given options, so the script is named
    // through its environment.
    env.insert(QStringLiteral("PAPYRION_MDBREAD"), slow);
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(PAPYRION_EXE), {QStringLiteral("--import-mdb"), source, target});
    QVERIFY(run.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // Waits for the temporary file to appear, which shows that the import has begun; a fixed pause
    // could be too short on a slow machine.
    while (leftovers(dir.path()).isEmpty() && waited.elapsed() < 20000)
        QThread::msleep(10);
    QVERIFY(!leftovers(dir.path()).isEmpty());
    // kill() gives the program no chance to tidy up, unlike terminate().
    run.kill();
    QVERIFY(run.waitForFinished(30000));
    // Without a file left behind, the import below would have nothing to clear and would prove
    // nothing.
    QVERIFY(!leftovers(dir.path()).isEmpty());

    const AccessImportResult r = import(source, target);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY2(leftovers(dir.path()).isEmpty(), qPrintable(leftovers(dir.path()).join(u' ')));
}

void TestAccessImport::secondImportOfOneTargetIsToldWhy()
{
    QTemporaryDir dir;
    const QString source = copyFixture(dir, QStringLiteral("testV1997.mdb"));
    const QString target = dir.filePath(QStringLiteral("twice.db"));
    // The second half of the stream, one row and the two end records, which the script sends only
    // after a pause.
    Stream rest;
    rest.u8('R').u8(1).str("x").u8('E').u8('Z');
    AccessImportOptions options;
    // The lambda runs at once: it writes rest.bin and returns its path for the script's cat. The
    // file is closed when the lambda returns, so it is complete before any reader starts. The
    // pause of one second is the time in which the second import must be tried.
    options.readerProgram = fakeReader(dir, {Stream::opening(1, {"v"}).bytes}, QStringLiteral("sleep 1; cat '%1'").arg([&] {
        const QString path = dir.filePath(QStringLiteral("rest.bin"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(rest.bytes);
        return path;
    }()));
    // Runs in a thread of its own, since the call returns only when the import is over. Both
    // imports read the same options, which must therefore not change from here on.
    auto first = std::async(std::launch::async, [&] { return ImportAccessDatabase(source, target, options); });
    QElapsedTimer waited;
    waited.start();
    // The second import may start only when the first has its temporary file; started earlier, it
    // might become the one that makes the target.
    while (leftovers(dir.path()).isEmpty() && waited.elapsed() < 20000)
        QThread::msleep(5);
    const AccessImportResult second = ImportAccessDatabase(source, target, options);
    QVERIFY(!second.ok);
    // A flag of its own lets callers tell this refusal from others without reading the message.
    QVERIFY(second.anotherImport);
    QVERIFY2(second.message.contains(QLatin1String("Another import is making")), qPrintable(second.message));
    // get() waits for the first import, which has to finish normally: being refused, the second
    // must not have removed or changed its temporary file.
    const AccessImportResult firstResult = first.get();
    QVERIFY2(firstResult.ok, qPrintable(firstResult.message));
    QVERIFY(leftovers(dir.path()).isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAccessImport)
#include "test_accessimport.moc"

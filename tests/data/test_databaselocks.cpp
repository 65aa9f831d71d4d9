#include "data/accessimport.h"
#include "data/database.h"
#include "imaging/imagedocument.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>
#include <string>

// A database that this process works on stays safe while other programs read it: nothing in
// the program may open and close the file behind the engine's back (on Linux that drops the
// engine's locks, another program then takes the database for unused and removes the journal
// this process goes on writing into, and the records stored afterwards die with the process).
//
// The holder is this executable run as a child (--hold): it opens the database as the entry
// window does, looks into the file once more in one of the program's ways, waits, then stores a
// record when told and waits to be killed. Between the two, another process reads the database
// and closes it; after kill -9 of the holder a third process must still find the record.

namespace {

const QString Table = QStringLiteral("Invoices");
const QString Supplier = QStringLiteral("City Water Board");

void writeLine(const char *text)
{
    std::cout << text << std::endl;
}

int hold(const QString &path, const QString &how)
{
    try {
        auto entry = Database::open(path);
        auto rows = entry->openRecordset(Table);
        for (; !rows->isEOF(); rows->MoveNext()) {
        }
        std::unique_ptr<Database> query;
        if (how == u"second connection") {
            query = Database::open(path, false, false);
            query->openForwardOnly(QStringLiteral("SELECT * FROM [Invoices]"));
        } else if (how == u"Access signature test") {
            if (AccessFileKind(path) != AccessKind::None)
                return 2;
        } else if (how == u"opened as an image") {
            QString error;
            if (ImageDocument::open(path, &error))
                return 2;
        } else {
            return 2;
        }
        writeLine("ready");
        std::string line;
        std::getline(std::cin, line);
        auto rs = entry->openRecordset(Table);
        rs->AddNew();
        rs->setValue(QStringLiteral("Imagefile"), QStringLiteral("/scans/INV00004.tif"));
        rs->setValue(QStringLiteral("Supplier"), Supplier);
        rs->Update();
        writeLine("stored");
        std::getline(std::cin, line); // killed while waiting here
    } catch (const DbError &e) {
        std::cerr << e.text().toStdString() << std::endl;
        return 1;
    }
    return 0;
}

// What another instance of the program does with the database from start to exit.
int readAndExit(const QString &path)
{
    try {
        auto db = Database::open(path);
        auto rs = db->openRecordset(Table);
        for (; !rs->isEOF(); rs->MoveNext()) {
        }
    } catch (const DbError &e) {
        std::cerr << e.text().toStdString() << std::endl;
        return 1;
    }
    return 0;
}

// The files a process holds open that were removed from their directory.
QStringList deletedFilesOf(qint64 pid)
{
    QStringList deleted;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.endsWith(QLatin1String(" (deleted)")))
            deleted << target;
    }
    return deleted;
}

} // namespace

class TestDatabaseLocks : public QObject {
    Q_OBJECT
private slots:
    void recordSurvivesOtherReadersAndKill_data();
    void recordSurvivesOtherReadersAndKill();
};

void TestDatabaseLocks::recordSurvivesOtherReadersAndKill_data()
{
    QTest::addColumn<QString>("how");    // how the holder looks into the file a second time
    QTest::addColumn<QString>("reader"); // the other process that reads and closes

    QTest::newRow("query window's connection; sqlite3 reads") << "second connection"
                                                              << "sqlite3";
    QTest::newRow("query window's connection; another instance exits") << "second connection"
                                                                       << "instance";
    QTest::newRow("selection window's Access test; sqlite3 reads") << "Access signature test"
                                                                   << "sqlite3";
    QTest::newRow("database shown as an image; sqlite3 reads") << "opened as an image"
                                                               << "sqlite3";
}

void TestDatabaseLocks::recordSurvivesOtherReadersAndKill()
{
    QFETCH(QString, how);
    QFETCH(QString, reader);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("invoices.db"));
    {
        FieldDef imagefile{QStringLiteral("Imagefile"), FieldType::Text, 255};
        FieldDef supplier{QStringLiteral("Supplier"), FieldType::Text, 50};
        auto db = Database::CreateDatabase(path, Table, {imagefile, supplier});
        db->Execute(QStringLiteral("INSERT INTO [Invoices] VALUES ('/scans/INV00003.tif', 'Gas Works')"));
    }

    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), path, how});
    QVERIFY(holder.waitForStarted(30000));
    auto waitFor = [&holder](const QByteArray &word) {
        while (!holder.canReadLine())
            if (!holder.waitForReadyRead(30000))
                return false;
        return holder.readLine().trimmed() == word;
    };
    QVERIFY2(waitFor("ready"), holder.readAllStandardError().constData());

    const ProcessResult read = reader == u"sqlite3"
        ? runProgram(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT count(*) FROM Invoices")})
        : runProgram(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path});
    // scripts/setup.sh installs the sqlite3 shell.
    QVERIFY2(read.exitCode == 0, read.err.constData());

    holder.write("store\n");
    QVERIFY2(waitFor("stored"), holder.readAllStandardError().constData());
    // The holder still writes where the next program will look.
    QCOMPARE(deletedFilesOf(holder.processId()), QStringList());
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));

    holder.kill(); // SIGKILL: nothing is folded back or closed
    QVERIFY(holder.waitForFinished(30000));
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);

    const ProcessResult third =
        runProgram(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT Supplier FROM Invoices ORDER BY rowid")});
    QCOMPARE(third.exitCode, 0);
    QCOMPARE(QString::fromUtf8(third.out).split(u'\n', Qt::SkipEmptyParts),
        (QStringList{QStringLiteral("Gas Works"), Supplier}));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args.first() == u"--hold")
        return hold(args.at(1), args.at(2));
    if (args.size() == 2 && args.first() == u"--read")
        return readAndExit(args.at(1));
    TestDatabaseLocks test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_databaselocks.moc"

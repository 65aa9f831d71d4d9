#include "common/appstate.h"
#include "data/accessimport.h"
#include "data/database.h"
#include "indexing/autotext.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTest>

#include <future>

// An AUTOTEXT.MDB that is an Access file is read through a cached imported copy.
class TestAutoTextAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void copyIsMadeOnceAndAgainWhenTheFileChanges();
    void accessAutoTextIsReadAsAccess();
    void damagedAccessAutoTextCountsAsMissing();
    void simultaneousCopiesAreOne();

private:
    QString copyFixture(const QString &to, qint64 cutAt = -1) const;
    QString m_fixture;
    QString m_reader;
};

void TestAutoTextAccess::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    const AccessTestInputs in = accessTestInputs();
    if (!in.skip.isEmpty())
        QSKIP(qPrintable(in.skip));
    m_fixture = in.fixtures + QStringLiteral("/testV1997.mdb");
    m_reader = in.reader;
    qputenv("PAPYRION_MDBREAD", QFile::encodeName(in.reader));
}

QString TestAutoTextAccess::copyFixture(const QString &to, qint64 cutAt) const
{
    return copyFixtureFile(m_fixture, to, cutAt);
}

void TestAutoTextAccess::copyIsMadeOnceAndAgainWhenTheFileChanges()
{
    TestHome home;
    const QString source = copyFixture(home.path(QStringLiteral("AUTOTEXT.MDB")));
    const QString cache = home.path(QStringLiteral("cache"));
    const QString first = CachedAccessImport(source, cache);
    QVERIFY(QFileInfo::exists(first));
    QVERIFY(Database::open(first, false, true)->hasTable(QStringLiteral("Table1")));
    // Marked, so that a second import would show.
    {
        auto db = Database::open(first);
        db->Execute(QStringLiteral("CREATE TABLE Marker (x LONG)"));
    }
    QCOMPARE(CachedAccessImport(source, cache), first);
    QVERIFY(Database::open(first, false, true)->hasTable(QStringLiteral("Marker")));

    // An import of it that was killed left its temporary file.
    {
        QFile stale(QDir(cache).filePath(u'.' + QFileInfo(first).fileName() + QStringLiteral(".4242-0.part")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }

    // The file changes: a fresh copy, and the outdated one is gone, with what was left of it.
    QFile f(source);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    f.close();
    const QString second = CachedAccessImport(source, cache);
    QVERIFY(second != first);
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(!Database::open(second, false, true)->hasTable(QStringLiteral("Marker")));
    QCOMPARE(QDir(cache).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(second).fileName()});
}

void TestAutoTextAccess::accessAutoTextIsReadAsAccess()
{
    // The fixture has tables but none named AUTOTEXT: the open fails on the missing table,
    // which shows that the file was read as a database and not refused as foreign.
    TestHome home;
    const QString source = copyFixture(home.path(QStringLiteral("AUTOTEXT.MDB")));
    try {
        AutoTextTable table(source);
        QFAIL("an Access file without the AUTOTEXT table was accepted");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::NoSuchTable);
        QVERIFY2(e.text().contains(QLatin1String("AUTOTEXT")), qPrintable(e.text()));
    }
}

void TestAutoTextAccess::damagedAccessAutoTextCountsAsMissing()
{
    TestHome home;
    copyFixture(home.path(QStringLiteral("AUTOTEXT.MDB")), 65536);
    home.prompter.acceptOkBoxes();
    QVERIFY(OpenAutoText(home.state) == nullptr);
    QCOMPARE(home.prompter.texts(), QStringList{AutoTextDatabasePath(home.state.program.AppDirectory).toUpper() + QStringLiteral(" database does not exist.")});
}

// Two windows open the same Access file at once: one imports it, the other waits for that copy
// rather than failing on it.
void TestAutoTextAccess::simultaneousCopiesAreOne()
{
    TestHome home;
    const QString source = copyFixture(home.path(QStringLiteral("AUTOTEXT.MDB")));
    const QString cache = home.path(QStringLiteral("cache"));
    // A reader slow enough for the two to meet.
    const QString slow = home.path(QStringLiteral("slowreader"));
    {
        QFile f(slow);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nsleep 1\nexec '%1' \"$@\"\n").arg(m_reader).toUtf8());
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    qputenv("PAPYRION_MDBREAD", QFile::encodeName(slow));
    auto restore = qScopeGuard([&] { qputenv("PAPYRION_MDBREAD", QFile::encodeName(m_reader)); });
    auto copy = [&] {
        try {
            return CachedAccessImport(source, cache);
        } catch (const DbError &e) {
            return QStringLiteral("failed: ") + e.text();
        }
    };
    auto one = std::async(std::launch::async, copy);
    auto other = std::async(std::launch::async, copy);
    const QString a = one.get(), b = other.get();
    QVERIFY2(QFileInfo::exists(a), qPrintable(a));
    QCOMPARE(b, a);
    QCOMPARE(QDir(cache).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(a).fileName()});
}

QTEST_GUILESS_MAIN(TestAutoTextAccess)
#include "test_autotextaccess.moc"

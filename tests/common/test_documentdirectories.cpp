#include "common/settings.h"
#include "support/testsupport.h"

#include <QTest>

// The document directory follows the database it was used with.
class TestDocumentDirectories : public QObject {
    Q_OBJECT
private slots:
    void eachDatabaseGetsItsDirectoryBack();
    void pathsThatTheFileCouldConfuse();
};

namespace {

QString destFile(const TestHome &home)
{
    return ReadSetting(home.state, QStringLiteral("EditSetup"), QStringLiteral("DestFile"), QStringLiteral("(none)"),
        PathSettingCapacity);
}

} // namespace

void TestDocumentDirectories::eachDatabaseGetsItsDirectoryBack()
{
    TestHome home;
    // A settings file as the demo left it before directories were kept per database.
    home.writeIni("[Database]\nDatabase=/arc/demo/letters.db\nTable=Letters\n[EditSetup]\nDestFile=/arc/demo/documents\n");
    home.state.indexing.DocumentDirectory = QStringLiteral("/arc/demo/documents");

    // A new database has none: commits must not go into the demo's directory.
    QCOMPARE(SwitchDocumentDirectory(home.state, QStringLiteral("/arc/demo/letters.db"), QStringLiteral("/arc/inv/invoices.db")),
        QString());
    QCOMPARE(destFile(home), QString());
    QCOMPARE(home.state.indexing.DocumentDirectory, QString());
    QCOMPARE(RememberedDocumentDirectory(home.state, QStringLiteral("/arc/demo/letters.db")), QStringLiteral("/arc/demo/documents"));

    // The user picks one for the invoices (the document directory window's OK writes both).
    RememberDocumentDirectory(home.state, QStringLiteral("/arc/inv/invoices.db"), QStringLiteral("/arc/inv/documents"));
    WriteSetting(home.state, QStringLiteral("EditSetup"), QStringLiteral("DestFile"), QStringLiteral("/arc/inv/documents"));

    QCOMPARE(SwitchDocumentDirectory(home.state, QStringLiteral("/arc/inv/invoices.db"), QStringLiteral("/arc/demo/letters.db")),
        QStringLiteral("/arc/demo/documents"));
    QCOMPARE(destFile(home), QStringLiteral("/arc/demo/documents"));
    QCOMPARE(home.state.indexing.DocumentDirectory, QStringLiteral("/arc/demo/documents"));

    // Changed meanwhile for the demo: the switch keeps the change.
    WriteSetting(home.state, QStringLiteral("EditSetup"), QStringLiteral("DestFile"), QStringLiteral("/arc/demo/filed"));
    QCOMPARE(SwitchDocumentDirectory(home.state, QStringLiteral("/arc/demo/letters.db"), QStringLiteral("/arc/inv/invoices.db")),
        QStringLiteral("/arc/inv/documents"));
    QCOMPARE(RememberedDocumentDirectory(home.state, QStringLiteral("/arc/demo/letters.db")), QStringLiteral("/arc/demo/filed"));

    // Choosing the same database again (another table) changes nothing.
    WriteSetting(home.state, QStringLiteral("EditSetup"), QStringLiteral("DestFile"), QStringLiteral("/arc/inv/elsewhere"));
    QCOMPARE(SwitchDocumentDirectory(home.state, QStringLiteral("/arc/inv/invoices.db"), QStringLiteral("/arc/inv/invoices.db")),
        QStringLiteral("/arc/inv/elsewhere"));
    QCOMPARE(destFile(home), QStringLiteral("/arc/inv/elsewhere"));

    // Two pairs, each database once.
    const QByteArray ini = home.readIni();
    QCOMPARE(ini.count("Database1="), 1);
    QCOMPARE(ini.count("Database2="), 1);
    QCOMPARE(ini.count("Database3="), 0);
}

void TestDocumentDirectories::pathsThatTheFileCouldConfuse()
{
    TestHome home;
    // File names differ only in case here, and "=" or ";" must not end a key.
    const QStringList databases{QStringLiteral("/a/Archive.db"), QStringLiteral("/a/archive.db"),
        QStringLiteral("/a/x=y;z.db"), QStringLiteral("/a/[Section].db")};
    for (int i = 0; i < databases.size(); ++i)
        QVERIFY(RememberDocumentDirectory(home.state, databases.at(i), QStringLiteral("/docs/%1").arg(i)));
    for (int i = 0; i < databases.size(); ++i)
        QCOMPARE(RememberedDocumentDirectory(home.state, databases.at(i)), QStringLiteral("/docs/%1").arg(i));
    QCOMPARE(RememberedDocumentDirectory(home.state, QStringLiteral("/a/ARCHIVE.db")), QString());
    QCOMPARE(RememberedDocumentDirectory(home.state, QString()), QString());
}

QTEST_GUILESS_MAIN(TestDocumentDirectories)
#include "test_documentdirectories.moc"

/*
 * Writes the demo's AutoText database into a temporary home and looks codes up in it through
 * LookupAutoText. One test starts without a database and expects every demo code to expand; the
 * other makes a database first and expects it to be kept as it is.
 */
#include "data/database.h"
#include "demo/demoautotext.h"
#include "indexing/autotext.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

// The demo's AutoText database: the entry window's lookup finds its codes, and a user's own
// database is never replaced by it.
class TestDemoAutoText : public QObject {
    Q_OBJECT
private slots:
    void everyCodeExpands();
    void existingDatabaseIsKept();
};

void TestDemoAutoText::everyCodeExpands()
{
    TestHome home;
    // Starts as the opposite of the expected result, so the call has to set it.
    bool written = false;
    QString error;
    QVERIFY2(WriteDemoAutoText(home.state.program.AppDirectory, &written, &error), qPrintable(error));
    QVERIFY(written);
    QVERIFY(DemoAutoTextCodeCount >= 12);
    for (int i = 0; i < DemoAutoTextCodeCount; ++i) {
        const QString code = QString::fromUtf8(DemoAutoTextCodes[i].code);
        const QString text = QStringLiteral("Dear ") + code;
        // The lookup position is the end of the text: a four-letter code after "Dear " gives 9.
        // Only the code is replaced.
        const AutoTextResult r = LookupAutoText(home.state, text, int(text.size()));
        QCOMPARE(r.outcome, AutoTextResult::Outcome::Expand);
        QCOMPARE(r.replacement, QString::fromUtf8(DemoAutoTextCodes[i].expansion));
    }
    QCOMPARE(home.prompter.records().size(), 0);
    // Nothing of the making is left beside it.
    QCOMPARE(QDir(home.state.program.AppDirectory).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("part")),
        QStringList());
}

void TestDemoAutoText::existingDatabaseIsKept()
{
    TestHome home;
    const QString path = AutoTextDatabasePath(home.state.program.AppDirectory);
    {
        // The block closes the database before WriteDemoAutoText looks at the file.
        auto db = Database::CreateDatabase(path, QStringLiteral("AUTOTEXT"),
            {{QStringLiteral("K"), FieldType::Text, 12}, {QStringLiteral("V"), FieldType::Memo, 0}});
        db->createIndex(QStringLiteral("AUTOTEXT"), QStringLiteral("index1"), {QStringLiteral("K")});
        db->Execute(QStringLiteral("INSERT INTO [AUTOTEXT] VALUES ('mr', 'Mr.')"));
    }
    bool written = true;
    QString error;
    QVERIFY(WriteDemoAutoText(home.state.program.AppDirectory, &written, &error));
    QVERIFY(!written);
    QCOMPARE(LookupAutoText(home.state, QStringLiteral("mr"), 2).replacement, QStringLiteral("Mr."));
    // Set before the lookup, so that a message box about the unknown code is answered.
    home.prompter.acceptOkBoxes();
    // This code is not in the table made above, so NotFound shows that no demo codes were added.
    QCOMPARE(LookupAutoText(home.state, QStringLiteral("asap"), 4).outcome, AutoTextResult::Outcome::NotFound);
}

QTEST_GUILESS_MAIN(TestDemoAutoText)
#include "test_demoautotext.moc"

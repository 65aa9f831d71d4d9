/*
 * Exercises the path from clicking an .mdb file in the database selection window to working on its
 * imported copy. Each test makes its own TestHome, copies a fixture there, queues prompt answers
 * and then selects a row, which starts the question and the import. Afterwards it compares the
 * recorded prompts, the shared home.state and the files on disk. The fixture path and the reader's
 * environment variable come from initTestCase, which Qt Test runs before the other slots.
 */
#include "data/accessimport.h"
#include "data/database.h"
#include "data/ui/databaseform.h"
#include "shell/ui/mdiform1.h"
#include "support/testsupport.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>

// Choosing an Access file in the database selection window: one question, then the imported
// copy is chosen in its place.
class TestAccessImportForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void yesImportsAndSelectsTheCopy();
    void noLeavesEverythingAsItWas();
    void damagedFileIsReportedAndNothingChosen();

private:
    QString copyFixture(TestHome &home, const QString &as, qint64 cutAt = -1) const;
    // Set once in initTestCase and read by copyFixture; the fixture itself is only a source for
    // copies.
    QString m_fixture;
};

namespace {

QStringList items(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A file that cannot be opened gives an empty array, never equal to a 20-byte digest, so an
// original that vanished during the import fails the comparison.
QByteArray sha1(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

} // namespace

void TestAccessImportForm::initTestCase()
{
    const AccessTestInputs in = accessTestInputs();
    // Skipping inside initTestCase makes Qt Test skip every test of the class, so none runs
    // without its inputs.
    if (!in.skip.isEmpty())
        QSKIP(qPrintable(in.skip));
    m_fixture = in.fixtures + QStringLiteral("/testV1997.mdb");
    qputenv("PAPYRION_MDBREAD", QFile::encodeName(in.reader));
}

QString TestAccessImportForm::copyFixture(TestHome &home, const QString &as, qint64 cutAt) const
{
    return copyFixtureFile(m_fixture, home.path(as), cutAt);
}

void TestAccessImportForm::yesImportsAndSelectsTheCopy()
{
    TestHome home;
    const QString original = copyFixture(home, QStringLiteral("Letters97.mdb"));
    const QByteArray sum = sha1(original);
    home.state.database.TableName = QStringLiteral("table3"); // the table worked on, in any case
    MDIForm1 master(home.state);
    Databaseform form(home.state, master);
    form.dirList()->setPath(home.dir.path());
    QCOMPARE(items(form.fileList()), QStringList{"Letters97.mdb"});

    // The answer must be queued before the row changes, because the question is asked inside
    // setCurrentRow and the checks follow without an event loop.
    home.prompter.answer(PromptAnswer::Yes);
    form.fileList()->setCurrentRow(0);
    QCOMPARE(home.prompter.texts(),
        QStringList{"Letters97.mdb is an Access database. Import it into Letters97.db beside it and work on the copy? The original is not changed."});
    QCOMPARE(home.state.database.DatabasePath, home.path("Letters97.db"));
    QCOMPARE(form.fileList()->selectedName(), QStringLiteral("Letters97.db"));
    QCOMPARE(items(form.tableList()), (QStringList{"Table1", "Table2", "Table3", "Table4"}));
    // The stored "table3" was matched without regard to case and replaced by the table's own
    // spelling.
    QCOMPARE(home.state.database.TableName, QStringLiteral("Table3"));
    QCOMPARE(sha1(original), sum);
    QCOMPARE(Database::open(home.state.database.DatabasePath, false, true)->tableDef("Table1").field(7).Type, FieldType::Currency);

    // Choosing the original again asks again; the copy exists, so nothing is overwritten.
    home.prompter.clear();
    home.prompter.answer(PromptAnswer::Yes);
    home.prompter.acceptOkBoxes();
    // Looked up by name, since the list now holds the copy as well and row 0 is no longer certain
    // to be the original.
    form.fileList()->setCurrentRow(form.fileList()->indexOf(QStringLiteral("Letters97.mdb")));
    QCOMPARE(home.prompter.texts().size(), 2);
    QVERIFY2(home.prompter.texts().at(1).contains(QLatin1String("already exists")), qPrintable(home.prompter.texts().at(1)));
    QCOMPARE(home.state.database.DatabasePath, home.path("Letters97.db"));
}

void TestAccessImportForm::noLeavesEverythingAsItWas()
{
    TestHome home;
    copyFixture(home, QStringLiteral("old.mdb"));
    MDIForm1 master(home.state);
    Databaseform form(home.state, master);
    form.dirList()->setPath(home.dir.path());
    // Emptied just before the click, so a path found afterwards can only come from the refused
    // import.
    home.state.database.DatabasePath.clear();
    home.prompter.answer(PromptAnswer::No);
    form.fileList()->setCurrentRow(0);
    QCOMPARE(home.prompter.texts().size(), 1);
    QVERIFY(home.state.database.DatabasePath.isEmpty());
    QVERIFY(items(form.tableList()).isEmpty());
    QVERIFY(!QFileInfo::exists(home.path("old.db")));
}

void TestAccessImportForm::damagedFileIsReportedAndNothingChosen()
{
    TestHome home;
    copyFixture(home, QStringLiteral("cut.mdb"), 65536);
    MDIForm1 master(home.state);
    Databaseform form(home.state, master);
    form.dirList()->setPath(home.dir.path());
    home.prompter.answer(PromptAnswer::Yes);
    home.prompter.acceptOkBoxes();
    form.fileList()->setCurrentRow(0);
    // Two prompts: the import question, then the report that names the file.
    QCOMPARE(home.prompter.texts().size(), 2);
    QVERIFY2(home.prompter.texts().at(1).contains(QLatin1String("cut.mdb")), qPrintable(home.prompter.texts().at(1)));
    QVERIFY(home.state.database.DatabasePath.isEmpty());
    // A failed import must not leave a partial copy behind.
    QVERIFY(!QFileInfo::exists(home.path("cut.db")));
    QCOMPARE(items(form.fileList()), QStringList{"cut.mdb"});
}

QTEST_MAIN(TestAccessImportForm)
#include "test_accessimportform.moc"

/*
 * Drives the Search Lite window through its boxes, menus and buttons, and checks the grid, the
 * saved settings, the image window and the message boxes. A Fixture holds the application state, a
 * master window and a Letters table; a test makes the table first, then calls open() and, where it
 * needs records, searchSender(). Message boxes go to the scripted prompter in the test's home, so
 * answers have to be lined up before the step that raises them. Three tests use a zero-interval
 * timer to act while a search is running inside the trigger that started it.
 */
#include "imaging/ui/openfile.h"
#include "widgets/filelistbox.h"
#include "shell/startup.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/windowregistry.h"
#include "common/settings.h"
#include "data/database.h"
#include "imaging/imagewriter.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/imagewindows.h"
#include "query/queryresultmodel.h"
#include "query/ui/litesearch.h"
#include "widgets/picturebutton.h"
#include "widgets/windowswitcher.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// The Escape test counts this text among the prompts to know how many questions were asked, so it
// has to match the window's wording exactly.
const QString StopQuestion = QStringLiteral("Are you sure you want to stop?");

// A master window with the real registrations, over a Letters table made in the test's home.
struct Fixture {
    // Declared before master, which is built from home.state. Members are destroyed in reverse
    // order, so the state outlives the window.
    TestHome home;
    MDIForm1 master{home.state};
    QString dbPath;
    bool registered = false;

    Fixture() { master.resize(1200, 900); }

    ~Fixture()
    {
        // The windows go before the members do, while the master window and the state still exist.
        // subWindowList() returns a list of its own, so the deletions do not disturb the loop.
        for (QMdiSubWindow *sub : master.mdiArea()->subWindowList())
            delete sub;
    }

    void makeDb(const QList<FieldDef> &fields, const QList<QVariantList> &rows = {})
    {
        dbPath = home.path(QStringLiteral("archive.db"));
        auto db = Database::CreateDatabase(dbPath, QStringLiteral("Letters"), fields);
        auto rs = db->openRecordset(QStringLiteral("Letters"));
        // One transaction: thousands of rows stored one commit at a time cost seconds each test.
        db->Execute(QStringLiteral("BEGIN"));
        for (const QVariantList &row : rows) {
            rs->AddNew();
            // Values follow the order of fields. A row may be shorter than that list but not
            // longer, as fields[i] is read for each value.
            for (int i = 0; i < row.size(); ++i)
                rs->setValue(fields[i].Name, row[i]);
            rs->Update();
        }
        db->Execute(QStringLiteral("COMMIT"));
        // The search window learns from the state which table to use, so makeDb has to run before
        // open().
        home.state.database.DatabasePath = dbPath;
        home.state.database.TableName = QStringLiteral("Letters");
    }

    // Sender, Received, Imagefile, with the given senders and image files.
    void makeLetters(const QList<std::pair<QString, QString>> &letters)
    {
        QList<QVariantList> rows;
        int n = 0;
        for (const auto &[sender, file] : letters)
            rows.append({sender, ++n, file});
        // searchSender relies on this order: Sender is field 0 and display entry 0, Received is
        // entry 1.
        makeDb({{"Sender", FieldType::Text, 40, {}}, {"Received", FieldType::Long, 4, {}},
                   {"Imagefile", FieldType::Text, 128, {}}},
            rows);
    }

    void registerWindows()
    {
        // A test may call this itself before open() does; the flag keeps the windows from being
        // registered twice.
        if (!registered)
            RegisterMainWindows(master);
        registered = true;
    }

    Litesearch *open()
    {
        registerWindows();
        master.show();
        master.switcher().show(MainTarget::Query);
        QApplication::processEvents();
        // Null if no search window was made, which is why several tests check the pointer first.
        return master.findChild<Litesearch *>();
    }

    // Sender STARTS WITH filter, Sender shown.
    void searchSender(Litesearch *w, const QString &filter)
    {
        // Position 0 is Sender and operator 1 is STARTS WITH; loadTakesSavedDefaults checks the
        // operator's position.
        w->fieldbox(0)->setCurrentIndex(0);
        w->operatorbox(0)->setCurrentIndex(1);
        w->criteriabox(0)->setText(filter);
        // Both entries are set each time, whatever was chosen before. The result then has two
        // columns, Sender and the Imagefile that is added unasked.
        w->selectbox()->item(0)->setSelected(true);
        w->selectbox()->item(1)->setSelected(false);
        // The search handles events while rows arrive and runs within this call, so callers can
        // look at the grid right after it.
        w->menuAction(QStringLiteral("&Search"))->trigger();
    }
};

QStringList rowTexts(const QueryResultModel *m, int row)
{
    // Reads through data(), as a view does, so the empty row after the last record can be read
    // too.
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c)
        out << m->index(row, c).data().toString();
    return out;
}

// QTest::mouseMove only moves the cursor on the offscreen platform; the move itself is sent.
void sendMove(QWidget *w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

} // namespace

class TestLitesearch : public QObject {
    Q_OBJECT
private slots:
    void loadTakesSavedDefaults_data();
    void loadTakesSavedDefaults();
    void saveSettingWritesPositions_data();
    void saveSettingWritesPositions();
    void missingImagefileIsReported();
    void clearedFiltersAskForAFilter();
    void searchFillsGridWithHeaderAndEmptyLastRow();
    void escapeAsksEachTimeWhileRowsArrive();
    void deleteRemovesSelectedRowsOnly_data();
    void deleteRemovesSelectedRowsOnly();
    void choosingFieldFocusesItsFilter();
    void showImageLoadsRowFileWithCellCaption();
    void missingFileAsksToInsertDisk();
    void steppingPastEitherEndBeeps();
    void queryButtonsLiveWithTheWindow();
    void toolbarHoverTextsAndMenus();
    void closingDuringSearchStopsItFirst();
    void searchingAgainWhileRowsArriveStartsOver();
};

void TestLitesearch::loadTakesSavedDefaults_data()
{
    QTest::addColumn<QByteArray>("ini");
    // The count includes Imagefile, so the display list has one entry fewer.
    QTest::addColumn<int>("fieldCount");
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QList<int>>("operators");
    QTest::addColumn<QList<int>>("chosen");

    // Without saved settings the first criterion starts on the first field and the other two on
    // the second, all with STARTS WITH.
    QTest::newRow("first use") << QByteArray() << 4 << QList<int>{0, 1, 1} << QList<int>{1, 1, 1} << QList<int>{};
    // With one field there is no second position, so the other two boxes stay without a choice.
    QTest::newRow("single field") << QByteArray() << 1 << QList<int>{0, -1, -1} << QList<int>{1, 1, 1} << QList<int>{};
    // The saved list counts from 1 and the widget from 0: 2,4 selects items 1 and 3.
    QTest::newRow("list 2,4") << QByteArray("[QueryDefault]\nList=2,4\n") << 6 << QList<int>{0, 1, 1}
                              << QList<int>{1, 1, 1} << QList<int>{1, 3};
    // The 0 names no entry and is passed over; the 3 still counts.
    QTest::newRow("list 0,3") << QByteArray("[QueryDefault]\nList=0,3\n") << 6 << QList<int>{0, 1, 1}
                              << QList<int>{1, 1, 1} << QList<int>{2};
    QTest::newRow("list empty") << QByteArray("[QueryDefault]\nList=\n") << 6 << QList<int>{0, 1, 1}
                                << QList<int>{1, 1, 1} << QList<int>{};
    // Field1=3 is the last of four fields and holds. Field2=9 is beyond them and gives no choice,
    // while the text abc reads as 0. Operators run from 0 to 6, so 6 holds and both 7 and -1 give
    // no choice. In the list the blanks do no harm, and 9 is dropped without losing the 3 after
    // it.
    QTest::newRow("saved section lower case, out of range and text")
        << QByteArray("[querydefault]\nField1=3\nField2=9\nField3=abc\nOperator1=6\nOperator2=7\nOperator3=-1\n"
                      "List= 1,9,3 \n")
        << 4 << QList<int>{3, -1, 0} << QList<int>{6, -1, -1} << QList<int>{0, 2};
}

void TestLitesearch::loadTakesSavedDefaults()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, fieldCount);
    QFETCH(QList<int>, fields);
    QFETCH(QList<int>, operators);
    QFETCH(QList<int>, chosen);

    Fixture fx;
    // Written before open(), because the defaults are taken when the window loads. The "first use"
    // and "single field" rows run without saved settings.
    if (!ini.isEmpty())
        fx.home.writeIni(ini);
    QList<FieldDef> defs;
    for (int i = 0; i < fieldCount - 1; ++i)
        defs.append({QStringLiteral("F%1").arg(i), FieldType::Long, 4, {}});
    // Imagefile comes first, so leaving it out of the display list shifts the other entries and is
    // not just a cut at the end.
    defs.prepend({"Imagefile", FieldType::Text, 128, {}});
    fx.makeDb(defs);
    Litesearch *w = fx.open();
    QVERIFY(w);
    QVERIFY(fx.home.prompter.records().isEmpty());
    QCOMPARE(w->windowTitle(), QStringLiteral("Search Lite"));
    QCOMPARE(w->property("tag").toString(), QStringLiteral("SQL2"));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(w->fieldbox(i)->count(), fieldCount);
        QCOMPARE(w->fieldbox(i)->currentIndex(), fields[i]);
        QCOMPARE(w->operatorbox(i)->count(), 7);
        QCOMPARE(w->operatorbox(i)->currentIndex(), operators[i]);
    }
    QCOMPARE(w->operatorbox(2)->itemText(1), QStringLiteral("STARTS WITH"));
    // Imagefile is not offered for display.
    QCOMPARE(w->selectbox()->count(), fieldCount - 1);
    QList<int> got;
    for (int i = 0; i < w->selectbox()->count(); ++i)
        if (w->selectbox()->item(i)->isSelected())
            got << i;
    QCOMPARE(got, chosen);
    // Buttons 0 and 2 are on and 1 and 3 off in every row; two can be on at once, so 0/1 and 2/3
    // work as separate pairs.
    QVERIFY(w->andor(0)->isChecked());
    QVERIFY(w->andor(2)->isChecked());
    QVERIFY(!w->andor(1)->isChecked());
    QVERIFY(!w->andor(3)->isChecked());
}

void TestLitesearch::saveSettingWritesPositions_data()
{
    QTest::addColumn<QList<int>>("chosen");
    QTest::addColumn<int>("field2");
    QTest::addColumn<QString>("list");
    // Setting a box to -1 clears its choice, and the -1 itself is what gets saved.
    QTest::newRow("nothing chosen") << QList<int>{} << -1 << QString();
    // Items 1 and 3 are written as 2,4, the same count from 1 that loading expects.
    QTest::newRow("second and fourth") << QList<int>{1, 3} << 2 << QStringLiteral("2,4");
}

void TestLitesearch::saveSettingWritesPositions()
{
    QFETCH(QList<int>, chosen);
    QFETCH(int, field2);
    QFETCH(QString, list);

    Fixture fx;
    fx.makeDb({{"Imagefile", FieldType::Text, 128, {}}, {"A", FieldType::Long, 4, {}}, {"B", FieldType::Long, 4, {}},
        {"C", FieldType::Long, 4, {}}, {"D", FieldType::Long, 4, {}}});
    Litesearch *w = fx.open();
    QVERIFY(w);
    w->fieldbox(1)->setCurrentIndex(field2);
    w->operatorbox(2)->setCurrentIndex(5);
    for (int i : chosen)
        w->selectbox()->item(i)->setSelected(true);
    w->menuAction(QStringLiteral("Save &Setting"))->trigger();
    QVERIFY(fx.home.prompter.records().isEmpty());
    // The section is written with this spelling but read below as QueryDefault, so its name has to
    // be matched without regard to case.
    QVERIFY(fx.home.readIni().contains("[Querydefault]"));
    // A missing entry comes back as "unset", which tells an empty List from one that was never
    // written.
    auto read = [&](const char *key) { return ReadSetting(fx.home.state, "QueryDefault", key, "unset", 99); };
    // This box was not touched: the default is saved along with the changes.
    QCOMPARE(read("Field1"), QStringLiteral("0"));
    QCOMPARE(read("Field2"), QString::number(field2));
    QCOMPARE(read("Operator3"), QStringLiteral("5"));
    QCOMPARE(read("List"), list);
}

void TestLitesearch::missingImagefileIsReported()
{
    Fixture fx;
    fx.makeDb({{"Sender", FieldType::Text, 40, {}}, {"Received", FieldType::Long, 4, {}}});
    // The box appears while the window loads, so the answer has to be ready before open().
    fx.home.prompter.acceptOkBoxes();
    Litesearch *w = fx.open();
    QVERIFY(w);
    // The table is called Letters, but the message shows it in capitals.
    QCOMPARE(fx.home.prompter.texts(),
        QStringList{"The LETTERS database table does not have a field called 'Imagefile'.  You will not be able "
                    "to do a search."});
    QCOMPARE(fx.home.prompter.records().first().icon, PromptIcon::Warning);
    // The window opens all the same, with both fields on offer.
    QCOMPARE(w->selectbox()->count(), 2);
}

void TestLitesearch::clearedFiltersAskForAFilter()
{
    Fixture fx;
    fx.makeLetters({{"Smith", "a.tif"}});
    Litesearch *w = fx.open();
    for (int i = 0; i < 3; ++i)
        w->criteriabox(i)->setText(QStringLiteral("x"));
    // Button 2 is "Clear all"; it has to empty all three filters, or the search below would not be
    // refused.
    w->thebutton(2)->click();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w->criteriabox(i)->text(), QString());
    fx.home.prompter.acceptOkBoxes();
    w->menuAction(QStringLiteral("&Search"))->trigger();
    QCOMPARE(fx.home.prompter.texts(), QStringList{"Please enter the filter."});
    QCOMPARE(w->result()->recordCount(), 0);

    // Before any search has run a statement, the statement box is empty.
    fx.home.prompter.clear();
    w->menuAction(QStringLiteral("SQL Statement"))->trigger();
    // One box with an empty text is expected, which is not the same as no box.
    QCOMPARE(fx.home.prompter.texts(), QStringList{QString()});
    QCOMPARE(fx.home.prompter.records().first().icon, PromptIcon::None);
}

void TestLitesearch::searchFillsGridWithHeaderAndEmptyLastRow()
{
    Fixture fx;
    fx.makeLetters({{"Smith", "a.tif"}, {"Jones", "b.tif"}, {"Smithers", "c.tif"}, {"Osmith", "d.tif"}});
    Litesearch *w = fx.open();
    // Smith and Smithers begin with Smi; Osmith does not, so a filter that matched inside the text
    // would show here.
    fx.searchSender(w, QStringLiteral("Smi"));
    QVERIFY(fx.home.prompter.records().isEmpty());
    const QueryResultModel *m = w->result();
    QCOMPARE(m->columnCount(), 2);
    QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Sender"));
    QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Imagefile"));
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(rowTexts(m, 0), (QStringList{"Smith", "a.tif"}));
    QCOMPARE(rowTexts(m, 1), (QStringList{"Smithers", "c.tif"}));
    QCOMPARE(rowTexts(m, 2), (QStringList{"", ""}));
    // The window counts rows from 1, with the header as row 0: row 1 is the model's row 0.
    QCOMPARE(w->currentRow(), 1);
    QCOMPARE(w->currentColumn(), 1);
    QCOMPARE(fx.home.state.query.ImagefileColumn, 1);
    // The header, two records and the empty row.
    QCOMPARE(w->gridRowCount(), 4);

    // A search that finds nothing leaves the header and the empty row, current at row 1.
    fx.searchSender(w, QStringLiteral("Zz"));
    // The model is reused from one search to the next, so the pointer taken above still shows the
    // current result.
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(w->currentRow(), 1);

    fx.home.prompter.acceptOkBoxes();
    w->menuAction(QStringLiteral("SQL Statement"))->trigger();
    QCOMPARE(fx.home.prompter.texts(), QStringList{fx.home.state.query.LastQuerySql});
    QVERIFY(fx.home.state.query.LastQuerySql.contains(QStringLiteral("Zz")));
}

void TestLitesearch::escapeAsksEachTimeWhileRowsArrive()
{
    Fixture fx;
    QList<std::pair<QString, QString>> letters;
    // Enough records that the search is still running when the timer gets its turn.
    for (int i = 0; i < 4000; ++i)
        letters.append({QStringLiteral("Smith %1").arg(i), QStringLiteral("%1.tif").arg(i)});
    fx.makeLetters(letters);
    Litesearch *w = fx.open();
    // No lets the search go on and Yes ends it, so both answers are needed to see the question
    // come twice.
    fx.home.prompter.answer(PromptAnswer::No);
    fx.home.prompter.answer(PromptAnswer::Yes);

    // Escape is pressed once, and once more after the first question was answered.
    int sent = 0;
    QTimer presser;
    presser.setInterval(0);
    connect(&presser, &QTimer::timeout, w, [&] {
        if (!w->searching())
            return;
        const int asked = int(fx.home.prompter.texts().count(StopQuestion));
        // A key goes out only when every earlier one has led to its question. At 0 sent and 0
        // asked the first is pressed; at 1 and 1 the second; at 2 no more.
        if (sent == asked && sent < 2) {
            // Sent to a filter box and not to the grid: Escape has to reach the search from there
            // as well.
            QTest::keyClick(w->criteriabox(1), Qt::Key_Escape);
            ++sent;
        }
    });
    presser.start();
    fx.searchSender(w, QStringLiteral("Smith"));
    presser.stop();

    QCOMPARE(fx.home.prompter.texts(), (QStringList{StopQuestion, StopQuestion}));
    QCOMPARE(fx.home.prompter.records().first().buttons, PromptButtons::YesNoCancel);
    const int kept = w->result()->recordCount();
    // The records that arrived before the stop are kept, neither thrown away nor completed.
    QVERIFY2(kept > 0 && kept < 4000, qPrintable(QString::number(kept)));
    QCOMPARE(rowTexts(w->result(), kept), (QStringList{"", ""}));
    // Records arrive in table order without gaps: had 300 been kept, the last would be Smith 299.
    QCOMPARE(rowTexts(w->result(), kept - 1), (QStringList{QStringLiteral("Smith %1").arg(kept - 1), QStringLiteral("%1.tif").arg(kept - 1)}));
    QCOMPARE(w->currentRow(), 1);
}

void TestLitesearch::deleteRemovesSelectedRowsOnly_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("selFirst");
    QTest::addColumn<int>("selLast");
    QTest::addColumn<QStringList>("left");
    // Positions are the model's rows, from 0. Rows 1 to 3 go, and S0 and S4 close up.
    QTest::newRow("three rows, current first") << 1 << 1 << 3 << QStringList{"S0", "S4"};
    // Delete acts only when the current row is part of the selection; otherwise nothing is
    // removed.
    QTest::newRow("current outside selection") << 0 << 1 << 3 << QStringList{"S0", "S1", "S2", "S3", "S4"};
    QTest::newRow("last record") << 4 << 4 << 4 << QStringList{"S0", "S1", "S2", "S3"};
}

void TestLitesearch::deleteRemovesSelectedRowsOnly()
{
    QFETCH(int, current);
    QFETCH(int, selFirst);
    QFETCH(int, selLast);
    QFETCH(QStringList, left);

    Fixture fx;
    QList<std::pair<QString, QString>> letters;
    for (int i = 0; i < 5; ++i)
        letters.append({QStringLiteral("S%1").arg(i), QStringLiteral("%1.tif").arg(i)});
    fx.makeLetters(letters);
    Litesearch *w = fx.open();
    fx.searchSender(w, QStringLiteral("S"));
    QCOMPARE(w->result()->recordCount(), 5);

    QTableView *grid = w->thegrid();
    QItemSelectionModel *sel = grid->selectionModel();
    // NoUpdate moves the current cell without touching the selection, and select() leaves the
    // current cell where it is. Only so can the two be set apart from each other.
    sel->setCurrentIndex(w->result()->index(current, 0), QItemSelectionModel::NoUpdate);
    sel->select(QItemSelection(w->result()->index(selFirst, 0), w->result()->index(selLast, 1)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(grid, Qt::Key_Delete);

    QStringList senders;
    for (int r = 0; r < w->result()->recordCount(); ++r)
        senders << w->result()->cellText(r, 0);
    QCOMPARE(senders, left);
    // The empty last row is still there after a delete, even when the last record went.
    QCOMPARE(w->result()->rowCount(), left.size() + 1);
    // The database keeps every record.
    auto db = Database::open(fx.dbPath);
    auto rs = db->openRecordset(QStringLiteral("SELECT COUNT(*) FROM [Letters]"));
    QCOMPARE(rs->Value(0).toInt(), 5);
}

void TestLitesearch::choosingFieldFocusesItsFilter()
{
    Fixture fx;
    fx.makeLetters({{"Smith", "a.tif"}});
    Litesearch *w = fx.open();
    // focusWidget() gives a widget only while one of the application's windows is active.
    QApplication::setActiveWindow(&fx.master);
    QVERIFY(QTest::qWaitForWindowActive(&fx.master));
    w->fieldbox(2)->setFocus();
    // Setting the index from code does not send activated(), which stands for a choice by the
    // user, so the signal is emitted here.
    emit w->fieldbox(2)->activated(1);
    QCOMPARE(QApplication::focusWidget(), w->criteriabox(2));
    w->operatorbox(1)->setFocus();
    emit w->operatorbox(1)->activated(3);
    QCOMPARE(QApplication::focusWidget(), w->criteriabox(1));
}

void TestLitesearch::showImageLoadsRowFileWithCellCaption()
{
    Fixture fx;
    // Only the files of the two Smi records are written; Jones and b.tif are not part of the
    // result.
    QCOMPARE(writeLetterPage(fx.home.path("a.tif"), QSize(400, 300)), QString());
    QCOMPARE(writeLetterPage(fx.home.path("c.tif"), QSize(400, 300)), QString());
    fx.makeLetters({{"Smith", "a.tif"}, {"Jones", "b.tif"}, {"Smithers", "c.tif"}});
    // The table holds bare file names; this folder makes a.tif into the full path expected below.
    fx.home.state.preferences.FixedPath = fx.home.dir.path() + QLatin1Char('/');
    Litesearch *w = fx.open();
    fx.searchSender(w, QStringLiteral("Smi"));
    FileListBox *browsing = Openfile::findOrCreate(fx.home.state, &fx.master).fileList();
    browsing->setPath(fx.home.dir.path());
    // The file list points to c.tif while the current record names a.tif, so the image shown tells
    // which of them was used.
    browsing->setCurrentRow(browsing->indexOf(QStringLiteral("c.tif")));
    QCOMPARE(browsing->selectedName(), QStringLiteral("c.tif"));

    // Current cell is the Imagefile cell: the caption is the stored path.
    w->menuAction(QStringLiteral("Show &Image"))->trigger();
    ImageWindows *images = ImageWindows::of(&fx.master);
    FrmImage *win = images->ActiveImageWindow();
    QVERIFY(win);
    QCOMPARE(win->ImageMan1()->ImagePath(), fx.home.path("a.tif"));
    QCOMPARE(win->windowTitle(), QStringLiteral("a.tif"));
    QCOMPARE(fx.home.state.imaging.LastImageFile, fx.home.path("a.tif"));
    // Showing a record's image takes the selection out of the file list.
    QCOMPARE(browsing->selectedName(), QString());

    // On the sender's cell, the same image, captioned with the name; the column stays.
    w->setCurrentCell(1, 0);
    // Button 1 does the same as the menu command and loads into the image window that is already
    // open.
    w->thebutton(1)->click();
    QCOMPARE(images->ActiveImageWindow(), win);
    QCOMPARE(win->ImageMan1()->ImagePath(), fx.home.path("a.tif"));
    QCOMPARE(win->windowTitle(), QStringLiteral("Smith"));
    QCOMPARE(w->currentColumn(), 0);

    // The next row through the image window's own command.
    QAction *next = win->action(QStringLiteral("mnuQueryNext"));
    QVERIFY(next && next->isEnabled());
    next->trigger();
    QCOMPARE(w->currentRow(), 2);
    QCOMPARE(win->ImageMan1()->ImagePath(), fx.home.path("c.tif"));
    // Only the row moves. The sender's column stays current, so the caption is again the sender
    // and not the file name.
    QCOMPARE(win->windowTitle(), QStringLiteral("Smithers"));
    QVERIFY(fx.home.prompter.records().isEmpty());
}

void TestLitesearch::missingFileAsksToInsertDisk()
{
    Fixture fx;
    fx.makeLetters({{"Smith", "gone.tif"}});
    fx.home.state.preferences.FixedPath = fx.home.dir.path() + QLatin1Char('/');
    Litesearch *w = fx.open();
    fx.searchSender(w, QStringLiteral("Smi"));
    // Retry looks for the file again, and as it is still missing the same box comes back; Cancel
    // ends it.
    fx.home.prompter.answer(PromptAnswer::Retry);
    fx.home.prompter.answer(PromptAnswer::Cancel);
    w->showRecordImage();
    const QString path = fx.home.path("gone.tif");
    QCOMPARE(fx.home.prompter.texts(), (QStringList{path + " file not found", path + " file not found"}));
    for (const ScriptedPrompter::Record &r : fx.home.prompter.records()) {
        QCOMPARE(r.title, QStringLiteral("Insert Disk"));
        QCOMPARE(r.icon, PromptIcon::Warning);
        QCOMPARE(r.buttons, PromptButtons::RetryCancel);
    }
    FrmImage *win = ImageWindows::of(&fx.master)->ActiveImageWindow();
    QVERIFY(win);
    // The image window opens but stays empty, and the missing file is not remembered as the last
    // image.
    QCOMPARE(win->ImageMan1()->ImagePath(), QString());
    QVERIFY(fx.home.state.imaging.LastImageFile.isEmpty());
}

void TestLitesearch::steppingPastEitherEndBeeps()
{
    Fixture fx;
    QCOMPARE(writeLetterPage(fx.home.path("a.tif"), QSize(400, 300)), QString());
    QCOMPARE(writeLetterPage(fx.home.path("b.tif"), QSize(400, 300)), QString());
    fx.makeLetters({{"Smith", "a.tif"}, {"Smithers", "b.tif"}});
    fx.home.state.preferences.FixedPath = fx.home.dir.path() + QLatin1Char('/');
    Litesearch *w = fx.open();
    // The rows are then 1 and 2 for the records and 3 for the empty one, starting at 1.
    fx.searchSender(w, QStringLiteral("Smi"));
    ImageWindows *images = ImageWindows::of(&fx.master);

    w->showPriorQueryImage();
    // Row 0 is the header, so stepping back from row 1 beeps and stays.
    QCOMPARE(fx.home.prompter.beeps(), 1);
    QCOMPARE(w->currentRow(), 1);

    w->showNextQueryImage();
    FrmImage *win = images->ActiveImageWindow();
    QVERIFY(win);
    QCOMPARE(win->ImageMan1()->ImagePath(), fx.home.path("b.tif"));
    // The empty last row: nothing new is loaded.
    w->showNextQueryImage();
    QCOMPARE(w->currentRow(), 3);
    QCOMPARE(win->ImageMan1()->ImagePath(), fx.home.path("b.tif"));
    QCOMPARE(fx.home.prompter.beeps(), 1);
    // Past the empty row there is nothing, so the second beep comes and the row stays at 3.
    w->showNextQueryImage();
    QCOMPARE(fx.home.prompter.beeps(), 2);
    QCOMPARE(w->currentRow(), 3);

    // Back from the empty row reaches the last record again.
    w->showPriorQueryImage();
    QCOMPARE(w->currentRow(), 2);
    QCOMPARE(fx.home.prompter.beeps(), 2);
    QCOMPARE(fx.home.prompter.texts(), QStringList{});
}

void TestLitesearch::queryButtonsLiveWithTheWindow()
{
    Fixture fx;
    QCOMPARE(writeLetterPage(fx.home.path("a.tif"), QSize(400, 300)), QString());
    fx.makeLetters({{"Smith", "a.tif"}, {"Smithers", "b.tif"}});
    fx.home.state.preferences.FixedPath = fx.home.dir.path() + QLatin1Char('/');
    // Registered but not yet opened: the buttons exist on the master window and have to be hidden.
    fx.registerWindows();
    QAction *prior = fx.master.action(QStringLiteral("tbrOpenPriorQuery"));
    QAction *next = fx.master.action(QStringLiteral("tbrOpenNextQuery"));
    QVERIFY(!prior->isVisible() && !next->isVisible());
    Litesearch *w = fx.open();
    QVERIFY(w);
    QVERIFY(prior->isVisible() && next->isVisible());

    // Button 8 from the first record: the second record, whose file is missing.
    fx.searchSender(w, QStringLiteral("Smi"));
    // b.tif is never written, so the step to the second record asks for it once.
    fx.home.prompter.answer(PromptAnswer::Cancel);
    next->trigger();
    QCOMPARE(w->currentRow(), 2);
    QCOMPARE(fx.home.prompter.texts(), QStringList{fx.home.path("b.tif") + " file not found"});
    prior->trigger();
    QCOMPARE(w->currentRow(), 1);
    // No beep and no further box: a.tif exists and loads after the cancelled step.
    QCOMPARE(ImageWindows::of(&fx.master)->ActiveImageWindow()->ImageMan1()->ImagePath(), fx.home.path("a.tif"));

    w->menuAction(QStringLiteral("E&xit"))->trigger();
    // The window may be deleted only after events have run, so the check is repeated until it is
    // gone.
    QTRY_VERIFY(!fx.master.findChild<Litesearch *>());
    QVERIFY(!prior->isVisible() && !next->isVisible());

    // Stepping without the window opens it with an empty grid and beeps.
    next->trigger();
    QVERIFY(fx.master.findChild<Litesearch *>());
    // The empty grid has just its empty row, so there is no next one. The count of 1 also shows
    // that the earlier steps did not beep.
    QCOMPARE(fx.home.prompter.beeps(), 1);
}

void TestLitesearch::toolbarHoverTextsAndMenus()
{
    Fixture fx;
    fx.makeLetters({{"Smith", "a.tif"}});
    Litesearch *w = fx.open();
    const QStringList hover{"Search (F8)", "Display image (F12)", "Clear all"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(w->thebutton(i)->objectName(), QStringLiteral("Thebutton(%1)").arg(i));
        sendMove(w->thebutton(i), QPoint(3, 3));
        QCOMPARE(w->yellowbox()->text(), hover.at(i));
        // The text has to go when the mouse leaves a button, whichever surface it reaches: the
        // window itself, the hover box or a label. Each round tries another of them.
        sendMove(i == 0 ? static_cast<QWidget *>(w) : i == 1 ? static_cast<QWidget *>(w->yellowbox())
                                                             : w->findChild<QLabel *>(QStringLiteral("Label1")),
            QPoint(2, 2));
        QCOMPARE(w->yellowbox()->text(), QString());
    }
    // Button and menu entry share one action, so they cannot differ in what they do or whether
    // they are enabled.
    QCOMPARE(w->thebutton(0)->action(), w->menuAction(QStringLiteral("&Search")));
    QCOMPARE(w->menuAction(QStringLiteral("&Search"))->shortcut(), QKeySequence(Qt::Key_F8));
    QCOMPARE(w->menuAction(QStringLiteral("Show &Image"))->shortcut(), QKeySequence(Qt::Key_F12));
    QVERIFY(w->menuAction(QStringLiteral("System Setup, &Preferences"))->isEnabled());
    QStringList captions;
    for (QMenu *m : w->childMenus())
        captions << m->title();
    QCOMPARE(captions, (QStringList{"&File", "&Setup", "&Help"}));
    // The names carry the index of each control, and findChild looks them up by exactly this text.
    for (const char *name : {"Fieldbox(2)", "Operatorbox(1)", "criteriabox(0)", "Andor(3)", "Selectbox", "Thegrid",
             "yellowbox", "Picture1"})
        QVERIFY2(w->findChild<QWidget *>(QString::fromLatin1(name)), name);
    QCOMPARE(w->findChild<QWidget *>(QStringLiteral("Andor(3)"))->parentWidget()->objectName(), QStringLiteral("Picture1"));
}

void TestLitesearch::closingDuringSearchStopsItFirst()
{
    Fixture fx;
    QList<std::pair<QString, QString>> letters;
    for (int i = 0; i < 4000; ++i)
        letters.append({QStringLiteral("Smith %1").arg(i), QStringLiteral("%1.tif").arg(i)});
    fx.makeLetters(letters);
    Litesearch *w = fx.open();
    // Turns null when the window is deleted, which a plain pointer would not show.
    QPointer<Litesearch> alive(w);
    fx.home.prompter.answer(PromptAnswer::Yes);
    bool closed = false;
    QTimer closer;
    closer.setInterval(0);
    connect(&closer, &QTimer::timeout, w, [&] {
        if (w->searching() && !closed) {
            // Set before close(), because the stop question may let the timer fire again while the
            // call is still going on.
            closed = true;
            // The parent is the frame in the master window's area, and closing that is what a user
            // does.
            w->parentWidget()->close();
        }
    });
    closer.start();
    fx.searchSender(w, QStringLiteral("Smith"));
    closer.stop();
    QVERIFY(closed);
    QCOMPARE(fx.home.prompter.texts(), QStringList{StopQuestion});
    // Gives a deletion that was merely put off the chance to happen, so that alive proves the
    // first close only stopped the search.
    QApplication::processEvents();
    QVERIFY(alive);
    QVERIFY(w->result()->recordCount() < 4000);
    // With no search running, the second close goes through without a question; the prompter has
    // no answer left for one.
    w->parentWidget()->close();
    QTRY_VERIFY(!alive);
}

void TestLitesearch::searchingAgainWhileRowsArriveStartsOver()
{
    Fixture fx;
    QList<std::pair<QString, QString>> letters;
    for (int i = 0; i < 4000; ++i)
        letters.append({QStringLiteral("Smith %1").arg(i), QStringLiteral("%1.tif").arg(i)});
    // Jones comes after all the Smiths, so the new search has to read the whole table to find it.
    letters.append({QStringLiteral("Jones"), QStringLiteral("jones.tif")});
    fx.makeLetters(letters);
    Litesearch *w = fx.open();
    // While the Smiths arrive, the user asks for Jones instead.
    bool asked = false;
    QTimer again;
    again.setInterval(0);
    connect(&again, &QTimer::timeout, w, [&] {
        if (w->searching() && !asked) {
            // Set before the trigger, so a timer event during the new search does not start
            // another one.
            asked = true;
            w->criteriabox(0)->setText(QStringLiteral("Jones"));
            w->menuAction(QStringLiteral("&Search"))->trigger();
        }
    });
    again.start();
    fx.searchSender(w, QStringLiteral("Smith"));
    again.stop();
    QVERIFY(asked);
    // The new search may still be going when searchSender returns, so wait for its end. A count of
    // 1 means that no Smith was left in the grid.
    QTRY_VERIFY(!w->searching() && w->result()->recordCount() == 1);
    QCOMPARE(rowTexts(w->result(), 0), (QStringList{"Jones", "jones.tif"}));
    QVERIFY(fx.home.prompter.records().isEmpty()); // no stop question for the replaced search
    QCOMPARE(fx.home.state.query.LastQuerySql.contains(QLatin1String("Jones")), true);
}

// Widgets need a full QApplication, unlike the tests of the statement alone.
QTEST_MAIN(TestLitesearch)
#include "test_litesearch.moc"

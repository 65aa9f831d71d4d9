/*
 * Browses image files and pages the way a user does, through menu actions, key clicks and window
 * calls, on files the tests write themselves. Each test builds its own Browsing, which joins
 * application state, master window, image windows and file browsing, and loads a file by way of
 * the shared imaging state. It then compares what the view shows with the window title, the shared
 * state and the prompter's record of boxes and beeps. Page numbers are zero-based in code and
 * one-based in titles and prompts. The document and page caches outlive a test, so they are
 * emptied before each one.
 */
#include "shell/ui/mdiform1.h"
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/imagingfixtures.h"
#include "imaging/pagecache.h"
#include "imaging/ui/filebrowsing.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/openfile.h"
#include "widgets/filelistbox.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>

// Lets a QVariant carry the optional answers of selectPageAsks through addColumn and QFETCH. The
// macro has to stand at global scope, before the first use of the type in a column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// One master window with file browsing over the image windows of a test home; every file is
// made in the home's directory "scans".
struct Browsing {
    // Declared before master because master is built from home.state. Members are destroyed in
    // reverse order, so the state also outlives the window that refers to it.
    TestHome home;
    MDIForm1 master{home.state};
    ImageWindows *images = nullptr;
    FileBrowsing *browsing = nullptr;
    QString dir;

    // The order matters: browsing is installed on the image windows, so they must exist first. The
    // last step opens an empty image window, which gives active() and view() something to return
    // even in a test that loads no file.
    Browsing()
    {
        home.prompter.acceptOkBoxes();
        images = new ImageWindows(home.state, master, &master);
        browsing = FileBrowsing::install(*images);
        master.followImageWindows(*images);
        master.resize(1100, 800);
        master.show();
        dir = home.path("scans");
        QDir().mkpath(dir);
        images->OpenNewImageWindow();
    }
    FrmImage *active() const { return images->ActiveImageWindow(); }
    ImageView *view() const { return active()->ImageMan1(); }
    // Only joins the path. The file need not exist, which lets priorSerialFile name a file that
    // was never made.
    QString file(const QString &name) const { return dir + u'/' + name; }
    // A two-colour file of `pages` pages, 400 x 300, or a bitmap for a .BMP name.
    QString make(const QString &name, int pages = 1)
    {
        const QString path = file(name);
        // The page count plays no part for a bitmap. For the other names each page gets its own
        // index as the last argument of bilevelPage, and the unequal sides let a quarter turn show
        // up in the size.
        if (name.endsWith(QLatin1String(".BMP"), Qt::CaseInsensitive)) {
            fixtures::bilevelPage(400, 300, 1).convertToFormat(QImage::Format_RGB32).save(path, "BMP");
            return path;
        }
        QList<fixtures::TiffPage> list;
        for (int i = 0; i < pages; ++i) {
            fixtures::TiffPage p;
            p.image = fixtures::bilevelPage(400, 300, i);
            list << p;
        }
        fixtures::writeTiff(path, list);
        return path;
    }
    void load(const QString &path)
    {
        // LoadImageIntoWindow takes no path, so the file to load must be in the shared state
        // before the call.
        home.state.imaging.ImageFileToOpen = path;
        images->LoadImageIntoWindow();
    }
    FileListBox *listing() const { return browsing->openWindow().fileList(); }
    QString shownName() const { return QFileInfo(view()->ImagePath()).fileName(); }
    bool waitForPage() const
    {
        // qWaitFor keeps the event loop running while it polls. It returns false if the view is
        // still busy after 10 seconds, so callers wrap it in QVERIFY.
        return QTest::qWaitFor([this] { return !view()->isBusy(); }, 10000);
    }
};

} // namespace

class TestBrowsingWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void listingWalk_data();
    void listingWalk();
    void priorSerialFile_data();
    void priorSerialFile();
    void rotatedPageMovesFromTheFile_data();
    void rotatedPageMovesFromTheFile();
    void pageEntriesFollowThePageShown_data();
    void pageEntriesFollowThePageShown();
    void selectPageAsks_data();
    void selectPageAsks();
    void selectPageFromTheList();
    void arrowsScrollByFifty();
    void nextPageIsReadyBeforeItIsAskedFor();
};

// Qt Test runs this before every test function and again for every data row. Without it, a page
// left by an earlier row could satisfy or spoil the cache checks in
// nextPageIsReadyBeforeItIsAskedFor.
void TestBrowsingWindow::init()
{
    DocumentCache::instance().clear();
    PageCache::instance().clear();
}

void TestBrowsingWindow::listingWalk_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("shown");
    // Steps and events pair up by position. The whole event list is compared at the end, so a step
    // with no matching event fails the row.
    QTest::addColumn<QStringList>("steps");
    // For each step: what it did (the file loaded or the warning shown), then the listing's
    // selected entry in brackets.
    QTest::addColumn<QStringList>("events");
    const QStringList abc{"A.TIF", "B.TIF", "C.TIF"};
    // The walk starts from the file shown, not from a selection. Even when the step ends in a
    // warning, the shown file becomes the selected entry.
    QTest::newRow("next from the last, nothing selected")
        << abc << "*.*"
        << "C.TIF" << QStringList{"next"} << QStringList{"warn End of File. [C.TIF]"};
    QTest::newRow("prior from the last, nothing selected")
        << abc << "*.*"
        << "C.TIF" << QStringList{"prior"} << QStringList{"load B.TIF [B.TIF]"};
    QTest::newRow("walk to the end")
        << abc << "*.*"
        << "A.TIF" << QStringList{"next", "next", "next"}
        << QStringList{"load B.TIF [B.TIF]", "load C.TIF [C.TIF]", "warn End of File. [C.TIF]"};
    // The warning at A.TIF does not lose the place: the following "next" goes on to B.TIF.
    QTest::newRow("walk back to the beginning")
        << abc << "*.*"
        << "B.TIF" << QStringList{"prior", "prior", "next"}
        << QStringList{"load A.TIF [A.TIF]", "warn Beginning of File. [A.TIF]", "load B.TIF [B.TIF]"};
    // SCAN.BMP is not in the filtered listing, so there is no place to count from and "next"
    // starts at the first entry. The second step then counts from A.TIF as usual.
    QTest::newRow("shown file outside the pattern")
        << QStringList{"A.TIF", "B.TIF", "SCAN.BMP"} << "*.tif"
        << "SCAN.BMP" << QStringList{"next", "next"}
        << QStringList{"load A.TIF [A.TIF]", "load B.TIF [B.TIF]"};
    // With the shown file unlisted there is nothing before it, so "prior" warns although A.TIF is
    // listed, and no entry gets selected.
    QTest::newRow("shown file outside the pattern, prior")
        << QStringList{"A.TIF", "SCAN.BMP"} << "*.tif"
        << "SCAN.BMP" << QStringList{"prior"}
        << QStringList{"warn Beginning of File. []"};
    QTest::newRow("nothing in the pattern")
        << QStringList{"SCAN.BMP"} << "*.tif"
        << "SCAN.BMP" << QStringList{"next"} << QStringList{"warn End of File. []"};
    // An empty name makes the test skip the load. Both directions then give the same warning, not
    // an end or beginning of file.
    QTest::newRow("no image shown")
        << abc << "*.*"
        << "" << QStringList{"next", "prior"}
        << QStringList{"warn No initial file selected. []", "warn No initial file selected. []"};
    QTest::newRow("listing differs in case")
        << QStringList{"a.tif", "b.tif"} << "*.*"
        << "a.tif" << QStringList{"next"} << QStringList{"load b.tif [b.tif]"};
}

void TestBrowsingWindow::listingWalk()
{
    QFETCH(QStringList, files);
    QFETCH(QString, pattern);
    QFETCH(QString, shown);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, events);
    Browsing b;
    for (const QString &f : files)
        b.make(f);
    b.listing()->setPattern(pattern);
    if (!shown.isEmpty())
        b.load(b.file(shown));
    QStringList seen;
    for (const QString &step : steps) {
        const QString before = b.view()->ImagePath();
        // Clears the boxes of earlier steps, so that any text found below belongs to this step.
        b.home.prompter.clear();
        if (step == QLatin1String("next"))
            b.images->openNextImageFile();
        else
            b.images->openPriorImageFile();
        const QStringList texts = b.home.prompter.texts();
        QString what;
        if (!texts.isEmpty()) {
            // Joining the texts makes a second, unexpected box part of the event, which then no
            // longer matches the row.
            what = QStringLiteral("warn ") + texts.join(u'|');
            QCOMPARE(b.view()->ImagePath(), before); // a warning loads nothing
        } else {
            what = QStringLiteral("load ") + b.shownName();
            // These files have one page each, so the title is the bare path with no page status
            // after it.
            QCOMPARE(b.active()->windowTitle(), b.view()->ImagePath());
            QCOMPARE(b.home.state.imaging.LastImageFile, b.view()->ImagePath());
        }
        seen << what + QStringLiteral(" [") + b.listing()->selectedName() + u']';
    }
    QCOMPARE(seen, events);
}

void TestBrowsingWindow::priorSerialFile_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("presses");
    // For each press: the file loaded or "beep"; then LastImageFile at the end.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("last");
    // The serial keeps its width when it loses a digit: 0010 becomes 0009, not 009.
    QTest::newRow("serial") << "DOC0010.TIF" << 1 << QStringList{"DOC0009.TIF"} << "DOC0009.TIF";
    QTest::newRow("letter after the serial") << "DOC0012A.TIF" << 1 << QStringList{"DOC0011A.TIF"} << "DOC0011A.TIF";
    QTest::newRow("over a gap") << "DOC0012.TIF" << 2 << QStringList{"beep", "DOC0010.TIF"} << "DOC0010.TIF";
    // The first press beeps for the missing DOC0000.TIF but leaves that name in LastImageFile. The
    // second press cannot count below zero, so it beeps again and the name stays.
    QTest::newRow("down to zero and no further")
        << "DOC0001.TIF" << 2 << QStringList{"beep", "beep"} << "DOC0000.TIF";
    QTest::newRow("no serial") << "NOTES.TIF" << 1 << QStringList{"beep"} << "NOTES.TIF";
}

void TestBrowsingWindow::priorSerialFile()
{
    QFETCH(QString, start);
    QFETCH(int, presses);
    QFETCH(QStringList, events);
    QFETCH(QString, last);
    Browsing b;
    // The set leaves out DOC0011.TIF and DOC0000.TIF on purpose for the gap and zero rows.
    // DOC0011A.TIF must not be taken for the missing DOC0011.TIF.
    for (const char *f : {"DOC0012.TIF", "DOC0012A.TIF", "DOC0011A.TIF", "DOC0009.TIF", "DOC0001.TIF", "NOTES.TIF"})
        b.make(QLatin1String(f));
    // Three pages, so that arriving at this file also shows a page status in the title, checked at
    // the end.
    b.make(QStringLiteral("DOC0010.TIF"), 3);
    b.load(b.file(start));
    QCOMPARE(b.home.state.imaging.LastImageFile, b.file(start));
    QAction *f4 = b.active()->action(QStringLiteral("mnuOpenPrior"));
    QVERIFY(f4->isEnabled());
    QCOMPARE(f4->shortcut(), QKeySequence(Qt::Key_F4));
    QStringList seen;
    for (int i = 0; i < presses; ++i) {
        const QString before = b.view()->ImagePath();
        // The beep count keeps growing over the presses, so each press is judged against the count
        // just before it.
        const int beeps = b.home.prompter.beeps();
        // A tag is planted before each press so that finding it empty after a load proves the load
        // cleared it. A press that beeps leaves the loop round before that check.
        b.view()->setTag(QStringLiteral("left by an earlier command"));
        f4->trigger();
        if (b.home.prompter.beeps() > beeps) {
            QCOMPARE(b.view()->ImagePath(), before);
            seen << QStringLiteral("beep");
            continue;
        }
        seen << b.shownName();
        QCOMPARE(b.active()->windowTitle(), b.view()->ImagePath() + b.home.state.imaging.PageStatusText);
        QCOMPARE(b.view()->tag(), QString());
        QCOMPARE(b.view()->FitMode(), int(ViewGeometry::Zoom));
    }
    QCOMPARE(seen, events);
    QCOMPARE(b.home.state.imaging.LastImageFile, b.file(last));
    QVERIFY(b.home.prompter.texts().isEmpty()); // only beeps, never a box
    if (last == QLatin1String("DOC0010.TIF"))
        QCOMPARE(b.active()->windowTitle(), b.file(last) + " Page 1 of 3");
}

void TestBrowsingWindow::rotatedPageMovesFromTheFile_data()
{
    // Columns first and second are the zero-based pages expected after one and two key presses,
    // starting from page 1 of a five-page file. Page Up reaches 0 and then stays there.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("menuMove"); // a View menu page move after the rotation, -1 for none
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << -1 << 2 << 3;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << -1 << 0 << 0;
    // The menu's moves leave the mark alone, so the key counts from the rotated page.
    QTest::newRow("Page Down after a menu move") << int(Qt::Key_PageDown) << 3 << 2 << 3;
}

void TestBrowsingWindow::rotatedPageMovesFromTheFile()
{
    QFETCH(int, key);
    QFETCH(int, menuMove);
    QFETCH(int, first);
    QFETCH(int, second);
    Browsing b;
    const QString path = b.make(QStringLiteral("FIVE.TIF"), 5);
    b.load(path);
    b.active()->movePage(1);
    // The page must be decoded before it can be turned, so the rotation waits for it.
    QVERIFY(b.waitForPage());
    // What a rotation leaves: the page turned on screen and its source in the tag.
    QVERIFY(b.view()->Rotate(Qt::black, 90));
    // The number at the end of the tag is the zero-based page that was rotated. The first key
    // press counts from it: page1 with Page Down gives 2, even when the menu has moved the view to
    // 3 in between.
    b.view()->setTag(path + "page1");
    QCOMPARE(b.view()->shownImage().size(), QSize(300, 400));
    if (menuMove >= 0) {
        b.active()->movePage(menuMove);
        QCOMPARE(b.view()->tag(), path + "page1");
    }

    // The page number and the cleared tag are checked at once, the image only after the wait,
    // because decoding may still be running when the key has been handled.
    QTest::keyClick(b.view(), Qt::Key(key));
    QCOMPARE(b.view()->CurrentPage(), first);
    QCOMPARE(b.view()->tag(), QString());
    QVERIFY(b.waitForPage());
    QCOMPARE(b.view()->shownImage().size(), QSize(400, 300)); // unrotated, from the file
    QCOMPARE(b.active()->windowTitle(), path + QStringLiteral(" Page %1 of 5").arg(first + 1));
    // The tag is gone by now, so this press counts from the page shown: 2 goes to 3.
    QTest::keyClick(b.view(), Qt::Key(key));
    QCOMPARE(b.view()->CurrentPage(), second);
    QCOMPARE(b.active()->windowTitle(), path + QStringLiteral(" Page %1 of 5").arg(second + 1));
}

void TestBrowsingWindow::pageEntriesFollowThePageShown_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("page");
    // Next and last are off on the last page, previous and first on the first page, and selecting
    // a page needs more than one page. Names must stand in the order of the entries list in the
    // test, since the lists are compared in order.
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("one page") << 1 << 0 << QStringList{};
    QTest::newRow("first of five") << 5 << 0 << QStringList{"mnuNextPage", "mnuLastPage", "mnuSelectPage"};
    QTest::newRow("middle of five")
        << 5 << 2 << QStringList{"mnuNextPage", "mnuPrevPage", "mnuFirstPage", "mnuLastPage", "mnuSelectPage"};
    QTest::newRow("last of five") << 5 << 4 << QStringList{"mnuPrevPage", "mnuFirstPage", "mnuSelectPage"};
}

void TestBrowsingWindow::pageEntriesFollowThePageShown()
{
    QFETCH(int, pages);
    QFETCH(int, page);
    QFETCH(QStringList, enabled);
    Browsing b;
    b.load(b.make(QStringLiteral("PAGES.TIF"), pages));
    b.active()->movePage(page);
    FrmImage *w = b.active();
    const QStringList entries{"mnuNextPage", "mnuPrevPage", "mnuFirstPage", "mnuLastPage", "mnuSelectPage"};
    auto enabledNow = [&] {
        QStringList seen;
        for (const QString &n : entries)
            if (w->action(n)->isEnabled())
                seen << n;
        return seen;
    };
    // The entries follow the page shown, so their keys work before the menu was ever opened;
    // opening it finds them the same.
    QCOMPARE(enabledNow(), enabled);
    w->viewMenuOpening();
    QCOMPARE(enabledNow(), enabled);
}

void TestBrowsingWindow::selectPageAsks_data()
{
    // Answers count from 1 and pages from 0, so "7" gives page 6. A refused answer leaves the view
    // on page 2, where the test starts, and an empty optional stands for a cancelled box.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<int>("page");
    QTest::newRow("seven") << std::optional<QString>("7") << 6;
    QTest::newRow("last") << std::optional<QString>("30") << 29;
    QTest::newRow("not a number") << std::optional<QString>("seven") << 2;
    QTest::newRow("past the end") << std::optional<QString>("31") << 2;
    QTest::newRow("cancel") << std::optional<QString>() << 2;
}

void TestBrowsingWindow::selectPageAsks()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(int, page);
    Browsing b;
    const QString path = b.make(QStringLiteral("THIRTY.TIF"), 30);
    b.load(path);
    b.active()->movePage(2);
    FrmImage *w = b.active();
    QAction *select = w->action(QStringLiteral("mnuSelectPage"));
    QVERIFY(select->isEnabled()); // F3 works before the View menu was opened
    QCOMPARE(select->shortcut(), QKeySequence(Qt::Key_F3));
    // The answer has to be queued before the trigger, because the input box is asked and answered
    // within that call.
    b.home.prompter.answerInput(answer);
    select->trigger();
    // Exactly one record: a refused answer such as "31" brings up neither a warning nor a second
    // question.
    QCOMPARE(b.home.prompter.records().size(), 1);
    QCOMPARE(b.home.prompter.records().first().kind, ScriptedPrompter::Record::Input);
    QCOMPARE(b.home.prompter.records().first().text, QStringLiteral("Enter page number 1 to  30"));
    QCOMPARE(b.view()->CurrentPage(), page);
    QCOMPARE(b.home.state.imaging.PageStatusText, QStringLiteral(" Page %1 of 30").arg(page + 1));
    QCOMPARE(w->windowTitle(), path + b.home.state.imaging.PageStatusText);
    QVERIFY(w->Pagelist()->isHidden());
}

void TestBrowsingWindow::selectPageFromTheList()
{
    Browsing b;
    const QString path = b.make(QStringLiteral("TWENTYFOUR.TIF"), 24);
    b.load(path);
    b.active()->movePage(2);
    FrmImage *w = b.active();
    QListWidget *list = w->Pagelist();
    // Scrolls first so that the row lies inside the visible part of the list. visualItemRect gives
    // viewport coordinates, which is why the click goes to the viewport and not to the list.
    auto choose = [&](int row) {
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    w->viewMenuOpening();
    w->action(QStringLiteral("mnuSelectPage"))->trigger();
    QVERIFY(b.home.prompter.records().isEmpty()); // no input box at 24 pages
    QVERIFY(list->isVisible());
    QVERIFY(list->hasFocus());
    // Row 0 is "(none)", so 24 pages make 25 rows and row n stands for page n. Choosing row 20
    // below therefore gives the zero-based page 19 and the title "Page 20 of 24".
    QCOMPARE(list->count(), 25);
    QCOMPARE(list->item(0)->text(), QStringLiteral("(none)"));
    QCOMPARE(list->item(24)->text(), QStringLiteral("Page 24"));
    // "(none)" only hides the list.
    choose(0);
    QVERIFY(list->isHidden());
    QCOMPARE(b.view()->CurrentPage(), 2);
    QCOMPARE(w->windowTitle(), path + " Page 3 of 24");

    w->action(QStringLiteral("mnuSelectPage"))->trigger();
    QCOMPARE(list->count(), 25); // filled afresh, not appended to
    choose(20);
    QVERIFY(list->isHidden());
    QCOMPARE(b.view()->CurrentPage(), 19);
    QCOMPARE(w->windowTitle(), path + " Page 20 of 24");
    QCOMPARE(b.home.state.imaging.PageStatusText, QStringLiteral(" Page 20 of 24"));
}

void TestBrowsingWindow::arrowsScrollByFifty()
{
    Browsing b;
    const QString path = b.file("BIG.TIF");
    // At 100% the page is far larger than the 1100 x 800 master window, so the few steps below
    // never reach the right or bottom edge.
    QList<fixtures::TiffPage> big{{fixtures::bilevelPage(3000, 3000, 1)}};
    QVERIFY(fixtures::writeTiff(path, big));
    b.home.state.imaging.CurrentMagnification = 100;
    b.load(path);
    QVERIFY(b.waitForPage());
    ImageView *v = b.view();
    struct Press {
        Qt::Key key;
        int x, y;
    };
    // Left and up stop at the edge; right and down always step.
    const Press presses[] = {{Qt::Key_Left, 0, 0}, {Qt::Key_Right, 50, 0}, {Qt::Key_Right, 100, 0},
        {Qt::Key_Left, 50, 0}, {Qt::Key_Down, 50, 50}, {Qt::Key_Up, 50, 0},
        {Qt::Key_Up, 50, 0}};
    for (const Press &p : presses) {
        QTest::keyClick(v, p.key);
        QCOMPARE(QPoint(v->ScrollX(), v->ScrollY()), QPoint(p.x, p.y));
    }
}

void TestBrowsingWindow::nextPageIsReadyBeforeItIsAskedFor()
{
    Browsing b;
    const QString path = b.make(QStringLiteral("THREE.TIF"), 3);
    b.load(path);
    QVERIFY(b.waitForPage());
    QString error;
    // The page cache is keyed by document id and page, so the id is fetched by opening the same
    // path through the document cache that the view's document comes from.
    const quint64 id = DocumentCache::instance().open(path, &error)->id();
    // The next page is read in the background, so the check is retried for a while instead of
    // being made once.
    QTRY_VERIFY(PageCache::instance().contains(id, 1));
    QVERIFY(!PageCache::instance().contains(id, 2)); // one page ahead, no more
    QTest::keyClick(b.view(), Qt::Key_PageDown);
    // Shown as the key is handled: no decode to wait for.
    QVERIFY(!b.view()->isBusy());
    QCOMPARE(b.view()->CurrentPage(), 1);
    // Showing page 1 sets off the same reading ahead, now for page 2, which was not in the cache
    // before the key press.
    QTRY_VERIFY(PageCache::instance().contains(id, 2));
}

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code must be included below
// the class, or the link fails for want of the meta-object.
QTEST_MAIN(TestBrowsingWindow)
#include "test_browsingwindow.moc"

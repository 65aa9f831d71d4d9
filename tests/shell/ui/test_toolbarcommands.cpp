// The master toolbar of the real program: the imaging button follows the window in front, the
// zoom buttons act on the view or its magnifier, and the page buttons undo a rotation first.
#include "shell/startup.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/windowregistry.h"
#include "common/appstate.h"
#include "data/database.h"
#include "imaging/imagewriter.h"
#include "imaging/viewgeometry.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/imagewindows.h"
#include "indexing/ui/editform.h"
#include "query/ui/litesearch.h"
#include "widgets/picturebutton.h"
#include "widgets/windowswitcher.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// The master with every window registered, over a Letters table whose records name two
// letters of the home directory by their names below the fixed path.
struct Toolbar {
    TestHome home;
    MDIForm1 master{home.state};
    ImageWindows *images = nullptr;
    int openWindowRuns = 0;
    QString chosenInOpenWindow;

    Toolbar()
    {
        for (const char *name : {"a.tif", "b.tif", "chosen.tif"})
            if (!writeLetterPage(home.path(QLatin1String(name)), QSize(400, 300)).isEmpty())
                qFatal("cannot write %s", name);
        {
            auto db = Database::CreateDatabase(home.path("letters.db"), "Letters",
                {{"Sender", FieldType::Text, 40, {}},
                    {"Imagefile", FieldType::Text, 128, {}}});
            auto rs = db->openRecordset("Letters");
            for (const auto &[sender, file] : {std::pair{"Smith", "a.tif"}, std::pair{"Smithers", "b.tif"}}) {
                rs->AddNew();
                rs->setValue("Sender", QString::fromLatin1(sender));
                rs->setValue("Imagefile", QString::fromLatin1(file));
                rs->Update();
            }
        }
        home.writeIni(QStringLiteral("[Database]\nDatabase=%1\nTable=Letters\n").arg(home.path("letters.db")).toUtf8());
        RegisterMainWindows(master);
        master.load(StartupEnvironment{});
        home.state.preferences.FixedPath = home.dir.path() + QLatin1Char('/');
        master.resize(1200, 900);
        master.show();
        images = ImageWindows::of(&master);
        // The Open window, answered as a user choosing a file would.
        images->runOpenWindow = [this] {
            ++openWindowRuns;
            home.state.imaging.ImageFileToOpen = chosenInOpenWindow;
        };
        chosenInOpenWindow = home.path("chosen.tif");
    }

    ~Toolbar()
    {
        for (QMdiSubWindow *sub : master.mdiArea()->subWindowList())
            delete sub;
    }

    PictureButton *button(int i) const
    {
        return master.findChild<PictureButton *>(QStringLiteral("Thebutton(%1)").arg(i));
    }
    // A completed click, as the user makes it.
    void click(int i) const { QTest::mouseClick(button(i), Qt::LeftButton, {}, QPoint(4, 4)); }

    FrmImage *active() const { return images->ActiveImageWindow(); }
    QString shownPath() const { return active() ? active()->ImageMan1()->ImagePath() : QString(); }

    // Opens a file of the home directory the way a record names it.
    FrmImage *openImage(const QString &name)
    {
        images->LocateImageFile(name);
        // The page itself is decoded after the load returns.
        if (active())
            (void)QTest::qWaitFor([this] { return !active()->ImageMan1()->shownImage().isNull(); }, 3000);
        return active();
    }
};

} // namespace

class TestToolbarCommands : public QObject {
    Q_OBJECT
private slots:
    void imagingButtonFollowsWindowInFront_data();
    void imagingButtonFollowsWindowInFront();
    void imagingMenuEntryKeepsAskingForFile();
    void zoomStepButtons_data();
    void zoomStepButtons();
    void zoomInButton_data();
    void zoomInButton();
    void imageButtonsWithoutImageWindow();
    void nextPageOnRotatedPage();
    void tooltipsCarryHoverText();
    void imagingButtonWaitsForImageWindows();
    void hoverRestartsTimer();
};

void TestToolbarCommands::imagingButtonFollowsWindowInFront_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("openWindowRuns");
    QTest::newRow("no window") << ""
                               << "chosen.tif" << 1;
    QTest::newRow("image window") << "image"
                                  << "chosen.tif" << 1;
    QTest::newRow("entry window: its image path entry") << "edit"
                                                        << "a.tif" << 0;
    QTest::newRow("query window: the row under the cursor") << "query"
                                                            << "b.tif" << 0;
}

void TestToolbarCommands::imagingButtonFollowsWindowInFront()
{
    QFETCH(QString, front);
    QFETCH(QString, shown);
    QFETCH(int, openWindowRuns);
    Toolbar tb;
    FrmImage *imageWindow = nullptr;
    if (front == "image") {
        imageWindow = tb.openImage("b.tif");
        QVERIFY(imageWindow);
    } else if (front == "edit") {
        QVERIFY(tb.master.switcher().show(MainTarget::DataEdit));
        auto *form = tb.master.findChild<Editform *>();
        QVERIFY(form);
        form->firstRecord();
        QCOMPARE(form->imagefileEntry()->text(), QStringLiteral("a.tif"));
        QCOMPARE(tb.master.mdiArea()->currentSubWindow()->widget(), form);
    } else if (front == "query") {
        QVERIFY(tb.master.switcher().show(MainTarget::Query));
        auto *query = tb.master.findChild<Litesearch *>();
        QVERIFY(query);
        query->fieldbox(0)->setCurrentIndex(0);
        query->operatorbox(0)->setCurrentIndex(1);
        query->criteriabox(0)->setText(QStringLiteral("Smi"));
        query->selectbox()->item(0)->setSelected(true);
        query->menuAction(QStringLiteral("&Search"))->trigger();
        QCOMPARE(query->gridRowCount(), 4);
        query->setCurrentCell(2, 0);
        QCOMPARE(tb.master.mdiArea()->currentSubWindow()->widget(), query);
    }
    tb.click(3);
    QCOMPARE(tb.openWindowRuns, openWindowRuns);
    QVERIFY(tb.active());
    QCOMPARE(tb.shownPath(), tb.home.path(shown));
    if (openWindowRuns)
        QCOMPARE(tb.active(), tb.images->defaultWindow());
    else
        QVERIFY(tb.active() != tb.images->defaultWindow());
    if (front == "query")
        QCOMPARE(tb.active()->windowTitle(), QStringLiteral("Smithers"));
    QVERIFY(tb.home.prompter.records().isEmpty());
}

void TestToolbarCommands::imagingMenuEntryKeepsAskingForFile()
{
    // The button has a command of its own; F12 of the master's File menu still goes to the
    // default window and the Open window, whatever window is in front.
    Toolbar tb;
    QAction *button = tb.button(3)->action();
    QAction *entry = tb.master.action("mnuImaging");
    QVERIFY(button && entry && button != entry);
    QCOMPARE(entry->shortcut(), QKeySequence(Qt::Key_F12));
    QVERIFY(button->shortcut().isEmpty());
    QVERIFY(tb.master.switcher().show(MainTarget::DataEdit));
    tb.master.findChild<Editform *>()->nextRecord();
    entry->trigger();
    QCOMPARE(tb.openWindowRuns, 1);
    QCOMPARE(tb.shownPath(), tb.home.path("chosen.tif"));
}

void TestToolbarCommands::zoomStepButtons_data()
{
    QTest::addColumn<bool>("onOverlay");
    QTest::addColumn<int>("button");
    QTest::addColumn<double>("percent");
    QTest::newRow("+25% on the view") << false << 15 << 60.0;
    QTest::newRow("-20% on the view") << false << 16 << 38.4;
    QTest::newRow("+25% on the magnifier") << true << 15 << 60.0;
    QTest::newRow("-20% on the magnifier") << true << 16 << 38.4;
}

void TestToolbarCommands::zoomStepButtons()
{
    QFETCH(bool, onOverlay);
    QFETCH(int, button);
    QFETCH(double, percent);
    Toolbar tb;
    tb.home.state.imaging.CurrentMagnification = 48;
    FrmImage *w = tb.openImage("a.tif");
    QVERIFY(w);
    ImageView *view = w->ImageMan1();
    ImageView *overlay = w->ImageMan2();
    view->setFitMode(ViewGeometry::Zoom);
    view->setZoomPercent(48);
    view->Display();
    if (onOverlay) {
        // A rectangle drawn with the magnifier armed brings the overlay up.
        tb.click(14);
        w->selectionFinished(20, 20, 120, 100);
        QTRY_VERIFY(overlay->isVisible());
        overlay->setZoomPercent(48);
    }
    ImageView *target = onOverlay ? overlay : view;
    ImageView *other = onOverlay ? view : overlay;
    const double otherBefore = other->ZoomPercent();
    tb.click(button);
    QVERIFY2(qFuzzyCompare(target->ZoomPercent(), percent), qPrintable(QString::number(target->ZoomPercent())));
    QCOMPARE(other->ZoomPercent(), otherBefore);
    // The set magnification stays for the next page or file.
    QCOMPARE(tb.home.state.imaging.CurrentMagnification, 48);
    // A second step starts from the rounded value: 60 -> 75, 38.4 -> 38 * 0.8.
    tb.click(button);
    const double again = std::nearbyint(percent) * (button == 15 ? 1.25 : 0.8);
    QVERIFY2(qFuzzyCompare(target->ZoomPercent(), again), qPrintable(QString::number(target->ZoomPercent())));
}

void TestToolbarCommands::zoomInButton_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("armed");
    QTest::newRow("nothing armed: arms the magnifier") << "" << true;
    QTest::newRow("magnifier armed: disarms") << "zoom" << false;
    QTest::newRow("copy selection armed: disarms") << "copy" << false;
    QTest::newRow("magnifier showing: hides it") << "overlay" << false;
    QTest::newRow("drawing: nothing happens") << "drawing" << false;
}

void TestToolbarCommands::zoomInButton()
{
    QFETCH(QString, before);
    QFETCH(bool, armed);
    Toolbar tb;
    AppState &s = tb.home.state;
    FrmImage *w = tb.openImage("a.tif");
    QVERIFY(w);
    ImageView *view = w->ImageMan1();
    QAction *menuZoom = w->action("mnuZoom");
    QVERIFY(menuZoom);
    if (before == "zoom") {
        menuZoom->trigger();
        QCOMPARE(view->ViewPointer(), 2);
    } else if (before == "copy") {
        // What the copy command leaves while it waits for its rectangle.
        s.imaging.PendingImageAction = ImageAction::Copy;
        view->setSelectionEnabled(true);
        view->setViewPointer(2);
    } else if (before == "overlay") {
        // The page at full size from the top left, so that the rectangle lies on it.
        view->setFitMode(ViewGeometry::Zoom);
        view->setZoomPercent(100);
        view->Display();
        menuZoom->trigger();
        w->selectionFinished(20, 20, 120, 100);
        QTRY_VERIFY(w->ImageMan2()->isVisible());
    } else if (before == "drawing") {
        const QString eps = tb.home.path("drawing.eps");
        QFile f(eps);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n%%EndComments\n");
        f.close();
        w = tb.openImage("drawing.eps");
        view = w->ImageMan1();
        QCOMPARE(view->ImageKind(), 1);
    }
    const bool checkMark = menuZoom->isChecked();
    tb.click(14);
    QCOMPARE(s.imaging.PendingImageAction, armed ? ImageAction::Zoom : ImageAction::None);
    QCOMPARE(view->SelectionEnabled(), armed);
    QCOMPARE(view->ViewPointer(), armed ? 2 : 0);
    QVERIFY(!w->ImageMan2()->isVisible());
    // Unlike the menu entry, the button leaves the entry's check mark as it was.
    QCOMPARE(w->action("mnuZoom")->isChecked(), checkMark);
    if (armed) {
        // Clicked again, the button takes the selection back.
        tb.click(14);
        QCOMPARE(s.imaging.PendingImageAction, ImageAction::None);
        QCOMPARE(view->ViewPointer(), 0);
        QVERIFY(!view->SelectionEnabled());
    }
}

void TestToolbarCommands::imageButtonsWithoutImageWindow()
{
    // The zoom buttons are there before any image window, and stay after the last one closed:
    // they then do nothing at all. Open New Image still opens a file, in the window it shows
    // again.
    Toolbar tb;
    for (int i : {14, 15, 16}) {
        QVERIFY(tb.button(i)->isVisibleTo(&tb.master));
        tb.click(i);
    }
    QCOMPARE(tb.home.state.imaging.PendingImageAction, ImageAction::None);
    QVERIFY(tb.images->openWindows().isEmpty());
    FrmImage *w = tb.openImage("a.tif");
    QVERIFY(w);
    w->frame()->close();
    QVERIFY(tb.button(4)->isVisibleTo(&tb.master));
    for (int i : {14, 15, 16})
        tb.click(i);
    QCOMPARE(tb.home.state.imaging.PendingImageAction, ImageAction::None);
    QVERIFY(w->frame()->isHidden());
    // The Open window cancelled: nothing opens.
    tb.chosenInOpenWindow.clear();
    tb.click(4);
    QCOMPARE(tb.openWindowRuns, 1);
    QVERIFY(tb.images->openWindows().isEmpty());
    tb.chosenInOpenWindow = tb.home.path("chosen.tif");
    tb.click(4);
    QCOMPARE(tb.openWindowRuns, 2);
    QVERIFY(tb.active() && !tb.active()->frame()->isHidden());
    QCOMPARE(tb.shownPath(), tb.home.path("chosen.tif"));
    QVERIFY(tb.home.prompter.records().isEmpty());
}

void TestToolbarCommands::nextPageOnRotatedPage()
{
    Toolbar tb;
    const QString book = tb.home.path("book.tif");
    QCOMPARE(writeLetterPage(book), QString());
    for (int i = 0; i < 2; ++i) {
        QImage page(850, 1100, QImage::Format_Mono);
        page.fill(0);
        SaveSettings append;
        append.AppendPage = 1;
        QString error;
        QVERIFY2(SaveFile(page, book, append, &error), qPrintable(error));
    }
    FrmImage *w = tb.openImage("book.tif");
    QVERIFY(w);
    ImageView *view = w->ImageMan1();
    QVERIFY(tb.button(12)->isVisibleTo(&tb.master));
    tb.click(12);
    QCOMPARE(view->CurrentPage(), 1);
    w->rotateImage(90);
    QVERIFY(!view->tag().trimmed().isEmpty());
    // The rotated page goes back to the file as it is on disk, then one page on.
    tb.click(12);
    QCOMPARE(view->ImagePath(), book);
    QCOMPARE(view->CurrentPage(), 2);
    QCOMPARE(view->tag(), QString());
    // The caption keeps the file name and takes the new page's status.
    QVERIFY2(w->windowTitle().endsWith(QLatin1String("book.tif Page 3 of 3")), qPrintable(w->windowTitle()));
    tb.click(10);
    QCOMPARE(view->CurrentPage(), 0);
    tb.click(13);
    QCOMPARE(view->CurrentPage(), 2);
    tb.click(11);
    QCOMPARE(view->CurrentPage(), 1);
}

void TestToolbarCommands::tooltipsCarryHoverText()
{
    Toolbar tb;
    for (int i = 0; i < 17; ++i) {
        PictureButton *b = tb.button(i);
        QCOMPARE(b->toolTip(), b->hoverText());
    }
    QCOMPARE(tb.button(3)->toolTip(), QStringLiteral("Imaging Window"));
    QCOMPARE(tb.button(16)->toolTip(), QStringLiteral("Zoom -20%"));
}

void TestToolbarCommands::imagingButtonWaitsForImageWindows()
{
    // Without the image windows behind it the button looks unavailable instead of doing nothing.
    TestHome home;
    home.prompter.acceptOkBoxes();
    MDIForm1 master(home.state);
    master.load(StartupEnvironment{});
    auto *b = master.findChild<PictureButton *>(QStringLiteral("Thebutton(3)"));
    QVERIFY(b && b->isVisibleTo(&master));
    QVERIFY(!b->isEnabled());
    RegisterMainWindows(master);
    QVERIFY(b->isEnabled());
}

void TestToolbarCommands::hoverRestartsTimer()
{
    // Each move over a button gives its text the full 1.44 s again, so the text stays while
    // the pointer keeps moving over the buttons.
    Toolbar tb;
    tb.openImage("a.tif");
    PictureButton *b = tb.button(9);
    QVERIFY(b->isVisibleTo(&tb.master));
    // Stopped, the timer shows whether the move starts it afresh rather than leaving it be.
    tb.master.timer1()->stop();
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(b, &move);
    QCOMPARE(tb.master.helpbox()->text(), QStringLiteral("Print Image"));
    QVERIFY(tb.master.timer1()->isActive());
    QVERIFY(tb.master.timer1()->remainingTime() > 1300);
    QTRY_VERIFY_WITH_TIMEOUT(tb.master.helpbox()->text().isEmpty(), 3000);
}

QTEST_MAIN(TestToolbarCommands)
#include "test_toolbarcommands.moc"

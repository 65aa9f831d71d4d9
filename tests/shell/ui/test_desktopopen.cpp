/*
 * Checks both ways that image files reach the program from the desktop, by driving a master window
 * and then asking its ImageWindows which windows are open and what each one holds. The window
 * tests share one path: a TestHome supplies paths and program state, a Desktop is built on that
 * state, and files go in through openFiles or dragAndDrop. The home has to be declared before the
 * Desktop, because the master window works on the home's state until it is destroyed. The argument
 * test needs no window at all.
 */
#include "shell/startup.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/windowregistry.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagefiledrops.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/imagewindows.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMdiSubWindow>
#include <QMdiArea>
#include <QMimeData>
#include <QStyle>
#include <QTest>
#include <QUrl>

#include <memory>

// Image files handed over by the desktop: named on the command line or dropped from a file
// manager.
class TestDesktopOpen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row it added.
    void fileArguments_data();
    void fileArguments();
    void commandLineFilesOpenInTheirOwnWindows();
    void filesOpenedTogetherStandCascaded_data();
    void filesOpenedTogetherStandCascaded();
    void unreadableFileShowsItsReason();
    void dropOntoImageWindowLoadsIntoIt();
    void dropOntoMasterOpensLikeTheCommandLine();
    void dropWithoutLocalFilesIsRefused();
};

namespace {

// A master window brought up as at program start. images is only looked up from the master, so
// nothing here deletes it, and it must not be used after the Desktop is gone.
struct Desktop {
    explicit Desktop(TestHome &home)
        : master(home.state)
    {
        // Registration comes before load, because load may already open a start window and can
        // only reach windows that are registered by then.
        RegisterMainWindows(master);
        // A home without a database says so at start-up in a box with only OK; that box is
        // not what is tested, and any other box (Insert Disk) still fails the test.
        home.prompter.acceptOkBoxes();
        master.load(StartupEnvironment{});
        // A fixed size gives the cascade test an area in which the corners of several windows,
        // each set further down and right, still fit.
        master.resize(1200, 900);
        master.show();
        images = ImageWindows::of(&master);
    }
    MDIForm1 master;
    ImageWindows *images = nullptr;
};

// The caller owns the returned object. Drag and drop events only borrow their data, so callers
// hold it in a unique_ptr that lives past dragAndDrop.
QMimeData *fileDrag(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

// Sends the drag's enter and drop to the widget, as the window system would; the drop's
// acceptance.
bool dragAndDrop(QWidget *target, QMimeData *data)
{
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Qt creates drag events as ignored, so an accepted one means that a widget agreed to take the
    // data. After a refused enter a window system sends no drop, so the answer is already no.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Sorted, so that a comparison does not depend on the order in which openWindows lists the
// windows. The expected list must therefore be given in sorted order too.
QStringList captions(ImageWindows *images)
{
    QStringList out;
    for (FrmImage *w : images->openWindows())
        out << w->windowTitle();
    out.sort();
    return out;
}

} // namespace

void TestDesktopOpen::fileArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("files");
    const QString prog = QStringLiteral("papyrion");
    // The first argument is the program's own name and never counts as a file.
    QTest::newRow("none") << QStringList{prog} << QStringList{};
    QTest::newRow("absolute kept") << QStringList{prog, "/scans/a.tif", "/scans/b.gif"}
                                   << QStringList{"/scans/a.tif", "/scans/b.gif"};
    // Relative names are resolved against the directory given and tidied: from /work/in,
    // ../x/b.pcx goes up to /work and becomes /work/x/b.pcx.
    QTest::newRow("relative made absolute") << QStringList{prog, "a.tif", "../x/b.pcx"}
                                            << QStringList{"/work/in/a.tif", "/work/x/b.pcx"};
    // Options are skipped wherever they stand and do not swallow the argument after them: a.tif
    // follows --demo and is still a file.
    QTest::newRow("options are not files") << QStringList{prog, "--demo", "a.tif", "-style", "--write-settings"}
                                           << QStringList{"/work/in/a.tif"};
    // The -- itself is dropped; what follows is taken as a name even with a leading dash, and made
    // absolute like any other.
    QTest::newRow("after -- everything is a file") << QStringList{prog, "--", "-odd.tif", "--x"}
                                                   << QStringList{"/work/in/-odd.tif", "/work/in/--x"};
    // Resolved like the others, an empty argument would end up as the working directory itself, so
    // it has to be left out.
    QTest::newRow("empty argument skipped") << QStringList{prog, "", "a.tif"} << QStringList{"/work/in/a.tif"};
}

void TestDesktopOpen::fileArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, files);
    // The working directory is passed in, so the result does not depend on where the test is
    // started, and the files in the rows are names only.
    QCOMPARE(imageFileArguments(args, QStringLiteral("/work/in")), files);
}

void TestDesktopOpen::commandLineFilesOpenInTheirOwnWindows()
{
    TestHome home;
    const QString first = home.path("first letter.tif");
    const QString second = home.path("second letter.gif");
    // writeLetterPage returns an error text that is empty on success, so a failed comparison
    // prints the reason.
    QCOMPARE(writeLetterPage(first), QString());
    QCOMPARE(writeLetterPage(second), QString());
    Desktop d(home);

    d.images->openFiles({first, second});
    QCOMPARE(d.images->openWindows().size(), 2);
    // Each caption is the full path of its file, and first sorts before second just as captions
    // returns them.
    QCOMPARE(captions(d.images), (QStringList{first, second}));
    // The first goes into the default window, the second into a window of its own.
    QVERIFY(d.images->defaultWindow());
    QCOMPARE(d.images->defaultWindow()->ImageMan1()->ImagePath(), first);
    // The file opened last is left active, and its path is also the one remembered as
    // LastImageFile.
    QCOMPARE(d.images->ActiveImageWindow()->ImageMan1()->ImagePath(), second);
    QVERIFY(d.images->ActiveImageWindow() != d.images->defaultWindow());
    QCOMPARE(home.state.imaging.LastImageFile, second);
    // The start without a database may have put up boxes of its own, so the test does not ask for
    // none, only that none of them mentions these files.
    for (const QString &text : home.prompter.texts())
        QVERIFY2(!text.contains(first) && !text.contains(second), qPrintable(text));
}

// Several files opened at once do not hide each other: each window stands a title bar down
// and right of the one before it, at its own size, so every caption can be seen and clicked.
void TestDesktopOpen::filesOpenedTogetherStandCascaded_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("command line") << false;
    QTest::newRow("dropped onto an image window") << true;
}

void TestDesktopOpen::filesOpenedTogetherStandCascaded()
{
    QFETCH(bool, dropped);
    TestHome home;
    QStringList files;
    for (const char *name : {"a.tif", "b.tif", "c.tif", "d.tif"}) {
        files << home.path(QLatin1String(name));
        QCOMPARE(writeLetterPage(files.last()), QString());
    }
    Desktop d(home);
    QList<QMdiSubWindow *> frames;
    if (dropped) {
        // The default window is opened with a.tif so that there is an image window to drop onto.
        // The other three files are then dropped: b.tif replaces a.tif in it, and c.tif and d.tif
        // get new windows.
        d.images->openFiles({files.first()});
        FrmImage *target = d.images->defaultWindow();
        std::unique_ptr<QMimeData> data(fileDrag(files.mid(1)));
        QVERIFY(dragAndDrop(target, data.get()));
        // a.tif is no longer shown anywhere, so only the three dropped files are looked for below.
        files = files.mid(1);
    } else {
        d.images->openFiles(files);
    }
    // In the order the files were named.
    for (const QString &f : files)
        for (FrmImage *w : d.images->openWindows())
            if (w->ImageMan1()->ImagePath() == f)
                frames << static_cast<QMdiSubWindow *>(w->frame());
    // A file that no window shows, or that two windows show, makes the counts differ. This also
    // guards the first() and last() calls that follow.
    QCOMPARE(frames.size(), files.size());
    // The height is asked of the frame's own style, since it differs from style to style.
    const int titleBar = frames.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frames.first());
    const QRect area = d.master.mdiArea()->viewport()->rect();
    for (qsizetype i = 1; i < frames.size(); ++i) {
        const QRect before = frames[i - 1]->geometry();
        const QRect now = frames[i]->geometry();
        // Down, the step must be at least a title bar, so that the earlier caption stays
        // uncovered; to the right, any step will do. With a bar of 24, a window at y 0 requires
        // the next at y 24 or more.
        QVERIFY2(now.y() - before.y() >= titleBar && now.x() > before.x(),
            qPrintable(QStringLiteral("window %1 at %2,%3 after %4,%5").arg(i).arg(now.x()).arg(now.y()).arg(before.x()).arg(before.y())));
        QCOMPARE(now.size(), before.size());
        // Only the corner has to lie inside the visible area; a window may reach beyond the right
        // or bottom edge.
        QVERIFY(area.contains(now.topLeft()));
    }
    // The last one named is in front.
    QCOMPARE(d.master.mdiArea()->activeSubWindow(), frames.last());
}

// Covers two kinds of failure in one call: a path where no file exists, and a file that exists but
// holds no image. The first must not keep the second from being opened.
void TestDesktopOpen::unreadableFileShowsItsReason()
{
    TestHome home;
    const QString missing = home.path("gone.tif");
    const QString junk = home.path("junk.tif");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not an image");
    // Closing flushes the text to disk, so the program reads the junk and not an empty file.
    f.close();
    Desktop d(home);

    d.images->openFiles({missing, junk});
    QCOMPARE(d.images->openWindows().size(), 2);
    // No box: each window keeps the name in its caption and shows the reason in its view.
    QCOMPARE(captions(d.images), (QStringList{missing, junk}));
    for (FrmImage *w : d.images->openWindows()) {
        // An empty ImagePath means no image was loaded; the name the user asked for survives only
        // in the caption.
        QVERIFY(w->ImageMan1()->ImagePath().isEmpty());
        QVERIFY2(!w->ImageMan1()->failureText().isEmpty(), qPrintable(w->windowTitle()));
    }
}

void TestDesktopOpen::dropOntoImageWindowLoadsIntoIt()
{
    TestHome home;
    const QString a = home.path("a.tif");
    const QString b = home.path("b.tif");
    const QString c = home.path("c.bmp");
    QCOMPARE(writeLetterPage(a), QString());
    QCOMPARE(writeLetterPage(b), QString());
    QCOMPARE(writeLetterPage(c), QString());
    Desktop d(home);
    d.images->openFiles({a});
    // The second window opens empty and becomes the active one, which leaves the default window
    // with a.tif inactive.
    d.images->OpenNewImageWindow();
    FrmImage *other = d.images->ActiveImageWindow();
    FrmImage *target = d.images->defaultWindow();
    QVERIFY(other && target && other != target);

    // Dropped onto the (inactive) default window: it goes there, not into the active one.
    std::unique_ptr<QMimeData> data(fileDrag({b}));
    QVERIFY(dragAndDrop(target, data.get()));
    QCOMPARE(target->ImageMan1()->ImagePath(), b);
    QCOMPARE(target->windowTitle(), b);
    QVERIFY(other->ImageMan1()->ImagePath().isEmpty());
    // The drop also brings its target to the front.
    QCOMPARE(d.images->ActiveImageWindow(), target);

    // Two files onto the other window: the first into it, the second into a new window.
    data.reset(fileDrag({c, a}));
    // The default window holds b.tif by now, so a.tif is shown nowhere and has to get a third
    // window, which becomes the active one.
    QVERIFY(dragAndDrop(other, data.get()));
    QCOMPARE(other->ImageMan1()->ImagePath(), c);
    QCOMPARE(d.images->openWindows().size(), 3);
    QCOMPARE(d.images->ActiveImageWindow()->ImageMan1()->ImagePath(), a);
}

void TestDesktopOpen::dropOntoMasterOpensLikeTheCommandLine()
{
    TestHome home;
    const QString a = home.path("a.tif");
    const QString b = home.path("b.tif");
    QCOMPARE(writeLetterPage(a), QString());
    QCOMPARE(writeLetterPage(b), QString());
    Desktop d(home);
    // With no image window open beforehand, the two counted after the drop can only come from it.
    QCOMPARE(d.images->openWindows().size(), 0);

    std::unique_ptr<QMimeData> data(fileDrag({a, b}));
    // The drop goes to the master window itself, not to a window inside it.
    QVERIFY(dragAndDrop(&d.master, data.get()));
    QCOMPARE(d.images->openWindows().size(), 2);
    QCOMPARE(d.images->defaultWindow()->ImageMan1()->ImagePath(), a);
    QCOMPARE(captions(d.images), (QStringList{a, b}));
}

void TestDesktopOpen::dropWithoutLocalFilesIsRefused()
{
    TestHome home;
    Desktop d(home);
    QMimeData text;
    // A path given as plain text is not a list of URLs, so it does not count as a file even though
    // it looks like one.
    text.setText(QStringLiteral("/tmp/a.tif"));
    QVERIFY(!dragAndDrop(&d.master, &text));
    QMimeData remote;
    // One URL is not local and the other names a directory, so neither is a file that could be
    // opened.
    remote.setUrls({QUrl(QStringLiteral("https://example.org/a.tif")), QUrl::fromLocalFile(home.dir.path())});
    QVERIFY(!dragAndDrop(&d.master, &remote));
    QCOMPARE(d.images->openWindows().size(), 0);
    // Asks the filter directly as well: the refusal comes from an empty list of files, not merely
    // from the place of the drop.
    QCOMPARE(ImageFileDrops::droppedFiles(&remote), QStringList());
}

// QTEST_MAIN supplies main with a QApplication. The .moc include after it is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDesktopOpen)
#include "test_desktopopen.moc"

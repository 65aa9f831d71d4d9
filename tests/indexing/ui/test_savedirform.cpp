/*
 * Drives the directory window and the entry window together through real clicks, signals and focus
 * changes, then compares widgets, shared program state and the settings file. A fixture builds a
 * temporary home, a database and a master window, and opens the entry window in it; the tests open
 * the directory window from there. Browsing writes the document directory into the shared state at
 * once, while the chosen format, the entry window's labels and the settings file follow on OK. To
 * check what is remembered, a test deletes the entry window's frame and opens it again, so the
 * values pass through a fresh load.
 */
#include "shell/startup.h"
#include "common/settings.h"
#include "shell/ui/mdiform1.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/windowswitcher.h"
#include "data/database.h"
#include "indexing/ui/editform.h"
#include "indexing/ui/savedirform.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// The entry window in a master of its own, with its document directory taken from the settings.
struct Fixture {
    // Must stay declared before master: members are built in declaration order and destroyed in
    // reverse, and master is constructed from home.state.
    TestHome home;
    MDIForm1 master{home.state};
    Editform *form = nullptr;

    // The argument is bare key=value lines that land under [EditSetup]. The format names, database
    // and settings are all in place before open(), because the entry window loads from them.
    explicit Fixture(const QByteArray &editSetup = QByteArray())
    {
        home.state.program.GraphicsFormats = graphicsFormatNames();
        Database::CreateDatabase(home.path("letters.db"), "Letters", {{"Imagefile", FieldType::Text, 200, {}}});
        home.state.database.DatabasePath = home.path("letters.db");
        home.state.database.TableName = "Letters";
        home.writeIni("[EditSetup]\n" + editSetup);
        master.resize(1400, 900);
        master.show();
        QApplication::setActiveWindow(&master);
        // Some platforms do not grant activation, so a missing one is logged and the test goes on
        // instead of failing here.
        if (!QTest::qWaitForWindowActive(&master))
            qWarning("the master window did not become active");
        open();
    }

    ~Fixture()
    {
        // A destructor body runs before the members are destroyed, so the subwindows go while
        // master and home.state still exist. The loop walks a list returned by value, which the
        // deletes do not disturb.
        for (QMdiSubWindow *sub : master.mdiArea()->subWindowList())
            delete sub;
    }

    // Called again by tests that have deleted the old frame; it replaces the form pointer, which
    // dangles from that delete until this call.
    void open()
    {
        form = Editform::showIn(master);
        QApplication::processEvents();
    }

    // The window opened as the "..." button opens it.
    Savedirform *browse()
    {
        form->findChild<QPushButton *>("Browsebutton")->click();
        QApplication::processEvents();
        return master.findChild<Savedirform *>();
    }

    // Creates missing parents too, so "Archive/Letters" works in one call. The path comes back
    // without a trailing slash, and tests add one where the state is expected to carry it.
    QString mkdir(const QString &name)
    {
        QDir().mkpath(home.path(name));
        return home.path(name);
    }

    // Index 0 is the button whose caption follows the format, index 1 the append button that some
    // formats hide.
    QPushButton *confirm(int i) const { return form->confirmbutton(i); }
};

} // namespace

class TestSavedirform : public QObject {
    Q_OBJECT
private slots:
    void loadShowsTheRememberedChoice();
    void okAppliesFormatAndDirectory_data();
    void okAppliesFormatAndDirectory();
    void tiffHidesAppendUntilTheNextLoad();
    void rootDirectory();
    void closeKeepsTheBrowsedDirectory();
    void fileNameBoxWithoutDirectoryOpensTheWindow();
    void goesWithTheEntryWindow();
};

void TestSavedirform::loadShowsTheRememberedChoice()
{
    Fixture fx;
    const QString docs = fx.mkdir("Docs");
    fx.home.writeIni(QStringLiteral("[EditSetup]\nDestFile=%1/\nFileType=3\n").arg(docs).toUtf8());
    // The fixture has already loaded an entry window from an empty section. Deleting its frame
    // takes the form along as a child, and the next open() reads the settings written just above.
    delete fx.form->parentWidget();
    fx.open();
    // The entry window shows the directory without the closing slash of DestFile, while the
    // directory window's own box further down keeps it.
    QCOMPARE(fx.form->dirbox()->text(), docs);
    Savedirform *w = fx.browse();
    QVERIFY(w);
    QCOMPARE(w->objectName(), QStringLiteral("Savedirform"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Document Directory"));
    QStringList formats;
    for (int i = 0; i < w->formatlist()->count(); ++i)
        formats << w->formatlist()->itemText(i);
    QCOMPARE(formats, (QStringList{"tif", "bmp", "pcx", "dcx", "jpg", "(res)", "(res)", "(res)", "(res)", "(res)", "gif", "tga", "img", "COPY", "TIFF"}));
    // FileType counts from zero in the order listed above, so 3 is "dcx".
    QCOMPARE(w->formatlist()->currentIndex(), 3);
    QCOMPARE(w->directorybox()->text(), docs + "/");
    QCOMPARE(w->directorybox()->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    // The list starts in the program's current directory, not the document directory.
    QCOMPARE(w->dir1()->path(), QDir::currentPath());
    // It sits to the left of the entry window, at its top.
    QWidget *sub = w->parentWidget();
    QWidget *entry = fx.form->parentWidget();
    QVERIFY(sub->geometry().right() < entry->x());
    QCOMPARE(sub->y(), entry->y());
    // A click on the directory box opens the window again once it was closed.
    w->findChild<QPushButton *>("closebutton")->click();
    // Closing may delete the window only on a later turn of the event loop, hence the wait before
    // the next click looks for a new one.
    QTRY_VERIFY(fx.master.findChild<Savedirform *>() == nullptr);
    QTest::mouseClick(fx.form->dirbox(), Qt::LeftButton);
    w = fx.master.findChild<Savedirform *>();
    QVERIFY(w);
    QCOMPARE(fx.master.mdiArea()->activeSubWindow()->widget(), w);
    QTest::mouseClick(fx.form->dirbox(), Qt::LeftButton);
    // A second click while the window is open must reuse it, not add another.
    QCOMPARE(fx.master.findChildren<Savedirform *>().size(), 1);
}

// The number in each row is a position in the format list: 0 tif, 3 dcx, 10 gif, 13 COPY, 14 TIFF.
// Auto-Del changes the caption for COPY, from Copy to Move, but not for tif.
void TestSavedirform::okAppliesFormatAndDirectory_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("autoDelete");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("label");
    QTest::newRow("COPY") << 13 << false << "&Copy" << false << "File Name (COPY)";
    QTest::newRow("COPY with Auto-Del") << 13 << true << "&Move" << false << "File Name (COPY)";
    QTest::newRow("TIFF") << 14 << false << "&Commit &New" << false << "File Name (TIFF)";
    QTest::newRow("dcx") << 3 << false << "&Commit &New" << true << "File Name (DCX)";
    QTest::newRow("tif with Auto-Del") << 0 << true << "&Commit &New" << true << "File Name (TIF)";
    QTest::newRow("gif") << 10 << false << "&Commit &New" << false << "File Name (GIF)";
}

void TestSavedirform::okAppliesFormatAndDirectory()
{
    QFETCH(int, format);
    QFETCH(bool, autoDelete);
    QFETCH(QString, caption);
    QFETCH(bool, append);
    QFETCH(QString, label);
    Fixture fx;
    if (autoDelete) {
        // The answer is set before the click, so a prompt raised by it finds Ok waiting.
        fx.home.prompter.answer(PromptAnswer::Ok);
        fx.form->autodelete()->click();
    }
    // Mixed case on purpose: the path goes to the box and the settings as it is.
    const QString docs = fx.mkdir("Archive/Letters");
    Savedirform *w = fx.browse();
    QVERIFY(w->dir1()->setPath(docs));
    QCOMPARE(w->directorybox()->text(), docs + "/");
    // The state already follows the browsed path here, before OK is clicked.
    QCOMPARE(fx.home.state.indexing.DocumentDirectory, docs + "/");
    w->formatlist()->setCurrentIndex(format);
    w->findChild<QPushButton *>("OKbutton")->click();
    QApplication::processEvents();

    // The list position and the position in GraphicsFormats must agree: the format is chosen by
    // index but stored as its name.
    QCOMPARE(fx.home.state.indexing.CommitFormat, fx.home.state.program.GraphicsFormats.at(format));
    QCOMPARE(fx.confirm(0)->text(), caption);
    QCOMPARE(fx.confirm(1)->isVisibleTo(fx.form), append);
    QCOMPARE(fx.form->fileboxlabel()->text(), label);
    QCOMPARE(fx.form->dirbox()->text(), docs);
    const QByteArray ini = fx.home.readIni();
    // Written without the trailing slash that the state carries.
    QVERIFY2(ini.contains("DestFile=" + docs.toUtf8() + "\n"), ini.constData());
    // The newline in the pattern makes the whole number match: a wanted 1 would not be satisfied
    // by 13. The blank after the equals sign is part of the expected text.
    QVERIFY2(ini.contains("FileType= " + QByteArray::number(format) + "\n"), ini.constData());
    QTRY_VERIFY(fx.master.findChild<Savedirform *>() == nullptr);
}

void TestSavedirform::tiffHidesAppendUntilTheNextLoad()
{
    Fixture fx;
    QVERIFY(fx.confirm(1)->isVisibleTo(fx.form));
    Savedirform *w = fx.browse();
    QVERIFY(w->dir1()->setPath(fx.mkdir("Docs")));
    w->formatlist()->setCurrentIndex(14);
    w->findChild<QPushButton *>("OKbutton")->click();
    QVERIFY(!fx.confirm(1)->isVisibleTo(fx.form));
    delete fx.form->parentWidget();
    fx.open();
    QCOMPARE(fx.home.state.indexing.CommitFormat, QStringLiteral("TIFF"));
    QCOMPARE(fx.form->fileboxlabel()->text(), QStringLiteral("File Name (TIFF)"));
    // Hiding the append button is an effect of OK, not of the stored format: after a reload the
    // format is still TIFF and the label says so, yet the button is back.
    QVERIFY(fx.confirm(1)->isVisibleTo(fx.form));
}

// For other directories a slash is added for the state and dropped for display. The root is the
// edge case: it must become neither "//" nor an empty text.
void TestSavedirform::rootDirectory()
{
    Fixture fx;
    Savedirform *w = fx.browse();
    // The drive list moves the directory list to the root of the chosen volume.
    emit w->drive1()->driveChanged(QStringLiteral("/"));
    QCOMPARE(w->dir1()->path(), QStringLiteral("/"));
    QCOMPARE(w->directorybox()->text(), QStringLiteral("/"));
    w->findChild<QPushButton *>("OKbutton")->click();
    QCOMPARE(fx.form->dirbox()->text(), QStringLiteral("/"));
    QVERIFY(fx.home.readIni().contains("DestFile=/\n"));
    // The root survives a reload as the document directory.
    delete fx.form->parentWidget();
    // Cleared in memory so that the "/" found after open() can have come only from the settings
    // file.
    fx.home.state.indexing.DocumentDirectory.clear();
    fx.open();
    QCOMPARE(fx.home.state.indexing.DocumentDirectory, QStringLiteral("/"));
    QCOMPARE(fx.form->dirbox()->text(), QStringLiteral("/"));
}

void TestSavedirform::closeKeepsTheBrowsedDirectory()
{
    Fixture fx;
    const QString first = fx.mkdir("First");
    const QString browsed = fx.mkdir("Browsed");
    Savedirform *w = fx.browse();
    QVERIFY(w->dir1()->setPath(first));
    w->formatlist()->setCurrentIndex(4);
    w->findChild<QPushButton *>("OKbutton")->click();
    QTRY_VERIFY(fx.master.findChild<Savedirform *>() == nullptr);
    // Taken after the first OK, as the reference for showing that closing later writes nothing.
    const QByteArray ini = fx.home.readIni();

    w = fx.browse();
    // Activation takes the entry window's directory again.
    QCOMPARE(fx.home.state.indexing.DocumentDirectory, first + "/");
    QCOMPARE(w->formatlist()->currentIndex(), 4);
    QVERIFY(w->dir1()->setPath(browsed));
    w->formatlist()->setCurrentIndex(13);
    w->findChild<QPushButton *>("closebutton")->click();
    QTRY_VERIFY(fx.master.findChild<Savedirform *>() == nullptr);
    // Browsing has already moved the state to the second directory, and closing does not take that
    // back. The entry window's box, the format (jpg, index 4, not the COPY picked since) and the
    // settings file keep what the last OK set.
    QCOMPARE(fx.home.state.indexing.DocumentDirectory, browsed + "/");
    QCOMPARE(fx.form->dirbox()->text(), first);
    QCOMPARE(fx.home.state.indexing.CommitFormat, QStringLiteral("jpg"));
    QCOMPARE(fx.home.readIni(), ini);
}

void TestSavedirform::fileNameBoxWithoutDirectoryOpensTheWindow()
{
    Fixture fx;
    // The fixture was given no DestFile, so the entry window starts without a document directory;
    // the rest of the test depends on that.
    QVERIFY(fx.home.state.indexing.DocumentDirectory.isEmpty());
    fx.form->filenamebox()->setFocus(Qt::MouseFocusReason);
    // Polled, since the window may appear only after focus handling has returned to the event
    // loop.
    QTRY_VERIFY(fx.master.findChild<Savedirform *>() != nullptr);
    // No directory is made up meanwhile.
    QVERIFY(fx.home.state.indexing.DocumentDirectory.isEmpty());
}

void TestSavedirform::goesWithTheEntryWindow()
{
    // The window changes the entry window's frame: once that is gone, OK and activation must not
    // reach for it, and the window closes too.
    Fixture fx;
    Savedirform *w = fx.browse();
    QVERIFY(w);
    // A QPointer turns null when its object is deleted, so the end of the window can be observed
    // without touching the raw pointer.
    QPointer<Savedirform> alive(w);
    delete fx.form->parentWidget();
    fx.form = nullptr;
    // No event loop turn separates the frame's deletion from these calls, so they reach the
    // directory window in the gap before it is gone itself.
    w->activate();
    w->formatlist()->setCurrentIndex(13);
    w->findChild<QPushButton *>("OKbutton")->click();
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(fx.master.mdiArea()->subWindowList().size(), 0);
}

// The moc output is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
QTEST_MAIN(TestSavedirform)
#include "test_savedirform.moc"

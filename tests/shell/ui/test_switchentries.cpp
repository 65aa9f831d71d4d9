/*
 * Runs one test body over a table of menu entries, each row naming a window, a caption, a key and
 * a target. The body builds a fresh master and, where the row asks for it, a second window, then
 * finds the entry by its caption. Three stages follow on the same switcher: nothing registered,
 * the other targets registered, then the entry's own. The checks for a disabled entry have to come
 * before its own shower is set.
 */
#include "shell/ui/mdiform1.h"
#include "widgets/windowswitcher.h"
#include "data/ui/databaseform.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "indexing/ui/editform.h"
#include "support/testsupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>

// The entries that switch between the main windows: every window has its own captions, but
// one builder gives them their keys and keeps them enabled exactly while the destination is
// registered.
class TestSwitchEntries : public QObject {
    Q_OBJECT
private slots:
    void followRegistrations_data();
    void followRegistrations();
};

namespace {

// The second stage registers these except the row's own, so a target missing here would not be
// tried as a wrong destination.
const QList<MainTarget> allTargets{MainTarget::DatabaseSelection, MainTarget::DataEdit, MainTarget::Query,
    MainTarget::DefaultImage, MainTarget::ImagingFromMaster};

// Compares the whole text, ampersand and trailing blanks included, and gives null both for no
// match and for two different actions with one caption.
QAction *entryOf(QWidget *window, const QString &caption)
{
    QAction *found = nullptr;
    for (QMenu *menu : window->findChildren<QMenu *>())
        for (QAction *a : menu->actions())
            if (a->text() == caption) {
                // One action reached through two menus is still a single entry.
                if (found && found != a)
                    return nullptr; // ambiguous captions would make the row meaningless
                found = a;
            }
    return found;
}

} // namespace

void TestSwitchEntries::followRegistrations_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<int>("target");
    auto row = [](const char *window, const char *caption, const char *key, MainTarget target) {
        QTest::addRow("%s %s", window, caption) << QString::fromLatin1(window) << QString::fromLatin1(caption)
                                                << QKeySequence(QString::fromLatin1(key)) << int(target);
    };
    row("master", "&Database Selection", "F9", MainTarget::DatabaseSelection);
    row("master", "Data &Edit and Indexing", "F11", MainTarget::DataEdit);
    row("master", "&Query ", "F8", MainTarget::Query);
    // F12 leads to ImagingFromMaster here but to DefaultImage from the database window.
    row("master", "&Imaging ", "F12", MainTarget::ImagingFromMaster);
    row("database", "&Query ", "F8", MainTarget::Query);
    row("database", "Data &Edit and Indexing", "F11", MainTarget::DataEdit);
    row("database", "&Imaging", "F12", MainTarget::DefaultImage);
    row("entry", "Database &Selection", "F9", MainTarget::DatabaseSelection);
    row("entry", "&Query", "F8", MainTarget::Query);
    row("image", "D&atabase Selection", "F9", MainTarget::DatabaseSelection);
    row("image", "&Query", "F8", MainTarget::Query);
    row("image", "Data &Edit and Indexing ", "F11", MainTarget::DataEdit);
}

void TestSwitchEntries::followRegistrations()
{
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, key);
    QFETCH(int, target);
    TestHome home;
    MDIForm1 master(home.state);
    // Declared after the master, so the entry window is destroyed before the master it was built
    // on.
    std::unique_ptr<Editform> entryWindow;
    QWidget *w = &master;
    if (window == QLatin1String("database")) {
        w = new Databaseform(home.state, master);
    } else if (window == QLatin1String("entry")) {
        entryWindow = std::make_unique<Editform>(master);
        w = entryWindow.get();
    } else if (window == QLatin1String("image")) {
        auto *images = new ImageWindows(home.state, master, &master);
        images->OpenNewImageWindow();
        w = images->ActiveImageWindow();
    }
    QVERIFY(w);
    QAction *entry = entryOf(w, caption);
    QVERIFY(entry);
    QCOMPARE(entry->shortcut(), key);
    QVERIFY(!entry->isEnabled());

    // Every other destination registered: this entry still waits for its own.
    QStringList shown;
    // Each shower notes its own number, so a wrong destination would be visible in the list.
    for (MainTarget t : allTargets)
        if (int(t) != target)
            master.switcher().setShower(t, [&shown, t] { shown << QString::number(int(t)); });
    QVERIFY(!entry->isEnabled());
    // A disabled QAction ignores trigger(), so the list has to stay empty.
    entry->trigger();
    QVERIFY(shown.isEmpty());

    master.switcher().setShower(MainTarget(target), [&shown, target] { shown << QString::number(target); });
    QVERIFY(entry->isEnabled());
    entry->trigger();
    // Comparing the whole list also proves that the shower ran just once.
    QCOMPARE(shown, QStringList{QString::number(target)});
}

QTEST_MAIN(TestSwitchEntries)
#include "test_switchentries.moc"

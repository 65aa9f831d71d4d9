/*
 * Builds small command tables and checks the menus and actions that come out against the rows that
 * went in. The rules and handlers capture local variables of the test by reference, so a test
 * flips a flag and then watches which call makes an action follow it: building, opening the menu
 * or refresh(). Two tests work on the objects without showing a window; the last one shows a
 * window and sends it key presses.
 */
#include "widgets/commandtable.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

// Windows write their menus as tables; the builder must give every row its name, caption, key
// and state, keep the enabling rules true whenever the user can see or use an entry, and never
// mix one row's handler with another's.
class TestCommandTable : public QObject {
    Q_OBJECT
private slots:
    void buildsTheRowsAsWritten();
    void rulesAreAskedAtBuildMenuOpeningAndRefresh();
    void keyWorksBeforeTheMenuWasOpened();
};

void TestCommandTable::buildsTheRowsAsWritten()
{
    QWidget owner;
    auto *table = new CommandTable(&owner);
    QStringList ran;
    // Each handler appends its own word to ran, so a handler attached to the wrong row would show
    // up as a wrong word in the list compared below.
    auto run = [&ran](const char *what) { return [&ran, what] { ran << QString::fromLatin1(what); }; };
    QMenu *madeIn = nullptr;
    // A braced row gives name, caption, key and handler in that order. A null name leaves the
    // object name empty, and {} as the key means no shortcut.
    const QList<QMenu *> menus = table->build({
        {"mnuFile", "&File",
            {
                {"mnuOpen", "&Open ", Qt::CTRL | Qt::Key_O, run("open")},
                Command::separator(),
                Command::separator().hidden(),
                Command("mnuFit", "&Fit", {}, run("fit")).checkable(),
                Command("mnuGone", "Gone", {}, run("gone")).hidden().disabled(),
                Command::madeBy("mnuMade", "&Made",
                    [&](QMenu *menu, const QString &caption) {
                        // The maker adds its action to the menu itself. Keeping the pointer lets
                        // the test check that it was handed the File menu and not another one.
                        madeIn = menu;
                        auto *a = new QAction(caption, &owner);
                        a->setShortcut(Qt::Key_F9);
                        menu->addAction(a);
                        return a;
                    }),
                {nullptr, "E&xit", {}, run("exit")},
            }},
        {nullptr, "&View",
            {
                Command::submenu("mnuRotate", "&Rotate", {{"mnuRotate90", "&90", {}, run("rotate")}}),
            }},
    });

    QCOMPARE(menus.size(), 2);
    QCOMPARE(table->menus(), menus);
    QCOMPARE(menus[0]->objectName(), QStringLiteral("mnuFile"));
    QCOMPARE(menus[0]->title(), QStringLiteral("&File"));
    QCOMPARE(menus[0]->parent(), &owner);
    QVERIFY(menus[1]->objectName().isEmpty());

    const QList<QAction *> file = menus[0]->actions();
    // Seven rows give seven actions: separators and hidden rows keep their places, so the indexes
    // here follow the order of the table.
    QCOMPARE(file.size(), 7);
    QCOMPARE(file[0], table->action(QStringLiteral("mnuOpen")));
    QCOMPARE(file[0]->objectName(), QStringLiteral("mnuOpen"));
    QCOMPARE(file[0]->text(), QStringLiteral("&Open ")); // the caption exactly, trailing space and all
    QCOMPARE(file[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QVERIFY(file[0]->isEnabled() && file[0]->isVisible() && !file[0]->isCheckable());
    QVERIFY(file[1]->isSeparator() && file[1]->isVisible());
    QVERIFY(file[2]->isSeparator() && !file[2]->isVisible());
    QVERIFY(file[3]->isCheckable());
    QVERIFY(!file[4]->isVisible() && !file[4]->isEnabled());
    QCOMPARE(madeIn, menus[0]);
    QCOMPARE(file[5], table->action(QStringLiteral("mnuMade")));
    QCOMPARE(file[5]->objectName(), QStringLiteral("mnuMade"));
    QCOMPARE(file[5]->shortcut(), QKeySequence(Qt::Key_F9)); // the maker's own, left alone
    QVERIFY(file[6]->objectName().isEmpty());
    // entry() finds a row by its caption with the ampersand included, so "E&xit" matches and
    // "Exit" does not. The row has no name, which leaves action() no way to find it.
    QCOMPARE(table->entry(QStringLiteral("E&xit")), file[6]);
    QCOMPARE(table->entry(QStringLiteral("Exit")), nullptr);
    QCOMPARE(table->action(QStringLiteral("mnuNone")), nullptr);

    QAction *rotate = table->action(QStringLiteral("mnuRotate"));
    QVERIFY(rotate && rotate->menu());
    // The submenu and the action that opens it carry the same object name.
    QCOMPARE(rotate->menu()->objectName(), QStringLiteral("mnuRotate"));
    QCOMPARE(menus[1]->actions(), QList<QAction *>{rotate});
    QCOMPARE(table->entry(QStringLiteral("&90")), table->action(QStringLiteral("mnuRotate90")));

    // Each entry runs its own handler, once.
    for (const char *name : {"mnuOpen", "mnuFit", "mnuRotate90"})
        table->action(QLatin1String(name))->trigger();
    table->entry(QStringLiteral("E&xit"))->trigger();
    QCOMPARE(ran, (QStringList{"open", "fit", "rotate", "exit"}));

    // Menus may belong to a menu bar of the window's own.
    QMenuBar bar(&owner);
    // The same table can build a second time, and the parent passed here takes the place of the
    // owner. The bar is declared after owner, so it is destroyed first and owner does not delete
    // it again.
    const QList<QMenu *> onBar = table->build({{"mnuHelp", "&Help", {}}}, &bar);
    QCOMPARE(onBar[0]->parent(), &bar);
}

void TestCommandTable::rulesAreAskedAtBuildMenuOpeningAndRefresh()
{
    QWidget owner;
    auto *table = new CommandTable(&owner);
    bool pages = false;
    bool raster = true;
    QStringList order;
    const QList<QMenu *> menus = table->build({
        {"mnuView", "&View",
            {
                Command("mnuNext", "&Next", {}, {}).when([&] {
                    // This rule logs its calls; the rules that read raster do not, so order shows
                    // just this one and the opening callback.
                    order << QStringLiteral("rule");
                    return pages;
                }),
                Command::submenu("mnuRotate", "&Rotate", {{"mnuRotate90", "&90"}}).when([&] { return raster; }),
            },
            [&] { order << QStringLiteral("opening"); }},
        {"mnuEdit", "&Edit", {Command("mnuCopy", "&Copy").when([&] { return raster; })}},
    });
    QAction *next = table->action(QStringLiteral("mnuNext"));
    QAction *rotate = table->action(QStringLiteral("mnuRotate"));
    QAction *copy = table->action(QStringLiteral("mnuCopy"));
    // Asked as the table is built: a key must not run a command the menu would show disabled.
    QVERIFY(!next->isEnabled());
    QVERIFY(rotate->isEnabled());
    // A single "rule" means the rule was asked once during the build and the opening callback did
    // not run.
    QCOMPARE(order, QStringList{"rule"});

    pages = true;
    raster = false;
    order.clear();
    // Emitting the signal stands in for opening the menu, so no popup has to appear.
    emit menus[0]->aboutToShow();
    QVERIFY(next->isEnabled());
    QVERIFY(!rotate->isEnabled());
    QVERIFY(copy->isEnabled()); // another menu's rules wait for that menu
    // The opening callback comes before the rules, so what it changes already counts when they are
    // asked.
    QCOMPARE(order, (QStringList{"opening", "rule"}));

    emit menus[1]->aboutToShow();
    QVERIFY(!copy->isEnabled());

    // Between openings, only the named rules are asked.
    pages = false;
    raster = true;
    // raster is true again, but mnuRotate and mnuCopy are not named, so both keep the false from
    // their last asking.
    table->refresh({QStringLiteral("mnuNext")});
    QVERIFY(!next->isEnabled());
    QVERIFY(!rotate->isEnabled());
    QVERIFY(!copy->isEnabled());
    // Without arguments the rules of both menus are asked, which brings mnuRotate and mnuCopy up
    // to date.
    table->refresh();
    QVERIFY(rotate->isEnabled());
    QVERIFY(copy->isEnabled());
    // Given a menu, refresh() asks that menu's rules; pages is still false, so mnuNext stays
    // disabled.
    table->refresh(menus[0]);
    QVERIFY(!next->isEnabled());
}

void TestCommandTable::keyWorksBeforeTheMenuWasOpened()
{
    QMainWindow window;
    auto *table = new CommandTable(&window);
    int opened = 0;
    bool allowed = false;
    const QList<QMenu *> menus = table->build({
        {"mnuFile", "&File",
            {Command("mnuOpen", "&Open", Qt::CTRL | Qt::Key_O, [&] { ++opened; }).when([&] { return allowed; })}},
    });
    // The shortcut can act in the window because the menu holding the action hangs in its menu
    // bar.
    window.menuBar()->addMenu(menus[0]);
    window.show();
    // Shortcuts go to the active window, so key presses sent before activation could be lost and
    // the count of 0 would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(opened, 0); // the rule said no when the table was built
    allowed = true;
    // Setting allowed changes nothing by itself: the action keeps the state from the last asking
    // until the rule is asked again.
    table->refresh({QStringLiteral("mnuOpen")});
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(opened, 1);
}

QTEST_MAIN(TestCommandTable)
#include "test_commandtable.moc"

/*
 * Turns rows of commands into menu actions and keeps their enabled state in step with their rules.
 * Building goes from menu to rows, and a submenu row goes through the same path again. On the way
 * each named action is put in a hash and each rule in a list beside its action and menu, which the
 * lookups and refreshes read later. The table holds plain pointers to menus and actions, so these
 * must live as long as it is used.
 */
#include "widgets/commandtable.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

Command::Command(const char *name, const char *caption, const QKeySequence &key, Run run)
    : m_name(name)
    , m_caption(caption)
    , m_key(key)
    , m_run(std::move(run))
{
}

Command Command::separator()
{
    // The null caption is what marks a separator when the row is built.
    return Command();
}

Command Command::submenu(const char *name, const char *caption, std::vector<Command> rows)
{
    Command c(name, caption);
    c.m_submenu = true;
    c.m_rows = std::move(rows);
    return c;
}

Command Command::madeBy(const char *name, const char *caption, Maker maker)
{
    Command c(name, caption);
    c.m_maker = std::move(maker);
    return c;
}

Command &Command::when(Rule rule)
{
    m_rule = std::move(rule);
    return *this;
}

Command &Command::checkable()
{
    m_checkable = true;
    return *this;
}

Command &Command::hidden()
{
    m_hidden = true;
    return *this;
}

Command &Command::disabled()
{
    m_disabled = true;
    return *this;
}

CommandTable::CommandTable(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
}

QList<QMenu *> CommandTable::build(const std::vector<MenuTable> &menus, QWidget *parent)
{
    QList<QMenu *> built;
    for (const MenuTable &table : menus)
        built << addMenu(table, parent);
    return built;
}

QMenu *CommandTable::addMenu(const MenuTable &table, QWidget *parent)
{
    auto *menu = new QMenu(QString::fromLatin1(table.caption), parent ? parent : m_owner);
    if (table.name)
        menu->setObjectName(QString::fromLatin1(table.name));
    m_menus << menu;
    // Connected before addRows connects the refresh: slots run in the order of connection, so the
    // rules see what the opening function changed.
    if (table.opening)
        connect(menu, &QMenu::aboutToShow, this, table.opening);
    addRows(menu, table.rows);
    return menu;
}

void CommandTable::addRows(QMenu *menu, const std::vector<Command> &rows)
{
    // Rows may be added to one menu several times; the check keeps it to one refresh connection
    // and one place in the list.
    if (!m_allMenus.contains(menu)) {
        m_allMenus << menu;
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { refresh(menu); });
    }
    for (const Command &row : rows)
        addRow(menu, row);
}

void CommandTable::addRow(QMenu *menu, const Command &row)
{
    if (!row.m_caption) {
        menu->addSeparator()->setVisible(!row.m_hidden);
        return;
    }
    const QString caption = QString::fromLatin1(row.m_caption);
    QAction *a = nullptr;
    if (row.m_submenu) {
        QMenu *sub = menu->addMenu(caption);
        if (row.m_name)
            sub->setObjectName(QString::fromLatin1(row.m_name));
        // The recursion gives the submenu its own refresh on opening.
        addRows(sub, row.m_rows);
        // From here on the submenu's own entry is treated like any other action, so hiding,
        // disabling or a rule acts on the whole submenu.
        a = sub->menuAction();
    } else if (row.m_maker) {
        // The maker must return an action, since the steps below use it without a check.
        a = row.m_maker(menu, caption);
        if (row.m_name)
            a->setObjectName(QString::fromLatin1(row.m_name));
    } else {
        a = menu->addAction(caption);
        if (row.m_name)
            a->setObjectName(QString::fromLatin1(row.m_name));
        if (!row.m_key.isEmpty())
            a->setShortcut(row.m_key);
    }
    // A name used twice leads to the action added last.
    if (row.m_name)
        m_named.insert(QString::fromLatin1(row.m_name), a);
    if (row.m_checkable)
        a->setCheckable(true);
    if (row.m_hidden)
        a->setVisible(false);
    if (row.m_disabled)
        a->setEnabled(false);
    if (row.m_rule) {
        // The rule runs during the build, so whatever it reads must already exist. Its answer also
        // overrides a row marked disabled.
        a->setEnabled(row.m_rule());
        // The menu kept here is the one that holds the entry; a submenu's rule is therefore asked
        // when its parent opens.
        m_rules.push_back({a, row.m_rule, menu});
    }
    if (row.m_run)
        connect(a, &QAction::triggered, this, row.m_run);
}

QAction *CommandTable::action(const QString &name) const
{
    return m_named.value(name);
}

QAction *CommandTable::entry(const QString &caption) const
{
    // Captions are compared exactly, ampersand included: "E&xit" is found, "Exit" is not. With
    // equal captions the menu registered first wins, and a menu is registered before its submenus.
    for (QMenu *m : m_allMenus)
        for (QAction *a : m->actions())
            if (a->text() == caption)
                return a;
    return nullptr;
}

void CommandTable::refresh()
{
    for (const Ruled &r : m_rules)
        r.action->setEnabled(r.rule());
}

void CommandTable::refresh(const QStringList &names)
{
    // Names without a ruled action are passed over silently.
    for (const Ruled &r : m_rules)
        if (names.contains(r.action->objectName()))
            r.action->setEnabled(r.rule());
}

void CommandTable::refresh(const QMenu *menu)
{
    for (const Ruled &r : m_rules)
        if (r.menu == menu)
            r.action->setEnabled(r.rule());
}

#pragma once

// A window's commands written as a table and built into its menus by one builder.
//
//     m_commands = new CommandTable(this);
//     const auto pageCount = [this] { return m_view->PageCount(); };
//     m_menus = m_commands->build({
//         {"mnuFile", "&File", {
//             {"mnuOpenFile", "&Open Image File", Qt::CTRL | Qt::Key_O, [this] { open(); }},
//             Command("mnuNextPage", "&Next Page", Qt::CTRL | Qt::Key_N, [this] { next(); })
//                 .when([=] { return pageCount() >= 2; }),
//             Command::separator(),
//             Command("mnuFit", "&Fit in Window", {}, [this] { fit(); }).checkable(),
//             Command::submenu("mnuRotate", "&Rotate", {...}),
//             Command::madeBy("mnuQuery", "&Query", [this](QMenu *m, const QString &caption) {
//                 return m_master.addSwitchEntry(m, MainTarget::Query, caption, this); }),
//             {nullptr, "E&xit", {}, [this] { close(); }},   // an entry without a name
//         }, [this] { fileMenuOpening(); }},
//     });
//     m_commands->action("mnuOpenFile");        // by object name
//     m_commands->entry("E&xit");                // by caption, for entries without a name
//
// Captions are the window's exact texts. An enabling rule is asked as the table is built and
// again each time its menu is about to show, so that the menu always tells the truth; a rule
// that must also hold for a key pressed with the menu closed (a page key after the page
// moved) is asked again by refresh() when what it depends on changes.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

class Command {
public:
    using Run = std::function<void()>;
    using Rule = std::function<bool()>;
    // Entries another part of the program makes (the master's window switch entries).
    using Maker = std::function<QAction *(QMenu *menu, const QString &caption)>;

    // name: the entry's object name, or null for an entry found by its caption.
    Command(const char *name, const char *caption, const QKeySequence &key = {}, Run run = {});

    static Command separator();
    static Command submenu(const char *name, const char *caption, std::vector<Command> rows);
    static Command madeBy(const char *name, const char *caption, Maker maker);

    Command &when(Rule rule);
    Command &checkable();
    Command &hidden();
    // Disabled until something enables it; for entries whose availability is fixed when the
    // window is made.
    Command &disabled();

private:
    friend class CommandTable;
    Command() = default;

    const char *m_name = nullptr;
    const char *m_caption = nullptr;
    QKeySequence m_key;
    Run m_run;
    Rule m_rule;
    Maker m_maker;
    std::vector<Command> m_rows;
    bool m_submenu = false;
    bool m_checkable = false;
    bool m_hidden = false;
    bool m_disabled = false;
};

struct MenuTable {
    const char *name; // the menu's object name; null leaves it unnamed
    const char *caption;
    std::vector<Command> rows;
    // Run each time the menu is about to show, before its rules are asked.
    std::function<void()> opening = {};
};

class CommandTable : public QObject {
    Q_OBJECT
public:
    // The menus are the owner's children, as are the entries' connections.
    explicit CommandTable(QWidget *owner);

    // Builds the menus in order and returns them; their parent is the owner unless given (a
    // menu bar of the window's own).
    QList<QMenu *> build(const std::vector<MenuTable> &menus, QWidget *parent = nullptr);
    QMenu *addMenu(const MenuTable &table, QWidget *parent = nullptr);
    // Appends rows to a menu made elsewhere.
    void addRows(QMenu *menu, const std::vector<Command> &rows);

    QList<QMenu *> menus() const { return m_menus; }
    // The entry (or a submenu's own entry) of this object name; null when there is none.
    QAction *action(const QString &name) const;
    // The entry with this caption in any of the menus, for entries without a name.
    QAction *entry(const QString &caption) const;

    // Asks every rule again, or only those of the named entries, or of one menu's entries.
    void refresh();
    void refresh(const QStringList &names);
    void refresh(const QMenu *menu);

private:
    struct Ruled {
        QAction *action;
        Command::Rule rule;
        QMenu *menu;
    };
    void addRow(QMenu *menu, const Command &row);

    QWidget *m_owner;
    QList<QMenu *> m_menus;
    QList<QMenu *> m_allMenus; // with the submenus, for entry()
    QHash<QString, QAction *> m_named;
    std::vector<Ruled> m_rules;
};

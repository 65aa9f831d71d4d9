/*
 * Lets the user walk from drive to directory to database file to table, each list feeding the next
 * through its signals. Selecting a file opens it and lists its tables; selecting a table records
 * its name in the shared state. Code that sets a current row therefore runs the same steps as a
 * click, which window activation and the Access import both use. Activation replays the stored
 * path, and m_activating keeps that replay from asking questions or repeating an error. OK hands
 * the state to ApplyDatabaseChoice and closes the window.
 */
#include "data/ui/databaseform.h"
#include "data/ui/databasechoice.h"

#include "widgets/commandtable.h"
#include "widgets/helpkey.h"

#include "common/appdirectory.h"
#include "common/appstate.h"
#include "common/prompter.h"
#include "common/settings.h"
#include "common/twips.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/mainframe.h"
#include "widgets/windowswitcher.h"
#include "data/accessimport.h"
#include "data/database.h"
#include "widgets/screentwips.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

const QString clickHint = QStringLiteral("Click ou your selection");
const QString doubleClickHint = QStringLiteral("Double-click ou your selection");

// True for a tag that reads as a number other than 0: "3" counts, while "Edit", "0" and an empty
// tag do not.
bool isImageWindowTag(const QVariant &tag)
{
    bool ok = false;
    const double v = tag.toString().trimmed().toDouble(&ok);
    return ok && v != 0;
}

} // namespace

// Signals are connected last, after the lists have been filled for the first time, so building the
// window leaves the chosen database and table alone.
Databaseform::Databaseform(AppState &state, MainFrame &master)
    : QWidget(master.frameWidget(), Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_state(state)
    , m_master(master)
{
    setObjectName(QStringLiteral("Databaseform"));
    setWindowTitle(QStringLiteral("Database Selection"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    setPalette(pal);
    QFont f = font();
    f.setPointSizeF(8.25);
    f.setBold(true);
    setFont(f);
    setMouseTracking(true);

    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    buildMenus();
    outer->setMenuBar(m_menuBar);

    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    const QStringList headings = {QStringLiteral("Drives:"), QStringLiteral(" Directories:"),
        QStringLiteral(" Databases:"), QStringLiteral(" Tables:")};
    QFont headingFont = f;
    headingFont.setPointSize(12);
    for (int c = 0; c < 4; ++c) {
        auto *label = new QLabel(headings[c], this);
        label->setObjectName(QStringLiteral("Label%1").arg(c + 1));
        label->setFont(headingFont);
        label->setAutoFillBackground(true);
        QPalette lp = label->palette();
        lp.setColor(QPalette::Window, Qt::white);
        lp.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(lp);
        label->setFrameShape(QFrame::Box);
        label->setMouseTracking(true);
        label->installEventFilter(this);
        grid->addWidget(label, 0, c);
        m_headings << label;
    }

    m_drivelist = new DriveListBox(this);
    m_drivelist->setObjectName(QStringLiteral("Drivelist"));
    m_drivelist->setAccessibleName(QStringLiteral("Drives"));
    m_dirlist = new DirListBox(this);
    m_dirlist->setObjectName(QStringLiteral("Dirlist"));
    m_dirlist->setAccessibleName(QStringLiteral("Directories"));
    m_filelist = new FileListBox(this);
    m_filelist->setObjectName(QStringLiteral("Filelist"));
    m_filelist->setAccessibleName(QStringLiteral("Databases"));
    m_filelist->setPattern(databasePattern());
    m_tablelist = new QListWidget(this);
    m_tablelist->setObjectName(QStringLiteral("Tablelist"));
    m_tablelist->setAccessibleName(QStringLiteral("Tables"));

    const QSize listSize(screenPx(3000), screenPx(3600));
    // Item views get the mouse through their viewport, so both the view and its viewport need
    // tracking and the filter. Without tracking, moves would arrive only while a button is held.
    for (QWidget *w : {static_cast<QWidget *>(m_dirlist), static_cast<QWidget *>(m_filelist),
             static_cast<QWidget *>(m_tablelist)}) {
        w->setFixedSize(listSize);
        w->setMouseTracking(true);
        w->installEventFilter(this);
        static_cast<QAbstractItemView *>(w)->viewport()->setMouseTracking(true);
        static_cast<QAbstractItemView *>(w)->viewport()->installEventFilter(this);
    }
    m_drivelist->setFixedWidth(listSize.width());

    auto *driveColumn = new QVBoxLayout;
    driveColumn->addWidget(m_drivelist);
    m_commentbox = new QLabel(this);
    m_commentbox->setObjectName(QStringLiteral("Commentbox"));
    QFont cf = f;
    cf.setPointSizeF(9.75);
    m_commentbox->setFont(cf);
    m_commentbox->setWordWrap(true);
    m_commentbox->setFixedWidth(listSize.width());
    driveColumn->addWidget(m_commentbox);
    driveColumn->addStretch(1);
    m_okButton = new QPushButton(QStringLiteral("&OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    grid->addLayout(driveColumn, 1, 0);
    grid->addWidget(m_dirlist, 1, 1);
    grid->addWidget(m_filelist, 1, 2);
    grid->addWidget(m_tablelist, 1, 3);
    // Goes in above the grid at index 0, yet comes after the lists in tab order because it was
    // created after them.
    outer->insertWidget(0, m_okButton, 0, Qt::AlignRight);

    // No signal is connected yet, so the file and drive lists are matched to the starting
    // directory by hand.
    m_filelist->setPath(m_dirlist->path());
    m_drivelist->showDriveOf(m_dirlist->path());

    connect(m_drivelist, &DriveListBox::driveChanged, this, [this](const QString &root) {
        m_tablelist->clear();
        m_dirlist->setPath(root);
    });
    connect(m_dirlist, &DirListBox::pathChanged, this, &Databaseform::directoryChange);
    connect(m_dirlist, &DirListBox::directoryClicked, this, &Databaseform::directoryClick);
    // The selection signal also comes when a selection is lost, for instance on a refill; only a
    // selected file counts as a click.
    connect(m_filelist, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_filelist->selectedName().isEmpty())
            databaseClick();
    });
    connect(m_tablelist, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_tablelist->selectedItems().isEmpty())
            tableClick();
    });
    connect(m_okButton, &QPushButton::clicked, this, &Databaseform::ok);

    placeOnScreen();
}

Databaseform::~Databaseform() = default;

QString Databaseform::databasePattern()
{
    return QStringLiteral("*.MDB;*.accdb;*.db;*.sqlite;*.sqlite3");
}

void Databaseform::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    // target and run are captured by value because the inner function is called later, when build
    // makes the menus.
    auto switchEntry = [this](const char *caption, MainTarget target, std::function<void()> run = {}) {
        return Command::madeBy(nullptr, caption, [this, target, run](QMenu *menu, const QString &text) {
            return m_master.addSwitchEntry(menu, target, text, this, run);
        });
    };
    auto *commands = new CommandTable(this);
    const QList<QMenu *> menus = commands->build(
        {
            {nullptr, "&File",
                {
                    switchEntry("&Query ", MainTarget::Query),
                    switchEntry("Data &Edit and Indexing", MainTarget::DataEdit),
                    // Imaging from here leaves an open image window alone.
                    switchEntry("&Imaging", MainTarget::DefaultImage, [this] { imaging(); }),
                    Command::separator(),
                    {nullptr, "E&xit", {}, [this] { m_state.exitProcess(0); }},
                }},
            {nullptr, "&Help",
                {
                    {nullptr, "Online &Help", {}, [] { SendHelpKey(); }},
                    {nullptr, "&TechInfo", {}, [this] { m_master.showTechInfo(); }},
                    {nullptr, "Technical &Support", {}, [this] { m_master.showSupport(); }},
                }},
        },
        m_menuBar);
    for (QMenu *m : menus)
        m_menuBar->addMenu(m);
}

void Databaseform::placeOnScreen()
{
    // The size must be settled first, as the centring uses the frame's width: 600 pixels on a
    // screen of 1920 leave a left edge of 660.
    adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().x() + (s->geometry().width() - frameGeometry().width()) / 2,
            s->geometry().y() + screenPx(36));
}

void Databaseform::showError(const QString &text)
{
    // A warning box takes the focus; when it closes this window is activated again and would
    // repeat the same failing steps, so activation does not tell the last failure twice.
    if (m_activating && text == m_lastActivationError)
        return;
    // Stored before the box opens, and for clicks as well, because closing any such box activates
    // the window and may replay the same failure.
    m_lastActivationError = text;
    m_state.prompter->warning(text);
}

// Brings the lists back to the path in the shared state whenever the window becomes active. An
// empty path leaves them as they are.
void Databaseform::activate()
{
    if (m_state.database.DatabasePath.isEmpty())
        return;
    m_activating = true;
    const QString path = m_state.database.DatabasePath;
    // Takes whichever separator stands last: "C:/data/a.db" is cut at 7 into "C:/data/" and
    // "a.db". With no separator cut is -1, so the directory is empty and the root is shown.
    const int cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString directory = path.left(cut + 1);
    const QString fileName = path.mid(cut + 1);
    m_state.database.DatabaseDirectory = directory;
    if (!m_dirlist->setPath(directory.isEmpty() ? QStringLiteral("/") : directory)) {
        showError(QStringLiteral("Path not found: ") + directory);
    } else {
        for (int i = 0; i < m_filelist->count(); ++i) {
            if (m_filelist->item(i)->text().toUpper() == fileName.toUpper())
                m_filelist->setCurrentRow(i); // runs the database click
        }
    }
    m_activating = false;
}

// Leaves the shared state alone, since activate also changes the path and must not wipe the choice
// it is restoring. The table list is emptied because its tables belong to a file of the directory
// just left.
void Databaseform::directoryChange()
{
    m_tablelist->clear();
    m_filelist->setPath(m_dirlist->path());
    m_drivelist->showDriveOf(m_dirlist->path());
}

// A directory picked by hand gives up the chosen database and table; with the path empty, activate
// has nothing to restore.
void Databaseform::directoryClick()
{
    m_state.database.DatabasePath.clear();
    m_state.database.TableName.clear();
}

void Databaseform::databaseClick()
{
    // Kept so that a file that turns out to be unusable, or an Access file whose import is
    // declined, leaves the earlier choice standing.
    const QString previousDirectory = m_state.database.DatabaseDirectory;
    const QString previousPath = m_state.database.DatabasePath;
    m_state.database.DatabaseDirectory = withTrailingSeparator(m_dirlist->path());
    m_state.database.DatabasePath = m_state.database.DatabaseDirectory + m_filelist->selectedName();
    if (AccessFileKind(m_state.database.DatabasePath) != AccessKind::None) {
        // Access files are worked on as an imported copy; the choice becomes that copy.
        const QString accessPath = m_state.database.DatabasePath;
        // Put back before the import, because its question and progress boxes can activate this
        // window again, and activate reads these values.
        m_state.database.DatabaseDirectory = previousDirectory;
        m_state.database.DatabasePath = previousPath;
        m_tablelist->clear();
        importAccess(accessPath);
        return;
    }
    try {
        // The names are read before the old list is cleared, so an error up to that point leaves
        // the tables on show.
        m_database = Database::open(m_state.database.DatabasePath);
        const QStringList names = m_database->tableNames();
        m_tablelist->clear();
        // Names starting with "MSys" are Access system tables and are not offered.
        for (const QString &name : names)
            if (!name.startsWith(QLatin1String("MSys"), Qt::CaseSensitive))
                m_tablelist->addItem(name);
    } catch (const DbError &e) {
        // A file that cannot be opened never becomes the choice, so the next activation
        // shows the lists as they were rather than the failure again.
        m_state.database.DatabaseDirectory = previousDirectory;
        m_state.database.DatabasePath = previousPath;
        showError(e.text());
        return;
    }
    // With a single table there is nothing to pick, so its name goes into the state at once.
    if (m_tablelist->count() == 1)
        m_tablelist->setCurrentRow(0); // runs the table click
}

// Called from databaseClick and, on success, runs databaseClick again by selecting the copy in the
// file list.
bool Databaseform::importAccess(const QString &accessPath)
{
    // Activation selects the stored file again; it never asks.
    if (m_activating)
        return false;
    if (m_state.prompter->question(AccessImportQuestion(accessPath), PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;
    const QString target = ImportTargetFor(accessPath);
    // Noted now, because opening the copy can change TableName: a lone table is selected at once.
    const QString wantedTable = m_state.database.TableName;

    // The range 0 to 0 shows a busy bar until a total is known.
    QProgressDialog progress(QStringLiteral("Importing %1...").arg(QFileInfo(accessPath).fileName()),
        QStringLiteral("Stop"), 0, 0, this);
    progress.setObjectName(QStringLiteral("AccessImportProgress"));
    progress.setWindowTitle(QStringLiteral("Import"));
    progress.setWindowModality(Qt::WindowModal);
    // Qt would otherwise wait a few seconds before showing the dialog.
    progress.setMinimumDuration(0);
    progress.setValue(0);
    AccessImportOptions options;
    options.progress = [&progress](const AccessImportProgress &p) {
        if (p.rowsTotal > 0) {
            progress.setMaximum(int(std::min<qint64>(p.rowsTotal, INT_MAX)));
            progress.setValue(int(std::min<qint64>(p.rowsDone, p.rowsTotal)));
        }
        if (!p.table.isEmpty())
            progress.setLabelText(QStringLiteral("Importing table %1...").arg(p.table));
        // Lets a click on Stop reach the dialog before wasCanceled is asked; answering false tells
        // the import to stop.
        QApplication::processEvents();
        return !progress.wasCanceled();
    };
    const AccessImportResult result = ImportAccessDatabase(accessPath, target, options);
    progress.close();
    if (!result.ok) {
        // A stop by the user needs no message; other failures do.
        if (!result.stopped)
            showError(result.message);
        return false;
    }
    // Warnings do not undo the import: the new file is still selected below.
    if (!result.warnings.isEmpty())
        m_state.prompter->warning(result.warnings.join(u'\n'));

    // The new file is listed now; choosing it opens it like any other, then the table follows.
    m_filelist->setPath(m_dirlist->path());
    const QString name = QFileInfo(target).fileName();
    for (int i = 0; i < m_filelist->count(); ++i)
        if (m_filelist->item(i)->text() == name)
            m_filelist->setCurrentRow(i); // runs the database click
    // A table chosen earlier is selected again in the copy if it is there, whatever its case.
    if (!wantedTable.isEmpty())
        for (int i = 0; i < m_tablelist->count(); ++i)
            if (m_tablelist->item(i)->text().compare(wantedTable, Qt::CaseInsensitive) == 0)
                m_tablelist->setCurrentRow(i); // runs the table click
    return true;
}

void Databaseform::tableClick()
{
    const auto items = m_tablelist->selectedItems();
    if (items.isEmpty())
        return;
    m_state.database.DatabaseDirectory = withTrailingSeparator(m_dirlist->path());
    // With no file selected, the path already in the state stays.
    if (!m_filelist->selectedName().isEmpty())
        m_state.database.DatabasePath = m_state.database.DatabaseDirectory + m_filelist->selectedName();
    m_state.database.TableName = items.first()->text();
    setWindowTitle(QStringLiteral("Database Selection    Table: ") + m_state.database.TableName.toUpper());
}

void Databaseform::ok()
{
    // Asks the list rather than TableName, which may still hold a name from an earlier choice.
    if (m_tablelist->selectedItems().isEmpty()) {
        m_state.prompter->warning(QStringLiteral("Please select a table."));
        return;
    }
    ApplyDatabaseChoice(m_state, m_master);
    close();
}

void Databaseform::imaging()
{
    for (QMdiSubWindow *sub : m_master.mdiArea()->subWindowList())
        if (sub->widget() && isImageWindowTag(sub->widget()->property("tag")))
            return;
    m_master.switcher().show(MainTarget::DefaultImage);
}

bool Databaseform::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        activate();
    else if (e->type() == QEvent::MouseMove)
        m_commentbox->clear();
    return QWidget::event(e);
}

bool Databaseform::eventFilter(QObject *watched, QEvent *e)
{
    // The headings test only compares addresses, so the cast pointer is never followed when the
    // object is no label. The event is passed on, so the lists still get their moves.
    if (e->type() == QEvent::MouseMove) {
        if (watched == m_filelist || watched == m_filelist->viewport() || watched == m_tablelist || watched == m_tablelist->viewport())
            m_commentbox->setText(clickHint);
        else if (watched == m_dirlist || watched == m_dirlist->viewport())
            m_commentbox->setText(doubleClickHint);
        else if (m_headings.contains(static_cast<QLabel *>(watched)))
            m_commentbox->clear();
    }
    return QWidget::eventFilter(watched, e);
}

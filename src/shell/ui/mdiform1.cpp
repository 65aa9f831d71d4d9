/*
 * Builds and runs the master window: menus, toolbar, window area, start area and status strip. The
 * constructor makes the fixed parts; load then runs start-up, places the toolbar buttons, builds
 * the start area and opens the chosen window. Menu entries and toolbar buttons are actions found
 * by name through action(), and the main windows are opened through the switcher. The start area
 * gives way to child windows by way of an event filter that queues one update for a burst of
 * events. Setup and a new demo archive both load the settings into the shared state again.
 */
#include "shell/ui/mdiform1.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/settings.h"
#include "common/twips.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "shell/ui/helpviewer.h"
#include "shell/ui/setupform.h"
#include "shell/ui/startarea.h"
#include "shell/ui/startupenvironment.h"
#include "shell/ui/support.h"
#include "widgets/commandtable.h"
#include "widgets/helpkey.h"
#include "common/settings.h"
#include "shell/ui/switchentries.h"
#include "widgets/picturebutton.h"
#include "widgets/toolbaricons.h"
#include "widgets/windowswitcher.h"
#include "widgets/screentwips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// An entry's position in the table is its button number, and other code relies on it:
// layoutToolbar puts its gap before button 10, First Page, and buildToolbar hides 4 to 13 at
// first. Moving an entry means changing those numbers too. actionName is the key for action().
struct ToolbarEntry {
    const char *hoverText;
    const char *actionName;
};

// Buttons 0 to 2 run the File menu's entries for the same destinations. The imaging button
// has a command of its own: it shows the image of the window in front, where the menu's F12
// always asks for a file.
const ToolbarEntry toolbarEntries[17] = {
    {"Select Database", "mnuDatabaseSelection"},
    {"Edit and Index Data", "mnuDataEdit"},
    {"Run Query", "mnuQuery"},
    {"Imaging Window", "tbrImaging"},
    {"Open New Image", "tbrOpenNewImage"},
    {"Open Prior File Image", "tbrOpenPriorFile"},
    {"Open Next File Image", "tbrOpenNextFile"},
    {"Open Prior SQL Image", "tbrOpenPriorQuery"},
    {"Open Next SQL Image", "tbrOpenNextQuery"},
    {"Print Image", "tbrPrintImage"},
    {"First Page", "tbrFirstPage"},
    {"Previous Page", "tbrPreviousPage"},
    {"Next Page", "tbrNextPage"},
    {"Last Page", "tbrLastPage"},
    {"Zoom In", "tbrZoomIn"},
    {"Zoom +25%", "tbrZoomUp"},
    {"Zoom -20%", "tbrZoomDown"},
};

// In twips, 1440 to the inch, so a button is a quarter inch wide. Both the buttons' size and
// layoutToolbar's steps come from these, which keeps the row without overlaps.
constexpr int buttonWidthTwips = 360;
constexpr int buttonHeightTwips = 330;

} // namespace

MDIForm1::MDIForm1(AppState &state, QWidget *parent)
    : QMainWindow(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setProperty("tag", QStringLiteral("Master"));
    setWindowTitle(QStringLiteral("Papyrion "));
    // Made before the menus, whose entries and visibility depend on it.
    m_switcher = new WindowSwitcher(this);
    // F1 in any window of the program, and the Online Help entries that send it.
    qApp->installEventFilter(new HelpKeyFilter([this] { return m_state.program.HelpFilePath; }, this));

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    // The menus come first: buildToolbar calls action(), which reads the command table made here,
    // and buttons 0 to 2 take over the menu's actions.
    buildMenus();
    buildToolbar();
    column->addWidget(m_toolbar);

    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setBackground(QColor(0x80, 0x80, 0x80));
    column->addWidget(m_mdi, 1);
    // A change of child can replace the whole menu bar, as a child may bring menus of its own.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { refreshMenuBar(); });

    buildStatusStrip();
    // The strip is a local variable in buildStatusStrip, so it is fetched by its object name; the
    // two names must stay the same.
    column->addWidget(findChild<QWidget *>(QStringLiteral("Picture1")));

    // Needs m_mdi, which is asked for the active child.
    refreshMenuBar();
}

MDIForm1::~MDIForm1()
{
    // Closing the frame deactivates its children after the menu bar has gone.
    m_mdi->disconnect(this);
}

void MDIForm1::buildToolbar()
{
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("Imagetoolbar"));
    m_toolbar->setAutoFillBackground(true);
    QPalette pal = m_toolbar->palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    m_toolbar->setPalette(pal);
    QFont f = m_toolbar->font();
    f.setPointSizeF(8.25);
    f.setBold(true);
    m_toolbar->setFont(f);
    // Without tracking, moves arrive just while a mouse button is held, and eventFilter could not
    // clear the hover text as the pointer crosses the strip.
    m_toolbar->setMouseTracking(true);
    m_toolbar->installEventFilter(this);

    const QSize buttonSize(screenPx(buttonWidthTwips), screenPx(buttonHeightTwips));
    for (int i = 0; i < 17; ++i) {
        const QString hoverText = QString::fromLatin1(toolbarEntries[i].hoverText);
        const QString name = QString::fromLatin1(toolbarEntries[i].actionName);
        // Buttons 0 to 2 find the menu's action and so share its enabled state and its handler.
        // The others get an action of their own, kept in m_actions where action() finds it later.
        QAction *a = action(name);
        if (!a) {
            // Commands of their own; those whose windows are not built yet run nothing.
            a = new QAction(hoverText, this);
            a->setObjectName(name);
            m_actions.insert(name, a);
        }
        // Buttons for image windows, query browsing and page moves appear when those exist.
        if (i >= 4 && i <= 13)
            a->setVisible(false);
        // The imaging button needs the image windows behind it; until they register its
        // command it looks unavailable rather than doing nothing.
        if (name == QLatin1String("tbrImaging"))
            a->setEnabled(false);
        // The buttons get no position here; they lie on top of one another until load moves them.
        auto *b = new PictureButton(i, hoverText, buttonSize, toolbarPicture, m_toolbar);
        // For people who wait for a tooltip; the strip's own hover text comes first.
        b->setToolTip(hoverText);
        b->setAction(a);
        // The index matches the place in m_buttons because the buttons are appended in order. The
        // timer and the help box are made after this loop, which works because the handler does
        // not run before the first hover.
        connect(b, &PictureButton::hovered, this, [this](int index) {
            m_timer->stop();
            m_timer->start();
            m_helpbox->setText(m_buttons[index]->hoverText());
        });
        m_buttons.append(b);
    }

    m_helpbox = new QLabel(m_toolbar);
    m_helpbox->setObjectName(QStringLiteral("helpbox"));
    m_helpbox->setAttribute(Qt::WA_TranslucentBackground);
    m_helpbox->setMinimumWidth(screenPx(3000));

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // Each hover restarts the countdown, so the text goes 1440 milliseconds after the last one.
    // The timer keeps repeating, and clearing an empty label changes nothing.
    m_timer->setInterval(1440);
    connect(m_timer, &QTimer::timeout, m_helpbox, &QLabel::clear);
    m_timer->start();
}

void MDIForm1::buildStatusStrip()
{
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Picture1"));
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    strip->setPalette(pal);
    strip->setFixedHeight(screenPx(270));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(screenPx(60), 0, 0, 0);
    row->setSpacing(screenPx(60));

    m_commentbox = new QLabel(strip);
    m_commentbox->setObjectName(QStringLiteral("Commentbox"));
    QFont bold = m_commentbox->font();
    bold.setBold(true);
    m_commentbox->setFont(bold);
    // A fixed width keeps a long text from pushing the drive labels aside; showStatus shortens its
    // text to this width.
    m_commentbox->setFixedWidth(screenPx(7515));

    // Copied from the strip, so the grey background stays and just the text colour differs.
    QPalette darkRed = strip->palette();
    darkRed.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    m_diskdrivebox = new QLabel(strip);
    m_diskdrivebox->setObjectName(QStringLiteral("Diskdrivebox"));
    m_diskdrivebox->setPalette(darkRed);
    // A volume root is longer than a drive letter: the drive labels grow with their text.
    m_diskdrivebox->setMinimumWidth(screenPx(255));
    m_diskdrivealert = new QLabel(strip);
    m_diskdrivealert->setObjectName(QStringLiteral("Diskdrivealert"));
    m_diskdrivealert->setPalette(darkRed);
    m_diskdrivealert->setMinimumWidth(screenPx(2535));

    row->addWidget(m_commentbox);
    row->addWidget(m_diskdrivebox);
    row->addWidget(m_diskdrivealert);
    row->addStretch(1);
}

void MDIForm1::buildMenus()
{
    m_commands = new CommandTable(this);
    // Hands the making of these entries to addSwitchEntry, which ties them to a switcher target
    // instead of giving them a handler in the table.
    auto switchEntry = [this](const char *name, const char *caption, MainTarget target) {
        return Command::madeBy(name, caption,
            [this, target](QMenu *menu, const QString &text) { return addSwitchEntry(menu, target, text, this, {}); });
    };
    // The order counts: the code below takes index 0 as File, 1 as Database and 2 as Scan. A menu
    // put in before them would shift those indexes.
    m_masterMenus = m_commands->build({
        {"mnuFile", "&File",
            {
                switchEntry("mnuDatabaseSelection", "&Database Selection", MainTarget::DatabaseSelection),
                switchEntry("mnuDataEdit", "Data &Edit and Indexing", MainTarget::DataEdit),
                switchEntry("mnuQuery", "&Query ", MainTarget::Query),
                switchEntry("mnuImaging", "&Imaging ", MainTarget::ImagingFromMaster),
                // Database design is a window of the program; its entries are offered while it is there.
                {"mnuDatabaseDesign", "D&atabase Design", {}, [this] { m_switcher->show(MainTarget::DatabaseDesign); }},
                Command::separator(),
                Command::separator(),
                {"mnuExit", "E&xit", {}, [this] { exitProgram(); }},
            }},
        {"mnuDatabase", "&Database",
            {
                {"mnuDesignDatabase", "&Design Database", {}, [this] { m_switcher->show(MainTarget::DatabaseDesign); }},
                {"mnuNewArchive", "&New Archive...", {}, [this] { m_switcher->show(MainTarget::NewArchive); }},
            }},
        {nullptr, "&Scan",
            {
                {nullptr, "&Scan"},
                Command::separator().hidden(),
                Command(nullptr, "Scan&1.exe").hidden(),
                Command(nullptr, "Scan&2.exe").hidden(),
                Command(nullptr, "Scan&3.exe").hidden(),
            }},
        {"mnuSetup", "Set&up",
            {
                {"mnuSetupPreferences", "Set&up, Preferences", {}, [this] { showSetup(); }},
            }},
        {"mnuHelp", "&Help",
            {
                {nullptr, "Online &Help", {}, [] { SendHelpKey(); }},
                {nullptr, "&TechInfo", {}, [this] { showTechInfo(); }},
                {nullptr, "Technical &Support", {}, [this] { showSupport(); }},
            }},
    });
    m_databaseMenu = m_masterMenus[1];
    const QList<QAction *> fileEntries = m_masterMenus[0]->actions();
    // Separators have no name, so the one to hide along with Database Design is found by its
    // position directly after that entry. The second separator stays to set Exit apart.
    m_designSeparator = fileEntries.value(fileEntries.indexOf(action(QStringLiteral("mnuDatabaseDesign"))) + 1);
    // Windows may register after the menus are built, so the signal keeps the entries up to date,
    // and the direct call sets them for now.
    connect(m_switcher, &WindowSwitcher::registrationsChanged, this, &MDIForm1::offerDesignMenus);
    offerDesignMenus();
    m_masterMenus[2]->menuAction()->setVisible(false);
}

// The menus' commands are asked before the toolbar's own. An unknown name gives null, so names
// whose result is used directly must match the tables exactly.
QAction *MDIForm1::action(const QString &name) const
{
    if (QAction *a = m_commands->action(name))
        return a;
    return m_actions.value(name);
}

void MDIForm1::refreshMenuBar()
{
    QList<QMenu *> menus = m_masterMenus;
    // A child whose content provides menus replaces the whole bar; with no active child, or one
    // without menus, the master's own are shown.
    if (QMdiSubWindow *sub = m_mdi->activeSubWindow())
        if (auto *provider = dynamic_cast<ChildMenuProvider *>(sub->widget()))
            menus = provider->childMenus();
    QMenuBar *bar = menuBar();
    // Clearing takes the menus off the bar without deleting them, so the same menus can be added
    // again later.
    bar->clear();
    for (QMenu *m : menus)
        bar->addMenu(m);
}

QAction *MDIForm1::addSwitchEntry(QMenu *menu, MainTarget target, const QString &caption, QObject *owner,
    std::function<void()> run)
{
    // The leading :: reaches the free function, which the member of the same name hides.
    return ::addSwitchEntry(*m_switcher, menu, target, caption, owner, std::move(run));
}

void MDIForm1::showDiskSubstitution(const QString &substitute)
{
    m_diskdrivebox->setText(substitute);
    m_diskdrivealert->setText(substitute.isEmpty() ? QString() : QStringLiteral("Disk Drive Substitution in effect"));
}

void MDIForm1::showStatus(const QString &text)
{
    // A long path keeps its both ends in the strip; the whole line is in the tooltip.
    m_commentbox->setText(m_commentbox->fontMetrics().elidedText(text, Qt::ElideMiddle, m_commentbox->width()));
    m_commentbox->setToolTip(text);
    m_commentbox->setAccessibleDescription(text);
}

StartupOutcome MDIForm1::load(const StartupEnvironment &env)
{
    // Comes first because it fills the title, database path and preferences that the steps below
    // show.
    StartupOutcome out = RunStartup(m_state, env);
    if (out.showSubstituteDrive)
        showDiskSubstitution(m_state.preferences.SubstituteDrive);
    offerDesignMenus();
    setMasterCaption();

    // The count must equal the number of toolbarEntries, since the loop reads one left edge for
    // each button. The buttons sit 30 twips down, half of the 60 that the strip adds to their
    // height: 330 gives a strip of 390.
    const ToolbarLayout layout = layoutToolbar(17, buttonWidthTwips, buttonHeightTwips);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->move(screenPx(layout.buttonLeft[i]), screenPx(30));
    m_toolbar->setFixedHeight(screenPx(layout.stripHeight));
    m_helpbox->setGeometry(screenPx(layout.helpboxLeft), screenPx(30), screenPx(6000), screenPx(buttonHeightTwips));

    // Must come before the start window opens, so that the filters set up there see this first
    // child arrive and the area gives way to it.
    buildStartArea();

    switch (out.startWindow) {
    case StartWindow::DefaultImage:
        m_switcher->show(MainTarget::DefaultImage);
        break;
    case StartWindow::Query:
        m_switcher->show(MainTarget::Query);
        break;
    case StartWindow::DataEdit:
        m_switcher->show(MainTarget::DataEdit);
        break;
    case StartWindow::None:
        break;
    }
    return out;
}

void MDIForm1::offerDesignMenus()
{
    // One registration decides over the File entry, its separator and the whole Database menu. New
    // Archive also asks for its own target, but as it sits in that menu it cannot be reached there
    // without Database Design.
    const bool design = m_switcher->has(MainTarget::DatabaseDesign);
    action(QStringLiteral("mnuDatabaseDesign"))->setVisible(design);
    m_designSeparator->setVisible(design);
    m_databaseMenu->menuAction()->setVisible(design);
    action(QStringLiteral("mnuNewArchive"))->setVisible(m_switcher->has(MainTarget::NewArchive));
    action(QStringLiteral("mnuNewArchive"))->setEnabled(m_switcher->has(MainTarget::NewArchive));
}

// Both values are copied into the start area when load builds it, so this has to be called before
// load.
void MDIForm1::setDemoMaker(DemoMaker maker, const QString &directory)
{
    m_demoMaker = std::move(maker);
    m_demoDirectory = directory;
}

void MDIForm1::buildStartArea()
{
    // The area gets the menus' own actions, so a command behaves the same from either place.
    StartArea::Commands commands;
    commands.databaseSelection = action(QStringLiteral("mnuDatabaseSelection"));
    commands.dataEdit = action(QStringLiteral("mnuDataEdit"));
    commands.query = action(QStringLiteral("mnuQuery"));
    commands.imaging = action(QStringLiteral("mnuImaging"));
    // Asked once, while load runs, so the New Archive window must be registered before then for
    // the area to receive the command.
    if (m_switcher->has(MainTarget::NewArchive))
        commands.newArchive = action(QStringLiteral("mnuNewArchive"));
    commands.showTutorial = [this] { showHelp(QStringLiteral("tutorial")); };
    commands.makeDemo = m_demoMaker;
    commands.demoDirectory = m_demoDirectory;
    commands.demoMade = [this] { demoMade(); };
    // A child of the window area itself, not of its viewport, so it is not among the children
    // watched below.
    m_startArea = new StartArea(m_state, std::move(commands), m_mdi);
    // The area lies over the window area, so it gives way to every child window: it follows
    // their showing, hiding and closing.
    m_mdi->installEventFilter(this);
    // Child windows belong to the viewport, so their coming and going is reported there; the
    // filter on m_mdi serves its resizing.
    m_mdi->viewport()->installEventFilter(this);
    // Windows opened earlier were added before the viewport had this filter, so they are picked up
    // here.
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        sub->installEventFilter(this);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MDIForm1::scheduleStartAreaUpdate);
    updateStartArea();
}

void MDIForm1::scheduleStartAreaUpdate()
{
    // Opening one child can bring added, polished, show and activated notices in a row; the flag
    // lets a single update be queued for them all. Queuing also lets the list of children settle
    // before it is read.
    if (m_startAreaUpdateDue)
        return;
    m_startAreaUpdateDue = true;
    QMetaObject::invokeMethod(this, &MDIForm1::updateStartArea, Qt::QueuedConnection);
}

void MDIForm1::updateStartArea()
{
    // Cleared first, so that events caused by the update itself can queue another.
    m_startAreaUpdateDue = false;
    // load sets the caption, and so calls this, before the area has been built.
    if (!m_startArea)
        return;
    bool childShown = false;
    // Asks whether the child would show if the window area did, so the answer holds even while the
    // master window is not yet on screen.
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        childShown = childShown || sub->isVisibleTo(m_mdi);
    m_startArea->refresh();
    m_startArea->setVisible(!childShown);
    // Comes after refresh because the placing works from the area's current size.
    placeStartArea();
}

void MDIForm1::demoMade()
{
    // The archive's settings are loaded in the same order as at start-up, with the screen measured
    // afresh. The caption comes last, as it shows the new path and also updates the start area.
    const StartupEnvironment env = currentStartupEnvironment();
    LoadSettings(m_state, env.screenWidthTwips, env.screenHeightTwips);
    ReadDatabaseChoice(m_state);
    // The archive answers the first start's question; the notice has nothing left to ask.
    m_state.program.NoDatabaseNotice = false;
    setMasterCaption();
}

void MDIForm1::placeStartArea()
{
    if (!m_startArea)
        return;
    // Centred across, with a third of the spare height above: an area 400 high in 1000 starts at
    // 200. The lower bound of 0 keeps the top left corner in view when the window is smaller than
    // the area.
    m_startArea->move(std::max(0, (m_mdi->width() - m_startArea->width()) / 2),
        std::max(0, (m_mdi->height() - m_startArea->height()) / 3));
}

void MDIForm1::followImageWindows(ImageWindows &images)
{
    // Nothing here hides these buttons again once an image window has opened. The names must be
    // those in toolbarEntries.
    connect(&images, &ImageWindows::imageWindowOpened, this, [this] {
        for (const char *name : {"tbrOpenNewImage", "tbrOpenPriorFile", "tbrOpenNextFile", "tbrOpenPriorQuery",
                 "tbrOpenNextQuery", "tbrPrintImage"})
            action(QLatin1String(name))->setVisible(true);
    });
    connect(&images, &ImageWindows::pageCountChanged, this, [this](int pageCount) {
        // Set anew with each reported count, so the page buttons can go as well as come.
        for (const char *name : {"tbrFirstPage", "tbrPreviousPage", "tbrNextPage", "tbrLastPage"})
            action(QLatin1String(name))->setVisible(ImageWindows::hasPageMoves(pageCount));
    });
}

void MDIForm1::setMasterCaption()
{
    setWindowTitle(masterCaption(m_state));
    // A database chosen or changed: the start area names it and offers the next steps.
    updateStartArea();
}

void MDIForm1::onActivated()
{
    // Tested again because the call was queued: an earlier queued call or demoMade may have
    // cleared the flag since.
    if (!m_state.program.NoDatabaseNotice)
        return;
    // Cleared before the warning, since closing the warning can activate this window again and
    // would otherwise bring it up a second time.
    m_state.program.NoDatabaseNotice = false;
    m_state.prompter->warning(QStringLiteral(
        "No default database has been selected.  Please select a databse from the File menu or "
        "create a new database.  Please review the online help or the tutorial."));
}

void MDIForm1::exitProgram()
{
    ExitWithSettingsSave(m_state);
}

void MDIForm1::showTechInfo()
{
    m_state.prompter->message(QStringLiteral("Application: ") + m_state.program.ApplicationTitle + u' ' + m_state.program.VersionDate,
        PromptIcon::Information, PromptButtons::Ok, QStringLiteral("TechInfo"));
}

void MDIForm1::showSupport()
{
    // Made at first use and kept for later calls. Raising and activating bring it forward when it
    // is already open behind another window.
    if (!m_support)
        m_support = new Support(this);
    m_support->show();
    m_support->raise();
    m_support->activateWindow();
}

void MDIForm1::showSetup()
{
    if (!m_setup) {
        // WriteSetupFields updates few preferences in memory; this callback loads the rest from
        // the file. The screen is measured when it runs, not when the form is made.
        m_setup = new SetupForm(
            m_state, [this] {
                const StartupEnvironment env = currentStartupEnvironment();
                LoadSettings(m_state, env.screenWidthTwips, env.screenHeightTwips);
            },
            this);
    }
    m_setup->show();
    m_setup->raise();
    m_setup->activateWindow();
}

void MDIForm1::showHelp(const QString &topic)
{
    // The help explains the window in use: a window of its own, the child window in front, or
    // what the empty window area offers.
    const QWidget *explained = QApplication::activeWindow();
    // Another active window, such as a dialog, is explained as it is; the choice inside this
    // window is made just when this one is active or none is.
    if (!explained || explained == this) {
        if (QMdiSubWindow *sub = m_mdi->activeSubWindow())
            explained = sub;
        else if (m_startArea && m_startArea->isVisible())
            explained = m_startArea;
        else
            explained = this;
    }
    HelpViewer::showTopic(m_state.program.HelpFilePath, topic, explained);
}

bool MDIForm1::event(QEvent *e)
{
    // Queued so that the activation is finished before the warning opens.
    if (e->type() == QEvent::WindowActivate && m_state.program.NoDatabaseNotice)
        QMetaObject::invokeMethod(this, &MDIForm1::onActivated, Qt::QueuedConnection);
    return QMainWindow::event(e);
}

void MDIForm1::closeEvent(QCloseEvent *e)
{
    // Closing the frame takes the same way out as the Exit entry.
    ExitWithSettingsSave(m_state);
    // Only reached when the exit seam returns (in tests).
    e->ignore();
}

// Serves the toolbar, the window area, its viewport and each child window, told apart by watched.
// It just looks on: events are passed to the base class and none is swallowed.
bool MDIForm1::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_toolbar && e->type() == QEvent::MouseMove)
        m_helpbox->clear();
    // The area is placed by hand and not by a layout, so it has to be centred again after each
    // change of size.
    if (watched == m_mdi && e->type() == QEvent::Resize)
        placeStartArea();
    // Both added and polished may install the filter on the same child; Qt then keeps one, so no
    // event is seen twice. A removed child may be half destroyed and is left untouched.
    if (m_startArea && m_mdi && watched == m_mdi->viewport()
        && (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished
            || e->type() == QEvent::ChildRemoved)) {
        // A child being made is no subwindow yet when it is added; it is one once polished.
        if (e->type() != QEvent::ChildRemoved)
            if (auto *sub = qobject_cast<QMdiSubWindow *>(static_cast<QChildEvent *>(e)->child()))
                sub->installEventFilter(this);
        scheduleStartAreaUpdate();
    }
    // A child can be hidden or shown without leaving the viewport, which the test above would
    // miss.
    if (m_startArea && qobject_cast<QMdiSubWindow *>(watched)
        && (e->type() == QEvent::Show || e->type() == QEvent::Hide))
        scheduleStartAreaUpdate();
    return QMainWindow::eventFilter(watched, e);
}

/*
 * Runs one image window: it builds the menus, shows and scales the image, moves between pages and
 * files, and starts the printing companion. Menu entries, keys and the page list end up in a few
 * methods that change the view and then call Display(). Page moves finish in showPageAfterMove(),
 * which brings status, zoom, caption and menu entries into line. Magnification and fit mode are
 * also stored in the shared AppState, so they outlive this window. What other parts provide is
 * reached through ImageWindows, by command name or by a hook that may be unset.
 */
#include "imaging/ui/frmimage.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/settings.h"
#include "common/twips.h"
#include "widgets/commandtable.h"
#include "widgets/windowswitcher.h"
#include "imaging/browsing.h"
#include "imaging/log.h"
#include "imaging/imagewindowrules.h"
#include "imaging/viewoperations.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/imageview.h"
#include "widgets/screentwips.h"
#include "widgets/windowlist.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>

#include <cmath>

namespace {

// Ten significant digits in 'g' format drop trailing zeros, so 100.0 reads "100%" and 33.5 reads
// "33.5%".
QString percentText(double v)
{
    return QString::number(v, 'g', 10) + u'%';
}

} // namespace

FrmImage::FrmImage(AppState &state, ImageWindows &windows, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("frmImage"));
    setProperty("tag", QStringLiteral("1"));
    setWindowTitle(QStringLiteral("New"));
    setAccessibleName(QStringLiteral("Image window"));

    m_view = new ImageView(this);
    m_view->setObjectName(QStringLiteral("ImageMan1"));
    m_view->setAccessibleName(QStringLiteral("Image"));

    // As a child of the viewport, the magnifier is positioned in viewport pixels, is clipped to
    // the visible image area and is destroyed with the view.
    m_overlay = new ImageView(m_view->viewport());
    m_overlay->setObjectName(QStringLiteral("ImageMan2"));
    m_overlay->setAccessibleName(QStringLiteral("Magnifier"));
    m_overlay->setFrameShape(QFrame::Box);
    m_overlay->hide();

    m_pagelist = new QListWidget(this);
    m_pagelist->setObjectName(QStringLiteral("Pagelist"));
    m_pagelist->setAccessibleName(QStringLiteral("Page list"));
    m_pagelist->hide();
    // A click and a keyboard activation both choose an entry. Some desktop styles send both
    // signals for one click; the second then repeats the move to the same page, which does no
    // harm.
    connect(m_pagelist, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choosePageListEntry(m_pagelist->row(item)); });
    connect(m_pagelist, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { choosePageListEntry(m_pagelist->row(item)); });

    connect(m_view, &ImageView::ViewKeyDown, this, &FrmImage::onViewKey);
    connect(m_view, &ImageView::pageShown, this, &FrmImage::pageShown);

    // The command table is created in here, and updatePageEntries() works through it, so this has
    // to come before a page can be shown.
    buildMenus();
    // The page keys (Ctrl+N, F3, ...) follow the page shown, not only the View menu's last opening.
    connect(m_view, &ImageView::pageShown, this, &FrmImage::updatePageEntries);
    connect(m_view, &ImageView::imagePathLoaded, this, &FrmImage::updatePageEntries);
    connectViewOperations();
    connectEditOperations();
    resize(640, 480);
}

QString FrmImage::tag() const
{
    return property("tag").toString();
}

void FrmImage::setTag(const QString &tag)
{
    setProperty("tag", tag);
}

QAction *FrmImage::action(const QString &name) const
{
    return m_commands->action(name);
}

// Inside the MDI area the parent is the subwindow with the title bar, which is what has to be
// closed or measured. A window without a parent stands for itself; the cast is needed because the
// method is const.
QWidget *FrmImage::frame() const
{
    return parentWidget() ? parentWidget() : const_cast<FrmImage *>(this);
}

void FrmImage::buildMenus()
{
    m_commands = new CommandTable(this);
    // Entries whose commands other parts of the program provide (ImageWindows::setCommand);
    // whether they are there is settled when the window is made.
    auto provided = [this](const char *name, const char *caption, const QKeySequence &key = {}) {
        // The action runs long after this call, so it keeps its own copy of the name and looks the
        // command up when triggered. The enabled state, in contrast, is taken now.
        const QString n = QString::fromLatin1(name);
        Command c(name, caption, key, [this, n] { m_windows.runCommand(n, *this); });
        if (!m_windows.hasCommand(n))
            c.disabled();
        return c;
    };
    auto switchEntry = [this](const char *name, const char *caption, MainTarget target) {
        return Command::madeBy(name, caption, [this, target](QMenu *menu, const QString &text) {
            return m_windows.master().addSwitchEntry(menu, target, text, this);
        });
    };
    // These conditions are handed to the command table as functions, so they read the view at each
    // refresh and not at the time the menus are built.
    const auto raster = [this] { return m_view->ImageKind() != 1; };
    const auto multiPage = [this] { return m_view->PageCount() >= 2; };
    // Pages count from 0. In a three-page file, page 0 fails this test but passes notLast, since 0
    // + 1 is not 3; page 2 passes this one and fails notLast, since 2 + 1 is 3. A one-page file
    // fails both.
    const auto notFirst = [this, multiPage] { return multiPage() && m_view->CurrentPage() != 0; };
    const auto notLast = [this, multiPage] { return multiPage() && m_view->CurrentPage() + 1 != m_view->PageCount(); };
    QMdiArea *mdi = m_windows.master().mdiArea();

    m_menus = m_commands->build({
        {"mnuFile", "&File",
            {
                // The Open window and file browsing are provided from outside and may come later.
                Command("mnuOpenFile", "&Open Image File", Qt::CTRL | Qt::Key_O, [this] { m_windows.OpenImageFile(); })
                    .when([this] { return bool(m_windows.runOpenWindow); }),
                {"mnuNewWindow", "&New Image Window", Qt::CTRL | Qt::Key_Insert, [this] { m_windows.NewImageWindow(); }},
                Command::separator(),
                Command("mnuOpenNext", "Open - Next Image File ", Qt::Key_F5,
                    [this] {
                        if (m_windows.openNextImageFile)
                            m_windows.openNextImageFile();
                    })
                    .when([this] { return bool(m_windows.openNextImageFile); }),
                provided("mnuOpenPrior", "Open - Prior Image File", Qt::Key_F4),
                provided("mnuQueryNext", "Open - Next Image (Query) ", Qt::SHIFT | Qt::Key_F5),
                provided("mnuQueryPrior", "Open - Prior Image (Query)", Qt::SHIFT | Qt::Key_F4),
                Command::separator(),
                {"mnuCloseImage", "&Close Image", Qt::Key_Delete, [this] { closeImage(); }},
                provided("mnuSaveAs", "&Save Image As", Qt::CTRL | Qt::Key_S),
                Command::separator(),
                provided("mnuPrint", "&Print Image", Qt::CTRL | Qt::Key_P),
                {"mnuPrintall", "Printall.exe", {}, [this] { printAll(); }},
                Command::separator(),
                provided("mnuRenumber", "Renumber/Delete Pages"),
                provided("mnuDiskDrive", "&Disk Drive Substitution"),
                Command::separator(),
                switchEntry("mnuDatabaseSelection", "D&atabase Selection", MainTarget::DatabaseSelection),
                switchEntry("mnuQuery", "&Query", MainTarget::Query),
                switchEntry("mnuDataEdit", "Data &Edit and Indexing ", MainTarget::DataEdit),
                Command::separator(),
                {"mnuExit", "E&xit", {}, [this] { ExitWithSettingsSave(m_state); }},
            },
            [this] { fileMenuOpening(); }},
        {"mnuEdit", "&Edit",
            {
                // A drawing has no pixels to cut a rectangle from.
                Command("mnuCopy", "&Copy", Qt::CTRL | Qt::Key_C, [this] { armCopy(); }).when(raster),
                {"mnuPaste", "&Paste", Qt::CTRL | Qt::Key_V, [this] { pasteClipboard(); }},
                Command("mnuBlankout", "&Blankout", Qt::CTRL | Qt::Key_B, [this] { armBlankout(); }).hidden(),
            }},
        {"mnuView", "&View",
            {
                // The magnification entries go before this separator (rebuildMagnificationEntries).
                Command::separator(),
                Command("mnuCustomize", "&Customize", {}, [this] { customizeMagnification(); }).checkable(),
                Command("mnuFit", "&Fit in Window", Qt::CTRL | Qt::Key_F, [this] { fitInWindow(); }).checkable(),
                Command::separator(),
                Command("mnuZoom", "&Zoom", Qt::CTRL | Qt::Key_Z, [this] { toggleMagnifier(); }).checkable().when(raster),
                {"mnuAutoZoom", "A&utoZoom", Qt::Key_F6, [this] { autoZoom(); }},
                Command("mnuInvert", "&Invert", {}, [this] { invertImage(); }).when(raster),
                Command::submenu("mnuRotate", "&Rotate",
                    {
                        {"mnuRotate90", "&90 Degrees", {}, [this] { rotateImage(90); }},
                        {"mnuRotate180", "&180 Degrees", Qt::CTRL | Qt::Key_R, [this] { rotateImage(180); }},
                        {"mnuRotate270", "&270 Degrees", {}, [this] { rotateImage(270); }},
                    })
                    .when(raster),
                Command("mnuStretch", "&Stretch to Window", {}, [this] { stretchToWindow(); }).checkable().hidden(),
                Command::separator(),
                Command("mnuNextPage", "&Next Page", Qt::CTRL | Qt::Key_N, [this] { movePage(m_view->CurrentPage() + 1); })
                    .when(notLast),
                Command("mnuPrevPage", "Pre&vious Page", {}, [this] { movePage(m_view->CurrentPage() - 1); }).when(notFirst),
                Command("mnuFirstPage", "&First Page", {}, [this] { movePage(0); }).when(notFirst),
                Command("mnuLastPage", "&Last Page", {}, [this] { movePage(m_view->PageCount() - 1); }).when(notLast),
                provided("mnuSelectPage", "Select &Page", Qt::Key_F3).when([this, multiPage] {
                    // This condition has to ask for the command as well as the page count, or a
                    // long file would enable an entry that has nothing to run.
                    return multiPage() && m_windows.hasCommand(QStringLiteral("mnuSelectPage"));
                }),
                Command::separator(),
                {"mnuSetSize", "Set Window Si&ze", Qt::Key_F7, [this] { setWindowSize(); }},
                {"mnuInfo", "Info", {}, [this] { showInfo(); }},
            },
            [this] { viewMenuChecks(); }},
        {"mnuSetup", "Set&up",
            {
                {"mnuSetupPreferences", "Set&up, Preferences", {}, [this] { m_windows.master().showSetup(); }},
            }},
        {"mnuWindow", "&Window",
            {
                {"mnuCascade", "&Cascade", {}, [mdi] { mdi->cascadeSubWindows(); }},
                {"mnuTile", "&Tile", {}, [mdi] { mdi->tileSubWindows(); }},
                {"mnuArrange", "&Arrange Icons", {},
                    [mdi] {
                        // Minimised children line up along the bottom, as icons do.
                        int x = 0;
                        // x grows by the width of each window placed, so two minimised windows of
                        // 160 pixels stand at 0 and 160. Hidden windows are passed over and leave
                        // no gap.
                        for (QMdiSubWindow *sub : mdi->subWindowList())
                            if (sub->isMinimized() && !sub->isHidden()) {
                                sub->move(x, mdi->viewport()->height() - sub->height());
                                x += sub->width();
                            }
                    }},
                {"mnuClearScreen", "&Clear Screen", {}, [this] { m_windows.ClearScreen(); }},
                // The list of open children follows the fixed entries.
                Command::separator(),
            },
            [this, mdi] { FillWindowList(m_windowMenu, mdi); }},
        {"mnuHelp", "&Help",
            {
                // The image window asks for the help's contents directly rather than by the help key.
                {"mnuOnlineHelp", "Online &Help ", {}, [this] { m_windows.master().showHelp(QString()); }},
            }},
    });
    // The indexes follow the order of the menus in the list above: File 0, Edit 1, View 2, Setup
    // 3, Window 4, Help 5. Adding or moving a menu there means changing them here.
    m_viewMenu = m_menus[2];
    m_windowMenu = m_menus[4];
    // This must be taken while the separator is still the View menu's first action; once
    // magnification entries are inserted, the first action is one of those.
    m_zoomSeparatorAnchor = m_viewMenu->actions().constFirst();
}

// Replaces the entries as a whole, so it can be called again after the list or the current
// magnification changes. Inserting each one before the same separator keeps them in list order.
void FrmImage::rebuildMagnificationEntries()
{
    // An entry leaves the menu at once but is deleted later, so that a rebuild started from one of
    // these actions does not destroy it while its signal is still running.
    for (QAction *a : std::as_const(m_zoomEntries)) {
        m_viewMenu->removeAction(a);
        a->deleteLater();
    }
    m_zoomEntries.clear();
    const int checked = CheckedMagnificationEntry(m_state.preferences.MagnificationList, m_state.imaging.CurrentMagnification,
        m_state.imaging.FitToWindow);
    for (int i = 0; i < 10; ++i) {
        const std::optional<double> &v = m_state.preferences.MagnificationList[size_t(i)];
        // The first entry is made even when it has no value, and then reads "%". After that the
        // list ends at the first gap: 100, 50, unset, 200 gives two entries.
        if (i > 0 && !v)
            break;
        auto *a = new QAction(v ? percentText(*v) : QStringLiteral("%"), this);
        a->setObjectName(QStringLiteral("mnuMagnification%1").arg(i));
        a->setCheckable(true);
        a->setChecked(i == checked);
        connect(a, &QAction::triggered, this, [this, i] { chooseMagnification(i); });
        m_viewMenu->insertAction(m_zoomSeparatorAnchor, a);
        m_zoomEntries << a;
    }
}

// The entries are not in an exclusive action group, so the check marks of the other entries,
// Customize and Fit are cleared by hand.
void FrmImage::chooseMagnification(int index)
{
    for (int i = 0; i < m_zoomEntries.size(); ++i)
        m_zoomEntries[i]->setChecked(i == index);
    action(QStringLiteral("mnuCustomize"))->setChecked(false);
    action(QStringLiteral("mnuFit"))->setChecked(false);
    m_view->setFitMode(ViewGeometry::Zoom);
    // The stored magnification is a whole number and halves round away from zero, so an entry
    // reading "33.5%" sets 34. An entry without a value keeps the current magnification and still
    // leaves fit mode.
    if (const std::optional<double> &v = m_state.preferences.MagnificationList[size_t(index)])
        m_state.imaging.CurrentMagnification = int(std::lround(*v));
    m_view->setZoomPercent(m_state.imaging.CurrentMagnification);
    m_view->setScalingMethod(m_state.preferences.ScaleMethod);
    m_view->Display();
    m_state.imaging.FitToWindow = false;
}

// CurrentMagnification is left as it was. FitToWindow records the choice for the next
// rebuildMagnificationEntries(), which passes both on to find the entry to check.
void FrmImage::fitInWindow()
{
    for (QAction *a : std::as_const(m_zoomEntries))
        a->setChecked(false);
    action(QStringLiteral("mnuFit"))->setChecked(true);
    action(QStringLiteral("mnuStretch"))->setChecked(false);
    action(QStringLiteral("mnuCustomize"))->setChecked(false);
    m_view->setFitMode(ViewGeometry::FitInWindow);
    m_view->Display();
    m_state.imaging.FitToWindow = true;
}

// Changes this view alone: the shared FitToWindow setting stays, and the check marks catch up in
// viewMenuChecks(), which reads the view's fit mode.
void FrmImage::stretchToWindow()
{
    m_view->setFitMode(ViewGeometry::Stretch);
    m_view->Display();
}

// Asks for the commands afresh, so a Save As command set after the window was built becomes
// available the next time the menu opens. The "nosave" option outranks that and disables both
// entries.
void FrmImage::fileMenuOpening()
{
    QAction *saveAs = action(QStringLiteral("mnuSaveAs"));
    QAction *renumber = action(QStringLiteral("mnuRenumber"));
    const bool haveSave = m_windows.hasCommand(QStringLiteral("mnuSaveAs"));
    const bool haveRenumber = m_windows.hasCommand(QStringLiteral("mnuRenumber"));
    if (m_state.preferences.hasOption(QStringLiteral("nosave"))) {
        saveAs->setEnabled(false);
        renumber->setEnabled(false);
    } else {
        saveAs->setEnabled(haveSave);
        if (m_view->PageCount() >= 2)
            renumber->setEnabled(haveRenumber);
    }
}

// The marks are taken from the view and the overlay, since both can change without the menu, for
// instance when Delete hides the magnifier.
void FrmImage::viewMenuChecks()
{
    action(QStringLiteral("mnuFit"))->setChecked(m_view->FitMode() == ViewGeometry::FitInWindow);
    action(QStringLiteral("mnuStretch"))->setChecked(m_view->FitMode() == ViewGeometry::Stretch);
    action(QStringLiteral("mnuZoom"))->setChecked(m_overlay->isVisible());
}

void FrmImage::viewMenuOpening()
{
    viewMenuChecks();
    m_commands->refresh(m_viewMenu);
}

void FrmImage::updatePageEntries()
{
    m_commands->refresh({QStringLiteral("mnuFirstPage"), QStringLiteral("mnuPrevPage"), QStringLiteral("mnuLastPage"),
        QStringLiteral("mnuNextPage"), QStringLiteral("mnuSelectPage")});
}

// The status is updated before the caption is put together, because the caption takes in
// PageStatusText. Setting the stored magnification again drops a different zoom left over from the
// page before.
void FrmImage::showPageAfterMove()
{
    m_windows.UpdatePageStatus();
    m_view->setZoomPercent(m_state.imaging.CurrentMagnification);
    m_view->setScalingMethod(m_state.preferences.ScaleMethod);
    m_view->Display();
    // Lets the new page be painted before the remaining steps. Other waiting events, such as a
    // further key press, can be handled inside this call too, so the page may have moved on when
    // it returns.
    QCoreApplication::processEvents();
    setWindowTitle(CaptionAfterPageMove(windowTitle(), m_state.imaging.PageStatusText));
    updatePageEntries();
}

void FrmImage::movePage(int page)
{
    // The engine refuses a page outside the file; the page then stays and the steps go on.
    m_view->setCurrentPage(page);
    showPageAfterMove();
}

// Arrow keys shift the scroll offset by 50: from 120, Left goes to 70. At offset 0, Left and Up do
// nothing and save a redraw.
void FrmImage::onViewKey(int key, int)
{
    constexpr int step = 50;
    switch (key) {
    case Qt::Key_Left:
        if (m_view->ScrollX() >= 1) {
            m_view->setScrollX(m_view->ScrollX() - step);
            m_view->Display();
        }
        break;
    case Qt::Key_Right:
        m_view->setScrollX(m_view->ScrollX() + step);
        m_view->Display();
        break;
    case Qt::Key_Up:
        if (m_view->ScrollY() >= 1) {
            m_view->setScrollY(m_view->ScrollY() - step);
            m_view->Display();
        }
        break;
    case Qt::Key_Down:
        m_view->setScrollY(m_view->ScrollY() + step);
        m_view->Display();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool down = key == Qt::Key_PageDown;
        // With exactly one page there is nowhere to go inside the file, so the page keys step
        // between files, or do nothing while no hook is set. An empty view has no single page and
        // goes on to stepPage().
        if (m_view->PageCount() == 1) {
            if (down && m_windows.openNextImageFile)
                m_windows.openNextImageFile();
            else if (!down && m_windows.openPriorImageFile)
                m_windows.openPriorImageFile();
            break;
        }
        stepPage(down ? PageStep::Next : PageStep::Previous);
        break;
    }
    default:
        break;
    }
}

// The mark read here is the view's tag, not the window's own tag, which holds the slot number. It
// is cleared before moving, so the next step does not load the file again. For a mark naming page
// 2, Next restores the file at page 2 and then shows page 3.
void FrmImage::stepPage(PageStep step)
{
    if (!m_view->tag().trimmed().isEmpty()) {
        QString path;
        int page = 0;
        // Only a rotation mark names a file and page to go back to; any other mark (a committed
        // copy's path) is used up by the move all the same.
        if (ParseRotationTag(m_view->tag(), &path, &page)) {
            m_view->setImagePath(path);
            m_view->setCurrentPage(page);
        }
        m_view->setTag(QString());
    }
    // Read after the restore above; taken earlier, it would be the page number of the rotated
    // image and the step would count from the wrong place.
    const int current = m_view->CurrentPage();
    switch (step) {
    case PageStep::First:
        movePage(0);
        break;
    case PageStep::Previous:
        movePage(current - 1);
        break;
    case PageStep::Next:
        movePage(current + 1);
        break;
    case PageStep::Last:
        movePage(m_view->PageCount() - 1);
        break;
    }
}

// Works in two ways. The prompt waits for its answer and finishes the move here, while the page
// list is merely shown, and choosePageListEntry() completes the move once an entry is chosen.
void FrmImage::selectPage()
{
    const int count = m_view->PageCount();
    if (browsing::asksForPageNumber(count)) {
        const std::optional<QString> answer =
            m_state.prompter->input(browsing::pageNumberPrompt(count), QString(), QString());
        if (const std::optional<int> page = browsing::pageOfAnswer(answer))
            m_view->setCurrentPage(*page);
        // Runs for a cancelled or unusable answer too; the page is then unchanged and is simply
        // displayed again at the stored magnification.
        showPageAfterMove();
        return;
    }
    m_pagelist->clear();
    m_pagelist->addItems(browsing::pageListEntries(count));
    // Over the view's top left corner, as tall as the entries need and the window allows.
    const int frameSpace = 2 * m_pagelist->frameWidth();
    // Twelve entries of 18 pixels with a 1 pixel frame need 12 * 18 + 2 = 218 pixels. Forty need
    // 722 and are cut to the window's height, at least 40, and then scroll. The inner max() covers
    // the row hint of -1 that an empty list gives.
    const int rows = m_pagelist->count() * std::max(1, m_pagelist->sizeHintForRow(0)) + frameSpace;
    const int width = m_pagelist->sizeHintForColumn(0) + frameSpace + m_pagelist->verticalScrollBar()->sizeHint().width() + 8;
    m_pagelist->setGeometry(0, 0, std::min(width, std::max(40, this->width())), std::min(rows, std::max(40, height())));
    m_pagelist->show();
    m_pagelist->raise();
    m_pagelist->setFocus();
}

// The focus goes back to the view in either case; otherwise the arrow and page keys would not
// reach onViewKey().
void FrmImage::choosePageListEntry(int entry)
{
    if (const std::optional<int> page = browsing::pageOfListEntry(entry))
        movePage(*page);
    m_pagelist->hide();
    m_view->setFocus();
}

// The view's tag has to go with the image, or the next stepPage() would bring back the file of an
// earlier rotation. The window's slot tag is kept.
void FrmImage::showNew()
{
    m_view->setImagePath(QString());
    m_view->setTag(QString());
    m_overlay->hide();
    setWindowTitle(QStringLiteral("New"));
}

void FrmImage::hideMagnifier()
{
    m_overlay->hide();
}

// Delete works in two stages: with the magnifier showing, the first press takes that away and the
// next closes the window. The frame is closed rather than this widget, so that the MDI subwindow
// goes with it.
void FrmImage::closeImage()
{
    if (m_overlay->isVisible()) {
        m_overlay->hide();
        return;
    }
    frame()->close();
}

void FrmImage::printAll()
{
    // The image path goes as one argument, never through a shell. The companion is built beside
    // the program; a program home of its own (--home) may hold one too and is asked first.
    const QString name = QStringLiteral("printall");
    // AppDirectory is joined without a separator, so it has to end in one. applicationDirPath()
    // has none, hence the slash added below.
    QString program = m_state.program.AppDirectory + name;
    if (!QFileInfo(program).isExecutable() && QFileInfo(QCoreApplication::applicationDirPath() + u'/' + name).isExecutable())
        program = QCoreApplication::applicationDirPath() + u'/' + name;
    const QString notFound = m_state.program.AppDirectory + name + QStringLiteral("  file not found.");
    if (!QFileInfo(program).isExecutable()) {
        m_state.prompter->warning(notFound);
        return;
    }
    // Copied now because the report arrives later, when this window may show another image or be
    // gone. For the same reason the process belongs to m_windows, and its handler captures the
    // master and the state but not this window.
    const QString image = m_view->ImagePath();
    // The companion runs on its own; its report of where the pages went (a printer, or a PDF
    // file it named) reaches the status strip when it ends, and a failure its reason, since
    // nothing else would tell the user.
    auto *process = new QProcess(&m_windows);
    process->setProgram(program);
    process->setArguments({image});
    process->setWorkingDirectory(m_state.program.AppDirectory);
    // With empty input, a companion that tries to read gets end of file at once and does not wait
    // for a terminal.
    process->setStandardInputFile(QProcess::nullDevice());
    MainFrame &master = m_windows.master();
    AppState &state = m_state;
    connect(process, &QProcess::finished, &m_windows, [process, &master, &state, image](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        const PrintallReport report = ReadPrintallReport(code, status == QProcess::NormalExit,
            QString::fromLocal8Bit(process->readAllStandardOutput()),
            QString::fromLocal8Bit(process->readAllStandardError()));
        master.showStatus(report.status);
        if (!report.ok)
            state.prompter->warning(PrintallFailureText(image, report.reason));
    });
    process->start();
    // Blocks until the program runs or fails to start. A failed start brings no finished signal,
    // so the process object is released here and the user is told here.
    if (!process->waitForStarted()) {
        qCWarning(lcImaging) << "cannot start" << program << ":" << process->errorString();
        process->disconnect();
        process->deleteLater();
        m_state.prompter->warning(notFound);
        return;
    }
    master.showStatus(PrintallStartedText(image));
}

// Stores the outer size, title bar and borders included, in twips, 1440 to the inch. At 96 dpi a
// pixel is 15 twips, so a frame of 640 by 480 is kept as 9600 by 7200, which does not depend on
// the screen's resolution.
void FrmImage::setWindowSize()
{
    FrmImage *active = m_windows.ActiveImageWindow();
    QWidget *f = (active ? active : this)->frame();
    const double dpi = screenDpi();
    m_state.preferences.ImageWindowWidth = int(std::lround(twips::fromPixels(f->width(), dpi)));
    m_state.preferences.ImageWindowHeight = int(std::lround(twips::fromPixels(f->height(), dpi)));
}

bool FrmImage::event(QEvent *e)
{
    if (e->type() == QEvent::Show)
        setTag(tag());
    return QWidget::event(e);
}

// No layout manages the view, so it is fitted to the window by hand. Display() follows because the
// fit and stretch modes depend on the new size.
void FrmImage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_view->setGeometry(0, 0, width(), height());
    m_view->Display();
}

// Closing is not refused here. The magnifier and page list are hidden because the window may be
// shown again, and a child left visible would reappear with it.
void FrmImage::closeEvent(QCloseEvent *e)
{
    m_windows.closed(this);
    m_overlay->hide();
    m_pagelist->hide();
    e->accept();
}

#include "imaging/ui/frmimage.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/settings.h"
#include "common/twips.h"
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

QString percentText(double v)
{
    return QString::number(v, 'g', 10) + u'%';
}

// Entries whose commands this window carries itself; every other entry needs a command.
const QStringList ownEntries = {
    QStringLiteral("mnuNewWindow"),
    QStringLiteral("mnuCloseImage"),
    QStringLiteral("mnuPrintall"),
    QStringLiteral("mnuExit"),
    QStringLiteral("mnuFit"),
    QStringLiteral("mnuStretch"),
    QStringLiteral("mnuCustomize"),
    QStringLiteral("mnuZoom"),
    QStringLiteral("mnuAutoZoom"),
    QStringLiteral("mnuInvert"),
    QStringLiteral("mnuRotate90"),
    QStringLiteral("mnuRotate180"),
    QStringLiteral("mnuRotate270"),
    QStringLiteral("mnuInfo"),
    QStringLiteral("mnuNextPage"),
    QStringLiteral("mnuPrevPage"),
    QStringLiteral("mnuFirstPage"),
    QStringLiteral("mnuLastPage"),
    QStringLiteral("mnuSetSize"),
    QStringLiteral("mnuCascade"),
    QStringLiteral("mnuTile"),
    QStringLiteral("mnuArrange"),
    QStringLiteral("mnuClearScreen"),
    QStringLiteral("mnuOpenFile"),
    QStringLiteral("mnuOpenNext"),
    QStringLiteral("mnuSetupPreferences"),
    QStringLiteral("mnuOnlineHelp"),
    QStringLiteral("mnuCopy"),
    QStringLiteral("mnuPaste"),
    QStringLiteral("mnuBlankout"),
};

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

    m_overlay = new ImageView(m_view->viewport());
    m_overlay->setObjectName(QStringLiteral("ImageMan2"));
    m_overlay->setAccessibleName(QStringLiteral("Magnifier"));
    m_overlay->setFrameShape(QFrame::Box);
    m_overlay->hide();

    m_pagelist = new QListWidget(this);
    m_pagelist->setObjectName(QStringLiteral("Pagelist"));
    m_pagelist->setAccessibleName(QStringLiteral("Page list"));
    m_pagelist->hide();
    connect(m_pagelist, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choosePageListEntry(m_pagelist->row(item)); });
    connect(m_pagelist, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { choosePageListEntry(m_pagelist->row(item)); });

    connect(m_view, &ImageView::ViewKeyDown, this, &FrmImage::onViewKey);
    connect(m_view, &ImageView::pageShown, this, [this] {
        if (m_windows.ActiveImageWindow() == this)
            emit m_windows.activeImageChanged();
    });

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

QWidget *FrmImage::frame() const
{
    return parentWidget() ? parentWidget() : const_cast<FrmImage *>(this);
}

QAction *FrmImage::addEntry(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &shortcut)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    m_actions.insert(name, a);
    if (!ownEntries.contains(name)) {
        a->setEnabled(m_windows.hasCommand(name));
        connect(a, &QAction::triggered, this, [this, name] { m_windows.runCommand(name, *this); });
    }
    return a;
}

void FrmImage::buildMenus()
{
    auto *file = new QMenu(QStringLiteral("&File"), this);
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction *open = addEntry(file, QStringLiteral("mnuOpenFile"), QStringLiteral("&Open Image File"), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, [this] { m_windows.OpenImageFile(); });
    QAction *newWindow = addEntry(file, QStringLiteral("mnuNewWindow"), QStringLiteral("&New Image Window"), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    connect(newWindow, &QAction::triggered, this, [this] { m_windows.NewImageWindow(); });
    file->addSeparator();
    QAction *next = addEntry(file, QStringLiteral("mnuOpenNext"), QStringLiteral("Open - Next Image File "), QKeySequence(Qt::Key_F5));
    connect(next, &QAction::triggered, this, [this] {
        if (m_windows.openNextImageFile)
            m_windows.openNextImageFile();
    });
    addEntry(file, QStringLiteral("mnuOpenPrior"), QStringLiteral("Open - Prior Image File"), QKeySequence(Qt::Key_F4));
    addEntry(file, QStringLiteral("mnuQueryNext"), QStringLiteral("Open - Next Image (Query) "), QKeySequence(Qt::SHIFT | Qt::Key_F5));
    addEntry(file, QStringLiteral("mnuQueryPrior"), QStringLiteral("Open - Prior Image (Query)"), QKeySequence(Qt::SHIFT | Qt::Key_F4));
    file->addSeparator();
    QAction *close = addEntry(file, QStringLiteral("mnuCloseImage"), QStringLiteral("&Close Image"), QKeySequence(Qt::Key_Delete));
    connect(close, &QAction::triggered, this, &FrmImage::closeImage);
    addEntry(file, QStringLiteral("mnuSaveAs"), QStringLiteral("&Save Image As"), QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addSeparator();
    addEntry(file, QStringLiteral("mnuPrint"), QStringLiteral("&Print Image"), QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction *printall = addEntry(file, QStringLiteral("mnuPrintall"), QStringLiteral("Printall.exe"));
    connect(printall, &QAction::triggered, this, &FrmImage::printAll);
    file->addSeparator();
    addEntry(file, QStringLiteral("mnuRenumber"), QStringLiteral("Renumber/Delete Pages"));
    addEntry(file, QStringLiteral("mnuDiskDrive"), QStringLiteral("&Disk Drive Substitution"));
    file->addSeparator();
    auto switchEntry = [this, file](const char *name, const char *caption, MainTarget target) {
        QAction *a = m_windows.master().addSwitchEntry(file, target, QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        m_actions.insert(a->objectName(), a);
    };
    switchEntry("mnuDatabaseSelection", "D&atabase Selection", MainTarget::DatabaseSelection);
    switchEntry("mnuQuery", "&Query", MainTarget::Query);
    switchEntry("mnuDataEdit", "Data &Edit and Indexing ", MainTarget::DataEdit);
    file->addSeparator();
    QAction *exit = addEntry(file, QStringLiteral("mnuExit"), QStringLiteral("E&xit"));
    connect(exit, &QAction::triggered, this, [this] { ExitWithSettingsSave(m_state); });
    connect(file, &QMenu::aboutToShow, this, &FrmImage::fileMenuOpening);

    // The Open window and file browsing are provided from outside and may come later.
    auto updateOpenEntries = [this] {
        m_actions[QStringLiteral("mnuOpenFile")]->setEnabled(bool(m_windows.runOpenWindow));
        m_actions[QStringLiteral("mnuOpenNext")]->setEnabled(bool(m_windows.openNextImageFile));
    };
    updateOpenEntries();
    connect(file, &QMenu::aboutToShow, this, updateOpenEntries);

    auto *editMenu = new QMenu(QStringLiteral("&Edit"), this);
    editMenu->setObjectName(QStringLiteral("mnuEdit"));
    addEntry(editMenu, QStringLiteral("mnuCopy"), QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    addEntry(editMenu, QStringLiteral("mnuPaste"), QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    addEntry(editMenu, QStringLiteral("mnuBlankout"), QStringLiteral("&Blankout"), QKeySequence(Qt::CTRL | Qt::Key_B))->setVisible(false);

    m_viewMenu = new QMenu(QStringLiteral("&View"), this);
    m_viewMenu->setObjectName(QStringLiteral("mnuView"));
    m_zoomSeparatorAnchor = m_viewMenu->addSeparator();
    addEntry(m_viewMenu, QStringLiteral("mnuCustomize"), QStringLiteral("&Customize"))->setCheckable(true);
    QAction *fit = addEntry(m_viewMenu, QStringLiteral("mnuFit"), QStringLiteral("&Fit in Window"), QKeySequence(Qt::CTRL | Qt::Key_F));
    fit->setCheckable(true);
    connect(fit, &QAction::triggered, this, &FrmImage::fitInWindow);
    m_viewMenu->addSeparator();
    addEntry(m_viewMenu, QStringLiteral("mnuZoom"), QStringLiteral("&Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z))->setCheckable(true);
    addEntry(m_viewMenu, QStringLiteral("mnuAutoZoom"), QStringLiteral("A&utoZoom"), QKeySequence(Qt::Key_F6));
    addEntry(m_viewMenu, QStringLiteral("mnuInvert"), QStringLiteral("&Invert"));
    QMenu *rotate = m_viewMenu->addMenu(QStringLiteral("&Rotate"));
    rotate->setObjectName(QStringLiteral("mnuRotate"));
    m_actions.insert(QStringLiteral("mnuRotate"), rotate->menuAction());
    addEntry(rotate, QStringLiteral("mnuRotate90"), QStringLiteral("&90 Degrees"));
    addEntry(rotate, QStringLiteral("mnuRotate180"), QStringLiteral("&180 Degrees"), QKeySequence(Qt::CTRL | Qt::Key_R));
    addEntry(rotate, QStringLiteral("mnuRotate270"), QStringLiteral("&270 Degrees"));
    QAction *stretch = addEntry(m_viewMenu, QStringLiteral("mnuStretch"), QStringLiteral("&Stretch to Window"));
    stretch->setCheckable(true);
    stretch->setVisible(false);
    connect(stretch, &QAction::triggered, this, &FrmImage::stretchToWindow);
    m_viewMenu->addSeparator();
    QAction *nextPage = addEntry(m_viewMenu, QStringLiteral("mnuNextPage"), QStringLiteral("&Next Page"), QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(nextPage, &QAction::triggered, this, [this] { movePage(m_view->CurrentPage() + 1); });
    QAction *prevPage = addEntry(m_viewMenu, QStringLiteral("mnuPrevPage"), QStringLiteral("Pre&vious Page"));
    connect(prevPage, &QAction::triggered, this, [this] { movePage(m_view->CurrentPage() - 1); });
    QAction *firstPage = addEntry(m_viewMenu, QStringLiteral("mnuFirstPage"), QStringLiteral("&First Page"));
    connect(firstPage, &QAction::triggered, this, [this] { movePage(0); });
    QAction *lastPage = addEntry(m_viewMenu, QStringLiteral("mnuLastPage"), QStringLiteral("&Last Page"));
    connect(lastPage, &QAction::triggered, this, [this] { movePage(m_view->PageCount() - 1); });
    addEntry(m_viewMenu, QStringLiteral("mnuSelectPage"), QStringLiteral("Select &Page"), QKeySequence(Qt::Key_F3));
    for (const char *n : {"mnuNextPage", "mnuPrevPage", "mnuFirstPage", "mnuLastPage", "mnuSelectPage"})
        m_actions[QLatin1String(n)]->setEnabled(false);
    m_viewMenu->addSeparator();
    QAction *setSize = addEntry(m_viewMenu, QStringLiteral("mnuSetSize"), QStringLiteral("Set Window Si&ze"), QKeySequence(Qt::Key_F7));
    connect(setSize, &QAction::triggered, this, &FrmImage::setWindowSize);
    addEntry(m_viewMenu, QStringLiteral("mnuInfo"), QStringLiteral("Info"));
    connect(m_viewMenu, &QMenu::aboutToShow, this, &FrmImage::viewMenuOpening);

    auto *setup = new QMenu(QStringLiteral("Set&up"), this);
    setup->setObjectName(QStringLiteral("mnuSetup"));
    connect(addEntry(setup, QStringLiteral("mnuSetupPreferences"), QStringLiteral("Set&up, Preferences")),
        &QAction::triggered, this, [this] { m_windows.master().showSetup(); });

    m_windowMenu = new QMenu(QStringLiteral("&Window"), this);
    m_windowMenu->setObjectName(QStringLiteral("mnuWindow"));
    QMdiArea *mdi = m_windows.master().mdiArea();
    connect(addEntry(m_windowMenu, QStringLiteral("mnuCascade"), QStringLiteral("&Cascade")), &QAction::triggered, mdi, &QMdiArea::cascadeSubWindows);
    connect(addEntry(m_windowMenu, QStringLiteral("mnuTile"), QStringLiteral("&Tile")), &QAction::triggered, mdi, &QMdiArea::tileSubWindows);
    connect(addEntry(m_windowMenu, QStringLiteral("mnuArrange"), QStringLiteral("&Arrange Icons")), &QAction::triggered, this, [mdi] {
        // Minimised children line up along the bottom, as icons do.
        int x = 0;
        for (QMdiSubWindow *sub : mdi->subWindowList())
            if (sub->isMinimized() && !sub->isHidden()) {
                sub->move(x, mdi->viewport()->height() - sub->height());
                x += sub->width();
            }
    });
    connect(addEntry(m_windowMenu, QStringLiteral("mnuClearScreen"), QStringLiteral("&Clear Screen")), &QAction::triggered, this, [this] { m_windows.ClearScreen(); });
    m_windowMenu->addSeparator();
    // The list of open children follows the fixed entries.
    connect(m_windowMenu, &QMenu::aboutToShow, this, [this, mdi] { FillWindowList(m_windowMenu, mdi); });

    auto *help = new QMenu(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("mnuHelp"));
    // The image window asks for the help's contents directly rather than by the help key.
    connect(addEntry(help, QStringLiteral("mnuOnlineHelp"), QStringLiteral("Online &Help ")), &QAction::triggered,
        this, [this] { m_windows.master().showHelp(QString()); });

    m_menus = {file, editMenu, m_viewMenu, setup, m_windowMenu, help};
}

void FrmImage::rebuildMagnificationEntries()
{
    for (QAction *a : std::as_const(m_zoomEntries)) {
        m_viewMenu->removeAction(a);
        a->deleteLater();
    }
    m_zoomEntries.clear();
    const int checked = CheckedMagnificationEntry(m_state.preferences.MagnificationList, m_state.imaging.CurrentMagnification,
        m_state.imaging.FitToWindow);
    for (int i = 0; i < 10; ++i) {
        const std::optional<double> &v = m_state.preferences.MagnificationList[size_t(i)];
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

void FrmImage::chooseMagnification(int index)
{
    for (int i = 0; i < m_zoomEntries.size(); ++i)
        m_zoomEntries[i]->setChecked(i == index);
    m_actions[QStringLiteral("mnuCustomize")]->setChecked(false);
    m_actions[QStringLiteral("mnuFit")]->setChecked(false);
    m_view->setFitMode(ViewGeometry::Zoom);
    if (const std::optional<double> &v = m_state.preferences.MagnificationList[size_t(index)])
        m_state.imaging.CurrentMagnification = int(std::lround(*v));
    m_view->setZoomPercent(m_state.imaging.CurrentMagnification);
    m_view->setScalingMethod(m_state.preferences.ScaleMethod);
    m_view->Display();
    m_state.imaging.FitToWindow = false;
}

void FrmImage::fitInWindow()
{
    for (QAction *a : std::as_const(m_zoomEntries))
        a->setChecked(false);
    m_actions[QStringLiteral("mnuFit")]->setChecked(true);
    m_actions[QStringLiteral("mnuStretch")]->setChecked(false);
    m_actions[QStringLiteral("mnuCustomize")]->setChecked(false);
    m_view->setFitMode(ViewGeometry::FitInWindow);
    m_view->Display();
    m_state.imaging.FitToWindow = true;
}

void FrmImage::stretchToWindow()
{
    m_view->setFitMode(ViewGeometry::Stretch);
    m_view->Display();
}

void FrmImage::fileMenuOpening()
{
    QAction *saveAs = m_actions.value(QStringLiteral("mnuSaveAs"));
    QAction *renumber = m_actions.value(QStringLiteral("mnuRenumber"));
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

void FrmImage::viewMenuOpening()
{
    QAction *fit = m_actions[QStringLiteral("mnuFit")];
    QAction *stretch = m_actions[QStringLiteral("mnuStretch")];
    fit->setChecked(m_view->FitMode() == ViewGeometry::FitInWindow);
    stretch->setChecked(m_view->FitMode() == ViewGeometry::Stretch);
    const bool raster = m_view->ImageKind() != 1;
    for (const char *n : {"mnuZoom", "mnuRotate", "mnuInvert"}) {
        QAction *a = m_actions[QLatin1String(n)];
        a->setEnabled(raster);
    }
    updatePageEntries();
    m_actions[QStringLiteral("mnuZoom")]->setChecked(m_overlay->isVisible());
}

void FrmImage::updatePageEntries()
{
    const int count = m_view->PageCount();
    const int page = m_view->CurrentPage();
    const bool multi = count >= 2;
    m_actions[QStringLiteral("mnuFirstPage")]->setEnabled(multi && page != 0);
    m_actions[QStringLiteral("mnuPrevPage")]->setEnabled(multi && page != 0);
    m_actions[QStringLiteral("mnuLastPage")]->setEnabled(multi && page + 1 != count);
    m_actions[QStringLiteral("mnuNextPage")]->setEnabled(multi && page + 1 != count);
    m_actions[QStringLiteral("mnuSelectPage")]->setEnabled(multi && m_windows.hasCommand(QStringLiteral("mnuSelectPage")));
}

void FrmImage::showPageAfterMove()
{
    m_windows.UpdatePageStatus();
    m_view->setZoomPercent(m_state.imaging.CurrentMagnification);
    m_view->setScalingMethod(m_state.preferences.ScaleMethod);
    m_view->Display();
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

void FrmImage::selectPage()
{
    const int count = m_view->PageCount();
    if (browsing::asksForPageNumber(count)) {
        const std::optional<QString> answer =
            m_state.prompter->input(browsing::pageNumberPrompt(count), QString(), QString());
        if (const std::optional<int> page = browsing::pageOfAnswer(answer))
            m_view->setCurrentPage(*page);
        showPageAfterMove();
        return;
    }
    m_pagelist->clear();
    m_pagelist->addItems(browsing::pageListEntries(count));
    // Over the view's top left corner, as tall as the entries need and the window allows.
    const int frameSpace = 2 * m_pagelist->frameWidth();
    const int rows = m_pagelist->count() * std::max(1, m_pagelist->sizeHintForRow(0)) + frameSpace;
    const int width = m_pagelist->sizeHintForColumn(0) + frameSpace + m_pagelist->verticalScrollBar()->sizeHint().width() + 8;
    m_pagelist->setGeometry(0, 0, std::min(width, std::max(40, this->width())), std::min(rows, std::max(40, height())));
    m_pagelist->show();
    m_pagelist->raise();
    m_pagelist->setFocus();
}

void FrmImage::choosePageListEntry(int entry)
{
    if (const std::optional<int> page = browsing::pageOfListEntry(entry))
        movePage(*page);
    m_pagelist->hide();
    m_view->setFocus();
}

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
    QString program = m_state.program.AppDirectory + name;
    if (!QFileInfo(program).isExecutable() && QFileInfo(QCoreApplication::applicationDirPath() + u'/' + name).isExecutable())
        program = QCoreApplication::applicationDirPath() + u'/' + name;
    const QString notFound = m_state.program.AppDirectory + name + QStringLiteral("  file not found.");
    if (!QFileInfo(program).isExecutable()) {
        m_state.prompter->warning(notFound);
        return;
    }
    const QString image = m_view->ImagePath();
    // The companion runs on its own; its report of where the pages went (a printer, or a PDF
    // file it named) reaches the status strip when it ends, and a failure its reason, since
    // nothing else would tell the user.
    auto *process = new QProcess(&m_windows);
    process->setProgram(program);
    process->setArguments({image});
    process->setWorkingDirectory(m_state.program.AppDirectory);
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
    if (!process->waitForStarted()) {
        qCWarning(lcImaging) << "cannot start" << program << ":" << process->errorString();
        process->disconnect();
        process->deleteLater();
        m_state.prompter->warning(notFound);
        return;
    }
    master.showStatus(PrintallStartedText(image));
}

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

void FrmImage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_view->setGeometry(0, 0, width(), height());
    m_view->Display();
}

void FrmImage::closeEvent(QCloseEvent *e)
{
    m_windows.closed(this);
    m_overlay->hide();
    m_pagelist->hide();
    e->accept();
}

#include "imaging/ui/imagewindows.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/twips.h"
#include "widgets/mainframe.h"
#include "imaging/documentcache.h"
#include "imaging/imageslots.h"
#include "imaging/imagewindowrules.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagefiledrops.h"
#include "imaging/ui/imageview.h"
#include "widgets/screentwips.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>

namespace {

QSizeF screenTwips()
{
    QScreen *s = QGuiApplication::primaryScreen();
    const QSize size = s ? s->size() : QSize(1024, 768);
    return QSizeF(twips::fromPixels(size.width(), screenDpi()), twips::fromPixels(size.height(), screenDpi()));
}

} // namespace

ImageWindows::ImageWindows(AppState &state, MainFrame &master, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_master(master)
{
    setObjectName(QStringLiteral("ImageWindows"));
    // A maximised image window must not make every window activated after it maximised too.
    master.mdiArea()->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    // Every image window chooses its pages itself.
    setCommand(QStringLiteral("mnuSelectPage"), [](FrmImage &w) { w.selectPage(); });
    connect(master.mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (sub)
            if (auto *w = qobject_cast<FrmImage *>(sub->widget()))
                activate(w);
    });
    // Files dropped onto the master window open as the command line opens them; onto an image
    // window, the first one goes into that window.
    auto *drops = new ImageFileDrops(this);
    QWidget *masterWindow = master.frameWidget();
    drops->watch(masterWindow);
    connect(this, &ImageWindows::imageWindowOpened, drops, [drops](FrmImage *w) { drops->watch(w); });
    connect(drops, &ImageFileDrops::dropped, this, [this, masterWindow](QWidget *onto, const QStringList &files) {
        if (auto *window = qobject_cast<FrmImage *>(onto))
            openFilesIn(window, files);
        else if (onto == masterWindow)
            openFiles(files);
    });
}

ImageWindows::~ImageWindows() = default;

FrmImage *ImageWindows::defaultWindow() const
{
    return m_default;
}

ImageWindows *ImageWindows::of(const QObject *master)
{
    return master ? master->findChild<ImageWindows *>(QStringLiteral("ImageWindows"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

FrmImage *ImageWindows::ActiveImageWindow() const
{
    return qobject_cast<FrmImage *>(m_state.imaging.ActiveImageWindow.data());
}

QList<FrmImage *> ImageWindows::openWindows() const
{
    QList<FrmImage *> out;
    for (QMdiSubWindow *sub : m_master.mdiArea()->subWindowList())
        if (auto *w = qobject_cast<FrmImage *>(sub->widget()))
            if (!sub->isHidden())
                out << w;
    return out;
}

int ImageWindows::AllocateImageSlot()
{
    return ::AllocateImageSlot(m_state.imaging);
}

FrmImage *ImageWindows::createWindow()
{
    auto *w = new FrmImage(m_state, *this);
    connect(w, &FrmImage::pageShown, this, [this, w] {
        if (ActiveImageWindow() == w)
            emit activeImageChanged();
    });
    QMdiSubWindow *sub = m_master.mdiArea()->addSubWindow(w);
    // Closed windows stay in their slot and are shown again by the next allocation.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setObjectName(QStringLiteral("frmImageFrame"));
    sub->hide();
    return w;
}

FrmImage *ImageWindows::windowOfSlot(int slot)
{
    // Only a slot just handed out by AllocateImageSlot: slot 0 is never a window's.
    Q_ASSERT(slot >= 1 && slot < m_state.imaging.ImageWindowSlots.size());
    Q_ASSERT(m_state.imaging.ImageSlotState.value(slot, SlotState::Free) == SlotState::InUse);
    QPointer<QObject> &ref = m_state.imaging.ImageWindowSlots[slot];
    auto *w = qobject_cast<FrmImage *>(ref.data());
    if (!w) {
        w = createWindow();
        ref = w;
    }
    return w;
}

void ImageWindows::openWindow(FrmImage *w)
{
    w->setTag(w->tag());
    QWidget *frame = w->frame();
    if (!frame->isHidden()) {
        frame->raise();
        return;
    }
    if (m_state.imaging.CurrentMagnification == 0)
        m_state.imaging.CurrentMagnification = 48;
    w->showNew();

    const QSizeF screen = screenTwips();
    const ImageWindowPlacement p =
        NewImageWindowPlacement(m_state.preferences.ImageWindowWidth, m_state.preferences.ImageWindowHeight, screen.width(), screen.height());
    auto *sub = static_cast<QMdiSubWindow *>(frame);
    sub->showNormal();
    sub->setGeometry(0, screenPx(15), std::max(screenPx(p.widthTwips), 120), std::max(screenPx(p.heightTwips), 80));
    w->show();
    if (p.state == ImageWindowPlacement::Maximised)
        sub->showMaximized();
    else if (p.state == ImageWindowPlacement::Minimised)
        sub->showMinimized();
    else
        sub->show();

    m_state.imaging.FitToWindow = m_state.preferences.hasOption(QStringLiteral("fit"));
    w->rebuildMagnificationEntries();
    emit imageWindowOpened(w);
}

FrmImage *ImageWindows::ShowDefaultImageWindow()
{
    if (!m_default)
        m_default = createWindow();
    FrmImage *w = m_default;
    // The default window takes a slot of its own, so that closing it never frees the slot of
    // another window.
    if (w->frame()->isHidden())
        w->setTag(QString::number(AllocateImageSlot()));
    openWindow(w);
    m_master.mdiArea()->setActiveSubWindow(static_cast<QMdiSubWindow *>(w->frame()));
    activate(w);
    return w;
}

void ImageWindows::OpenNewImageWindow()
{
    const int slot = AllocateImageSlot();
    FrmImage *w = windowOfSlot(slot);
    w->setTag(QString::number(slot));
    openWindow(w);
    m_state.imaging.ActiveImageWindow = w;
    m_master.mdiArea()->setActiveSubWindow(static_cast<QMdiSubWindow *>(w->frame()));
    m_state.imaging.ActiveImageWindow = w;
    UpdatePageStatus();
    ImageView *v = w->ImageMan1();
    v->setZoomPercent(m_state.imaging.CurrentMagnification);
    v->setImagePath(QString());
    v->Display();
    QCoreApplication::processEvents();
    w->setWindowTitle(QStringLiteral("New"));
}

void ImageWindows::UpdatePageStatus()
{
    m_state.imaging.PageStatusText.clear();
    FrmImage *w = ActiveImageWindow();
    ImageView *v = w ? w->ImageMan1() : nullptr;
    m_state.imaging.CurrentImageFile = v ? v->ImagePath() : QString();
    const int count = v ? v->PageCount() : 0;
    emit pageCountChanged(count);
    if (hasPageMoves(count))
        m_state.imaging.PageStatusText = MakePageStatusText(v->CurrentPage(), count);
    if (v)
        v->setFocus();
    emit activeImageChanged();
}

FrmImage *ImageWindows::reopenClosedWindow(FrmImage *closed)
{
    if (closed == m_default)
        return ShowDefaultImageWindow();
    OpenNewImageWindow();
    return ActiveImageWindow();
}

void ImageWindows::LoadImageIntoWindow()
{
    FrmImage *w = ActiveImageWindow();
    if (!w) {
        m_state.imaging.ImageFileToOpen.clear();
        return;
    }
    // The active window may have been closed since it was activated (Close Image leaves it
    // active); a file must never go into a window nobody can see.
    if (w->frame()->isHidden() && !m_state.imaging.ImageFileToOpen.isEmpty())
        w = reopenClosedWindow(w);
    ImageView *v = w->ImageMan1();
    // The scroll offsets are remembered but, as before, nothing asks for them back.
    const int scrollX = v->ScrollX();
    const int scrollY = v->ScrollY();
    (void)scrollX;
    (void)scrollY;
    v->setImagePath(QString());
    v->Display();
    const QString attempted = m_state.imaging.ImageFileToOpen;
    m_state.imaging.ImageFileToOpen.clear();
    const ImageView::OpenState opened = v->openFile(attempted, QuickOpenMs);
    if (opened != ImageView::OpenState::Pending) {
        finishLoad(w, attempted, opened == ImageView::OpenState::Loaded);
        return;
    }
    // A file whose outlines take long (thousands of pages on a cold disk) finishes loading when
    // they arrive; meanwhile the view says it is loading and every window stays usable.
    w->setWindowTitle(attempted);
    QPointer<FrmImage> window(w);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(v, &ImageView::imagePathLoaded, this, [this, window, attempted, connection](bool loaded) {
        disconnect(*connection);
        // A later load into the window has replaced this one: its own steps follow it.
        if (window && window->ImageMan1()->ImagePath() == attempted)
            finishLoad(window, attempted, loaded);
    });
}

void ImageWindows::finishLoad(FrmImage *w, const QString &attempted, bool loaded)
{
    ImageView *v = w->ImageMan1();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    w->hideMagnifier();
    UpdatePageStatus();
    // A file that failed to load keeps its name in the caption, beside the reason in the view.
    w->setWindowTitle((loaded ? v->ImagePath() : attempted) + m_state.imaging.PageStatusText);
    if (v->ImageKind() == 1) {
        v->setFitMode(ViewGeometry::FitInWindow);
    } else {
        v->setFitMode(m_state.imaging.FitToWindow ? ViewGeometry::FitInWindow : ViewGeometry::Zoom);
        if (loaded && NeedsColorReduction(m_state.program.ScreenColorBits, v->ColorCount(), v->ImageKind()))
            v->ReduceColors(true, false, 256);
    }
    v->setZoomPercent(m_state.imaging.CurrentMagnification);
    v->setScalingMethod(m_state.preferences.ScaleMethod);
    if (loaded)
        v->setAspectCorrection(CorrectedAspect(v->AspectCorrection(), v->ImagePath(), v->ResolutionX(), v->ResolutionY()));
    v->Display();
    QApplication::restoreOverrideCursor();
    v->setTag(QString());
    QCoreApplication::processEvents();
    m_state.imaging.LastImageFile = v->ImagePath();
}

void ImageWindows::LocateImageFile(const QString &name)
{
    const QString path = LocatedImagePath(m_state.preferences.FixedPath, m_state.preferences.SubstituteDrive, name);
    FrmImage *found = nullptr;
    for (QMdiSubWindow *sub : m_master.mdiArea()->subWindowList())
        if (auto *w = qobject_cast<FrmImage *>(sub->widget()))
            if (!sub->isHidden() && !sub->isMinimized() && w->slot() != 0 && !found)
                found = w;
    // The active window may have been closed since it was activated; an image must not go
    // into a window nobody can see.
    if (found && (!ActiveImageWindow() || ActiveImageWindow()->frame()->isHidden()))
        m_state.imaging.ActiveImageWindow = found;
    if (!found) {
        const int slot = AllocateImageSlot();
        FrmImage *w = windowOfSlot(slot);
        w->setTag(QString::number(slot));
        openWindow(w);
        m_master.mdiArea()->setActiveSubWindow(static_cast<QMdiSubWindow *>(w->frame()));
        m_state.imaging.ActiveImageWindow = w;
        UpdatePageStatus();
    }
    FrmImage *w = ActiveImageWindow();
    ImageView *v = w->ImageMan1();
    if (!v->ImagePath().isEmpty() && v->ImagePath() == path) {
        // A minimised window that shows the file is not the one that comes forward.
        auto *sub = static_cast<QMdiSubWindow *>(w->frame());
        if (sub->isMinimized())
            sub->showNormal();
        m_master.mdiArea()->setActiveSubWindow(sub);
        sub->raise();
        return;
    }
    if (!LoadOrAskForDisk(v, path, QStringLiteral(" file not found. ")))
        return;
    UpdatePageStatus();
    v->setZoomPercent(m_state.imaging.CurrentMagnification);
    w->hideMagnifier();
    v->setScalingMethod(m_state.preferences.ScaleMethod);
    v->Display();
    QCoreApplication::processEvents();
    w->setWindowTitle(path + m_state.imaging.PageStatusText);
    v->setFocus();
    m_state.imaging.LastImageFile = v->ImagePath();
}

bool ImageWindows::LoadOrAskForDisk(ImageView *v, const QString &path, const QString &notFoundText)
{
    for (;;) {
        const bool loaded = v->setImagePath(path);
        v->setTag(QString());
        if (loaded)
            return true;
        if (m_state.prompter->message(path + notFoundText, PromptIcon::Warning, PromptButtons::RetryCancel,
                QStringLiteral("Insert Disk"))
            != PromptAnswer::Retry)
            return false;
    }
}

void ImageWindows::ImagingFromMaster()
{
    ShowDefaultImageWindow();
    if (runOpenWindow)
        runOpenWindow();
    LoadImageIntoWindow();
}

void ImageWindows::NewImageWindow()
{
    OpenNewImageWindow();
    if (runOpenWindow)
        runOpenWindow();
    LoadImageIntoWindow();
}

void ImageWindows::OpenImageFile()
{
    if (runOpenWindow)
        runOpenWindow();
    LoadImageIntoWindow();
}

void ImageWindows::ClearScreen()
{
    for (int i = 1; i < m_state.imaging.ImageWindowSlots.size(); ++i)
        if (auto *w = qobject_cast<FrmImage *>(m_state.imaging.ImageWindowSlots[i].data()))
            if (!w->frame()->isHidden())
                w->frame()->close();
    if (m_default && !m_default->frame()->isHidden())
        m_default->frame()->close();
    QCoreApplication::processEvents();
    const int slot = AllocateImageSlot();
    FrmImage *w = windowOfSlot(slot);
    w->setTag(QString::number(slot));
    openWindow(w);
    m_master.mdiArea()->setActiveSubWindow(static_cast<QMdiSubWindow *>(w->frame()));
    m_state.imaging.ActiveImageWindow = w;
    UpdatePageStatus();
}

void ImageWindows::loadInto(FrmImage *w, const QString &path)
{
    m_master.mdiArea()->setActiveSubWindow(static_cast<QMdiSubWindow *>(w->frame()));
    activate(w);
    m_state.imaging.ImageFileToOpen = path;
    LoadImageIntoWindow();
}

void ImageWindows::openFiles(const QStringList &paths)
{
    QList<FrmImage *> opened;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (i == 0) {
            FrmImage *w = ShowDefaultImageWindow();
            loadInto(w, paths[i]);
            opened << w;
        } else {
            OpenNewImageWindow();
            if (FrmImage *w = ActiveImageWindow()) {
                loadInto(w, paths[i]);
                opened << w;
            }
        }
    }
    cascade(opened);
}

void ImageWindows::openFilesIn(FrmImage *window, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (!window || window->frame()->isHidden()) {
        openFiles(paths);
        return;
    }
    loadInto(window, paths.first());
    QList<FrmImage *> opened{window};
    for (qsizetype i = 1; i < paths.size(); ++i) {
        OpenNewImageWindow();
        if (FrmImage *w = ActiveImageWindow()) {
            loadInto(w, paths[i]);
            opened << w;
        }
    }
    cascade(opened);
}

void ImageWindows::cascade(const QList<FrmImage *> &windows)
{
    if (windows.size() < 2)
        return;
    // New windows all open at one place; files opened together step down and right from the
    // first, a title bar at a time, so that each one's caption can be seen and clicked.
    auto *first = static_cast<QMdiSubWindow *>(windows.first()->frame());
    const int step = std::max(8, first->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, first));
    const QRect area = m_master.mdiArea()->viewport()->rect();
    const QPoint origin = first->pos();
    // Once the captions would leave the area, the steps start at the top again, a little
    // further right.
    const int perRun = std::max(2, (area.height() - origin.y()) / step - 1);
    for (qsizetype i = 1; i < windows.size(); ++i) {
        auto *sub = static_cast<QMdiSubWindow *>(windows[i]->frame());
        if (sub->isMaximized() || sub->isMinimized())
            continue;
        const int inRun = int(i % perRun);
        const int run = int(i / perRun);
        const int x = std::min(origin.x() + (inRun + 2 * run) * step, std::max(0, area.width() - 4 * step));
        sub->move(x, origin.y() + inRun * step);
    }
}

void ImageWindows::setCommand(const QString &actionName, Command command)
{
    if (command)
        m_commands.insert(actionName, std::move(command));
    else
        m_commands.remove(actionName);
}

bool ImageWindows::runCommand(const QString &actionName, FrmImage &window) const
{
    const auto it = m_commands.constFind(actionName);
    if (it == m_commands.constEnd())
        return false;
    (*it)(window);
    return true;
}

void ImageWindows::fileRewritten(const QString &path, const QVector<int> &order)
{
    DocumentCache::instance().invalidate(path);
    for (FrmImage *w : openWindows()) {
        ImageView *v = w->ImageMan1();
        if (v->ImagePath() != path)
            continue;
        const int shown = v->CurrentPage();
        // A reload resets the view's settings; the user's zoom and fit stay as they were.
        const int fitMode = v->FitMode();
        const double zoom = v->ZoomPercent();
        const int method = v->ScalingMethod();
        w->hideMagnifier();
        const bool loaded = v->setImagePath(path);
        // A rotation mark names a page of the old order.
        v->setTag(QString());
        if (loaded) {
            v->setCurrentPage(PageAfterRewrite(shown, order, v->PageCount()));
            v->setAspectCorrection(CorrectedAspect(v->AspectCorrection(), path, v->ResolutionX(), v->ResolutionY()));
        }
        v->setFitMode(fitMode);
        v->setZoomPercent(zoom);
        v->setScalingMethod(method);
        v->Display();
        if (w == ActiveImageWindow())
            UpdatePageStatus();
        w->setWindowTitle(path + MakePageStatusText(v->CurrentPage(), v->PageCount()));
    }
}

void ImageWindows::activate(FrmImage *window)
{
    if (!window)
        return;
    m_state.imaging.ActiveImageWindow = window;
    UpdatePageStatus();
}

void ImageWindows::closed(FrmImage *window)
{
    FreeImageSlot(m_state.imaging, window->slot());
    // A closed window is only hidden, and the MDI area keeps a hidden child active, with its
    // menus and keys on the menu bar acting on a window nobody sees. As when a child window
    // closes for good, the child in front takes over, or none is active when none is left.
    QMetaObject::invokeMethod(
        this, [this] {
            QMdiArea *mdi = m_master.mdiArea();
            QMdiSubWindow *active = mdi->activeSubWindow();
            if (active && !active->isHidden())
                return;
            const QList<QMdiSubWindow *> stack = mdi->subWindowList(QMdiArea::StackingOrder);
            for (auto it = stack.crbegin(); it != stack.crend(); ++it)
                if (!(*it)->isHidden() && !(*it)->isMinimized()) {
                    mdi->setActiveSubWindow(*it);
                    return;
                }
            mdi->setActiveSubWindow(nullptr);
            // The area stays silent when the child it forgets was hidden already; the master shows
            // its own menus again on the same news as always.
            emit mdi->subWindowActivated(nullptr);
        },
        Qt::QueuedConnection);
}

#include "shell/ui/windowregistry.h"

#include "indexing/log.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/printhookup.h"
#include "shell/ui/toolbarcommands.h"
#include "widgets/filelistbox.h"
#include "widgets/windowswitcher.h"
#include "data/ui/databaseform.h"
#include "data/ui/designform.h"
#include "indexing/ui/editform.h"
#include "imaging/ui/diskform.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/filebrowsing.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/openfile.h"
#include "imaging/ui/saveimageas.h"
#include "imaging/ui/arrangepages.h"
#include "query/ui/litesearch.h"
#include "common/appstate.h"
#include "common/prompter.h"
#include "imaging/imagewindowrules.h"
#include "query/queryimage.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <QPointer>
#include <memory>

namespace {

// Shows a top-level window, making it on first use or after it was closed.
template <typename Window>
void showTopLevel(MDIForm1 &master, QPointer<Window> &window)
{
    if (!window)
        window = new Window(master.state(), master);
    window->show();
    window->raise();
    window->activateWindow();
}

// ---- Query window and the images of its result rows ----

// Brings an image window forward, restoring it first when it is minimised.
void bringForward(MDIForm1 &master, FrmImage *w)
{
    auto *sub = static_cast<QMdiSubWindow *>(w->frame());
    if (sub->isMinimized() || sub->isHidden())
        sub->showNormal();
    master.mdiArea()->setActiveSubWindow(sub);
    sub->raise();
}

// Shows the image of a result row in the active image window, making a window when none can
// be seen; the caption is the text of the cell the user was on.
void showQueryImage(MDIForm1 &master, ImageWindows &images, const QString &stored, const QString &cellText)
{
    AppState &state = master.state();
    FrmImage *found = nullptr;
    for (FrmImage *w : images.openWindows())
        if (!w->frame()->isMinimized() && w->slot() != 0) {
            found = w;
            break;
        }
    // The active window may have been closed since it was activated.
    if (found && (!images.ActiveImageWindow() || images.ActiveImageWindow()->frame()->isHidden()))
        state.imaging.ActiveImageWindow = found;
    if (!found)
        images.OpenNewImageWindow();
    FrmImage *w = images.ActiveImageWindow();
    if (!w)
        return;
    const QString path = QueryImagePath(state.preferences.FixedPath, state.preferences.SubstituteDrive, stored);
    ImageView *v = w->ImageMan1();
    if (path.isEmpty()) {
        bringForward(master, w);
        return;
    }
    if (v->ImagePath() == path) {
        bringForward(master, w);
        w->setWindowTitle(cellText + state.imaging.PageStatusText);
        v->setFocus();
        return;
    }
    if (!images.LoadOrAskForDisk(v, path, QStringLiteral(" file not found")))
        return;
    images.UpdatePageStatus();
    v->setZoomPercent(state.imaging.CurrentMagnification);
    w->hideMagnifier();
    v->setScalingMethod(state.preferences.ScaleMethod);
    if (NeedsColorReduction(state.program.ScreenColorBits, v->ColorCount(), v->ImageKind()))
        v->ReduceColors(true, false, 256);
    v->Display();
    QCoreApplication::processEvents();
    bringForward(master, w);
    w->setWindowTitle(cellText + state.imaging.PageStatusText);
    v->setFocus();
    state.imaging.LastImageFile = v->ImagePath();
    // Browsing to the next or prior file of the directory starts from the image now shown, not
    // from a file chosen in the Open window before.
    Openfile::findOrCreate(state, &master).fileList()->clearSelection();
}

// Registers the Query window, the stepping commands of the image windows and the master
// toolbar's query buttons, which are shown while the Query window lives.
void registerQueryWindow(MDIForm1 &master, ImageWindows &images)
{
    Litesearch::Hooks hooks;
    hooks.showImage = [&master, &images](const QString &stored, const QString &cellText) {
        showQueryImage(master, images, stored, cellText);
    };
    auto show = [&master, hooks] {
        const bool existed = Litesearch::find(master) != nullptr;
        Litesearch *form = Litesearch::showIn(master, hooks);
        if (existed || !form)
            return form;
        // The window may outlive the master's actions while the master itself is torn down.
        QPointer<QAction> prior = master.action(QStringLiteral("tbrOpenPriorQuery"));
        QPointer<QAction> next = master.action(QStringLiteral("tbrOpenNextQuery"));
        prior->setVisible(true);
        next->setVisible(true);
        QObject::connect(form, &QObject::destroyed, &master, [prior, next] {
            if (prior)
                prior->setVisible(false);
            if (next)
                next->setVisible(false);
        });
        return form;
    };
    master.switcher().setShower(MainTarget::Query, [show] { show(); });

    // Stepping addresses the Query window's grid, opening the window when it is not there.
    auto step = [&master, &images, show](bool forward) {
        if (master.state().preferences.NewFrameMethod == 1)
            images.OpenNewImageWindow();
        Litesearch *form = Litesearch::find(master);
        if (!form)
            form = show();
        if (!form)
            return;
        if (forward)
            form->showNextQueryImage();
        else
            form->showPriorQueryImage();
    };
    images.setCommand(QStringLiteral("mnuQueryNext"), [step](FrmImage &) { step(true); });
    images.setCommand(QStringLiteral("mnuQueryPrior"), [step](FrmImage &) { step(false); });
    QObject::connect(master.action(QStringLiteral("tbrOpenNextQuery")), &QAction::triggered, &master,
        [step] { step(true); });
    QObject::connect(master.action(QStringLiteral("tbrOpenPriorQuery")), &QAction::triggered, &master,
        [step] { step(false); });
}

// ---- end of the Query window block ----

// Browsing through files and pages: the image windows' next and prior file steps and the
// master toolbar's file and page buttons, which act on the active image window.
void registerFileBrowsing(MDIForm1 &master, ImageWindows &images)
{
    FileBrowsing::install(images);
    QObject::connect(master.action(QStringLiteral("tbrOpenNextFile")), &QAction::triggered, &images,
        [&images] { images.openNextImageFile(); });
    QObject::connect(master.action(QStringLiteral("tbrOpenPriorFile")), &QAction::triggered, &images,
        [&images] { images.openPriorImageFile(); });
    const std::pair<const char *, FrmImage::PageStep> pageButtons[] = {
        {"tbrFirstPage", FrmImage::PageStep::First},
        {"tbrPreviousPage", FrmImage::PageStep::Previous},
        {"tbrNextPage", FrmImage::PageStep::Next},
        {"tbrLastPage", FrmImage::PageStep::Last},
    };
    for (const auto &[name, step] : pageButtons)
        QObject::connect(master.action(QLatin1String(name)), &QAction::triggered, &images, [&images, step] {
            if (FrmImage *w = images.ActiveImageWindow())
                w->stepPage(step);
        });
}

} // namespace

void RegisterMainWindows(MDIForm1 &master)
{
    auto databaseform = std::make_shared<QPointer<Databaseform>>();
    master.switcher().setShower(MainTarget::DatabaseSelection,
        [&master, databaseform] { showTopLevel(master, *databaseform); });
    auto designform = std::make_shared<QPointer<Designform>>();
    auto showDesign = [&master, designform] {
        Designform *form = *designform;
        if (!form) {
            form = new Designform(master.state(), master);
            *designform = form;
            // Over the master window, where the user looks, not in a corner of the screen.
            form->move(master.frameWidget()->geometry().center() - form->rect().center());
        }
        form->show();
        form->raise();
        form->activateWindow();
        return form;
    };
    master.switcher().setShower(MainTarget::DatabaseDesign, [showDesign] { showDesign()->showCurrentChoice(); });
    master.switcher().setShower(MainTarget::NewArchive, [showDesign] { showDesign()->chooseNewDatabase(); });
    auto *images = new ImageWindows(master.state(), master, &master);
    master.followImageWindows(*images);
    registerFileBrowsing(master, *images);
    InstallToolbarCommands(master, *images);
    Editform::ImageHooks editHooks;
    editHooks.activeImage = [images] {
        ActiveImageInfo info;
        if (FrmImage *window = images->ActiveImageWindow()) {
            info.hasWindow = true;
            info.fileName = window->ImageMan1()->ImagePath();
            info.tagText = window->ImageMan1()->tag();
            info.caption = window->windowTitle();
        }
        return info;
    };
    editHooks.locateImageFile = [images](const QString &name) { images->LocateImageFile(name); };
    // Image commit: the page the active window shows, its tag and caption after a commit,
    // and the next file of the directory once file browsing provides it.
    editHooks.shownPage = [images] {
        Editform::ShownPage page;
        if (FrmImage *window = images->ActiveImageWindow()) {
            page.image = window->ImageMan1()->shownImage();
            page.index = window->ImageMan1()->CurrentPage();
        }
        return page;
    };
    editHooks.markCommitted = [images](const QString &target) {
        if (FrmImage *window = images->ActiveImageWindow()) {
            window->ImageMan1()->setTag(target);
            window->setWindowTitle(target);
        }
    };
    editHooks.restoreImageMarks = [images](const QString &tag, const QString &caption) {
        if (FrmImage *window = images->ActiveImageWindow()) {
            window->ImageMan1()->setTag(tag);
            window->setWindowTitle(caption);
        }
    };
    editHooks.openNextImageFile = [images] {
        if (images->openNextImageFile)
            images->openNextImageFile();
        else
            qCInfo(lcIndexing) << "no next image file: file browsing is not provided in this run";
    };
    // End of the image commit hooks.
    master.switcher().setShower(MainTarget::DataEdit, [&master, editHooks] { Editform::showIn(master, editHooks); });

    images->runOpenWindow = [&master] { Openfile::findOrCreate(master.state(), &master).showModal(); };
    master.switcher().setShower(MainTarget::DefaultImage, [images] { images->ShowDefaultImageWindow(); });
    master.switcher().setShower(MainTarget::ImagingFromMaster, [images] { images->ImagingFromMaster(); });

    auto *saveAs = new SaveImageAs(*images);
    images->setCommand(QStringLiteral("mnuSaveAs"), [saveAs](FrmImage &) { saveAs->show(); });
    images->setCommand(QStringLiteral("mnuRenumber"), [images](FrmImage &) { ArrangePages::showFor(*images); });
    ProvideDiskDriveCommand(*images);

    registerQueryWindow(master, *images);
    RegisterPrintWindow(master, *images);
}

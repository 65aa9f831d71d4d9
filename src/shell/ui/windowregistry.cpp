#include "shell/ui/windowregistry.h"

#include "indexing/log.h"
#include "shell/ui/mdiform1.h"
#include "widgets/windowswitcher.h"
#include "data/ui/databaseform.h"
#include "indexing/ui/editform.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/openfile.h"
#include "imaging/ui/saveimageas.h"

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

} // namespace

void RegisterMainWindows(MDIForm1 &master)
{
    auto databaseform = std::make_shared<QPointer<Databaseform>>();
    master.switcher().setShower(MainTarget::DatabaseSelection,
                                [&master, databaseform] { showTopLevel(master, *databaseform); });
    auto *images = new ImageWindows(master.state(), master, &master);
    master.followImageWindows(*images);
    Editform::ImageHooks editHooks;
    editHooks.activeImage = [images] {
        ActiveImageInfo info;
        if (FrmImage *window = images->ActiveImageWindow()) {
            info.hasWindow = true;
            info.fileName = window->ImageMan1()->ImagePath();
            info.tagText = window->ImageMan1()->tag();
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
    editHooks.openNextImageFile = [images] {
        if (images->openNextImageFile)
            images->openNextImageFile();
        else
            qCInfo(lcIndexing) << "no next image file: file browsing is not provided in this run";
    };
    // End of the image commit hooks.
    master.switcher().setShower(MainTarget::DataEdit, [&master, editHooks] { Editform::showIn(master, editHooks); });

    images->runOpenWindow = [&master] { Openfile::instance(master.state(), &master).showModal(); };
    master.switcher().setShower(MainTarget::DefaultImage, [images] { images->ShowDefaultImageWindow(); });
    master.switcher().setShower(MainTarget::ImagingFromMaster, [images] { images->ImagingFromMaster(); });

    auto *saveAs = new SaveImageAs(*images);
    images->setCommand(QStringLiteral("mnuSaveAs"), [saveAs](FrmImage &) { saveAs->show(); });
}

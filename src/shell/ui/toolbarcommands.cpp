#include "shell/ui/toolbarcommands.h"

#include "common/appstate.h"
#include "imaging/viewoperations.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "indexing/ui/editform.h"
#include "query/ui/litesearch.h"
#include "shell/log.h"
#include "shell/ui/mdiform1.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The image window the image buttons act on; none once it has been closed.
FrmImage *shownImageWindow(ImageWindows &images)
{
    FrmImage *w = images.ActiveImageWindow();
    if (!w || w->frame()->isHidden())
        return nullptr;
    return w;
}

// The imaging button shows the image that belongs to what the user is looking at: the
// record being edited, the result row under the grid's cursor, or else a file to choose.
void showImagingWindow(MDIForm1 &master, ImageWindows &images)
{
    // The child last in front counts even while the click on the strip has the master's focus.
    QMdiSubWindow *sub = master.mdiArea()->currentSubWindow();
    QWidget *front = sub && !sub->isHidden() ? sub->widget() : nullptr;
    if (auto *edit = qobject_cast<Editform *>(front)) {
        if (QLineEdit *entry = edit->entry(master.state().indexing.CurrentEntryIndex))
            images.LocateImageFile(entry->text());
        else
            qCInfo(lcShell) << "the entry window has no image path entry to show";
        return;
    }
    if (auto *query = qobject_cast<Litesearch *>(front)) {
        query->showRecordImage();
        return;
    }
    images.ImagingFromMaster();
}

} // namespace

void InstallToolbarCommands(MDIForm1 &master, ImageWindows &images)
{
    auto on = [&master](const char *name, auto run) {
        QAction *a = master.action(QLatin1String(name));
        if (!a) {
            qCWarning(lcShell) << "toolbar command without a button:" << name;
            return;
        }
        QObject::connect(a, &QAction::triggered, &master, run);
        a->setEnabled(true);
    };
    on("tbrImaging", [&master, &images] { showImagingWindow(master, images); });
    // With the last image window closed the button still opens a file: the load shows the
    // window again (a cancelled Open window leaves it closed).
    on("tbrOpenNewImage", [&images] {
        if (images.ActiveImageWindow())
            images.OpenImageFile();
    });
    on("tbrZoomIn", [&images] {
        if (FrmImage *w = shownImageWindow(images))
            w->toggleZoomSelection();
    });
    // The set magnification stays, so the next page or file returns to it.
    on("tbrZoomUp", [&images] {
        if (FrmImage *w = shownImageWindow(images))
            w->zoomByKey(ZoomInFactor);
    });
    on("tbrZoomDown", [&images] {
        if (FrmImage *w = shownImageWindow(images))
            w->zoomByKey(ZoomOutFactor);
    });
}

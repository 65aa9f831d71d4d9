/*
 * Gives the master's switcher one callback for each of four targets, so that a window is brought
 * up by target. The callbacks hold the master by reference and must not run after it is gone.
 */
#include "app/ui/windowregistry.h"

#include "app/ui/mdiform1.h"
#include "app/ui/windowswitcher.h"
#include "data/ui/databaseform.h"
#include "indexing/ui/editform.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/openfile.h"

#include <QPointer>
#include <memory>

namespace {

// Shows a top-level window, making it on first use or after it was closed.
template <typename Window>
void showTopLevel(MDIForm1 &master, QPointer<Window> &window)
{
    // QPointer turns null when the window is destroyed; a window that is merely hidden is reused.
    if (!window)
        window = new Window(master.state(), master);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void RegisterMainWindows(MDIForm1 &master)
{
    // Shared ownership keeps the QPointer alive in the callback after this function returns, so
    // later calls find the same window.
    auto databaseform = std::make_shared<QPointer<Databaseform>>();
    master.switcher().setShower(MainTarget::DatabaseSelection,
                                [&master, databaseform] { showTopLevel(master, *databaseform); });
    master.switcher().setShower(MainTarget::DataEdit, [&master] { Editform::showIn(master); });

    auto *images = new ImageWindows(master.state(), master);
    images->runOpenWindow = [&master] { Openfile::instance(master.state(), &master).showModal(); };
    master.switcher().setShower(MainTarget::DefaultImage, [images] { images->ShowDefaultImageWindow(); });
    master.switcher().setShower(MainTarget::ImagingFromMaster, [images] { images->ImagingFromMaster(); });
}

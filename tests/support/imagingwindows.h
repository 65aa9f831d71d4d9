#pragma once

#include "imaging/ui/frmimage.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/imagewindows.h"
#include "shell/ui/mdiform1.h"
#include "support/testsupport.h"

#include <QAction>

// One master window, shown, with the image windows of a test home: what image window tests
// drive. Tests add their own fixture files on top.
struct ImagingWindows {
    TestHome home;
    MDIForm1 master{home.state};
    ImageWindows *images = nullptr;

    ImagingWindows()
    {
        images = new ImageWindows(home.state, master, &master);
        master.followImageWindows(*images);
        master.resize(1100, 800);
        master.show();
    }
    // Opens a file in the image window as the program does for a record's image.
    void load(const QString &path)
    {
        home.state.imaging.ImageFileToOpen = path;
        images->LoadImageIntoWindow();
    }
    FrmImage *active() const { return images->ActiveImageWindow(); }
    ImageView *view() const { return active()->ImageMan1(); }
    ImageView *overlay() const { return active()->ImageMan2(); }
    QAction *action(const char *name) const { return active()->action(QLatin1String(name)); }
};

/*
 * Steps from one image file to the next or previous one, in two separate ways. Stepping through a
 * directory uses the file list of the open-file window as its position, first selecting the active
 * image there if nothing is selected, and then loads through the image windows. Stepping back
 * through a series works from the last image name in the shared state, without that list, and
 * loads straight into the active view. The image windows reach both through callbacks set at
 * installation.
 */
#include "imaging/ui/filebrowsing.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "imaging/browsing.h"
#include "imaging/log.h"
#include "imaging/openrules.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/openfile.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/mainframe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// Asks for the selection and not the current row, because a list can have a current row with
// nothing selected. Gives -1 when nothing is selected.
int selectedRow(const FileListBox *list)
{
    const QList<QListWidgetItem *> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}

QStringList entriesOf(const FileListBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

FileBrowsing::FileBrowsing(ImageWindows &images)
    : QObject(&images)
    , m_images(images)
{
    setObjectName(QStringLiteral("FileBrowsing"));
}

FileBrowsing *FileBrowsing::install(ImageWindows &images)
{
    // The new object is a child of images, which deletes it; the callbacks stored in images hold a
    // plain pointer to it.
    auto *b = new FileBrowsing(images);
    images.openNextImageFile = [b] { b->OpenNextImageFile(); };
    images.openPriorImageFile = [b] { b->OpenPriorImageFile(); };
    images.setCommand(QStringLiteral("mnuOpenPrior"), [b](FrmImage &) { b->OpenPriorSerialFile(); });
    return b;
}

Openfile &FileBrowsing::openWindow() const
{
    return Openfile::findOrCreate(m_images.state(), m_images.master().frameWidget());
}

void FileBrowsing::OpenNextImageFile()
{
    step(true);
}

void FileBrowsing::OpenPriorImageFile()
{
    step(false);
}

void FileBrowsing::step(bool forward)
{
    AppState &state = m_images.state();
    Openfile &open = openWindow();
    FileListBox *list = open.fileList();
    if (selectedRow(list) < 0) {
        FrmImage *w = m_images.ActiveImageWindow();
        QString path = w ? w->ImageMan1()->ImagePath() : QString();
        if (!forward)
            path = path.trimmed();
        if (path.isEmpty()) {
            state.prompter->warning(browsing::noInitialFileText());
            return;
        }
        // This may still leave nothing selected, if the file is not in the listing. The row is
        // therefore read again below, and -1 is passed on as it is.
        SelectFileInOpenWindow(path);
    }
    const browsing::ListingStep next = browsing::stepThroughListing(selectedRow(list), list->count(), forward);
    if (next.outcome == browsing::ListingStep::EndOfFile) {
        state.prompter->warning(browsing::endOfFileText());
        return;
    }
    if (next.outcome == browsing::ListingStep::BeginningOfFile) {
        state.prompter->warning(browsing::beginningOfFileText());
        return;
    }
    // Selecting the entry puts its name into the name box, which is what gets opened.
    list->setCurrentRow(next.index);
    open.fileBox()->setText(list->item(next.index)->text());
    // Must be set before LoadImageIntoWindow, which takes no argument.
    state.imaging.ImageFileToOpen = openrules::openTarget(list->path(), open.fileBox()->text());
    m_images.LoadImageIntoWindow();
}

void FileBrowsing::SelectFileInOpenWindow(const QString &path)
{
    // A path that cannot be split into directory and name leaves the open window untouched.
    const std::optional<browsing::ListingPlace> place = browsing::placeInListing(path);
    if (!place)
        return;
    Openfile &open = openWindow();
    FileListBox *list = open.fileList();
    const QString dir = QDir::cleanPath(place->directory);
    // Moving a list to the directory it shows would refill it and lose the selection.
    if (QDir::cleanPath(open.dirList()->path()) != dir && !open.dirList()->setPath(dir))
        qCInfo(lcImaging) << "the directory of" << path << "cannot be listed";
    // The file list follows the directory list; a directory that is gone leaves it empty
    // rather than showing the files of another one.
    if (QDir::cleanPath(list->path()) != dir)
        list->setPath(dir);
    // Names are compared in upper case, so a.tif counts as A.TIF. The directory already matches
    // here, so an equal name means the file is selected and the list can be left alone.
    if (list->selectedName().toUpper() == place->upperName)
        return;
    list->refresh();
    const int i = browsing::entryMatching(entriesOf(list), place->upperName);
    // Without a match no row is set, and the caller has to cope with an empty selection.
    if (i >= 0)
        list->setCurrentRow(i);
}

void FileBrowsing::OpenPriorSerialFile()
{
    AppState &state = m_images.state();
    const std::optional<QString> candidate = browsing::priorSerialFile(state.imaging.LastImageFile);
    if (!candidate) {
        state.prompter->beep();
        return;
    }
    if (!QFileInfo(*candidate).isFile()) {
        state.prompter->beep();
        // The missing name is remembered all the same, so the next call starts from it and can get
        // past a gap in the series, with one beep for each missing file.
        state.imaging.LastImageFile = *candidate;
        return;
    }
    // Stored before the image is loaded, so the position moves on even when there is no active
    // window or the file cannot be shown.
    state.imaging.LastImageFile = *candidate;
    FrmImage *w = m_images.ActiveImageWindow();
    if (!w)
        return;
    ImageView *v = w->ImageMan1();
    // After a failed load the view's settings and the window title are left as they were.
    if (!v->setImagePath(*candidate)) {
        state.prompter->beep();
        return;
    }
    v->setFitMode(ViewGeometry::Zoom);
    m_images.UpdatePageStatus();
    // Zoom and scaling are set before Display, so that the page is drawn with the user's current
    // magnification from the start.
    v->setZoomPercent(state.imaging.CurrentMagnification);
    v->setScalingMethod(state.preferences.ScaleMethod);
    w->hideMagnifier();
    v->Display();
    QCoreApplication::processEvents();
    w->setWindowTitle(*candidate + state.imaging.PageStatusText);
    v->setTag(QString());
}

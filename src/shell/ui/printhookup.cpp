/*
 * Offers the print window from two places, the image windows' print command and the master's
 * toolbar button, both running the same lambda. That lambda creates the form when there is none
 * and otherwise brings the present one forward. Through its activeImage hook the form gets a
 * PrintSource for the image window active at the time of the call. The source reads, turns and
 * prints pages through the window's own view, so showing a page for a job also changes what the
 * user sees.
 */
#include "shell/ui/printhookup.h"

#include "common/appstate.h"
#include "imaging/imagewindowrules.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/imageview.h"
#include "printing/printjob.h"
#include "printing/ui/frmprint.h"
#include "shell/ui/mdiform1.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <memory>

namespace {

// The active image window as the print job sees it. The window may close while a job runs
// (the job lets events through); its pages then count as gone.
class ImageWindowPrintSource : public PrintSource {
public:
    // `images` is held by reference and must outlive the source; the window need not.
    ImageWindowPrintSource(ImageWindows &images, FrmImage *window)
        : m_images(images)
        , m_window(window)
    {
    }

    // The getters look the view up on each call, so a window closed between two calls gives 0 or
    // an empty path.
    int pageCount() const override { return view() ? view()->PageCount() : 0; }
    int currentPage() const override { return view() ? view()->CurrentPage() : 0; }
    int imageWidth() const override { return view() ? view()->ImageWidth() : 0; }
    int imageHeight() const override { return view() ? view()->ImageHeight() : 0; }
    double resolutionX() const override { return view() ? view()->ResolutionX() : 0; }
    double resolutionY() const override { return view() ? view()->ResolutionY() : 0; }
    int fitMode() const override { return view() ? view()->FitMode() : 0; }
    double viewWidthPixels() const override { return view() ? view()->viewport()->width() : 0; }
    QString imagePath() const override { return view() ? view()->ImagePath() : QString(); }
    PageOutline outline(int page) const override
    {
        if (!view())
            return {};
        // The braces fill PageOutline by position, so this order must match the order of its
        // members.
        const PageInfo info = view()->pageOutline(page);
        return {info.ImageWidth, info.ImageHeight, info.ResolutionX, info.ResolutionY};
    }

    void showPage(int page) override
    {
        // Page numbers count from 0 here and from 1 in the title: page 0 is shown as " Page 1". A
        // page the view refuses leaves status, zoom and title as they were.
        ImageView *v = view();
        if (!v || !v->setCurrentPage(page))
            return;
        AppState &state = m_images.state();
        m_images.UpdatePageStatus();
        v->setZoomPercent(state.imaging.CurrentMagnification);
        // From the uncorrected proportion, so that stepping through a fax does not shrink every
        // later page once more.
        v->setAspectCorrection(CorrectedAspect(1.0, v->ImagePath(), v->ResolutionX(), v->ResolutionY()));
        v->Display();
        QCoreApplication::processEvents();
        // The events just let through may have closed the window, so it is tested again before `v`
        // is used.
        if (m_window)
            m_window->setWindowTitle(v->ImagePath() + QStringLiteral(" Page ") + QString::number(page + 1));
    }

    // `error` is written only on failure, and must then point to a string.
    bool printPage(QPainter &painter, const QRectF &deviceRect, QString *error) override
    {
        ImageView *v = view();
        if (!v) {
            *error = QStringLiteral("The image window was closed.");
            return false;
        }
        if (!v->PrintPage(painter, deviceRect)) {
            *error = v->ErrString();
            return false;
        }
        return true;
    }

    void setBusy(bool busy) override
    {
        if (ImageView *v = view())
            v->setViewPointer(busy ? 11 : 0);
    }

private:
    ImageView *view() const { return m_window ? m_window->ImageMan1() : nullptr; }

    ImageWindows &m_images;
    QPointer<FrmImage> m_window;
};

} // namespace

void RegisterPrintWindow(MDIForm1 &master, ImageWindows &images)
{
    // Both copies of the lambda share this one pointer, so menu and button open the same form. It
    // turns null when the form is destroyed, and the next call builds a new one.
    auto form = std::make_shared<QPointer<FrmPrint>>();
    auto show = [&master, &images, form] {
        if (!*form) {
            FrmPrint::Hooks hooks;
            // Evaluated at each call of the hook, not when the form is created; null means that no
            // image window is active.
            hooks.activeImage = [&images]() -> std::unique_ptr<PrintSource> {
                FrmImage *w = images.ActiveImageWindow();
                if (!w)
                    return nullptr;
                return std::make_unique<ImageWindowPrintSource>(images, w);
            };
            *form = new FrmPrint(master.state(), hooks, &master);
        }
        FrmPrint *f = *form;
        f->show();
        f->raise();
        f->activateWindow();
        f->Form_Activate();
    };
    // The window passed in is ignored: the image printed is that of ActiveImageWindow().
    images.setCommand(QStringLiteral("mnuPrint"), [show](FrmImage &) { show(); });
    // Without such an action, only the menu command opens the form.
    if (QAction *button = master.action(QStringLiteral("tbrPrintImage")))
        QObject::connect(button, &QAction::triggered, &master, show);
}

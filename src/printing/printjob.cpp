/*
 * Prints a range of pages from a PrintSource onto a paged device, and can tell beforehand which
 * pages would run off the paper. Both functions turn the settings and a page's outline into a
 * PrintGeometryInput and let ComputePrintGeometry() place the page in twips. FindPaperOverrun()
 * only measures, while RunPrintJob() shows each page in the source, places it, draws it and counts
 * it. The source is stateful: its size, resolution and printPage() refer to the page shown last,
 * so showPage() comes first.
 */
#include "printing/printjob.h"

#include "printing/log.h"
#include "printing/printrules.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace {

// The printable area of the device's paper, in twips.
QSizeF printableTwips(const QPagedPaintDevice &device)
{
    // Twips are 1/1440 inch: a printable width of 8 inches gives 11520.
    const QRectF printable = device.pageLayout().paintRect(QPageLayout::Inch);
    return printable.size() * 1440.0;
}

PrintGeometryInput geometryInput(const PrintJobSettings &settings, const PageOutline &page, QSizeF printable)
{
    PrintGeometryInput in;
    in.twipsPerPixel = settings.twipsPerPixel;
    in.imageWidth = page.width;
    in.imageHeight = page.height;
    in.resolutionX = page.resolutionX;
    in.resolutionY = page.resolutionY;
    in.offsetXText = settings.offsetXText;
    in.offsetYText = settings.offsetYText;
    in.offsetUnitTwips = settings.offsetUnitTwips;
    in.scaleToFit = settings.scaleToFit;
    in.scaleText = settings.scaleText;
    in.printableWidth = printable.width();
    in.printableHeight = printable.height();
    return in;
}

} // namespace

std::optional<PaperOverrun> FindPaperOverrun(const QPagedPaintDevice &device, const PrintSource &source,
    const PrintJobSettings &settings)
{
    // A fitted page is scaled to the room left beside its offsets, so it cannot overrun.
    if (settings.scaleToFit)
        return std::nullopt;
    const QSizeF printable = printableTwips(device);
    const printrules::PageRange range =
        printrules::pageRange(settings.fromText, settings.toText, source.pageCount());
    // Less than a twip over is the rounding of the units, not paper lost.
    constexpr double Slack = 1.0;
    std::optional<PaperOverrun> found;
    for (int i = range.first; i <= range.last; ++i) {
        // The shown page as it is shown (turned, perhaps); the others as the file holds them.
        const PageOutline page = i == source.currentPage()
            ? PageOutline{source.imageWidth(), source.imageHeight(), source.resolutionX(),
                source.resolutionY()}
            : source.outline(i);
        QString why;
        const auto g = ComputePrintGeometry(geometryInput(settings, page, printable), &why);
        // A scale or offset that cannot be used is no overrun; RunPrintJob() meets the same
        // failure and reports its reason.
        if (!g)
            return std::nullopt;
        if (g->rect.right() <= printable.width() + Slack && g->rect.bottom() <= printable.height() + Slack)
            continue;
        // The index and extent kept are those of the first page that overruns; later ones only
        // raise pagesOff, which starts at 0 and counts this page just below.
        if (!found)
            found = PaperOverrun{i, 0, QSizeF(g->rect.right(), g->rect.bottom()), printable};
        ++found->pagesOff;
    }
    return found;
}

PrintJobResult RunPrintJob(QPagedPaintDevice &device, PrintSource &source, const PrintJobSettings &settings,
    const PrintJobControl &control)
{
    PrintJobResult result;
    const QSizeF printable = printableTwips(device);
    const double dpiX = device.logicalDpiX();
    const double dpiY = device.logicalDpiY();
    if (control.takeStopRequest)
        control.takeStopRequest(); // a STOP pressed before the job does not count

    const printrules::PageRange range =
        printrules::pageRange(settings.fromText, settings.toText, source.pageCount());
    QPainter painter;
    // Every failure inside the loop leaves through here, so the source never stays busy and
    // pagesPrinted still tells how many pages were drawn before it.
    auto fail = [&](const QString &why) {
        result.error = why;
        source.setBusy(false);
        // The pages already drawn are finished and go out, as after STOP.
        if (painter.isActive())
            painter.end();
        return result;
    };

    for (int i = range.first; i <= range.last; ++i) {
        if (control.processEvents)
            control.processEvents();
        if (control.takeStopRequest && control.takeStopRequest()) {
            result.stopped = true;
            break;
        }
        // The page is checked again after showPage() and the events, since a source may refuse the
        // page or move to another; going on would print the wrong one under this number.
        if (source.pageCount() > 1 && source.currentPage() != i) {
            source.showPage(i);
            if (control.processEvents)
                control.processEvents();
            if (source.currentPage() != i)
                return fail(QStringLiteral("Page %1 cannot be shown.").arg(i + 1));
        }
        const PageOutline page{source.imageWidth(), source.imageHeight(), source.resolutionX(), source.resolutionY()};
        QString why;
        const auto g = ComputePrintGeometry(geometryInput(settings, page, printable), &why);
        if (!g)
            return fail(why);

        // The document is begun only once the first page has its geometry, so a bad scale or an
        // early STOP starts no print document. Later pages need newPage() instead, which keeps a
        // blank sheet from following the last one.
        if (!painter.isActive()) {
            if (!painter.begin(&device))
                return fail(QStringLiteral("The printer cannot be opened."));
        } else if (!device.newPage()) {
            return fail(QStringLiteral("The printer does not take another page."));
        }
        source.setBusy(true);
        // The rectangle goes from twips to device pixels here: 1440 twips at 600 dpi become 600
        // pixels.
        if (!source.printPage(painter, TwipsToDevice(g->rect, dpiX, dpiY), &why))
            return fail(why.isEmpty() ? QStringLiteral("The page cannot be read.") : why);
        source.setBusy(false);
        result.printRects << g->rect;
        ++result.pagesPrinted;
        if (control.progress)
            control.progress(result.pagesPrinted, range.count(), i);
    }
    // Reached after the last page and after STOP alike; with no page drawn the painter is inactive
    // and there is nothing to end.
    if (painter.isActive() && !painter.end()) {
        result.error = QStringLiteral("The printer did not finish the document.");
        qCWarning(lcPrinting) << "ending the print document failed after" << result.pagesPrinted << "pages";
    }
    return result;
}

#include "printing/printjob.h"

#include "printing/log.h"
#include "printing/printrules.h"

#include <QPagedPaintDevice>
#include <QPainter>

PrintJobResult RunPrintJob(QPagedPaintDevice &device, PrintSource &source, const PrintJobSettings &settings,
                           const PrintJobControl &control)
{
    PrintJobResult result;
    const QRectF printable = device.pageLayout().paintRect(QPageLayout::Inch);
    const double SW = printable.width() * 1440.0;
    const double SH = printable.height() * 1440.0;
    const double dpiX = device.logicalDpiX();
    const double dpiY = device.logicalDpiY();
    if (control.takeStopRequest)
        control.takeStopRequest(); // a STOP pressed before the job does not count

    const printrules::PageRange range =
        printrules::pageRange(settings.fromText, settings.toText, source.pageCount());
    QPainter painter;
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
        if (source.pageCount() > 1 && source.currentPage() != i) {
            source.showPage(i);
            if (control.processEvents)
                control.processEvents();
            if (source.currentPage() != i)
                return fail(QStringLiteral("Page %1 cannot be shown.").arg(i + 1));
        }
        PrintGeometryInput in;
        in.twipsPerPixel = settings.twipsPerPixel;
        in.imageWidth = source.imageWidth();
        in.imageHeight = source.imageHeight();
        in.resolutionX = source.resolutionX();
        in.resolutionY = source.resolutionY();
        in.offsetXText = settings.offsetXText;
        in.offsetYText = settings.offsetYText;
        in.offsetUnitTwips = settings.offsetUnitTwips;
        in.scaleToFit = settings.scaleToFit;
        in.scaleText = settings.scaleText;
        in.printableWidth = SW;
        in.printableHeight = SH;
        QString why;
        const auto g = ComputePrintGeometry(in, &why);
        if (!g)
            return fail(why);

        if (!painter.isActive()) {
            if (!painter.begin(&device))
                return fail(QStringLiteral("The printer cannot be opened."));
        } else if (!device.newPage()) {
            return fail(QStringLiteral("The printer does not take another page."));
        }
        source.setBusy(true);
        if (!source.printPage(painter, TwipsToDevice(g->rect, dpiX, dpiY), &why))
            return fail(why.isEmpty() ? QStringLiteral("The page cannot be read.") : why);
        source.setBusy(false);
        result.printRects << g->rect;
        ++result.pagesPrinted;
        if (control.progress)
            control.progress(result.pagesPrinted, range.count(), i);
    }
    if (painter.isActive() && !painter.end()) {
        result.error = QStringLiteral("The printer did not finish the document.");
        qCWarning(lcPrinting) << "ending the print document failed after" << result.pagesPrinted << "pages";
    }
    return result;
}

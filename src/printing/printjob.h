#pragma once

#include "printing/printgeometry.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class QPagedPaintDevice;
class QPainter;

// What a page is before it is shown: pixels and dots per inch (0 when the file does not say).
struct PageOutline {
    int width = 0;
    int height = 0;
    double resolutionX = 0;
    double resolutionY = 0;
};

// The pages a job prints: the image shown in an image window, or a file on its own.
class PrintSource {
public:
    virtual ~PrintSource() = default;
    virtual int pageCount() const = 0;
    // 0-based.
    virtual int currentPage() const = 0;
    // Outline of the page shown: width, height and resolutions.
    virtual int imageWidth() const = 0;
    virtual int imageHeight() const = 0;
    virtual double resolutionX() const = 0;
    virtual double resolutionY() const = 0;
    // Shows another page, with everything that follows a page change where it is shown.
    virtual void showPage(int page) = 0;
    // Draws the page shown into deviceRect (device pixels) at the device's own resolution.
    virtual bool printPage(QPainter &painter, const QRectF &deviceRect, QString *error) = 0;
    // The busy pointer while a page is drawn.
    virtual void setBusy(bool) {}
    // How the page is shown, for the starting scale of the print window: fitted (not 0) into a
    // view of this width.
    virtual int fitMode() const { return 0; }
    virtual double viewWidthPixels() const { return 0; }
    // The file printed.
    virtual QString imagePath() const { return {}; }
    // The outline of any page of the job without showing it; the shown page's by default.
    virtual PageOutline outline(int page) const
    {
        (void)page;
        return {imageWidth(), imageHeight(), resolutionX(), resolutionY()};
    }
};

struct PrintJobSettings {
    QString fromText; // page boxes, numbers from 1
    QString toText;
    QString offsetXText;
    QString offsetYText;
    int offsetUnitTwips = 1440;
    bool scaleToFit = false;
    QString scaleText;
    double twipsPerPixel = 15; // of the screen
};

struct PrintJobControl {
    // Lets pending window events run (STOP among them); called before each page and after each
    // page change.
    std::function<void()> processEvents;
    // True once when STOP was pressed; the answer also clears the request.
    std::function<bool()> takeStopRequest;
    // After each page printed: pages done, pages of the job, the 0-based page just printed.
    std::function<void(int done, int total, int page)> progress;
};

struct PrintJobResult {
    int pagesPrinted = 0;
    bool stopped = false;
    QString error;              // empty unless the job failed; the description of the failure
    QVector<QRectF> printRects; // twips, one per page printed
    bool ok() const { return error.isEmpty(); }
};

// A job whose pages do not all fit on the paper at the scale chosen: the first page that runs
// off (0-based), how many of the job's pages do, how far that page reaches from the top left of
// the printable area with the offsets, and the printable area, in twips.
struct PaperOverrun {
    int page = 0;
    int pagesOff = 0;
    QSizeF reach;
    QSizeF printable;
};

// Looks at every page the page boxes name, before anything is printed, for one that the chosen
// scale and offsets carry beyond the device's printable area. Nothing with Scale-to-Fit (which
// fits every page), when every page fits, or when the settings cannot print at all (the job
// itself then says why).
std::optional<PaperOverrun> FindPaperOverrun(const QPagedPaintDevice &device, const PrintSource &source,
    const PrintJobSettings &settings);

// Prints the pages the page boxes name (all of a single-page file) on the device, each into the
// print rectangle its settings give, one sheet per page. The device must be ready to paint
// (printer chosen, output file named); the job begins and ends its document.
PrintJobResult RunPrintJob(QPagedPaintDevice &device, PrintSource &source, const PrintJobSettings &settings,
    const PrintJobControl &control = {});

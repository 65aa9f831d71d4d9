/*
 * Lists the print service's printers through QPrinterInfo and turns a Choice into a QPrinter set
 * up for a job. make takes one of two paths, PDF file or named printer, and both meet at the same
 * validity check. Job options such as the input slot live in the print engine as one flat list,
 * read and written through a single property key.
 */
#include "printing/ui/printers.h"

#include "printing/printrules.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The engine property through which Qt's CUPS engine passes job options; it is not in Qt's
// public headers but has kept this value since Qt 5.
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Reads the whole option list, changes it and writes it back, so options set earlier are kept. A
// name already present gets the new value instead of a second entry.
void setCupsOption(QPrinter &printer, const QString &name, const QString &value)
{
    QStringList options = printers::cupsOptions(printer);
    // Names sit at even positions with their values right after them, hence the step of two; a
    // last name without a value is not matched.
    for (int i = 0; i + 1 < options.size(); i += 2)
        if (options.at(i) == name) {
            options[i + 1] = value;
            printer.printEngine()->setProperty(CupsOptionsKey, options);
            return;
        }
    options << name << value;
    printer.printEngine()->setProperty(CupsOptionsKey, options);
}

void setOrientation(QPrinter &printer, int code)
{
    if (code == 1)
        printer.setPageOrientation(QPageLayout::Portrait);
    else if (code == 2)
        printer.setPageOrientation(QPageLayout::Landscape);
}

} // namespace

namespace printers {

QStringList installedNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString defaultName()
{
    return QPrinterInfo::defaultPrinterName();
}

QStringList cupsOptions(QPrinter &printer)
{
    return printer.printEngine()->property(CupsOptionsKey).toStringList();
}

// error must point to a string: it is written on each failing path and left untouched on success.
std::unique_ptr<QPrinter> make(const Choice &choice, QString *error)
{
    std::unique_ptr<QPrinter> printer;
    if (choice.printerName.isEmpty()) {
        if (choice.pdfPath.isEmpty()) {
            *error = QStringLiteral("No file was named for the PDF.");
            return nullptr;
        }
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(choice.pdfPath);
        setOrientation(*printer, choice.orientation);
    } else {
        // The name may belong to a printer that is gone by now; the lookup then gives a null info.
        const QPrinterInfo info = QPrinterInfo::printerInfo(choice.printerName);
        if (info.isNull()) {
            *error = QStringLiteral("The printer %1 is not available.").arg(choice.printerName);
            return nullptr;
        }
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        setOrientation(*printer, choice.orientation);
        const QString slot = printrules::cupsInputSlot(choice.binIndex);
        // An empty slot name adds no option, which leaves the choice of bin to the printer.
        if (!slot.isEmpty())
            setCupsOption(*printer, QStringLiteral("InputSlot"), slot);
    }
    if (!printer->isValid()) {
        *error = QStringLiteral("The printer cannot be used.");
        return nullptr;
    }
    return printer;
}

} // namespace printers

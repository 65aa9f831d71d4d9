#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;

// The printers of the system's print service (CUPS) and the printer a job goes to.
namespace printers {

// In the order the print service lists them.
QStringList installedNames();
QString defaultName();

struct Choice {
    QString printerName; // empty: a PDF file
    QString pdfPath;     // the file, when printerName is empty
    int binIndex = -1;   // position in the bin list; -1 leaves the printer's own bin
    int orientation = 0; // 1 portrait, 2 landscape, 0 leaves the printer's own
};

// A printer at its own resolution, ready to paint; null with the reason when it cannot print.
std::unique_ptr<QPrinter> make(const Choice &choice, QString *error);

// The CUPS options the printer's job carries (name, value, name, value, ...).
QStringList cupsOptions(QPrinter &printer);

} // namespace printers

// printall FILE [--printer NAME]: prints every page of an image file, each fitted to the paper,
// on the named printer, the system's default printer, or, with no printer at all, into a PDF
// file beside the image. Exit status 1 when anything fails, with the reason on stderr.
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "printing/documentprintsource.h"
#include "printing/printjob.h"
#include "printing/ui/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QTextStream>

namespace {

int fail(const QString &why)
{
    QTextStream(stderr) << "printall: " << why << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing is shown: a print from a session without a display works the same.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QString file;
    QString printerName;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--printer") && i + 1 < args.size())
            printerName = args[++i];
        else if (file.isEmpty())
            file = args[i];
        else
            return fail(QStringLiteral("usage: printall FILE [--printer NAME]"));
    }
    if (file.isEmpty())
        return fail(QStringLiteral("usage: printall FILE [--printer NAME]"));

    QString error;
    std::shared_ptr<ImageDocument> doc = DocumentCache::instance().open(file, &error);
    if (!doc)
        return fail(QStringLiteral("%1: %2").arg(file, error));

    printers::Choice choice;
    choice.printerName = printerName.isEmpty() ? printers::defaultName() : printerName;
    if (choice.printerName.isEmpty()) {
        const QFileInfo fi(file);
        choice.pdfPath = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".pdf"));
    }
    std::unique_ptr<QPrinter> printer = printers::make(choice, &error);
    if (!printer)
        return fail(error);
    printer->setDocName(QFileInfo(file).fileName());

    DocumentPrintSource source(doc);
    PrintJobSettings settings;
    settings.fromText = QStringLiteral("1");
    settings.toText = QString::number(doc->pageCount());
    settings.offsetXText = QStringLiteral("0");
    settings.offsetYText = QStringLiteral("0");
    settings.scaleToFit = true;
    const PrintJobResult result = RunPrintJob(*printer, source, settings);
    if (!result.ok()) {
        if (result.pagesPrinted == 0 && !choice.pdfPath.isEmpty())
            QFile::remove(choice.pdfPath);
        return fail(QStringLiteral("Cannot print.  ") + result.error);
    }
    QTextStream(stdout) << result.pagesPrinted << " pages to "
                        << (choice.printerName.isEmpty() ? choice.pdfPath : choice.printerName) << '\n';
    return 0;
}

// printall FILE [--printer NAME] [--force]: prints every page of an image file, each fitted to
// the paper, on the named printer, the system's default printer, or, with no printer at all,
// into a PDF file beside the image: FILE's name with .pdf, or, when a file has that name already,
// the first free "name (2).pdf", ... (--force replaces it instead). The PDF written is named on
// stdout. Exit status 1 when anything fails, with the reason on stderr; a PDF is then neither
// written nor replaced.
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "printing/documentprintsource.h"
#include "printing/pdfoutput.h"
#include "printing/printjob.h"
#include "printing/ui/printers.h"

#include <QDir>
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
    bool force = false;
    const QString usage = QStringLiteral("usage: printall FILE [--printer NAME] [--force]");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--printer") && i + 1 < args.size())
            printerName = args[++i];
        else if (args[i] == QLatin1String("--force"))
            force = true;
        else if (file.isEmpty())
            file = args[i];
        else
            return fail(usage);
    }
    if (file.isEmpty())
        return fail(usage);

    QString error;
    std::shared_ptr<ImageDocument> doc = DocumentCache::instance().open(file, &error);
    if (!doc)
        return fail(error.contains(QFileInfo(file).fileName()) ? error : QStringLiteral("%1: %2").arg(file, error));

    printers::Choice choice;
    choice.printerName = printerName.isEmpty() ? printers::defaultName() : printerName;
    std::unique_ptr<PdfOutput> pdf;
    if (choice.printerName.isEmpty()) {
        // A PDF of the same name may be the user's own: it is replaced only when asked to.
        const QFileInfo fi(file);
        pdf = std::make_unique<PdfOutput>(fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".pdf")),
                                          force ? ReplaceFile::Existing::Replace : ReplaceFile::Existing::KeepBoth,
                                          file);
        if (!pdf->open(&error))
            return fail(QStringLiteral("Cannot print.  ") + error);
        choice.pdfPath = pdf->printerFileName();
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
    printer.reset();
    if (!result.ok())
        return fail(QStringLiteral("Cannot print.  ") + result.error);
    if (pdf && !pdf->finish(&error))
        return fail(QStringLiteral("Cannot print.  ") + error);
    QTextStream(stdout) << result.pagesPrinted << " pages to " << (pdf ? pdf->path() : choice.printerName) << '\n';
    return 0;
}

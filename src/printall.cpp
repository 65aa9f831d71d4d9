// printall FILE [--printer NAME] [--force]: prints every page of an image file, each fitted to
// the paper, on the named printer, the system's default printer, or, with no printer at all,
// into a PDF file beside the image: FILE's name with .pdf, or, when a file has that name already,
// the first free "name (2).pdf", ... (--force replaces it instead). The PDF written is named on
// stdout. Exit status 1 when anything fails, with the reason on stderr; a PDF is then neither
// written nor replaced.
#include "common/commandoptions.h"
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

// The options, one row each; the usage is made from this table and the parsing below knows
// every row.
const CommandOption options[] = {
    {"--printer", "NAME", "print on the printer NAME instead of the default printer"},
    {"--force", "", "without a printer, replace a PDF of FILE's name instead of writing \"name (2).pdf\""},
    {"--help", "", "show this help and end"},
    {"--version", "", "show the version and end"},
    {"--", "", "end of the options: the argument after it is the file, even one starting with -"},
};

QString usage()
{
    return QStringLiteral("usage: printall [OPTION]... FILE\n"
                          "Prints every page of the image file FILE, each fitted to the paper, on the default\n"
                          "printer; with no printer at all, into a PDF file of the same name beside FILE (a free\n"
                          "name such as \"FILE (2).pdf\" when that one exists), named on the standard output.\n"
                          "\nOptions:\n")
        + QString::fromStdString(OptionTable(options))
        + QStringLiteral("\nThe exit status is 0 when every page was printed and 1 otherwise.\n");
}

struct Arguments {
    enum Request { Print,
        Help,
        Version,
        Refused } request = Print;
    QString file;
    QString printerName;
    bool force = false;
    QString refusal; // why the arguments cannot be used
};

Arguments parseArguments(const QStringList &args)
{
    Arguments a;
    auto refuse = [&a](const QString &why) {
        a.request = Arguments::Refused;
        a.refusal = why;
        return a;
    };
    // Asked for help, printall gives it even when other arguments are wrong.
    for (int i = 1; i < args.size() && args[i] != QLatin1String("--"); ++i) {
        if (args[i] == QLatin1String("--printer"))
            ++i;
        else if (args[i] == QLatin1String("--help"))
            a.request = Arguments::Help;
        else if (args[i] == QLatin1String("--version"))
            a.request = Arguments::Version;
        if (a.request != Arguments::Print)
            return a;
    }
    bool optionsEnded = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && arg == QLatin1String("--printer")) {
            if (i + 1 >= args.size())
                return refuse(QStringLiteral("--printer needs the name of a printer."));
            a.printerName = args[++i];
        } else if (!optionsEnded && arg == QLatin1String("--force")) {
            a.force = true;
        } else if (!optionsEnded && arg.startsWith(u'-') && arg.size() > 1) {
            return refuse(QStringLiteral("unknown option %1.").arg(arg));
        } else if (a.file.isEmpty()) {
            a.file = arg;
        } else {
            return refuse(QStringLiteral("one file at a time; %1 is a second one.").arg(arg));
        }
    }
    if (a.file.isEmpty())
        return refuse(QStringLiteral("no file named."));
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    // Read before the application object exists, which would take Qt's own options off the
    // command line: printall has none of them, so "-style" is a mistake, not a file.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Arguments parsed = parseArguments(args);
    switch (parsed.request) {
    case Arguments::Help:
        QTextStream(stdout) << usage();
        return 0;
    case Arguments::Version:
        QTextStream(stdout) << "printall (Papyrion) " << ProgramVersionNumber() << '\n';
        return 0;
    case Arguments::Refused:
        return fail(parsed.refusal + u'\n' + usage().trimmed());
    case Arguments::Print:
        break;
    }
    const QString &file = parsed.file;
    const QString &printerName = parsed.printerName;
    const bool force = parsed.force;

    // Nothing is shown: a print from a session without a display works the same.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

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
        return fail(QStringLiteral("%1: Cannot print.  %2").arg(file, result.error));
    if (pdf && !pdf->finish(&error))
        return fail(QStringLiteral("Cannot print.  ") + error);
    QTextStream(stdout) << result.pagesPrinted << " pages to " << (pdf ? pdf->path() : choice.printerName) << '\n';
    return 0;
}

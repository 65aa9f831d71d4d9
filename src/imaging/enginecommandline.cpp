#include "imaging/enginecommandline.h"

#include "common/filewriting.h"
#include "imaging/imagedocument.h"
#include "imaging/imageformat.h"
#include "imaging/imageops.h"
#include "imaging/imagewriter.h"
#include "imaging/pageinfotable.h"
#include "imaging/pagerewrite.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "papyrion: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    return 1;
}

const char *const usage = "usage: papyrion --info FILE\n"
                          "       papyrion --convert SOURCE TARGET [--page N] [--append] [--height H]\n"
                          "       papyrion --arrange FILE PAGES [--remove PAGES] [--backup COPY]";

int runInfo(const QStringList &rest)
{
    if (rest.size() != 1)
        return fail(QString::fromLatin1(usage));
    QString error;
    const auto doc = ImageDocument::open(rest.first(), &error);
    if (!doc)
        return fail(error);
    std::vector<PageInfo> pages;
    pages.reserve(size_t(doc->pageCount()));
    for (int i = 0; i < doc->pageCount(); ++i)
        pages.push_back(doc->pageInfo(i));
    const std::string out = PageInfoTable(pages);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return 0;
}

int runConvert(const QStringList &rest)
{
    QStringList files;
    int page = 1, height = 0;
    bool append = false;
    for (int i = 0; i < rest.size(); ++i) {
        const QString &a = rest.at(i);
        auto value = [&](int *into) {
            bool ok = false;
            if (i + 1 < rest.size())
                *into = rest.at(++i).toInt(&ok);
            return ok && *into > 0;
        };
        if (a == u"--page") {
            if (!value(&page))
                return fail(QStringLiteral("--page needs a page number from 1 on."));
        } else if (a == u"--height") {
            if (!value(&height))
                return fail(QStringLiteral("--height needs a number of pixels above 0."));
        } else if (a == u"--append") {
            append = true;
        } else if (a.startsWith(u"--") && a.size() > 2) {
            return fail(QStringLiteral("Unknown option %1.\n").arg(a) + QString::fromLatin1(usage));
        } else {
            files << a;
        }
    }
    if (files.size() != 2)
        return fail(QString::fromLatin1(usage));
    if (append) {
        // Only TIF and DCX hold several pages; appending to any other file would replace it.
        const ImageFileFormat target = FormatFromExtension(files.at(1));
        const QFileInfo existing(files.at(1));
        if (target != ImageFileFormat::Unknown && target != ImageFileFormat::Tiff && target != ImageFileFormat::Dcx
            && existing.exists() && existing.size() > 0)
            return fail(QStringLiteral("%1: a %2 file holds one page only; --append adds pages to TIF and DCX files.")
                            .arg(existing.fileName(), ImageFormatName(target)));
    }
    QString error;
    const auto doc = ImageDocument::open(files.at(0), &error);
    if (!doc)
        return fail(error);
    if (page > doc->pageCount())
        return fail(QStringLiteral("%1 has %2 page(s); there is no page %3.")
                        .arg(QFileInfo(files.at(0)).fileName())
                        .arg(doc->pageCount())
                        .arg(page));
    // Written over its own source, a file of several pages would keep only the one converted. A
    // one-page file is replaced through a temporary file like any other target, and an append
    // adds a copy of the page.
    if (!append && doc->pageCount() > 1 && SameFile(files.at(0), files.at(1)))
        return fail(QStringLiteral("%1 and %2 are the same file, which holds %3 pages: writing page %4 over it would "
                                   "lose the others. Name another TARGET, or add the page with --append.")
                        .arg(files.at(0), files.at(1))
                        .arg(doc->pageCount())
                        .arg(page));
    QImage img = doc->page(page - 1, &error);
    if (img.isNull()) {
        // Page errors speak of the page; on the command line the file needs naming too.
        const QString name = QFileInfo(files.at(0)).fileName();
        return fail(error.contains(name) ? error : QStringLiteral("%1: %2").arg(name, error));
    }
    if (height > 0)
        img = ScaleToHeight(img, height);
    SaveSettings settings;
    settings.AppendPage = append ? 1 : 0;
    if (!SaveFile(img, files.at(1), settings, &error))
        return fail(error);
    return 0;
}

// Page numbers from 1, separated by commas, as 0-based pages; false when one is not a number
// from 1 on.
bool parsePageList(const QString &text, QVector<int> *pages)
{
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int page = part.trimmed().toInt(&ok);
        if (!ok || page < 1)
            return false;
        *pages << page - 1;
    }
    return true;
}

// Rewrites FILE with the pages listed in PAGES ("3,1,2": numbers from 1, in their new order),
// leaving out those listed after --remove, the whole file copied to COPY first when given.
// Together the two lists name every page of the file: a page they do not name is one added
// after they were made (by a scan appended meanwhile), and the rewrite is refused rather than
// drop it.
int runArrange(const QStringList &rest)
{
    QStringList plain;
    QString backup;
    QString removeList;
    bool removeGiven = false;
    for (int i = 0; i < rest.size(); ++i) {
        if (rest.at(i) == u"--backup" && i + 1 < rest.size()) {
            backup = rest.at(++i);
        } else if (rest.at(i) == u"--remove" && i + 1 < rest.size()) {
            removeList = rest.at(++i);
            removeGiven = true;
        } else if (rest.at(i).startsWith(u"--")) {
            return fail(QStringLiteral("Unknown option %1.\n").arg(rest.at(i)) + QString::fromLatin1(usage));
        } else {
            plain << rest.at(i);
        }
    }
    if (plain.size() != 2)
        return fail(QString::fromLatin1(usage));
    RewriteRequest request;
    request.path = plain.at(0);
    request.backupPath = backup;
    QVector<int> removed;
    if (!parsePageList(plain.at(1), &request.order) || !parsePageList(removeList, &removed))
        return fail(QStringLiteral("PAGES and --remove list page numbers from 1 on, separated by commas."));
    if (removeGiven && removed.isEmpty())
        return fail(QStringLiteral("--remove lists page numbers from 1 on, separated by commas."));
    // Every page once, kept or removed: the pages 1 to n of the file the lists were made for.
    QVector<int> named = request.order + removed;
    std::sort(named.begin(), named.end());
    for (qsizetype i = 0; i < named.size(); ++i) {
        if (i > 0 && named.at(i) == named.at(i - 1))
            return fail(QStringLiteral("Page %1 is named twice in PAGES and --remove.").arg(named.at(i) + 1));
        if (named.at(i) != i)
            return fail(QStringLiteral("PAGES and --remove name no page %1: together they name every page once, "
                                       "those to keep in their new order and those to leave out.")
                            .arg(i + 1));
    }
    request.expectedPages = int(named.size());
    struct stat before {};
    const bool severalNames = ::stat(QFile::encodeName(request.path).constData(), &before) == 0 && before.st_nlink > 1;
    QString error;
    bool countChanged = false;
    if (!RewritePages(request, &error, &countChanged)) {
        if (countChanged) {
            // The rewrite's words speak of a plan made earlier in a window; here the lists were.
            QString why;
            const auto doc = ImageDocument::open(request.path, &why);
            error = QStringLiteral("%1 holds %2 pages, but PAGES and --remove name %3; it was not changed. Name every "
                                   "page once, those to keep in their new order and those to leave out.")
                        .arg(QFileInfo(request.path).fileName(), doc ? QString::number(doc->pageCount()) : QStringLiteral("more"))
                        .arg(request.expectedPages);
        }
        return fail(error);
    }
    bool rewritten = request.order.size() != request.expectedPages;
    for (qsizetype i = 0; i < request.order.size(); ++i)
        rewritten = rewritten || request.order.at(i) != i;
    if (severalNames && rewritten)
        std::fprintf(stderr, "papyrion: %s has %d names (hard links); the others keep the old pages.\n",
            request.path.toLocal8Bit().constData(), int(before.st_nlink));
    return 0;
}

} // namespace

bool IsEngineCommandLine(const QStringList &args)
{
    return args.size() >= 2 && (args.at(1) == u"--info" || args.at(1) == u"--convert" || args.at(1) == u"--arrange");
}

int RunEngineCommandLine(const QStringList &args)
{
    if (!IsEngineCommandLine(args))
        return fail(QString::fromLatin1(usage));
    const QStringList rest = args.mid(2);
    if (args.at(1) == u"--arrange")
        return runArrange(rest);
    return args.at(1) == u"--info" ? runInfo(rest) : runConvert(rest);
}

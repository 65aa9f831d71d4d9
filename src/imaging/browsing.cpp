#include "imaging/browsing.h"

#include "common/serialnumber.h"

#include <QFileInfo>

#include <algorithm>

namespace browsing {

QString noInitialFileText() { return QStringLiteral("No initial file selected."); }
QString beginningOfFileText() { return QStringLiteral("Beginning of File."); }
QString endOfFileText() { return QStringLiteral("End of File."); }

ListingStep stepThroughListing(int selectedIndex, int entryCount, bool forward)
{
    if (forward) {
        // An empty listing with nothing selected is at its end as well.
        if (selectedIndex >= entryCount - 1)
            return {ListingStep::EndOfFile, -1};
        return {ListingStep::Select, selectedIndex + 1};
    }
    // Nothing selected counts as standing before the first entry.
    if (selectedIndex <= 0)
        return {ListingStep::BeginningOfFile, -1};
    return {ListingStep::Select, std::min(selectedIndex, entryCount) - 1};
}

std::optional<ListingPlace> placeInListing(const QString &path)
{
    const QString p = path.trimmed();
    if (p.isEmpty())
        return std::nullopt;
    // A relative path (a record's name without a fixed path) lies in the program's current
    // directory, where it was loaded from.
    const QFileInfo info(p);
    return ListingPlace{info.absolutePath(), info.fileName().toUpper()};
}

int entryMatching(const QStringList &entries, const QString &upperName)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).toUpper() == upperName)
            return i;
    return -1;
}

std::optional<QString> priorSerialFile(const QString &lastImageFile)
{
    if (lastImageFile.size() < 5)
        return std::nullopt;
    const QString ext = lastImageFile.right(4);
    const QString base = lastImageFile.left(lastImageFile.size() - 4);
    const QString error = QStringLiteral("error");
    QString r = NextSerialFileName(base, -1);
    if (r == error) {
        // A letter after the number (DOC0012A) is set aside while the number steps.
        const QChar last = base.back();
        r = NextSerialFileName(base.left(base.size() - 1), -1);
        if (r == error)
            return std::nullopt;
        r += last;
    }
    // The serial belongs to the file name: stepping a number that ends a directory's name
    // (/scans/2024/ before a name without digits) would leave the directory.
    if (QFileInfo(r + ext).path() != QFileInfo(lastImageFile).path())
        return std::nullopt;
    return r + ext;
}

bool asksForPageNumber(int pageCount)
{
    return pageCount > PageListLimit;
}

QString pageNumberPrompt(int pageCount)
{
    return QStringLiteral("Enter page number 1 to ") + u' ' + QString::number(pageCount);
}

std::optional<int> pageOfAnswer(const std::optional<QString> &answer)
{
    if (!answer)
        return std::nullopt;
    bool ok = false;
    const int n = answer->trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n - 1;
}

QStringList pageListEntries(int pageCount)
{
    QStringList out{QStringLiteral("(none)")};
    for (int k = 1; k <= pageCount; ++k)
        out << QStringLiteral("Page ") + QString::number(k);
    return out;
}

std::optional<int> pageOfListEntry(int entry)
{
    if (entry <= 0)
        return std::nullopt;
    return entry - 1;
}

} // namespace browsing

/*
 * Pure functions that turn locale, page counts and typed text into the values the print window and
 * its job work with, and turn numbers back into text for display. Page numbers are typed and
 * listed from 1 but leave here 0-based. Nothing is remembered between calls, and odd input gets a
 * clamped, empty or default result instead of an error.
 */
#include "printing/printrules.h"

#include "common/numbertext.h"

#include <cmath>

namespace printrules {

int offsetUnitTwips(QLocale::MeasurementSystem system)
{
    // The result also serves as the unit flag: offsetFrameCaption here and confirmPaperFits in the
    // print window take 1440 to mean inches, so a changed value must change there too.
    return system == QLocale::ImperialUSSystem || system == QLocale::ImperialUKSystem ? 1440 : 576;
}

QString offsetFrameCaption(QLocale::MeasurementSystem system)
{
    return offsetUnitTwips(system) == 1440 ? QStringLiteral("Offset Options (inches)")
                                           : QStringLiteral("Offset Options (cm)");
}

QString plainNumber(double value)
{
    QString text = QString::number(value, 'f', 6);
    // Strips zeros only while a point is left: 2.500000 becomes 2.5 and 3.000000 becomes 3, but
    // 100 keeps its zeros once its point is gone.
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// "##.00": two decimals, and no leading zero before the point.
static QString twoDecimals(double value)
{
    QString text = QString::number(value, 'f', 2);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

QString startingScaleText(double resolutionX, int fitMode, double viewWidthPixels, int imageWidth,
    int currentMagnification, double printScale)
{
    QString text;
    // The file's own resolution comes first, rounded down to a whole percent: 300 dots per inch
    // gives 33. Without one, a fitted view 800 wide showing an image 1600 wide gives 50.00.
    if (resolutionX != 0)
        text = QString::number(static_cast<long long>(std::floor(10000.0 / resolutionX)));
    else if (fitMode != 0 && imageWidth > 0)
        text = twoDecimals(viewWidthPixels / imageWidth * 100.0);
    else
        text = QString::number(currentMagnification);
    if (printScale > 0)
        text = plainNumber(printScale);
    return text;
}

QStringList scaleEntries(const std::array<std::optional<double>, 10> &magnifications)
{
    QStringList out;
    for (const auto &m : magnifications)
        out << (m ? plainNumber(*m) : QString());
    return out;
}

PageLists pageLists(int pageCount, int currentPage, bool printAllOption)
{
    PageLists lists;
    if (pageCount > 1) {
        const int listed = std::min(pageCount, MaxListedPages);
        for (int i = 1; i <= listed; ++i)
            lists.entries << QString::number(i);
        if (printAllOption) {
            lists.fromIndex = 0;
            lists.toIndex = listed - 1;
        } else {
            // A page beyond the list has no position to preselect: the box stays as typed.
            const int shown = currentPage < listed ? currentPage : -1;
            lists.fromIndex = shown;
            lists.toIndex = shown;
        }
        lists.frameVisible = true;
        lists.windowHeightTwips = MultiPageHeightTwips;
    } else {
        lists.entries << QStringLiteral("1");
        lists.frameVisible = false;
        lists.windowHeightTwips = SinglePageHeightTwips;
    }
    return lists;
}

static int pageNumberOf(const QString &text)
{
    const double v = numbertext::leadingNumber(text);
    // Far beyond any file: clamped before it can overflow.
    if (v > 1e9)
        return 1000000000;
    if (v < -1e9)
        return -1000000000;
    // The typed number becomes 0-based, so "3" gives 2. Zero or less comes out negative, which
    // pageRange raises to the first page.
    return static_cast<int>(numbertext::roundHalfEven(v)) - 1;
}

PageRange pageRange(const QString &fromText, const QString &toText, int pageCount)
{
    PageRange r;
    // A file of one page ignores both texts and gives the range 0 to 0, which counts one page.
    if (pageCount < 2)
        return r;
    r.first = pageNumberOf(fromText);
    r.last = pageNumberOf(toText);
    // Only the end is cut to the file. From 8 to 9 in a file of 5 pages gives first 7 and last 4,
    // an empty range, so nothing prints.
    if (r.last > pageCount - 1)
        r.last = pageCount - 1;
    if (r.first < 0)
        r.first = 0;
    if (r.last < 0)
        r.last = 0;
    return r;
}

const QStringList &binNames()
{
    static const QStringList names{QStringLiteral("Upper"), QStringLiteral("Lower"), QStringLiteral("Middle"),
        QStringLiteral("Manual")};
    return names;
}

QString cupsInputSlot(int binIndex)
{
    // The names are the standard InputSlot keywords, so the list text goes to CUPS as it is.
    return binIndex >= 0 && binIndex < binNames().size() ? binNames().at(binIndex) : QString();
}

bool isAcceptableNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    QLocale::c().toDouble(t, &ok);
    // With a system that uses a decimal comma, 2,5 passes here after the plain form has refused
    // it.
    if (!ok)
        QLocale::system().toDouble(t, &ok);
    return ok;
}

QString paperOverrunText(int pageNumber, int pagesOff, const QString &scaleText, QSizeF reach, QSizeF printable,
    bool inches)
{
    // Sizes shown use the true centimetre, about 566.9 twips, not the 576 of the offsets: 11906
    // twips read as 21.0 cm.
    const double twipsPerUnit = inches ? 1440.0 : 1440.0 / 2.54;
    const QString unit = inches ? QStringLiteral("in") : QStringLiteral("cm");
    auto size = [&](QSizeF s) {
        return QStringLiteral("%1 \u00d7 %2 %3")
            .arg(QString::number(s.width() / twipsPerUnit, 'f', 1), QString::number(s.height() / twipsPerUnit, 'f', 1), unit);
    };
    const QString page = pageNumber > 0 ? QStringLiteral("Page %1").arg(pageNumber) : QStringLiteral("The page");
    const QString others = pagesOff > 1 ? QStringLiteral(" (%1 of the pages to print do)").arg(pagesOff) : QString();
    // The typed scale is joined with + and not through arg(), so a percent sign in it cannot be
    // taken for a placeholder.
    return page + QStringLiteral(" runs off the paper at ") + scaleText.trimmed() + QStringLiteral("%") + others
        + QStringLiteral(": it reaches ") + size(reach)
        + QStringLiteral(" from the top left of the printable area, which is ") + size(printable)
        + QStringLiteral(".\r\n\r\nPrint with Scale-to-Fit instead?  No prints ")
        + (pageNumber > 0 ? QStringLiteral("the pages") : QStringLiteral("it")) + QStringLiteral(" as set.");
}

} // namespace printrules

/*
 * Works out what image windows show and how they open, from plain values and without touching a
 * window. MakePageStatusText writes the page text that CaptionAfterPageMove later finds by
 * pattern, so a change of wording in one needs the same change in the other. The Printall
 * functions build the texts for the start, the end and the failure of a print run around one
 * shared name.
 */
#include "imaging/imagewindowrules.h"

#include "common/drives.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

QString MakePageStatusText(int currentPage, int pageCount)
{
    if (pageCount < 2)
        return QString();
    // Pages count from 0 inside and from 1 on screen. The leading space lets the text follow a
    // caption directly.
    return QStringLiteral(" Page %1 of %2").arg(currentPage + 1).arg(pageCount);
}

QString LocatedImagePath(const QString &fixedPath, const QString &substituteDrive, const QString &name)
{
    // No separator is put between the two parts, so the fixed path has to end with its own.
    return SubstitutedPath(fixedPath + name, substituteDrive);
}

double CorrectedAspect(double aspect, const QString &path, double resolutionX, double resolutionY)
{
    if (path.right(3).toUpper() == QLatin1String("PCX"))
        return aspect;
    // A resolution the file does not give (0) says nothing about the proportion.
    if (resolutionX <= 0 || resolutionY <= 0 || resolutionX == resolutionY)
        return aspect;
    // With an aspect of 1, a page of 200 x 100 dpi gives 0.5.
    return aspect / (resolutionX / resolutionY);
}

bool NeedsColorReduction(int screenColorBits, qint64 colorCount, int imageKind)
{
    return imageKind != 1 && screenColorBits == 8 && colorCount != 256;
}

ImageWindowPlacement NewImageWindowPlacement(int imageWindowWidth, int imageWindowHeight,
    double screenWidthTwips, double screenHeightTwips)
{
    ImageWindowPlacement p;
    const bool maximised = imageWindowWidth == 2 || imageWindowHeight == 2;
    const bool minimised = imageWindowWidth == 1 || imageWindowHeight == 1;
    // One code in either value is enough, and maximised wins over minimised. The normal size then
    // comes from the screen, since a code is no size: 15360 x 11520 twips give 11460 x 9348.
    if (maximised || minimised) {
        p.state = maximised ? ImageWindowPlacement::Maximised : ImageWindowPlacement::Minimised;
        p.widthTwips = screenWidthTwips * 0.75 - 60;
        p.heightTwips = screenHeightTwips * 0.90 - 1020;
        return p;
    }
    p.widthTwips = imageWindowWidth;
    p.heightTwips = imageWindowHeight;
    return p;
}

QString CaptionAfterPageMove(const QString &caption, const QString &pageStatusText)
{
    // Only the page status at the end is replaced: a folder named "Pages" in the path must
    // not cut the caption short.
    static const QRegularExpression status(QStringLiteral("^(.+) Page \\d+ of \\d+$"));
    // The greedy group takes as much as it can, so only the last status is cut off. An empty new
    // status simply removes the old one.
    const QRegularExpressionMatch m = status.match(caption);
    if (!m.hasMatch())
        return caption;
    return m.captured(1) + pageStatusText;
}

bool ParseRotationTag(const QString &tag, QString *path, int *page)
{
    const QString t = tag.trimmed();
    // The number follows the last "page": the path itself may contain the word.
    const int at = int(t.lastIndexOf(QLatin1String("page")));
    if (t.isEmpty() || at < 0)
        return false;
    bool ok = false;
    // For "/pages/a.tifpage3" the path is "/pages/a.tif" and the number 3. Both outputs stay
    // untouched unless the number parses.
    const int n = t.mid(at + 4).trimmed().toInt(&ok);
    if (!ok)
        return false;
    *path = t.left(at);
    *page = n;
    return true;
}

int PageAfterRewrite(int shownPage, const QVector<int> &order, int pageCount)
{
    // std::clamp needs a lower bound no greater than the upper one, which zero pages would break.
    if (pageCount <= 0)
        return 0;
    const qsizetype moved = order.indexOf(shownPage);
    // With order {2, 0, 1}, former page 0 is followed to place 1. With {0, 2}, page 1 is gone and
    // the window stays at place 1, which now holds former page 2.
    const int page = moved >= 0 ? int(moved) : shownPage;
    return std::clamp(page, 0, pageCount - 1);
}

namespace {

QString lastLine(const QString &text)
{
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // Walks back over lines of blanks only, such as a lone carriage return.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (!lines[i].trimmed().isEmpty())
            return lines[i].trimmed();
    return QString();
}

const QString printallName = QStringLiteral("Printall.exe");

} // namespace

PrintallReport ReadPrintallReport(int exitCode, bool normalExit, const QString &out, const QString &err)
{
    PrintallReport r;
    // An exit code means nothing after a crash, so both conditions must hold.
    r.ok = normalExit && exitCode == 0;
    if (r.ok) {
        const QString said = lastLine(out);
        r.status = printallName + QStringLiteral(": ") + (said.isEmpty() ? QStringLiteral("printed") : said);
        return r;
    }
    r.status = printallName + QStringLiteral(": nothing printed");
    QString why = lastLine(err);
    // The companion names itself in front of its reason.
    static const QString own = QStringLiteral("printall: ");
    // The name is dropped because PrintallFailureText puts its own in front.
    if (why.startsWith(own))
        why = why.mid(own.size());
    if (why.isEmpty())
        why = normalExit ? QStringLiteral("It ended with exit code %1.").arg(exitCode)
                         : QStringLiteral("It stopped unexpectedly.");
    r.reason = why;
    return r;
}

QString PrintallStartedText(const QString &imagePath)
{
    return printallName + QStringLiteral(": printing ") + imagePath + QStringLiteral(" ...");
}

QString PrintallFailureText(const QString &imagePath, const QString &reason)
{
    return printallName + QStringLiteral(" could not print ") + imagePath + QStringLiteral(".  ") + reason;
}

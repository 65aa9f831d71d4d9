#include "imaging/imagewindowrules.h"

#include "common/drives.h"

#include <QRegularExpression>

QString MakePageStatusText(int currentPage, int pageCount)
{
    if (pageCount < 2)
        return QString();
    return QStringLiteral(" Page %1 of %2").arg(currentPage + 1).arg(pageCount);
}

QString LocatedImagePath(const QString &fixedPath, const QString &substituteDrive, const QString &name)
{
    return SubstitutedPath(fixedPath + name, substituteDrive);
}

double CorrectedAspect(double aspect, const QString &path, double resolutionX, double resolutionY)
{
    if (path.right(3).toUpper() == QLatin1String("PCX"))
        return aspect;
    // A resolution the file does not give (0) says nothing about the proportion.
    if (resolutionX <= 0 || resolutionY <= 0 || resolutionX == resolutionY)
        return aspect;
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
    const int n = t.mid(at + 4).trimmed().toInt(&ok);
    if (!ok)
        return false;
    *path = t.left(at);
    *page = n;
    return true;
}

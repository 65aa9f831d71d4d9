/*
 * Turns entries of the Open and Save As type lists into file patterns, fits and checks typed
 * names, and joins them with a directory. It works on strings alone and keeps no state.
 * patternOfOpenType cuts its result out of the texts in openTypes, so an entry's wording and
 * position there both matter.
 */
#include "imaging/openrules.h"

#include "common/appdirectory.h"

#include <QDir>

namespace openrules {

QStringList openTypes()
{
    return {QStringLiteral("All Graphics Files"), QStringLiteral("All Files(*.*)"),
        QStringLiteral("TIFF(*.tif)"), QStringLiteral("GIF(*.gif)"),
        QStringLiteral("JPEG(*.jpg)"), QStringLiteral("Bitmap(*.bmp)"),
        QStringLiteral("PCX(*.pcx)"), QStringLiteral("DCX(*.dcx)"),
        QStringLiteral("Metafiles(*.wmf)"), QStringLiteral("Encapsulated PS(*.eps)")};
}

QString allGraphicsPattern()
{
    return QStringLiteral("*.tif;*.gif;*.jpg ;*.bmp;*.pcx;*.dcx;*.wmf;*.eps");
}

QString patternOfOpenType(int index)
{
    const QStringList types = openTypes();
    if (index <= 0 || index >= types.size())
        return allGraphicsPattern();
    const QString &t = types[index];
    // Five characters hold "*.tif" whole; for "All Files(*.*)" they are "*.*)", and the bracket is
    // then dropped.
    QString p = t.mid(t.indexOf(u'(') + 1, 5);
    if (p.endsWith(u')'))
        p.chop(1);
    return p;
}

QStringList saveTypes()
{
    return {QStringLiteral("*.bmp"), QStringLiteral("*.gif"), QStringLiteral("*.jpg"),
        QStringLiteral("*.tif"), QStringLiteral("*.eps"), QStringLiteral("*.pcx"),
        QStringLiteral("*.dcx"), QStringLiteral("*.*")};
}

QString nameAfterTypeChoice(const QString &name, const QString &type)
{
    const int dot = name.indexOf(u'.');
    if (dot < 0)
        return type;
    if (type == QLatin1String("*.*"))
        return name.left(dot + 1) + u'*';
    // The cut is at the first dot: "scan.tif" with "*.bmp" gives "scan.bmp".
    return name.left(dot + 1) + type.right(3);
}

bool appendAllowed(const QString &name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".tif")) || lower.endsWith(QLatin1String(".dcx"));
}

bool hasFileFormat(const QString &name)
{
    // Only the file's own name counts: dots in directory names say nothing about the format.
    QString t = name.trimmed();
    // lastIndexOf gives -1 when there is no separator, so the cut then starts at 0 and keeps the
    // whole name.
    t = t.mid(std::max(t.lastIndexOf(u'/'), t.lastIndexOf(u'\\')) + 1);
    const int dot = t.indexOf(u'.');
    // The test for a dot matters for three-letter names: "abc" has dot -1 and size 3, and 3 - 4 is
    // also -1.
    return dot >= 0 && dot == t.size() - 4;
}

QString saveTarget(const QString &directory, const QString &name)
{
    const QString t = name.trimmed();
    // A name with its own directory (an absolute path here, a drive letter elsewhere) wins.
    if (t.contains(u':') || QDir::isAbsolutePath(t))
        return t;
    return withTrailingSeparator(directory) + t;
}

QString openTarget(const QString &directory, const QString &name)
{
    return withTrailingSeparator(directory) + name;
}

} // namespace openrules

/*
 * Lists the mounted volumes, finds the one a path lies on, and moves stored image paths onto a
 * substitute volume. The two-argument SubstitutedPath() fetches the mounted roots and passes them
 * to the three-argument one, which does the work on text alone: it never checks that the resulting
 * file exists. Roots are cleaned before they are compared, and prefixes are matched at a
 * separator, so a name that merely begins alike does not count.
 */
#include "common/drives.h"

#include "common/log.h"

#include <QDir>
#include <QStorageInfo>

QStringList mountedDrives()
{
    static const QStringList pseudo = {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2",
        "securityfs", "pstore", "debugfs", "tracefs", "mqueue",
        "hugetlbfs", "configfs", "fusectl", "binfmt_misc", "bpf",
        "autofs", "nsfs", "rpc_pipefs", "overlay"};
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady())
            continue;
        const QString type = QString::fromLatin1(v.fileSystemType());
        const QString root = v.rootPath();
        if (pseudo.contains(type) || root.startsWith(QLatin1String("/proc")) || root.startsWith(QLatin1String("/sys")) || root.startsWith(QLatin1String("/dev")) || root.startsWith(QLatin1String("/run")))
            continue;
        // A volume can be mounted over another at the same place, and "/" is already in the list;
        // each root is named once.
        if (!roots.contains(root))
            roots << root;
    }
    return roots;
}

QString driveOf(const QString &path, const QStringList &drives)
{
    const QString clean = QDir::cleanPath(path);
    QString best = QStringLiteral("/");
    for (const QString &d : drives) {
        const QString root = QDir::cleanPath(d);
        // The added slash keeps /mnt/older from counting as inside /mnt/old.
        const bool inside = clean == root || clean.startsWith(root.endsWith(u'/') ? root : root + u'/');
        if (inside && root.size() > best.size())
            best = root;
    }
    return best;
}

namespace {

bool isUnder(const QString &path, const QString &root)
{
    // Appending a slash to "/" would give "//", which ordinary absolute paths do not start with.
    if (root == QLatin1String("/"))
        return path.startsWith(u'/');
    return path == root || path.startsWith(root + u'/');
}

QString withoutTrailingSlash(QString root)
{
    // Stops at one character so that "/" survives.
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    return root;
}

// The rest of a path (with or without a leading separator) on the substitute root.
QString joined(const QString &root, QString rest)
{
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return root;
    return root.endsWith(u'/') ? root + rest : root + u'/' + rest;
}

bool hasDriveLetter(const QString &path)
{
    // Only ASCII letters count as drive letters; the size test comes first because at(1) needs two
    // characters.
    return path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter() && path.at(0).unicode() < 128;
}

} // namespace

bool IsSubstituteRoot(const QString &substitute)
{
    return substitute.startsWith(u'/');
}

QString SubstitutedPath(const QString &path, const QString &substitute, const QStringList &mountedRoots)
{
    if (substitute.isEmpty())
        return path;
    if (!IsSubstituteRoot(substitute)) {
        // Said once per value: every image read would repeat it.
        static QString warned;
        if (warned != substitute) {
            warned = substitute;
            qCWarning(lcCommon) << "the drive substitution" << substitute
                                << "names no volume root; image paths are read as stored";
        }
        return path;
    }
    const QString root = withoutTrailingSlash(QDir::cleanPath(substitute));
    // d:\scan\0001.tif loses "d:", becomes /scan/0001.tif, and with /mnt/new as substitute is read
    // as /mnt/new/scan/0001.tif.
    if (hasDriveLetter(path))
        return joined(root, path.mid(2).replace(u'\\', u'/'));
    // Keeping paths already under the substitute means that a second pass over a result changes
    // nothing.
    if (!path.startsWith(u'/') || isUnder(path, root))
        return path;
    QString from;
    for (const QString &r : mountedRoots) {
        const QString mounted = withoutTrailingSlash(QDir::cleanPath(r));
        // The longest root wins whatever the order of the list; "/" is the fallback when it is
        // listed.
        if (isUnder(path, mounted) && mounted.size() > from.size())
            from = mounted;
    }
    if (from.isEmpty())
        return path;
    // On "/" the whole path moves: /home/a.tif with /mnt/new becomes /mnt/new/home/a.tif.
    return joined(root, from == QLatin1String("/") ? path : path.mid(from.size()));
}

QString SubstitutedPath(const QString &path, const QString &substitute)
{
    // Without a usable root the volumes need not be listed; the call still goes through so that
    // the warning is given.
    if (!IsSubstituteRoot(substitute))
        return SubstitutedPath(path, substitute, {});
    return SubstitutedPath(path, substitute, mountedDrives());
}

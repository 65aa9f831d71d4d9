#include "common/drives.h"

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
        if (pseudo.contains(type) || root.startsWith(QLatin1String("/proc")) ||
            root.startsWith(QLatin1String("/sys")) || root.startsWith(QLatin1String("/dev")) ||
            root.startsWith(QLatin1String("/run")))
            continue;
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
        const bool inside = clean == root || clean.startsWith(root.endsWith(u'/') ? root : root + u'/');
        if (inside && root.size() > best.size())
            best = root;
    }
    return best;
}

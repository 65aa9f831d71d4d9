#include "common/inifile.h"

#include "common/log.h"
#include "common/replacefile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

namespace {

QString decode(const QByteArray &bytes)
{
    // Files written by hand or by older versions may be in an 8-bit code page: fall back to
    // Latin-1 rather than losing characters to replacement marks.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

bool isSectionLine(const QString &line, QString *name)
{
    QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    int close = t.indexOf(u']');
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Splits "key = value"; comment lines and lines without '=' have no key.
bool keyOf(const QString &line, QString *key, QString *value)
{
    QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';'))
        return false;
    int eq = t.indexOf(u'=');
    if (eq <= 0)
        return false;
    if (key)
        *key = t.left(eq).trimmed();
    if (value) {
        QString v = t.mid(eq + 1).trimmed();
        if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

IniFile::Load IniFile::loadLines(QStringList &lines, QString &newline) const
{
    newline = QStringLiteral("\n");
    QFileInfo info(m_path);
    if (!info.exists())
        return Load::Missing;
    if (!info.isFile() || info.size() > maxFileSize)
        return Load::Unusable;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return Load::Unusable;
    // Read into a buffer of the file's size rather than of the largest size allowed: settings
    // files are a few kilobytes and are read many times at start-up. What a writer adds meanwhile
    // is read on, up to the limit.
    QByteArray bytes = f.read(std::min<qint64>(info.size(), maxFileSize) + 1);
    while (bytes.size() <= maxFileSize) {
        const QByteArray more = f.read(4096);
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (bytes.size() > maxFileSize)
        return Load::Unusable;
    if (bytes.contains("\r\n"))
        newline = QStringLiteral("\r\n");
    QString text = decode(bytes);
    lines = text.split(u'\n');
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // A final newline leaves one empty element that is not a line of the file.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return Load::Loaded;
}

QString IniFile::read(const QString &section, const QString &key, const QString &defaultValue,
    int capacity) const
{
    const int keep = std::max(0, capacity - 1);
    QStringList lines;
    QString nl;
    if (loadLines(lines, nl) == Load::Loaded) {
        bool inSection = false;
        for (const QString &line : lines) {
            QString name;
            if (isSectionLine(line, &name)) {
                inSection = name.compare(section, Qt::CaseInsensitive) == 0;
                continue;
            }
            QString k, v;
            if (inSection && keyOf(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
                return v.left(keep);
        }
    }
    return defaultValue.left(keep);
}

bool IniFile::write(const QString &section, const QString &key, const QString &value) const
{
    QStringList lines;
    QString nl;
    if (loadLines(lines, nl) == Load::Unusable)
        return false;

    const QString entry = key + u'=' + value;
    int sectionStart = -1;
    int lastEntryOfSection = -1;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSectionLine(lines[i], &name)) {
            if (inSection)
                break; // the section ended; the key is missing from it
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) {
                sectionStart = i;
                lastEntryOfSection = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        QString k;
        if (keyOf(lines[i], &k, nullptr)) {
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                lines[i] = entry;
                sectionStart = -2; // replaced
                break;
            }
        }
        if (!lines[i].trimmed().isEmpty())
            lastEntryOfSection = i;
    }
    if (sectionStart >= 0) {
        lines.insert(lastEntryOfSection + 1, entry);
    } else if (sectionStart == -1) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(u'[' + section + u']');
        lines.append(entry);
    }

    // Written beside the old file and renamed over it, so a failed write loses nothing. A
    // read-only settings file stays read-only (ReplaceFile refuses it), also for an
    // administrator whom the permission bits do not stop: renaming over it would defeat the
    // protection.
    ReplaceFile out(m_path);
    if (!out.open() || !out.write((lines.join(nl) + nl).toUtf8()) || !out.commit()) {
        qCWarning(lcCommon) << "settings not written:" << out.errorString();
        return false;
    }
    return true;
}

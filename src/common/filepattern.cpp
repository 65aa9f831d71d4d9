/*
 * Splits a pattern list once, in the constructor, and tests file names against the parts until one
 * fits. filesIn() runs that test over a directory's entries and sorts what remains. A list with no
 * usable part matches nothing.
 */
#include "common/filepattern.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace {

bool wildcardMatch(QStringView pattern, QStringView name)
{
    // Iterative matcher with backtracking to the last '*': linear enough for file names and
    // free of the regex cost per entry when a directory holds many thousand files.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // Remembers the star and where its match began, letting it take no characters at
            // first.
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            // On a mismatch the last star takes one more character and the rest is tried again.
            // For "*.tif" and "a.b.tif" the first dot fits but "t" fails on "b", so the star grows
            // until it covers "a.b".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the name match nothing, so "a*" fits "a".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

FilePattern::FilePattern(const QString &patternList)
    : m_text(patternList)
{
    for (const QString &part : patternList.split(u';')) {
        QString t = part.trimmed();
        if (t.isEmpty())
            continue;
        // "*.*" names every file, also those without an extension.
        if (t == QLatin1String("*.*"))
            t = QStringLiteral("*");
        m_patterns << t;
    }
}

bool FilePattern::matches(const QString &fileName) const
{
    for (const QString &p : m_patterns)
        if (wildcardMatch(p, fileName))
            return true;
    return false;
}

QStringList FilePattern::filesIn(const QString &directory) const
{
    QStringList out;
    const QStringList all = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &name : all)
        if (matches(name))
            out << name;
    sortNamesForDisplay(out);
    return out;
}

void sortNamesForDisplay(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // The exact comparison gives names that differ only in case a fixed order, which std::sort
        // alone would not.
        return c != 0 ? c < 0 : a < b;
    });
}

#include "indexing/serialfilename.h"

#include "common/prompter.h"
#include "common/serialnumber.h"

#include <QDir>
#include <QMap>

IncrementResult IncrementFileName(const QString &path, Prompter &prompter)
{
    const qsizetype end = path.size() - 4; // in front of the period and a three-letter extension
    // The widest window, eight characters, must fit in front of the extension before any
    // narrower one is looked at; a shorter path is not a name this routine can step.
    if (end < 8) {
        prompter.beep();
        return {IncrementResult::Status::Failed, QString()};
    }
    for (qsizetype width = 8; width >= 1; --width) {
        const QStringView serial = QStringView(path).mid(end - width, width);
        if (!IsSerialDigits(serial))
            continue;
        // One more within the window's width; a carry out of the window is dropped.
        QString next = serial.toString();
        qsizetype i = next.size() - 1;
        for (; i >= 0 && next.at(i) == u'9'; --i)
            next[i] = u'0';
        if (i < 0) {
            prompter.warning(QStringLiteral("Please check serial number in file name."));
            return {IncrementResult::Status::SerialFull, QString()};
        }
        next[i] = QChar(next.at(i).unicode() + 1);
        return {IncrementResult::Status::Incremented, path.left(end - width) + next + path.mid(end)};
    }
    prompter.warning(QStringLiteral("This file name cannot be incremented."));
    prompter.beep();
    return {IncrementResult::Status::NoSerial, path};
}

std::optional<QString> IncrementFileNameBox(const QString &boxText, Prompter &prompter)
{
    if (boxText.trimmed().isEmpty())
        return std::nullopt;
    const QString next = NextSerialFileName(boxText, 1);
    if (next == u"error") {
        prompter.beep();
        return std::nullopt;
    }
    return next;
}

namespace {

// What the file name box holds at most when typed.
constexpr int FileNameBoxLength = 8;
constexpr int FreshSerialWidth = 5;

struct SerialName {
    QString prefix;
    QString digits;
};

std::optional<SerialName> splitSerial(const QString &name)
{
    qsizetype i = name.size();
    while (i > 0 && name.at(i - 1) >= u'0' && name.at(i - 1) <= u'9')
        --i;
    if (i == name.size())
        return std::nullopt;
    return SerialName{name.left(i), name.mid(i)};
}

bool isTaken(const QStringList &taken, const QString &name)
{
    return taken.contains(name, Qt::CaseInsensitive);
}

// Steps on from name while the name is taken; name itself when it is free.
QString firstFree(QString name, const QStringList &taken)
{
    for (qsizetype guard = 0; guard <= taken.size() && isTaken(taken, name); ++guard) {
        const QString next = NextSerialFileName(name, 1);
        if (next == u"error")
            break;
        name = next;
    }
    return name;
}

QString tablePrefix(const QString &tableName)
{
    QString prefix;
    for (const QChar c : tableName)
        if (c.isLetter() && prefix.size() < 3)
            prefix += c.toUpper();
    return prefix.isEmpty() ? QStringLiteral("DOC") : prefix;
}

} // namespace

QStringList DocumentFileNames(const QString &directory)
{
    QStringList names;
    if (directory.trimmed().isEmpty())
        return names;
    for (const QString &file : QDir(directory).entryList(QDir::Files))
        names << file.section(u'.', 0, 0);
    return names;
}

QString ProposedFileName(const QStringList &takenNames, const QString &tableName)
{
    struct Series {
        QString highest; // the name with the highest serial
        qulonglong value = 0;
        int names = 0;
    };
    QMap<QString, Series> series; // by prefix, lower-cased
    for (const QString &name : takenNames) {
        if (name.size() > FileNameBoxLength)
            continue;
        const std::optional<SerialName> s = splitSerial(name);
        if (!s)
            continue;
        Series &entry = series[s->prefix.toLower()];
        const qulonglong value = s->digits.toULongLong();
        if (entry.names == 0 || value > entry.value) {
            entry.highest = name;
            entry.value = value;
        }
        ++entry.names;
    }
    const QString prefix = tablePrefix(tableName);
    auto chosen = series.constFind(prefix.toLower());
    if (chosen == series.constEnd())
        for (auto it = series.constBegin(); it != series.constEnd(); ++it)
            if (chosen == series.constEnd() || it->names > chosen->names)
                chosen = it;
    if (chosen == series.constEnd())
        return firstFree(prefix + QString(FreshSerialWidth - 1, u'0') + u'1', takenNames);
    return firstFree(NextSerialFileName(chosen->highest, 1), takenNames);
}

QString FileNameAfterCommit(const QString &committed, const QStringList &takenNames, const QString &tableName)
{
    const QString next = NextSerialFileName(committed.trimmed(), 1);
    if (next == u"error")
        return ProposedFileName(takenNames, tableName);
    return firstFree(next, takenNames);
}

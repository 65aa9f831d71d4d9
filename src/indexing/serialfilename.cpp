#include "indexing/serialfilename.h"

#include "common/prompter.h"
#include "common/serialnumber.h"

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

#include "indexing/serialfilename.h"

#include "common/prompter.h"

#include <algorithm>

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool allDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

// The decimal digits plus step, without leading zeros; nothing when the sum is negative.
// Works on the digits themselves so that a serial longer than any integer type still steps.
std::optional<QString> addToDigits(QStringView digits, int step)
{
    QString value = digits.toString();
    while (value.size() > 1 && value.front() == u'0')
        value.remove(0, 1);
    // A one-digit-per-slot number, least significant first.
    std::vector<int> d;
    d.reserve(size_t(value.size()) + 12);
    for (qsizetype i = value.size() - 1; i >= 0; --i)
        d.push_back(value.at(i).unicode() - u'0');

    long long carry = step;
    for (size_t i = 0; i < d.size() || carry != 0; ++i) {
        if (i == d.size()) {
            if (carry < 0)
                return std::nullopt; // borrowed past the most significant digit
            d.push_back(0);
        }
        long long v = d[i] + carry;
        carry = 0;
        if (v < 0) {
            const long long borrow = (-v + 9) / 10;
            v += borrow * 10;
            carry = -borrow;
        } else {
            carry = v / 10;
            v %= 10;
        }
        d[i] = int(v);
    }
    while (d.size() > 1 && d.back() == 0)
        d.pop_back();
    QString out;
    out.reserve(qsizetype(d.size()));
    for (auto it = d.rbegin(); it != d.rend(); ++it)
        out.append(QChar(u'0' + *it));
    return out;
}

} // namespace

QString NextSerialFileName(const QString &name, int step)
{
    const QString error = QStringLiteral("error");
    if (name.isEmpty() || name == u"0")
        return error;
    if (allDigits(name))
        return addToDigits(name, step).value_or(error);

    qsizetype width = 0;
    while (width < name.size() && isDigit(name.at(name.size() - 1 - width)))
        ++width;
    if (width == 0)
        return error;
    const std::optional<QString> v = addToDigits(QStringView(name).right(width), step);
    if (!v)
        return error;
    return name.left(name.size() - width) + v->rightJustified(width, u'0');
}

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
        if (!allDigits(serial))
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

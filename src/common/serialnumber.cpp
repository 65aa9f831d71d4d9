#include "common/serialnumber.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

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

bool IsSerialDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

QString NextSerialFileName(const QString &name, int step)
{
    const QString error = QStringLiteral("error");
    if (name.isEmpty() || name == u"0")
        return error;
    if (IsSerialDigits(name))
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

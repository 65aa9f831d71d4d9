/*
 * Turns text into a number and numbers into integers without reporting failure: what cannot be
 * used becomes 0, and what is too large for an integer becomes the nearest limit. leadingNumber
 * first copies the characters that form a number into a plain string and converts only that.
 */
#include "common/numbertext.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace numbertext {

double leadingNumber(const QString &text)
{
    std::string s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        // A character outside ASCII becomes one that no number contains, so it ends the number
        // instead of being cut to a byte that might look like a digit.
        s.push_back(c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\x7f');
    }
    size_t i = 0;
    std::string num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        num.push_back(s[i++]);
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        num.push_back(s[i++]);
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        num.push_back(s[i++]);
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            num.push_back(s[i++]);
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    // The exponent counts only when digits follow it: "1d3" gives 1000, while "5e" and "5e+" give
    // 5.
    if (i + 1 < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exp.push_back(s[j++]);
        bool expDigits = false;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            exp.push_back(s[j++]);
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
    double v = std::strtod(num.c_str(), nullptr);
    // A number too large for a double, such as "1e999", converts to infinity and is returned as 0.
    return std::isfinite(v) ? v : 0.0;
}

long long roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    // As a double the maximum rounds up to 2^63, one more than a long long holds, so equality must
    // be caught here too or the cast below would overflow.
    if (value >= static_cast<double>(std::numeric_limits<long long>::max()))
        return std::numeric_limits<long long>::max();
    if (value <= static_cast<double>(std::numeric_limits<long long>::min()))
        return std::numeric_limits<long long>::min();
    double r = std::nearbyint(value); // default rounding mode is to nearest, ties to even
    return static_cast<long long>(r);
}

int clampInt16(long long value)
{
    if (value > 32767)
        return 32767;
    if (value < -32768)
        return -32768;
    return static_cast<int>(value);
}

} // namespace numbertext

#include <foundation/ValueConversion.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

#include "private/DecimalNumber.h"
#include "private/Utf8.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// After white space and an optional sign: where the digits start, and
// whether the number is negative.
struct SignedStart {
    std::size_t pos;
    bool negative;
};

SignedStart skipWhiteSpaceAndSign(std::string_view text)
{
    std::size_t pos = foundation_detail::skipWhiteSpace(text);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    return {pos, negative};
}

// The longest prefix that reads as a decimal floating-point number
// ("-12.5e3"); empty when there is no digit before the exponent.
std::string_view floatingPrefix(std::string_view text)
{
    const std::size_t start = foundation_detail::skipWhiteSpace(text);
    std::size_t pos = start;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    const std::size_t length = foundation_detail::unsignedDecimalLength(text.substr(pos));
    if (length == 0)
        return {};
    return text.substr(start, pos + length - start);
}

// strtod follows the process's LC_NUMERIC; the platform's conversions always
// read a full stop as the decimal mark.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

namespace ValueConversion {

bool boolValue(std::string_view text)
{
    std::size_t pos = skipWhiteSpaceAndSign(text).pos;
    while (pos < text.size() && text[pos] == '0')
        ++pos;
    if (pos >= text.size())
        return false;
    const char c = text[pos];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::int64_t integerValue(std::string_view text)
{
    auto [pos, negative] = skipWhiteSpaceAndSign(text);
    // Collected as a magnitude so that the negative limit, one larger than
    // the positive one, is still reached exactly.
    constexpr std::uint64_t positiveLimit = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t limit = negative ? positiveLimit + 1 : positiveLimit;
    std::uint64_t magnitude = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        const auto digit = static_cast<std::uint64_t>(text[pos] - '0');
        if (magnitude > (limit - digit) / 10)
            magnitude = limit;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return static_cast<std::int64_t>(magnitude);
    if (magnitude == positiveLimit + 1)
        return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

int intValue(std::string_view text)
{
    const std::int64_t value = integerValue(text);
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

double doubleValue(std::string_view text)
{
    const std::string prefix(floatingPrefix(text));
    if (prefix.empty())
        return 0;
    return strtod_l(prefix.c_str(), nullptr, cLocale());
}

float floatValue(std::string_view text)
{
    const std::string prefix(floatingPrefix(text));
    if (prefix.empty())
        return 0;
    return strtof_l(prefix.c_str(), nullptr, cLocale());
}

}  // namespace ValueConversion

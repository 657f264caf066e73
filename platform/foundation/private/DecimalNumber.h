#pragma once

// Inside the foundation library only: the shape of a decimal number, which
// the value conversions and the XML property-list scan both read.

#include <cstddef>
#include <string_view>

namespace foundation_detail {

// How many characters at the start of `text` form an unsigned decimal
// number: digits with an optional fraction, at least one digit in all, then
// an exponent ("e-12") only where a digit follows its "e" and sign. 0 when
// no digit comes before the exponent.
inline std::size_t unsignedDecimalLength(std::string_view text)
{
    const auto isDigit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    std::size_t pos = 0;
    std::size_t digits = 0;
    while (isDigit(pos))
        ++pos, ++digits;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (isDigit(pos))
            ++pos, ++digits;
    }
    if (digits == 0)
        return 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t exponent = pos + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (isDigit(exponent)) {
            while (isDigit(exponent))
                ++exponent;
            pos = exponent;
        }
    }
    return pos;
}

}  // namespace foundation_detail

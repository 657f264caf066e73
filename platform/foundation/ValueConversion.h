#pragma once

#include <cstdint>
#include <string_view>

// The platform's conversions of a text to a value:
// leading white space (Unicode's, line breaks too) is skipped, then an
// optional sign and decimal digits up to the first other character are read;
// no digits give 0. The decimal mark is always ".", whatever the locale. The floating ones
// also read a fraction and an exponent ("1e3", " -0.75", ".5"), but no words
// ("inf", "nan"); beyond a double's range they give infinity or 0.
// intValue saturates at the 32-bit limits, integerValue at the 64-bit ones.
// boolValue: after white space, an optional sign and leading zeros, true when
// the next character is "Y", "y", "T", "t" or a digit 1 to 9.
namespace ValueConversion {
bool boolValue(std::string_view text);
int intValue(std::string_view text);
std::int64_t integerValue(std::string_view text);
double doubleValue(std::string_view text);
float floatValue(std::string_view text);
}  // namespace ValueConversion

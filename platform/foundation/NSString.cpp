/*
 * Text operations on UTF-8 strings: splitting, trimming, upper case, comparing, percent encoding
 * and a printf-style formatter. The formatter is the larger part: format() scans the pattern,
 * collects each directive's parts in a Directive and hands it with its argument to
 * formatArgument(), which picks a helper by conversion and argument kind. Numbers go through
 * snprintf with a directive rebuilt to match the C++ type passed, so the pattern itself never
 * reaches snprintf. Texts and characters are cut and padded here, by code points. The functions
 * keep no state between calls.
 */
#include <foundation/NSString.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <foundation/NSLocale.h>

#include "private/Utf8.h"

namespace NSString {

std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator)
{
    std::vector<std::string> parts;
    // An empty separator is found at every position without moving `start`, so the loop below
    // would never end; the whole text is returned as one part.
    if (separator.empty())
        return {std::string(text)};
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, found - start));
        // `start` may now equal the text's size, which substr still accepts: "a,b," split at ","
        // ends with an empty third part, and an empty text gives one empty part.
        start = found + separator.size();
    }
}

std::string stringByTrimmingWhitespaceAndNewlines(std::string_view text)
{
    const std::size_t start = foundation_detail::skipWhiteSpace(text);
    // The scan runs forward because UTF-8 is decoded from its lead bytes; `end` moves past each
    // character that is not white space, so inner blanks stay. For " a b " `start` is 1 and `end`
    // stops at 4, giving "a b". If nothing but white space is there, `end` stays at `start` and
    // the result is empty. Invalid bytes count as content and are kept.
    std::size_t end = start;
    for (std::size_t pos = start; pos < text.size();) {
        const foundation_detail::CodePoint point = foundation_detail::decodeUtf8(text, pos);
        pos += point.length;
        if (!point.valid || !foundation_detail::isWhiteSpaceOrNewline(point.value))
            end = pos;
    }
    return std::string(text.substr(start, end - start));
}

std::string uppercaseString(std::string_view text)
{
    const icu::Locale locale(NSLocale::currentLocaleIdentifier().c_str());
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    // The mapping runs over the whole string rather than character by character, since upper case
    // can be longer than its source and depends on the locale.
    unicode.toUpper(locale).toUTF8String(out);
    return out;
}

bool hasPrefix(std::string_view text, std::string_view prefix)
{
    // As on the platform, the empty text is nobody's prefix.
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

NSComparisonResult compare(std::string_view a, std::string_view b)
{
    // Byte order of UTF-8 is code-point order.
    const int order = a.compare(b);
    // Bytes compare as unsigned values, so "é" (first byte 0xC3) comes after "z" (0x7A); a text
    // that begins another one comes before it.
    return order < 0 ? NSOrderedAscending : order > 0 ? NSOrderedDescending : NSOrderedSame;
}

std::string stringByAddingPercentEncodingForQueryValue(std::string_view text)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        // Unsigned, because a plain char may be negative from 0x80 up and would then index outside
        // kHexDigits. A character of several bytes gives one %XX per byte: "é" becomes %C3%A9.
        auto byte = static_cast<unsigned char>(c);
        bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHexDigits[byte >> 4];
            encoded += kHexDigits[byte & 0x0F];
        }
    }
    return encoded;
}

namespace {

// A width or precision beyond this is taken as this: a pattern may come
// from a string table on disk, and "%999999999d" must not eat the memory.
constexpr int kMaxFieldWidth = 1024;

// One parsed directive. An absent width or precision differs from zero: "%.0s" cuts the text to
// nothing, "%s" leaves it whole.
struct Directive {
    std::string flags;
    std::optional<int> width;
    std::optional<int> precision;
    std::string length;
    char conversion = 0;
    bool leftAligned() const { return flags.find('-') != std::string::npos; }
};

// Leaves out the pattern's own length letters: the caller names the modifier that fits the type it
// will pass. Flags "0", width 5, "ll" and 'd' give "%05lld".
std::string printfDirective(const Directive& d, std::string_view lengthModifier, char conversion)
{
    std::string text = "%" + d.flags;
    if (d.width)
        text += std::to_string(*d.width);
    if (d.precision)
        text += "." + std::to_string(*d.precision);
    text += lengthModifier;
    text += conversion;
    return text;
}

// `directive` must hold exactly one conversion, and it must match `Value`, as snprintf cannot
// check either.
template <typename Value> std::string printfFormat(const std::string& directive, Value value)
{
    char small[128];
    const int needed = std::snprintf(small, sizeof small, directive.c_str(), value);
    if (needed < 0)
        return {};
    // snprintf reports the length without the terminator, so 127 characters still fit and 128 do
    // not. Longer results, such as "%f" of 1e300 with its 308 characters, are printed again into a
    // string of the exact size, with one byte for the terminator that is then dropped.
    if (static_cast<std::size_t>(needed) < sizeof small)
        return std::string(small, static_cast<std::size_t>(needed));
    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(out.data(), out.size(), directive.c_str(), value);
    out.resize(static_cast<std::size_t>(needed));
    return out;
}

// Counts code points, so a combining mark counts on its own. The loop ends only if decodeUtf8
// reports a length of at least 1, for invalid bytes too.
std::size_t codePointCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        pos += foundation_detail::decodeUtf8(text, pos).length;
    return count;
}

// Text directives count characters, not bytes, for width and precision.
std::string formatText(const Directive& d, std::string_view text)
{
    // Cut first, then pad, as the padding depends on the length that is left: "%5.2s" of "héllo"
    // gives three blanks and "hé". Padding is blanks even with the '0' flag.
    if (d.precision) {
        std::size_t pos = 0;
        for (int taken = 0; pos < text.size() && taken < *d.precision; ++taken)
            pos += foundation_detail::decodeUtf8(text, pos).length;
        text = text.substr(0, pos);
    }
    std::string out(text);
    const std::size_t length = codePointCount(text);
    if (d.width && length < static_cast<std::size_t>(*d.width)) {
        const std::string padding(static_cast<std::size_t>(*d.width) - length, ' ');
        out = d.leftAligned() ? out + padding : padding + out;
    }
    return out;
}

// The fewest digits that read back as the same double: 0.1 prints as "0.1", 1.0 as "1". to_chars
// writes no terminator, hence the end pointer.
std::string shortestReal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// What %@ and %s print for an argument of any kind.
std::string textOf(const FormatArgument& argument)
{
    switch (argument.kind) {
    case FormatArgument::Kind::Integer: return std::to_string(argument.integer);
    case FormatArgument::Kind::Real: return shortestReal(argument.real);
    default: return argument.text;
    }
}

long long integerOf(const FormatArgument& argument)
{
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so those are
    // settled first. The upper test uses 2^63, since the largest long long has no exact double.
    // Other values are truncated toward zero: -2.7 gives -2.
    if (argument.kind == FormatArgument::Kind::Real) {
        const double value = argument.real;
        if (std::isnan(value))
            return 0;
        if (value <= -9223372036854775808.0)
            return std::numeric_limits<long long>::min();
        if (value >= 9223372036854775808.0)
            return std::numeric_limits<long long>::max();
        return static_cast<long long>(value);
    }
    return argument.integer;
}

std::string formatSigned(const Directive& d, long long value)
{
    if (d.length == "hh")
        value = static_cast<signed char>(value);  // NOLINT(bugprone-signed-char-misuse): printf's hh wraps so
    else if (d.length == "h")
        value = static_cast<short>(value);
    // The value is passed as long long whatever the pattern's length letters, so the modifier must
    // be "ll"; "hh" and "h" took effect in the casts above (200 with "%hhd" prints -56).
    return printfFormat(printfDirective(d, "ll", d.conversion == 'i' ? 'd' : d.conversion), value);
}

std::string formatUnsigned(const Directive& d, long long value)
{
    // The width in bits shows for negative values: -1 prints as ffffffff with "%x" and as sixteen
    // f's with "%lx". A value beyond 32 bits keeps all its digits even without a length letter.
    unsigned long long bits;
    if (d.length == "hh")
        bits = static_cast<unsigned char>(value);
    else if (d.length == "h")
        bits = static_cast<unsigned short>(value);
    else if (d.length.empty() && value >= std::numeric_limits<int>::min() &&
             value <= std::numeric_limits<unsigned>::max())
        bits = static_cast<unsigned>(value);  // an int argument, as C would see it
    else
        bits = static_cast<unsigned long long>(value);
    return printfFormat(printfDirective(d, "ll", d.conversion), bits);
}

std::string formatCharacter(const Directive& d, long long value)
{
    std::string character;
    // Zero, negative values and those above the last code point yield no character, though a width
    // still pads.
    if (value > 0 && value <= 0x10FFFF)
        foundation_detail::appendUtf8(character, static_cast<char32_t>(value));
    Directive text = d;
    // A precision would otherwise cut the character itself away, as in "%.0c".
    text.precision.reset();
    return formatText(text, character);
}

std::string formatArgument(const Directive& d, const FormatArgument& argument)
{
    // Texts are turned aside in every numeric case, so what reaches snprintf is always a number of
    // the type its directive names.
    const bool isText = argument.kind == FormatArgument::Kind::Text || argument.kind == FormatArgument::Kind::Object;
    switch (d.conversion) {
    case 's':
    case 'S':
    case '@': return formatText(d, textOf(argument));
    case 'd':
    case 'i': return isText ? formatText(d, argument.text) : formatSigned(d, integerOf(argument));
    case 'u':
    case 'x':
    case 'X':
    case 'o': return isText ? formatText(d, argument.text) : formatUnsigned(d, integerOf(argument));
    case 'c':
    case 'C': return isText ? formatText(d, argument.text) : formatCharacter(d, integerOf(argument));
    case 'p': {
        if (isText)
            return formatText(d, argument.text);
        // Printed as a hexadecimal integer with the '#' prefix, so 255 gives 0xff.
        Directive pointer = d;
        pointer.flags += '#';
        pointer.conversion = 'x';
        return formatUnsigned(pointer, integerOf(argument));
    }
    default: {  // the floating conversions
        if (isText)
            return formatText(d, argument.text);
        const double value =
            argument.kind == FormatArgument::Kind::Real ? argument.real : static_cast<double>(argument.integer);
        // No length modifier, since the value is always a double; "%Lf" prints like "%f".
        return printfFormat(printfDirective(d, "", d.conversion), value);
    }
    }
}

// A letter added here needs its own case in formatArgument(), or it is treated as a floating
// conversion.
bool isConversion(char c)
{
    static constexpr std::string_view conversions = "sS@diuxXocCpfFeEgGaA";
    return conversions.find(c) != std::string_view::npos;
}

// Reads "123" at `pos`; none when there is no digit.
std::optional<int> readNumber(std::string_view pattern, std::size_t& pos)
{
    // `pos` stays where it was when there is no digit, so callers can go on parsing from it.
    if (pos >= pattern.size() || pattern[pos] < '0' || pattern[pos] > '9')
        return std::nullopt;
    long long value = 0;
    while (pos < pattern.size() && pattern[pos] >= '0' && pattern[pos] <= '9') {
        // Clamping at each step keeps the product in range while all digits are still consumed:
        // "99999999999" reads as 2147483647.
        value = std::min<long long>(value * 10 + (pattern[pos] - '0'), std::numeric_limits<int>::max());
        ++pos;
    }
    return static_cast<int>(value);
}

}  // namespace

std::string format(std::string_view pattern, const std::vector<FormatArgument>& arguments)
{
    std::string out;
    std::size_t nextArgument = 0;
    // Positions count from 1 and leave `nextArgument` alone: "%2$@ %@" with a and b prints "b a".
    // The caller below accepts only positions above zero, so the subtraction cannot wrap.
    const auto take = [&](std::optional<int> position) -> const FormatArgument* {
        const std::size_t index = position ? static_cast<std::size_t>(*position - 1) : nextArgument++;
        return index < arguments.size() ? &arguments[index] : nullptr;
    };

    for (std::size_t pos = 0; pos < pattern.size();) {
        const std::size_t percent = pattern.find('%', pos);
        if (percent == std::string_view::npos) {
            out += pattern.substr(pos);
            break;
        }
        out += pattern.substr(pos, percent - pos);
        pos = percent + 1;
        if (pos < pattern.size() && pattern[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }

        Directive d;
        // "%2$@": an argument by its position, as localized patterns use.
        std::optional<int> position;
        {
            // Reads ahead on a copy: in "%5d" no '$' follows the 5, so `pos` stays put and the 5
            // is read again as the width.
            std::size_t probe = pos;
            const std::optional<int> number = readNumber(pattern, probe);
            if (number && *number > 0 && probe < pattern.size() && pattern[probe] == '$') {
                position = number;
                pos = probe + 1;
            }
        }
        // Runs before the width, so the 0 in "%05d" becomes a flag. The apostrophe is skipped
        // without being passed on, and a repeated flag is kept once.
        while (pos < pattern.size() && std::string_view("-+ #0'").find(pattern[pos]) != std::string_view::npos) {
            if (pattern[pos] != '\'' && d.flags.find(pattern[pos]) == std::string::npos)
                d.flags += pattern[pos];
            ++pos;
        }
        if (pos < pattern.size() && pattern[pos] == '*') {
            ++pos;
            const FormatArgument* width = take(std::nullopt);
            long long value = width ? integerOf(*width) : 0;
            // As in C, a negative "*" width means left-aligned: -8 acts as "-8". The smallest long
            // long has no positive counterpart, so it takes the maximum width directly.
            if (value < 0) {
                d.flags += '-';
                value = value == std::numeric_limits<long long>::min() ? kMaxFieldWidth : -value;
            }
            d.width = static_cast<int>(std::min<long long>(value, kMaxFieldWidth));
        } else if (const std::optional<int> width = readNumber(pattern, pos)) {
            d.width = std::min(*width, kMaxFieldWidth);
        }
        if (pos < pattern.size() && pattern[pos] == '.') {
            ++pos;
            if (pos < pattern.size() && pattern[pos] == '*') {
                ++pos;
                const FormatArgument* precision = take(std::nullopt);
                const long long value = precision ? integerOf(*precision) : 0;
                // A negative "*" precision counts as none given, as in C.
                if (value >= 0)
                    d.precision = static_cast<int>(std::min<long long>(value, kMaxFieldWidth));
            } else {
                // A lone "." means precision 0, so "%.f" prints no decimals.
                d.precision = std::min(readNumber(pattern, pos).value_or(0), kMaxFieldWidth);
            }
        }
        while (pos < pattern.size() && std::string_view("hlqLzjt").find(pattern[pos]) != std::string_view::npos)
            d.length += pattern[pos++];
        if (d.length == "q" || d.length == "z" || d.length == "j" || d.length == "t")
            d.length = "ll";

        // The character that broke the directive is not consumed, so the loop goes on with it:
        // "50%, ok" comes out unchanged. Arguments already taken by "*" stay taken.
        if (pos >= pattern.size() || !isConversion(pattern[pos])) {
            // Not a directive: shown as written.
            out += pattern.substr(percent, pos - percent);
            continue;
        }
        d.conversion = pattern[pos++];
        if (const FormatArgument* argument = take(position))
            out += formatArgument(d, *argument);
    }
    return out;
}

}  // namespace NSString

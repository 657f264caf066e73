#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <foundation/NSComparisonResult.h>
#include <foundation/NSDate.h>
#include <foundation/PlistValue.h>

// Texts are UTF-8 std::string; these are the platform's operations on them.
namespace NSString {

// Every occurrence of `separator` splits; empty parts count ("a  b" gives 3).
std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator);
// Drops white space and line breaks (Unicode) at both ends.
std::string stringByTrimmingWhitespaceAndNewlines(std::string_view text);
// Upper case by the device's locale rules (ICU): "straße" gives "STRASSE".
std::string uppercaseString(std::string_view text);
// As on the platform, the empty text is no prefix.
bool hasPrefix(std::string_view text, std::string_view prefix);
// By character value (code point), as the platform's literal compare.
NSComparisonResult compare(std::string_view a, std::string_view b);
// Every byte but the unreserved characters of an address (ASCII letters and
// digits, "-", ".", "_", "~") as %XX, so that the result stands as one value
// of a query: "&", "=", "+", "#", "/" and blanks are encoded too.
std::string stringByAddingPercentEncodingForQueryValue(std::string_view text);

// One argument of stringWithFormat / NSLog, already turned into what the
// directive needs.
struct FormatArgument {
    enum class Kind { Text, Integer, Real, Object } kind;
    std::string text;  // Text and Object (an object's description)
    long long integer = 0;
    double real = 0;
};

template <typename T>
concept Describable = requires(const T& value)
{
    {
        value.description()
        } -> std::convertible_to<std::string>;
};

inline FormatArgument formatArgument(const char* text)
{
    return {FormatArgument::Kind::Text, text ? text : "(null)"};
}
inline FormatArgument formatArgument(const std::string& text)
{
    return {FormatArgument::Kind::Text, text};
}
inline FormatArgument formatArgument(std::string_view text)
{
    return {FormatArgument::Kind::Text, std::string(text)};
}
template <std::integral T> FormatArgument formatArgument(T value)
{
    return {FormatArgument::Kind::Integer, {}, static_cast<long long>(value)};
}
template <std::floating_point T> FormatArgument formatArgument(T value)
{
    return {FormatArgument::Kind::Real, {}, 0, static_cast<double>(value)};
}
template <Describable T> FormatArgument formatArgument(const T& value)
{
    return {FormatArgument::Kind::Object, value.description()};
}
template <Describable T> FormatArgument formatArgument(const std::shared_ptr<T>& value)
{
    return {FormatArgument::Kind::Object, value ? std::string(value->description()) : std::string("(null)")};
}

// printf-style: %s, %@ (an object's description; a text as it is), %d, %i,
// %u, %ld, %lld, %f, %g, %x (also %c, %o, %e, %p), with flags, width and
// precision ("*" too) and positions ("%2$@"); %% is "%". Texts are padded and
// cut by characters. A directive with no argument left prints nothing; one
// that is no directive is shown as written; an argument of another kind is
// converted (a text where a number is wanted is shown as it is). Widths and
// precisions above 1024 count as 1024, since patterns may come from files.
std::string format(std::string_view pattern, const std::vector<FormatArgument>& arguments);

template <typename... Args> std::string stringWithFormat(std::string_view pattern, const Args&... args)
{
    return format(pattern, std::vector<FormatArgument>{formatArgument(args)...});
}

}  // namespace NSString

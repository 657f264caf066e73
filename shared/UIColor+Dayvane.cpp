/*
 * Turns hexadecimal text into an opaque colour, and copies colours. colorWithHexString trims and
 * uppercases the text, converts it to UTF-16, drops the prefixes and needs exactly six units to be
 * left; scanHexPair then reads two units for each channel.
 */
#include "UIColor+Dayvane.h"

#include <cstddef>
#include <string>
#include <vector>

#include <foundation/NSString.h>

namespace dayvane {

namespace {

// The platform counts and cuts texts in UTF-16 units; doing the same keeps
// "ÄÄÄ" (six bytes, three characters) from passing for six digits.
std::u16string utf16FromUtf8(std::string_view text)
{
    std::u16string units;
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length. For "Ä", bytes C3 84, C3 gives 2, the
        // mask below leaves 3, and 3 * 64 + 4 makes C4.
        std::size_t length = byte < 0x80           ? 1
                             : (byte >> 5) == 0x6  ? 2
                             : (byte >> 4) == 0xE  ? 3
                             : (byte >> 3) == 0x1E ? 4
                                                   : 1;
        // A sequence cut off by the end of the text is taken byte by byte, so the loop below does
        // not read past the end.
        if (i + length > text.size())
            length = 1;
        char32_t codePoint = length == 1 ? byte : byte & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (length == 1 && byte >= 0x80)
            codePoint = 0xFFFD;
        if (codePoint > 0xFFFF) {
            // Characters above FFFF take a surrogate pair: 1F600 less 10000 is F600, which splits
            // into D83D and DE00.
            codePoint -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(codePoint));
        }
        i += length;
    }
    return units;
}

int hexDigitValue(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    return -1;
}

unsigned scanHexPair(std::u16string_view pair)
{
    unsigned value = 0;
    for (char16_t unit : pair) {
        int digit = hexDigitValue(unit);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

}  // namespace

std::shared_ptr<UIColor> colorWithHexString(std::string_view text)
{
    std::u16string units =
        utf16FromUtf8(NSString::uppercaseString(NSString::stringByTrimmingWhitespaceAndNewlines(text)));
    if (units.size() < 6)
        return nullptr;
    std::u16string_view rest = units;
    if (rest.starts_with(u"0X"))
        rest.remove_prefix(2);
    if (rest.starts_with(u"#"))
        rest.remove_prefix(1);
    // "0xFF80" has six units and gets past the first length test, but only four are left without
    // the prefix, so it gives no colour.
    if (rest.size() != 6)
        return nullptr;

    // "FF8000" gives 255, 128 and 0, that is 1, about 0.502 and 0.
    auto component = [&](std::size_t index) {
        return static_cast<CGFloat>(scanHexPair(rest.substr(index, 2))) / 255.0f;
    };
    return UIColor::colorWithRed(component(0), component(2), component(4), 1.0f);
}

std::shared_ptr<UIColor> copyWithZone(const UIColor& color)
{
    return UIColor::colorWithCGColor(color.CGColor());
}

}  // namespace dayvane

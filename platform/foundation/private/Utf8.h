#pragma once

// Inside the foundation library only: small UTF-8 helpers shared by the text
// operations, the value conversions and the file readers.

#include <cstddef>
#include <string>
#include <string_view>

#include <unicode/uchar.h>

namespace foundation_detail {

struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes taken; at least 1, also for a bad sequence
    bool valid;
};

// The code point starting at `pos` (< text.size()). A bad or truncated
// sequence gives U+FFFD and one byte, so a caller always moves on.
inline CodePoint decodeUtf8(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return {lead, 1, true};
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return {0xFFFD, 1, false};
    }
    if (pos + length > text.size())
        return {0xFFFD, 1, false};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            return {0xFFFD, 1, false};
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {0xFFFD, 1, false};
    return {value, length, true};
}

inline bool isValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const CodePoint point = decodeUtf8(text, pos);
        if (!point.valid)
            return false;
        pos += point.length;
    }
    return true;
}

inline void appendUtf8(std::string& out, char32_t value)
{
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        value = 0xFFFD;
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

// White space and line breaks as the platform's character set has them: the
// Unicode White_Space property (blanks, tabs, line and paragraph breaks,
// U+0085, U+00A0, U+2028...).
inline bool isWhiteSpaceOrNewline(char32_t value)
{
    return u_isUWhiteSpace(static_cast<UChar32>(value));
}

// The offset of the first character that is not white space.
inline std::size_t skipWhiteSpace(std::string_view text, std::size_t pos = 0)
{
    while (pos < text.size()) {
        const CodePoint point = decodeUtf8(text, pos);
        if (!point.valid || !isWhiteSpaceOrNewline(point.value))
            break;
        pos += point.length;
    }
    return pos;
}

}  // namespace foundation_detail

/*
 * Turns bytes of uncertain encoding into valid UTF-8. sanitizedText() repairs text that should
 * already be UTF-8, and utf8FromMarkedUtf16() converts UTF-16 that opens with a byte order mark;
 * both put U+FFFD where the input is malformed instead of failing.
 */
#include <eventkit/private/Utf8Text.h>

namespace eventkit_detail {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `position`, or 0.
std::size_t sequenceLength(std::string_view text, std::size_t position)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(position);
    std::size_t length;
    // Bounds for the second byte only; some lead bytes narrow them below. Later bytes may be
    // anything from 0x80 to 0xBF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out, as they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (position + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(position + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

}  // namespace

std::string sanitizedText(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t length = sequenceLength(text, position);
        if (length == 0) {
            // Moves on by one byte, so a cut sequence such as E2 82 at the end gives two
            // replacement characters, and a valid character right after a bad byte is kept.
            result.append(kReplacement);
            ++position;
            continue;
        }
        const unsigned char lead = static_cast<unsigned char>(text[position]);
        // Control characters are dropped without a replacement, except tab and newline; CR LF thus
        // becomes LF.
        if (length == 1 && (lead < 0x20 || lead == 0x7F) && lead != '\t' && lead != '\n') {
            ++position;
            continue;
        }
        result.append(text.substr(position, length));
        position += length;
    }
    return result;
}

// None when the bytes do not start with a mark; a mark alone gives an empty string.
std::optional<std::string> utf8FromMarkedUtf16(std::string_view bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    bool bigEndian;
    if (byte(0) == 0xFF && byte(1) == 0xFE)
        bigEndian = false;
    else if (byte(0) == 0xFE && byte(1) == 0xFF)
        bigEndian = true;
    else
        return std::nullopt;
    const auto unit = [&](std::size_t i) -> char32_t {
        return bigEndian ? (byte(i) << 8 | byte(i + 1)) : (byte(i + 1) << 8 | byte(i));
    };
    const auto append = [](std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    std::string result;
    result.reserve(bytes.size() / 2);
    // An odd last byte is left out, so that unit() never reads past the end.
    const std::size_t end = bytes.size() - bytes.size() % 2;
    for (std::size_t i = 2; i < end; i += 2) {
        const char32_t first = unit(i);
        if (first >= 0xD800 && first <= 0xDBFF && i + 2 < end) {
            const char32_t second = unit(i + 2);
            if (second >= 0xDC00 && second <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // U+1F600. The extra step skips the second half.
                append(result, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD, and the unit after it is read on its
        // own.
        append(result, first >= 0xD800 && first <= 0xDFFF ? char32_t{0xFFFD} : first);
    }
    return result;
}

}  // namespace eventkit_detail

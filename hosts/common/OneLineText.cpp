/*
 * Makes a text fit on one line by escaping its control characters.
 */
#include "OneLineText.h"

#include <cstdio>

std::string oneLineText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
        // characters; as unsigned bytes they are copied unchanged.
        auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string quotedText(std::string_view text)
{
    return "\"" + oneLineText(text) + "\"";
}

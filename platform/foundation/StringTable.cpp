/*
 * Reads tables of "key" = "value"; entries into a map, from bytes in memory or from a file at a
 * device path. Bytes that begin like a property list go through PropertyListFile; the rest are
 * decoded to UTF-8 and handed to a Parser that moves one position through the text. A malformed
 * entry does not end the reading: it is counted, the first one is remembered, and parsing resumes
 * on the line after the one where it began. Because that can go back over text already seen, the
 * parser keeps the results of its long searches. Problems are logged once the whole text is
 * parsed.
 */
#include <foundation/StringTable.h>

#include <algorithm>
#include <vector>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>

#include "private/FileReading.h"
#include "private/Utf8.h"

namespace StringTable {

namespace {

// The bytes as UTF-8: a byte-order mark picks UTF-16 (either order) or
// UTF-8; without one the bytes are UTF-8. What does not decode becomes U+FFFD.
std::string decodedText(std::string_view bytes)
{
    // Through unsigned char, because a plain char may be negative and would spoil the comparisons
    // and shifts below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::string out;
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool littleEndian = byte(0) == 0xFF;
        // Joins two bytes in the order the mark gave: 41 00 in a little-endian file and 00 41 in a
        // big-endian one both give 0x0041.
        const auto unit = [&](std::size_t i) -> char32_t {
            return littleEndian ? (byte(i) | (byte(i + 1) << 8)) : ((byte(i) << 8) | byte(i + 1));
        };
        out.reserve(bytes.size());
        // Starts after the mark. A single byte left over at the end makes no unit and is left out.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const char32_t first = unit(i);
            if (first >= 0xD800 && first <= 0xDBFF && i + 3 < bytes.size()) {
                const char32_t second = unit(i + 2);
                if (second >= 0xDC00 && second <= 0xDFFF) {
                    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                    // step of 2 skips the second unit, which is already used.
                    foundation_detail::appendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            foundation_detail::appendUtf8(out, first);  // a lone surrogate becomes U+FFFD
        }
        return out;
    }
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    // The usual case is copied whole; the slower loop below runs only when something has to be
    // replaced.
    if (foundation_detail::isValidUtf8(bytes))
        return std::string(bytes);
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const foundation_detail::CodePoint point = foundation_detail::decodeUtf8(bytes, pos);
        foundation_detail::appendUtf8(out, point.value);
        // The loop relies on the length being at least 1, also for a byte that does not decode;
        // otherwise it would not end.
        pos += point.length;
    }
    return out;
}

// '/' and ':' are included, and comments are looked for only between tokens, so an unquoted a//b
// is one text and not a text followed by a comment.
bool isUnquotedCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hexValue(char c)
{
    // Valid only for what isHexDigit accepts. Setting bit 0x20 turns capitals into small letters:
    // 'F' (0x46) becomes 'f' (0x66), and 'f' - 'a' + 10 is 15.
    return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

struct Malformed {
    // An offset into the decoded text, not into the bytes of the file; lineOf turns it into a line
    // number.
    std::size_t at;  // where the entry began
    std::string why;
};

// Holds only a view, so the text must outlive the parser. The position is not set back, so one
// parser serves one call of parse(); the count and the first problem are complete after it.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::map<std::string, std::string> parse();
    std::size_t malformedCount() const { return malformedCount_; }
    const Malformed& firstMalformed() const { return first_; }
    std::size_t lineOf(std::size_t offset) const;

private:
    // Each returns a reason when the entry is malformed.
    std::optional<std::string> skipSpaceAndComments();
    std::optional<std::string> readString(std::string& out);
    std::optional<std::string> readQuoted(std::string& out);
    std::optional<std::string> readEntry(std::string& key, std::string& value);
    void readEscape(std::string& out);
    void noteMalformed(std::size_t entryStart, std::string why);
    // Recovery parses a line again after a failed entry, and a comment may
    // hold many lines that each begin one: the text is searched for "*/"
    // once, not once a line.
    std::size_t commentEndAfter(std::size_t from);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t malformedCount_ = 0;
    Malformed first_;
    std::vector<std::size_t> commentEnds_;  // where each "*/" begins, found once when first needed
    bool commentEndsFound_ = false;
    std::size_t noQuoteFrom_ = std::string_view::npos;  // no quote or backslash at or after this
};

std::size_t Parser::lineOf(std::size_t offset) const
{
    // Lines count from 1, and the newline at the end of a line still belongs to it. This walks the
    // text from its start, so it is meant for the one line number in a log message.
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text_.size(); ++i)
        line += text_[i] == '\n';
    return line;
}

std::size_t Parser::commentEndAfter(std::size_t from)
{
    if (!commentEndsFound_) {
        for (std::size_t end = text_.find("*/"); end != std::string_view::npos; end = text_.find("*/", end + 1))
            commentEnds_.push_back(end);
        commentEndsFound_ = true;
    }
    // The positions were gathered from front to back and so are sorted, which lower_bound needs.
    const auto next = std::lower_bound(commentEnds_.begin(), commentEnds_.end(), from);
    return next == commentEnds_.end() ? std::string_view::npos : *next;
}

std::optional<std::string> Parser::skipSpaceAndComments()
{
    for (;;) {
        pos_ = foundation_detail::skipWhiteSpace(text_, pos_);
        // Each comment sends the loop back to white space, so any mix of spaces and comments is
        // passed. A line comment with no newline after it runs to the end of the text.
        if (text_.substr(pos_).starts_with("//")) {
            const std::size_t end = text_.find('\n', pos_);
            pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        } else if (text_.substr(pos_).starts_with("/*")) {
            const std::size_t end = commentEndAfter(pos_ + 2);
            if (end == std::string_view::npos)
                return "a comment that is not closed";  // left at its start, where recovery begins
            pos_ = end + 2;
        } else {
            return std::nullopt;
        }
    }
}

// \n \t \r \" \\ and the rest of C's, \U00E9 (up to four hex digits; two of
// them make a surrogate pair), \351 (octal, up to three digits).
void Parser::readEscape(std::string& out)
{
    // A backslash as the very last character adds nothing; readQuoted then finds no closing quote
    // and reports the text.
    if (pos_ >= text_.size())
        return;
    const char c = text_[pos_++];
    switch (c) {
    case 'n': out += '\n'; return;
    case 't': out += '\t'; return;
    case 'r': out += '\r'; return;
    case 'a': out += '\a'; return;
    case 'b': out += '\b'; return;
    case 'f': out += '\f'; return;
    case 'v': out += '\v'; return;
    case 'U':
    case 'u': {
        const auto readHex = [&](std::size_t& at) {
            char32_t value = 0;
            for (int digits = 0; digits < 4 && at < text_.size() && isHexDigit(text_[at]); ++digits)
                value = value * 16 + hexValue(text_[at++]);
            return value;
        };
        std::size_t at = pos_;
        // Without a hex digit after it the letter stands for itself, so \Ux gives "Ux".
        if (at >= text_.size() || !isHexDigit(text_[at])) {
            out += c;
            return;
        }
        char32_t value = readHex(at);
        // The pair \UD83D\UDE00 becomes U+1F600. If the second escape is not a low surrogate, `at`
        // stays in front of it and it is read as an escape of its own; the high one alone then
        // becomes U+FFFD.
        if (value >= 0xD800 && value <= 0xDBFF && text_.substr(at, 2) == "\\U") {
            std::size_t low = at + 2;
            const char32_t second = readHex(low);
            if (second >= 0xDC00 && second <= 0xDFFF) {
                value = 0x10000 + ((value - 0xD800) << 10) + (second - 0xDC00);
                at = low;
            }
        }
        pos_ = at;
        foundation_detail::appendUtf8(out, value);
        return;
    }
    default:
        if (c >= '0' && c <= '7') {
            // \351 gives 3 * 64 + 5 * 8 + 1 = 233, which is U+00E9. The number is taken as a code
            // point and not as a raw byte, so the output stays UTF-8.
            unsigned value = static_cast<unsigned>(c - '0');
            for (int digits = 1; digits < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7';
                 ++digits)
                value = value * 8 + static_cast<unsigned>(text_[pos_++] - '0');
            foundation_detail::appendUtf8(out, value == 0 ? 0xFFFD : value);
            return;
        }
        out += c;  // \" \\ \' and any other character stand for themselves
        return;
    }
}

// Expects the position on an opening quote and leaves it behind the closing one. Stretches without
// escapes are copied in one piece, newlines included, so a text may span lines.
std::optional<std::string> Parser::readQuoted(std::string& out)
{
    ++pos_;  // the opening quote
    for (;;) {
        // Once a search has reached the end in vain, later ones from that point on are skipped.
        // Otherwise each line tried again after an unclosed text could search the whole rest of
        // the file.
        const std::size_t stop = pos_ >= noQuoteFrom_ ? std::string_view::npos : text_.find_first_of("\"\\", pos_);
        if (stop == std::string_view::npos) {
            noQuoteFrom_ = std::min(noQuoteFrom_, pos_);
            pos_ = text_.size();
            return "a text that is not closed";
        }
        out += text_.substr(pos_, stop - pos_);
        pos_ = stop + 1;
        if (text_[stop] == '"')
            return std::nullopt;
        readEscape(out);
    }
}

std::optional<std::string> Parser::readString(std::string& out)
{
    if (pos_ >= text_.size())
        return "a text is missing at the end";
    if (text_[pos_] == '"')
        return readQuoted(out);
    const std::size_t start = pos_;
    while (pos_ < text_.size() && isUnquotedCharacter(text_[pos_]))
        ++pos_;
    // Nothing was taken, so the text is missing or starts with a character that needs quotes. Only
    // printable ASCII is shown in the message, since one byte of a longer UTF-8 sequence would
    // make it invalid.
    if (pos_ == start) {
        const char c = text_[pos_];
        if (c > ' ' && c < 0x7F)
            return std::string("an unexpected character '") + c + "'";
        return std::string("an unexpected character");
    }
    out = text_.substr(start, pos_ - start);
    return std::nullopt;
}

// "key" = "value";  or  "key";  (the key is its own value)
std::optional<std::string> Parser::readEntry(std::string& key, std::string& value)
{
    if (auto problem = readString(key))
        return problem;
    if (auto problem = skipSpaceAndComments())
        return problem;
    // Tested before '=' because a key alone is a complete entry.
    if (pos_ < text_.size() && text_[pos_] == ';') {
        ++pos_;
        value = key;
        return std::nullopt;
    }
    if (pos_ >= text_.size() || text_[pos_] != '=')
        return "'=' is missing after a key";
    ++pos_;
    if (auto problem = skipSpaceAndComments())
        return problem;
    if (auto problem = readString(value))
        return problem;
    if (auto problem = skipSpaceAndComments())
        return problem;
    if (pos_ >= text_.size() || text_[pos_] != ';')
        return "';' is missing after a value";
    ++pos_;
    return std::nullopt;
}

void Parser::noteMalformed(std::size_t entryStart, std::string why)
{
    if (malformedCount_++ == 0)
        first_ = {entryStart, std::move(why)};
    // Go on from the line after the one where the entry began.
    const std::size_t end = text_.find('\n', entryStart);
    // Going on from the entry's start, not from where parsing failed, limits the damage of a
    // missing quote. In a = "x; followed by a line "b" = "y"; the first value runs up to the quote
    // before b and the entry fails, yet the second line is then read as b = y. Whatever else stood
    // on the line of the failed entry is skipped with it.
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
}

std::map<std::string, std::string> Parser::parse()
{
    std::map<std::string, std::string> table;
    // An old-style dictionary may hold the entries in braces.
    bool braced = false;
    if (auto problem = skipSpaceAndComments())
        noteMalformed(pos_, *problem);
    if (pos_ < text_.size() && text_[pos_] == '{') {
        braced = true;
        ++pos_;
    }
    for (;;) {
        // The position is still at the start of the unclosed comment, so its first line is skipped
        // and the lines after it are tried as entries. Recovery always moves past `entryStart`,
        // which is why the loop ends.
        if (auto problem = skipSpaceAndComments()) {
            noteMalformed(pos_, *problem);
            continue;
        }
        if (pos_ >= text_.size())
            break;
        // Closes only a brace that was opened at the start; any other '}' is reported as an
        // unexpected character. Entries behind the closing brace are still read.
        if (braced && text_[pos_] == '}') {
            ++pos_;
            braced = false;
            continue;
        }
        const std::size_t start = pos_;
        std::string key;
        std::string value;
        if (auto problem = readEntry(key, value)) {
            noteMalformed(start, *problem);
            continue;
        }
        // If a key comes twice, the later entry wins.
        table.insert_or_assign(std::move(key), std::move(value));
    }
    return table;
}

std::map<std::string, std::string> tableFromPropertyList(std::string_view bytes, std::string_view sourceName)
{
    std::map<std::string, std::string> table;
    const auto list = PropertyListFile::propertyListFromBytes(bytes, sourceName);
    // The reason is already logged by propertyListFromBytes, so an empty table is returned without
    // another line.
    if (!list)
        return table;
    const NSDictionary* entries = list->dictionary();
    if (!entries) {
        NSLog("StringTable: %@: a property list whose root is not a dictionary", sourceName);
        return table;
    }
    std::size_t skipped = 0;
    for (const auto& [key, value] : *entries) {
        // Numbers, dates, containers and the like are counted and left out; the texts beside them
        // are kept.
        if (const std::string* text = value.text())
            table.emplace(key, *text);
        else
            ++skipped;
    }
    if (skipped > 0)
        NSLog("StringTable: %@: %lu entries that are not texts skipped", sourceName, skipped);
    return table;
}

bool looksLikePropertyList(std::string_view bytes)
{
    if (bytes.starts_with("bplist"))
        return true;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    // XML may follow blank space. No entry can begin with '<', which is not an unquoted character,
    // so a table of entries is not mistaken for XML here.
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return false;
    bytes.remove_prefix(start);
    return bytes.starts_with("<?xml") || bytes.starts_with("<!DOCTYPE") || bytes.starts_with("<plist");
}

}  // namespace

std::map<std::string, std::string> parse(std::string_view bytes, std::string_view sourceName)
{
    if (bytes.size() > kMaxFileBytes) {
        NSLog("StringTable: %@ not read: larger than %lu bytes", sourceName, kMaxFileBytes);
        return {};
    }
    // The platform also takes a table written as a property list.
    if (looksLikePropertyList(bytes))
        return tableFromPropertyList(bytes, sourceName);

    // Must stay alive as long as the parser, which only views it.
    const std::string text = decodedText(bytes);
    Parser parser(text);
    std::map<std::string, std::string> table = parser.parse();
    if (const std::size_t count = parser.malformedCount()) {
        const Malformed& first = parser.firstMalformed();
        if (count == 1)
            NSLog("StringTable: %@: line %lu: %@; entry skipped", sourceName, parser.lineOf(first.at), first.why);
        else
            NSLog("StringTable: %@: %lu malformed entries skipped, the first at line %lu: %@", sourceName, count,
                  parser.lineOf(first.at), first.why);
    }
    return table;
}

std::optional<std::map<std::string, std::string>> loadFile(std::string_view devicePath)
{
    // None means the file could not be read, while a file that was read but holds no usable entry
    // gives an empty table; callers can tell the two apart.
    const auto path = DeviceRoot::resolve(devicePath);
    if (!path) {
        NSLog("StringTable: %@ not read: outside the device root", devicePath);
        return std::nullopt;
    }
    std::string bytes;
    const foundation_detail::FileRead read = foundation_detail::readBoundedFile(*path, kMaxFileBytes, bytes);
    if (read.outcome == foundation_detail::FileRead::Outcome::Refused)
        NSLog("StringTable: %@ not read: %@", devicePath, read.problem);
    if (read.outcome != foundation_detail::FileRead::Outcome::Read)
        return std::nullopt;
    return parse(bytes, devicePath);
}

}  // namespace StringTable

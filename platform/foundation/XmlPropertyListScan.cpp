/*
 * Walks an XML property list once from front to back and reports the first problem as a text, or
 * nothing when the document is acceptable; it builds no values. run finds the next "<", gives the
 * text before it to the innermost open element, and picks a handler by the characters that follow.
 * startTag and endTag read one tag and move the shared position past it, then opened and closed
 * keep the stack of open elements, the counts and the key/value order in step. A leaf's content is
 * gathered while it is open and judged only at its end, by the is... functions and
 * entitiesAreKnown.
 */
#include "private/PropertyListScan.h"

#include <cstdint>
#include <vector>

#include "private/DecimalNumber.h"

// A small tokenizer of the XML form that knows the property-list elements.
// It counts nesting and values, and also refuses what libplist 2.2 would
// quietly accept and get wrong: a dictionary with a key but no value, text
// between values, an integer that is no integer, a date beyond libplist's
// 32-bit seconds, data that is not base64.

namespace PropertyListScan {

namespace {

// The order must match kElements: run uses the enum value as an index into that table to name an
// unclosed element.
enum class Element { Plist, Array, Dict, Key, String, Integer, Real, Date, Data, True, False };

struct ElementName {
    std::string_view name;
    Element element;
};

// Names are compared exactly, so "Dict" is unknown. A new element needs an entry here at the
// position of its enum value, and a case in closed.
constexpr ElementName kElements[] = {
    {"plist", Element::Plist},   {"array", Element::Array},     {"dict", Element::Dict},   {"key", Element::Key},
    {"string", Element::String}, {"integer", Element::Integer}, {"real", Element::Real},   {"date", Element::Date},
    {"data", Element::Data},     {"true", Element::True},       {"false", Element::False},
};

bool isContainer(Element element)
{
    return element == Element::Array || element == Element::Dict;
}

// The leaves whose content is free text. Only these may hold a CDATA section, and only these have
// their entities checked.
bool holdsText(Element element)
{
    return element == Element::Key || element == Element::String;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Ends a tag or attribute name at the first other character. The colon lets prefixed attribute
// names such as "xml:space" through; element names still have to be in kElements.
bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
}

// Returns a view into the same bytes, so nothing is copied. Text of white space alone becomes
// empty, which is how run and closed tell layout from content.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isXmlSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isXmlSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Decimal or "0x" hexadecimal, within what libplist keeps: -2^63 to 2^64 - 1.
bool isInteger(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Needs a character after the "x": a bare "0x" counts as decimal and then fails at its "x".
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex)
        text.remove_prefix(2);
    if (text.empty())
        return false;
    const std::uint64_t base = hex ? 16 : 10;
    // The magnitude is collected without its sign, so a negative number gets the limit 2^63 and
    // any other 2^64 - 1.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : UINT64_MAX;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (hex ? !isHexDigit(c) : !isDigit(c))
            return false;
        // Setting bit 0x20 turns an upper-case letter into its lower-case one, so "F" and "f" both
        // give 15.
        const std::uint64_t digit =
            isDigit(c) ? static_cast<std::uint64_t>(c - '0') : static_cast<std::uint64_t>((c | 0x20) - 'a' + 10);
        // Tests before multiplying, so value never wraps. With limit 18446744073709551615 and
        // value 1844674407370955161, a last digit 5 passes, as (limit - 5) / 10 is that same
        // value; a 6 gives one less and is refused.
        if (value > (limit - digit) / base)
            return false;
        value = value * base + digit;
    }
    return true;
}

// Folds case by setting bit 0x20, which is exact only when one side consists of letters, as the
// words isReal passes do.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    }
    return true;
}

// A decimal number with optional fraction and exponent, or the infinities
// and "nan" that libplist writes.
bool isReal(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    if (equalsIgnoringCase(text, "nan") || equalsIgnoringCase(text, "inf") || equalsIgnoringCase(text, "infinity"))
        return true;
    // A dangling exponent ("1e") is left over, so it fails here.
    const std::size_t length = foundation_detail::unsignedDecimalLength(text);
    // The number must fill the whole text: "12.5x" has a length of 4 out of 5 and fails. The test
    // for zero matters for an empty text, where both sizes are 0.
    return length > 0 && length == text.size();
}

// Days from 1970-01-01 to the given date of the Gregorian calendar, negative before it. Years are
// counted from March, so that a leap day falls at the end of its year, and grouped in eras of 400
// years, which have 146097 days each. For 2001-01-01 the year becomes 2000, era 5, day 306 of the
// era: 730485 + 306 - 719468 = 11323.
long long daysFromCivil(long long year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

// "2026-12-18T09:00:00Z", a fraction of a second allowed, within libplist's
// 32-bit seconds from 2001.
bool isDate(std::string_view text)
{
    text = trimmed(text);
    // Reads exactly length digits at a fixed place. A sign, a space or the end of the text makes
    // it fail, so no field can be shorter than its width.
    const auto number = [&](std::size_t at, std::size_t length, int& value) {
        value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (i >= text.size() || !isDigit(text[i]))
                return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int year, month, day, hour, minute, second;
    // 20 is the length of the shortest form, without a fraction. Testing it first keeps the fixed
    // indexes here and text[19] below within the text.
    if (text.size() < 20 || !number(0, 4, year) || text[4] != '-' || !number(5, 2, month) || text[7] != '-' ||
        !number(8, 2, day) || text[10] != 'T' || !number(11, 2, hour) || text[13] != ':' || !number(14, 2, minute) ||
        text[16] != ':' || !number(17, 2, second))
        return false;
    std::size_t pos = 19;
    if (text[pos] == '.') {
        ++pos;
        const std::size_t fractionStart = pos;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
        if (pos == fractionStart)
            return false;
    }
    // The first test makes pos the last index, so the second cannot read past the end, and nothing
    // may follow the "Z".
    if (pos + 1 != text.size() || text[pos] != 'Z')
        return false;
    // A second of 60 is let through, as a leap second is written that way.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    // Computed in 64 bits, so that a year such as 9999 is compared with the limits instead of
    // wrapping. "2001-01-02T00:00:01Z" gives 86401; the last accepted instant is
    // 2069-01-19T03:14:07Z and the first 1932-12-13T20:45:52Z.
    const long long seconds =
        (daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - daysFromCivil(2001, 1, 1)) *
            86400 +
        hour * 3600 + minute * 60 + second;
    return seconds >= INT32_MIN && seconds <= INT32_MAX;
}

// Looks at one character at a time. White space is allowed because encoded data is often wrapped
// over lines, and an empty text passes, so <data/> is accepted.
bool isBase64(std::string_view text)
{
    for (const char c : text) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '+' || c == '/' ||
                             c == '=' || isXmlSpace(c);
        if (!allowed)
            return false;
    }
    return true;
}

// "&lt;", "&#233;"...: the entities XML predefines and character references
// to characters XML allows.
bool entitiesAreKnown(std::string_view text)
{
    for (std::size_t pos = text.find('&'); pos != std::string_view::npos; pos = text.find('&', pos + 1)) {
        // An "&" with no ";" anywhere after it is refused. With a stray "&" before a real entity,
        // as in "a & b &lt;", the name runs on to that ";" and matches nothing.
        const std::size_t end = text.find(';', pos);
        if (end == std::string_view::npos)
            return false;
        const std::string_view name = text.substr(pos + 1, end - pos - 1);
        if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos")
            continue;
        if (name.size() < 2 || name[0] != '#')
            return false;
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        // Eight digits at most keep value within 32 bits, in hexadecimal as in decimal, so the
        // range test below sees the true number.
        if (digits.empty() || digits.size() > 8)
            return false;
        std::uint32_t value = 0;
        for (const char c : digits) {
            if (hex ? !isHexDigit(c) : !isDigit(c))
                return false;
            value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        // Refuses zero, numbers beyond Unicode's last code point and the surrogates, which are no
        // characters by themselves.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
    }
    return true;
}

// The state of one pass over one document. The counters and flags are not reset, so a second run
// needs a new object, and the bytes must outlive it because only a view is kept.
class XmlScan {
public:
    XmlScan(std::string_view bytes, const Limits& limits) : text_(bytes), limits_(limits) {}
    std::optional<std::string> run();

private:
    // An element whose end tag has not come yet. closed takes it off the stack and judges what was
    // gathered here.
    struct Open {
        Element element;
        bool expectKey = true;  // dictionaries: the next child is a key
        std::string text;  // leaves: their content, for the checks at the end tag
    };

    std::optional<std::string> startTag(std::size_t& pos);
    std::optional<std::string> endTag(std::size_t& pos);
    std::optional<std::string> opened(Element element, bool empty);
    std::optional<std::string> closed();
    std::optional<std::string> skipPast(std::size_t& pos, std::string_view end, std::string_view what) const;

    std::string_view text_;
    Limits limits_;
    // Innermost element last. A leaf is only ever the last one, since run refuses a tag that
    // starts inside it.
    std::vector<Open> open_;
    // Arrays and dictionaries open at the moment, which is the nesting depth; <plist> is not
    // counted.
    std::size_t containers_ = 0;
    // Values seen so far, dictionary keys included and <plist> not; it never goes down.
    std::size_t nodes_ = 0;
    // Set when the top value starts, not when it ends. From then on a second top value, a
    // declaration or a processing instruction is refused.
    bool rootSeen_ = false;
    bool plistSeen_ = false;
};

// Moves pos behind the next occurrence of end. On failure pos stays put and what names the
// unclosed construct in the message.
std::optional<std::string> XmlScan::skipPast(std::size_t& pos, std::string_view end, std::string_view what) const
{
    const std::size_t found = text_.find(end, pos);
    if (found == std::string_view::npos)
        return "truncated: " + std::string(what) + " is not closed";
    pos = found + end.size();
    return std::nullopt;
}

// Checks whether the element may stand at this place, counts it and pushes it. startTag calls it
// once the whole tag has been read.
std::optional<std::string> XmlScan::opened(Element element, bool empty)
{
    if (element == Element::Plist) {
        if (plistSeen_ || rootSeen_ || !open_.empty())
            return "malformed: a <plist> element inside the document";
        plistSeen_ = true;
        if (empty)
            return "malformed: the document holds no value";
        open_.push_back(Open{element, true, {}});
        return std::nullopt;
    }
    // The <plist> wrapper is optional: a value directly at the top is treated like one inside it,
    // and rootSeen_ limits both to a single value.
    if (open_.empty() || open_.back().element == Element::Plist) {
        if (rootSeen_)
            return "malformed: more than one value at the top";
        rootSeen_ = true;
        if (element == Element::Key)
            return "malformed: a key outside a dictionary";
    } else {
        // This reference is good only until the push_back below, which may move the stack's
        // storage.
        Open& parent = open_.back();
        if (parent.element == Element::Dict) {
            if (parent.expectKey && element != Element::Key)
                return "malformed: a dictionary value without a key";
            if (!parent.expectKey && element == Element::Key)
                return "malformed: a dictionary key without a value";
            // A key turns this to false and its value back to true, so a dictionary may end only
            // while it is true. An end after <key>a</key> alone is caught in closed.
            parent.expectKey = !parent.expectKey;
        } else if (parent.element == Element::Array) {
            if (element == Element::Key)
                return "malformed: a key outside a dictionary";
        } else {
            return "malformed: an element inside a single value";
        }
    }
    if (++nodes_ > limits_.maxNodes)
        return "more than " + std::to_string(limits_.maxNodes) + " values";
    // Only containers reach the increment, as the left side is tested first. A depth equal to
    // maxDepth is still accepted.
    if (isContainer(element) && ++containers_ > limits_.maxDepth)
        return "nested deeper than " + std::to_string(limits_.maxDepth) + " levels";
    open_.push_back(Open{element, true, {}});
    // An empty tag is pushed and closed at once, so <dict/> goes through the same checks and
    // lowers the depth again just like <dict></dict>.
    if (empty)
        return closed();
    return std::nullopt;
}

// Takes the innermost element off the stack and judges its content. The stack must not be empty:
// endTag tests that, and opened has just pushed.
std::optional<std::string> XmlScan::closed()
{
    const Open top = std::move(open_.back());
    open_.pop_back();
    switch (top.element) {
    case Element::Array: --containers_; break;
    case Element::Dict:
        --containers_;
        if (!top.expectKey)
            return "malformed: a dictionary key without a value";
        break;
    case Element::Key:
    case Element::String:
        if (!entitiesAreKnown(top.text))
            return "malformed: an unknown entity in a text";
        break;
    case Element::Integer:
        if (!isInteger(top.text))
            return "malformed: an integer that is not one, or out of range";
        break;
    case Element::Real:
        if (!isReal(top.text))
            return "malformed: a real that is not a number";
        break;
    case Element::Date:
        if (!isDate(top.text))
            return "malformed: a date that is not one, or out of range";
        break;
    case Element::Data:
        if (!isBase64(top.text))
            return "malformed: data that is not base64";
        break;
    case Element::True:
    case Element::False:
        if (!trimmed(top.text).empty())
            return "malformed: text inside <true/> or <false/>";
        break;
    // A <plist> can open only before any value, so rootSeen_ being set here means that the value
    // stood inside it.
    case Element::Plist:
        if (!rootSeen_)
            return "malformed: the document holds no value";
        break;
    }
    return std::nullopt;
}

// Expects pos at the "<" and leaves it behind the ">". Attributes are checked for their form and
// then dropped; no later check depends on them.
std::optional<std::string> XmlScan::startTag(std::size_t& pos)
{
    std::size_t end = pos + 1;
    while (end < text_.size() && isNameCharacter(text_[end]))
        ++end;
    const std::string_view name = text_.substr(pos + 1, end - pos - 1);
    const ElementName* known = nullptr;
    for (const ElementName& candidate : kElements) {
        if (candidate.name == name)
            known = &candidate;
    }
    // The name is cut to 32 characters here and in endTag, so that the input cannot make the
    // message arbitrarily long.
    if (!known)
        return "malformed: an unknown element <" + std::string(name.substr(0, 32)) + ">";
    // Attributes: name="value" or name='value'.
    for (;;) {
        while (end < text_.size() && isXmlSpace(text_[end]))
            ++end;
        if (end >= text_.size())
            return "truncated: a tag is not closed";
        if (text_[end] == '>' || text_[end] == '/')
            break;
        while (end < text_.size() && isNameCharacter(text_[end]))
            ++end;
        while (end < text_.size() && isXmlSpace(text_[end]))
            ++end;
        if (end < text_.size() && text_[end] == '=')
            ++end;
        else if (end < text_.size())
            return "malformed: a bad attribute";
        while (end < text_.size() && isXmlSpace(text_[end]))
            ++end;
        if (end >= text_.size())
            return "truncated: a tag is not closed";
        if (text_[end] != '"' && text_[end] != '\'')
            return "malformed: a bad attribute";
        // Searches for the same quote that opened the value, so the other kind may appear inside
        // it.
        const std::size_t close = text_.find(text_[end], end + 1);
        if (close == std::string_view::npos)
            return "truncated: an attribute is not closed";
        if (text_.substr(end + 1, close - end - 1).find_first_of("<>") != std::string_view::npos)
            return "malformed: a bad attribute";
        end = close + 1;
    }
    bool empty = false;
    if (text_[end] == '/') {
        if (end + 1 >= text_.size() || text_[end + 1] != '>')
            return end + 1 >= text_.size() ? "truncated: a tag is not closed" : "malformed: a bad tag";
        empty = true;
        ++end;
    }
    pos = end + 1;
    // These would fail in closed too, as an empty text is no number or date; refusing them here
    // gives a message that names the tag.
    if (empty &&
        (known->element == Element::Integer || known->element == Element::Real || known->element == Element::Date))
        return "malformed: an empty <" + std::string(name) + ">";
    return opened(known->element, empty);
}

// Expects pos at the "</". An end tag must name the innermost open element, which rules out
// overlapping elements.
std::optional<std::string> XmlScan::endTag(std::size_t& pos)
{
    std::size_t end = pos + 2;
    while (end < text_.size() && isNameCharacter(text_[end]))
        ++end;
    const std::string_view name = text_.substr(pos + 2, end - pos - 2);
    while (end < text_.size() && isXmlSpace(text_[end]))
        ++end;
    if (end >= text_.size())
        return "truncated: a tag is not closed";
    if (text_[end] != '>')
        return "malformed: a bad end tag";
    pos = end + 1;
    if (open_.empty())
        return "malformed: an end tag without a start";
    const Element top = open_.back().element;
    // Looks up the name belonging to the open element and compares that, so an unknown name in an
    // end tag is reported as a mismatch as well.
    for (const ElementName& candidate : kElements) {
        if (candidate.element == top && candidate.name != name)
            return "malformed: <" + std::string(candidate.name) + "> closed by </" + std::string(name.substr(0, 32)) +
                   ">";
    }
    return closed();
}

std::optional<std::string> XmlScan::run()
{
    // libplist would cut a text at it, and XML allows it nowhere.
    if (text_.find('\0') != std::string_view::npos)
        return "malformed: a NUL character";
    std::size_t pos = 0;
    while (pos < text_.size()) {
        const std::size_t tag = text_.find('<', pos);
        const std::string_view between = text_.substr(pos, (tag == std::string_view::npos ? text_.size() : tag) - pos);
        // Inside a leaf the text is appended, as CDATA sections can split it into several pieces.
        // Elsewhere only white space may stand between tags.
        if (!open_.empty() && !isContainer(open_.back().element) && open_.back().element != Element::Plist) {
            open_.back().text += between;
        } else if (!trimmed(between).empty()) {
            return "malformed: text outside a value";
        }
        if (tag == std::string_view::npos)
            break;
        pos = tag;
        const std::string_view rest = text_.substr(pos);
        const bool inLeaf =
            !open_.empty() && !isContainer(open_.back().element) && open_.back().element != Element::Plist;
        std::optional<std::string> problem;
        // The order of these tests matters: comments and CDATA sections also start with "<!" and
        // must be recognized before declarations.
        if (rest.starts_with("<?")) {
            if (inLeaf || rootSeen_)
                return "malformed: a processing instruction inside the document";
            problem = skipPast(pos, "?>", "a processing instruction");
        } else if (rest.starts_with("<!--")) {
            if (inLeaf)
                return "malformed: a comment inside a value";
            // Steps over "<!--" first; otherwise the dashes of "<!-->" would serve as the end of
            // the comment too.
            pos += 4;
            problem = skipPast(pos, "-->", "a comment");
        } else if (rest.starts_with("<![CDATA[")) {
            if (!inLeaf || !holdsText(open_.back().element))
                return "malformed: character data outside a text";
            // 9 is the length of "<![CDATA[". After skipPast, pos lies behind the "]]>", so the
            // content ends at pos - 3.
            const std::size_t start = pos + 9;
            pos = start;
            problem = skipPast(pos, "]]>", "character data");
            if (!problem) {
                // Its content is literal: "&" there is no entity.
                for (const char c : text_.substr(start, pos - 3 - start))
                    open_.back().text += c == '&' ? ' ' : c;
            }
        } else if (rest.starts_with("<!")) {
            if (inLeaf || rootSeen_ || !open_.empty())
                return "malformed: a declaration inside the document";
            const std::size_t close = text_.find('>', pos);
            if (close == std::string_view::npos)
                return "truncated: a declaration is not closed";
            // A "[" opens a list of declarations, which could define entities that
            // entitiesAreKnown does not know. It comes before any ">" of that list, so looking up
            // to the first ">" is enough.
            if (text_.substr(pos, close - pos).find('[') != std::string_view::npos)
                return "malformed: a document type with declarations of its own";
            pos = close + 1;
        } else if (rest.starts_with("</")) {
            problem = endTag(pos);
        } else {
            if (inLeaf)
                return "malformed: an element inside a single value";
            problem = startTag(pos);
        }
        if (problem)
            return problem;
    }
    // Reached when the input ends. An element still open means that the document was cut off, and
    // the innermost one is named.
    if (!open_.empty())
        return "truncated: <" + std::string(kElements[static_cast<int>(open_.back().element)].name) + "> is not closed";
    if (!rootSeen_)
        return "malformed: the document holds no value";
    return std::nullopt;
}

}  // namespace

// Returns nothing when the document passes, otherwise the first problem found. The bytes are
// needed only during the call.
std::optional<std::string> checkXml(std::string_view bytes, const Limits& limits)
{
    return XmlScan(bytes, limits).run();
}

}  // namespace PropertyListScan

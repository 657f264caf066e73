/*
 * Reads calendar text as logical lines and takes them apart into names, parameters, values and
 * list items. The reader's next finds where a logical line starts and stops without joining it;
 * unfolded joins the pieces only when asked, and name mostly manages without. The free functions
 * work on the unfolded text: splitContentLine cuts it into three, parameterValue searches the
 * parameters, and ruleParts and listValues break up the value. Most results are views, so the text
 * they were cut from must outlive them.
 */
#include <eventkit/private/ContentLineReader.h>

#include <cstring>

namespace eventkit_detail {

namespace {

// The physical line at `position`: its content and where the next one starts.
std::string_view physicalLine(std::string_view text, std::size_t position, std::size_t& next)
{
    // A line ends at "\n", and a "\r" just before it is dropped. The last line may lack a newline;
    // next is then the size of the text, which ends the callers' loops.
    const char* start = text.data() + position;
    const std::size_t left = text.size() - position;
    const void* newline = std::memchr(start, '\n', left);
    std::size_t length = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : left;
    next = position + length + (newline ? 1 : 0);
    if (length > 0 && start[length - 1] == '\r')
        --length;
    return std::string_view(start, length);
}

// Where a property's name ends: at its first ';' or ':'.
std::size_t nameEnd(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == ';' || text[i] == ':')
            return i;
    return std::string_view::npos;
}

// Changes ASCII letters only, whatever the locale; other bytes must match exactly.
char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

ContentLineReader::ContentLineReader(std::string_view text) : text_(text)
{
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first property's
    // name.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF")
        position_ = 3;
}

bool ContentLineReader::next(ContentLine& line)
{
    std::size_t following = 0;
    std::string_view first;
    // Empty lines are passed over but still counted, so that line numbers match the text.
    for (;;) {
        if (position_ >= text_.size())
            return false;
        first = physicalLine(text_, position_, following);
        if (!first.empty())
            break;
        position_ = following;
        ++lineNumber_;
    }
    line.begin = position_;
    line.lineNumber = lineNumber_;
    line.firstPhysical = first;
    line.physicalLines = 1;
    position_ = following;
    ++lineNumber_;
    // A line starting with a space or tab continues the one before it. An empty line starts with
    // neither and so ends the logical line.
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) {
        physicalLine(text_, position_, following);
        position_ = following;
        ++lineNumber_;
        ++line.physicalLines;
    }
    // The end offset is past the last newline, where the next logical line starts.
    line.end = position_;
    return true;
}

// A line that isn't folded is returned without copying. A folded one is built in the shared
// buffer, so its view holds only until the next folded line is unfolded.
std::string_view ContentLineReader::unfolded(const ContentLine& line)
{
    if (line.physicalLines == 1)
        return line.firstPhysical;
    buffer_.assign(line.firstPhysical);
    std::size_t position = line.begin;
    std::size_t following = 0;
    physicalLine(text_, position, following);
    position = following;
    while (position < line.end) {
        const std::string_view continuation = physicalLine(text_, position, following);
        // Drops just the one blank that marks the fold: "SUMM" followed by " ARY:Lunch" gives
        // "SUMMARY:Lunch", while a second blank would belong to the value.
        if (!continuation.empty())
            buffer_.append(continuation.substr(1));
        position = following;
    }
    return buffer_;
}

std::string_view ContentLineReader::name(const ContentLine& line)
{
    const std::size_t stop = nameEnd(line.firstPhysical);
    if (stop != std::string_view::npos)
        return line.firstPhysical.substr(0, stop);
    // No separator in the first piece means that the name itself may be folded, so the line is
    // joined to find its end. If there is still none, the whole line is the name.
    const std::string_view whole = unfolded(line);
    return whole.substr(0, nameEnd(whole));
}

ContentLineParts splitContentLine(std::string_view unfolded)
{
    ContentLineParts parts;
    const std::size_t end = nameEnd(unfolded);
    if (end == std::string_view::npos) {
        parts.name = unfolded;
        return parts;
    }
    parts.name = unfolded.substr(0, end);
    bool quoted = false;
    // A colon inside quotes belongs to a parameter: DTSTART;TZID="A:B":20240101 gives the value
    // 20240101. The parameters keep their leading ";", which parameterValue needs to find the
    // first one.
    for (std::size_t i = end; i < unfolded.size(); ++i) {
        const char c = unfolded[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == ':' && !quoted) {
            parts.parameters = unfolded.substr(end, i - end);
            parts.value = unfolded.substr(i + 1);
            return parts;
        }
    }
    // No colon outside quotes: a line without a value.
    parts.parameters = unfolded.substr(end);
    return parts;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowered(a[i]) != lowered(b[i]))
            return false;
    return true;
}

// The first parameter of that name wins, and its quotes are removed. One that is there but empty
// gives an empty string, while an absent one gives no value.
std::optional<std::string> parameterValue(std::string_view parameters, std::string_view name)
{
    std::size_t position = 0;
    while (position < parameters.size()) {
        if (parameters[position] != ';') {
            ++position;
            continue;
        }
        const std::size_t nameStart = position + 1;
        const std::size_t equals = parameters.find('=', nameStart);
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view parameterName = trimmed(parameters.substr(nameStart, equals - nameStart));
        std::size_t valueEnd = equals + 1;
        bool quoted = false;
        // A ";" inside quotes doesn't end the value.
        while (valueEnd < parameters.size() && (quoted || parameters[valueEnd] != ';')) {
            if (parameters[valueEnd] == '"')
                quoted = !quoted;
            ++valueEnd;
        }
        if (equalsIgnoringCase(parameterName, name)) {
            std::string value;
            for (char c : parameters.substr(equals + 1, valueEnd - equals - 1))
                if (c != '"')
                    value += c;
            return value;
        }
        position = valueEnd;
    }
    return std::nullopt;
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<RulePart> ruleParts(std::string_view rule)
{
    std::vector<RulePart> parts;
    std::size_t position = 0;
    // The "<=" lets the loop end by itself: the last part sets position to one past the size. An
    // empty rule takes one turn and gives no parts.
    while (position <= rule.size()) {
        std::size_t stop = rule.find(';', position);
        if (stop == std::string_view::npos)
            stop = rule.size();
        const std::string_view part = trimmed(rule.substr(position, stop - position));
        position = stop + 1;
        if (part.empty())
            continue;
        const std::size_t equals = part.find('=');
        // Text without "=" is kept as a value with an empty key, so a caller can tell a malformed
        // part from an absent one.
        if (equals == std::string_view::npos)
            parts.push_back({{}, part});
        else
            parts.push_back({trimmed(part.substr(0, equals)), trimmed(part.substr(equals + 1))});
    }
    return parts;
}

// Blank items are left out: "1, ,2" gives two values and an empty text gives none.
std::vector<std::string_view> listValues(std::string_view value)
{
    std::vector<std::string_view> values;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        const std::string_view item =
            trimmed(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!item.empty())
            values.push_back(item);
        if (comma == std::string_view::npos)
            return values;
        start = comma + 1;
    }
}

}  // namespace eventkit_detail

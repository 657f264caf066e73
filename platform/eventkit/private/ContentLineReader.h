#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eventkit_detail {

// One logical line of iCalendar text, folded over one or more physical lines.
struct ContentLine {
    std::size_t begin = 0;  // offset of its first byte
    std::size_t end = 0;  // offset just past its last line break
    std::size_t lineNumber = 0;  // 1-based number of its first physical line
    std::size_t physicalLines = 0;
    std::string_view firstPhysical;  // without the line break
};

// The parts of an unfolded content line: NAME;PARAMS:VALUE. `parameters`
// keeps its leading ';' and any quoting.
struct ContentLineParts {
    std::string_view name;
    std::string_view parameters;
    std::string_view value;
};

// Walks the logical lines of a text. Lines end at LF (a CR before it is
// dropped); a line starting with a blank or a tab continues the one before;
// empty lines are skipped; a leading UTF-8 byte-order mark is skipped.
class ContentLineReader {
public:
    explicit ContentLineReader(std::string_view text);

    bool next(ContentLine& line);

    // The line unfolded. Views into the text when it lies on one physical
    // line, else into a buffer that the next call reuses.
    std::string_view unfolded(const ContentLine& line);
    // The property or component name, unfolding only when the name itself
    // is folded.
    std::string_view name(const ContentLine& line);

private:
    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t lineNumber_ = 1;
    std::string buffer_;
};

ContentLineParts splitContentLine(std::string_view unfolded);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// The value of a parameter ("TZID") without its quotes, or none.
std::optional<std::string> parameterValue(std::string_view parameters, std::string_view name);
std::string_view trimmed(std::string_view text);

// The KEY=VALUE parts of a recurrence rule, trimmed, empty parts left out;
// a part without '=' has an empty key.
struct RulePart {
    std::string_view key;
    std::string_view value;
};
std::vector<RulePart> ruleParts(std::string_view rule);
// The values of a list (RDATE:a,b,c), trimmed, empty ones left out.
std::vector<std::string_view> listValues(std::string_view value);

}  // namespace eventkit_detail

/*
 * Copies an event or a time zone into a smaller text that holds only listed properties, in their
 * original order and each unfolded onto one line. Both functions read line by line and keep a
 * nesting stack, so that a property counts only at the depth where it belongs. The outer BEGIN and
 * END lines are written afresh, which closes the result even if the input stops early. A line that
 * is too long or holds a NUL, or a zone rule outside a narrow yearly form, rejects the whole
 * component: the result is then empty and the problem text says why.
 */
#include <eventkit/private/ComponentText.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <vector>

#include <fmt/format.h>

#include <eventkit/private/CivilTime.h>
#include <eventkit/private/ComponentNesting.h>
#include <eventkit/private/ContentLineReader.h>

namespace eventkit_detail {

namespace {

constexpr std::size_t kMaximumZoneRules = 1000;

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view candidate) { return equalsIgnoringCase(name, candidate); });
}

// The whole text must be one number: "2x", an empty text and a value too large for int all give no
// value.
std::optional<int> integerValue(std::string_view text)
{
    text = trimmed(text);
    // from_chars takes a minus sign but not a plus, which is valid in an ordinal such as "+1SU".
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Keeps empty parts, unlike listValues. "3,,4" gives three parts, and the empty one then fails as
// a number, so a malformed list is refused instead of shortened.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t position = 0;
    for (;;) {
        const std::size_t stop = text.find(separator, position);
        parts.push_back(
            text.substr(position, stop == std::string_view::npos ? std::string_view::npos : stop - position));
        if (stop == std::string_view::npos)
            return parts;
        position = stop + 1;
    }
}

bool isWeekday(std::string_view text)
{
    return isOneOf(text, {"SU", "MO", "TU", "WE", "TH", "FR", "SA"});
}

// The rules real zones use: yearly, in given months, on an nth weekday or
// on given days of the month. Checks that some day of some month matches.
bool isPlainYearlyRule(std::string_view rule)
{
    bool yearly = false;
    std::vector<int> months;
    std::vector<int> monthDays;
    for (const auto& [key, value] : ruleParts(rule)) {
        // A part without "=" comes from ruleParts with an empty key.
        if (key.empty())
            return false;
        if (equalsIgnoringCase(key, "FREQ")) {
            yearly = equalsIgnoringCase(value, "YEARLY");
        } else if (equalsIgnoringCase(key, "INTERVAL")) {
            if (integerValue(value) != 1)
                return false;
        } else if (equalsIgnoringCase(key, "BYMONTH")) {
            for (std::string_view item : split(value, ',')) {
                const std::optional<int> month = integerValue(item);
                if (!month || *month < 1 || *month > 12)
                    return false;
                months.push_back(*month);
            }
        } else if (equalsIgnoringCase(key, "BYMONTHDAY")) {
            for (std::string_view item : split(value, ',')) {
                const std::optional<int> day = integerValue(item);
                if (!day || *day == 0 || *day < -31 || *day > 31)
                    return false;
                // Only the size matters for the check at the end: the 31st and the 31st from the
                // end both need a month of 31 days.
                monthDays.push_back(*day < 0 ? -*day : *day);
            }
        } else if (equalsIgnoringCase(key, "BYDAY")) {
            for (std::string_view item : split(value, ',')) {
                item = trimmed(item);
                if (item.size() < 2 || !isWeekday(item.substr(item.size() - 2)))
                    return false;
                // What stands before the two weekday letters: "-1" in "-1SU", nothing in "SU". A
                // bare weekday is accepted.
                const std::string_view ordinal = item.substr(0, item.size() - 2);
                if (!ordinal.empty()) {
                    const std::optional<int> number = integerValue(ordinal);
                    if (!number || *number == 0 || *number < -5 || *number > 5)
                        return false;
                }
            }
        } else if (equalsIgnoringCase(key, "COUNT")) {
            const std::optional<int> count = integerValue(value);
            if (!count || *count < 1 || *count > 10000)
                return false;
        } else if (!equalsIgnoringCase(key, "UNTIL") && !equalsIgnoringCase(key, "WKST")) {
            // A key not named above refuses the rule, so a new kind of rule has to be let in here
            // on purpose.
            return false;
        }
    }
    if (!yearly)
        return false;
    if (monthDays.empty())
        return true;
    // Without BYMONTH, the months of 31 days stand for the whole year, as each day from 1 to 31
    // fits them.
    if (months.empty())
        months = {1, 3, 5, 7, 8, 10, 12};
    // The year 2000 is a leap year, so February 29 passes while BYMONTH=2;BYMONTHDAY=30, which
    // never comes, is refused. One fitting pair of month and day is enough.
    return std::any_of(months.begin(), months.end(), [&](int month) {
        return std::any_of(monthDays.begin(), monthDays.end(),
                           [&](int day) { return day <= daysInMonth(2000, month); });
    });
}

// The result may lie in the reader's buffer, which the next unfolding overwrites, so callers copy
// it at once through nameOf.
std::string_view componentName(ContentLineReader& reader, const ContentLine& line)
{
    return trimmed(splitContentLine(reader.unfolded(line)).value);
}

// Takes the unfolded text, so the limit holds for the joined line and can't be avoided by folding.
// On failure the problem is a phrase starting with "its", for the caller to put into a sentence.
bool checkLine(std::string_view name, std::string_view text, std::string& problem)
{
    if (text.size() > kMaximumLineBytes) {
        problem = fmt::format("its {} line is longer than {} KiB", name, kMaximumLineBytes / 1024);
        return false;
    }
    if (text.find('\0') != std::string_view::npos) {
        problem = fmt::format("its {} line holds a NUL byte", name);
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> reducedEventText(std::string_view component, std::string& problem)
{
    ContentLineReader reader(component);
    ContentLine line;
    ComponentNesting nesting;
    std::string text = "BEGIN:VEVENT\r\n";
    while (reader.next(line)) {
        const std::string_view name = reader.name(line);
        if (equalsIgnoringCase(name, "BEGIN")) {
            nesting.open(ComponentNesting::nameOf(componentName(reader, line)));
            continue;
        }
        if (equalsIgnoringCase(name, "END")) {
            nesting.close(ComponentNesting::nameOf(componentName(reader, line)));
            continue;
        }
        // The event's own BEGIN has already raised the depth to 1. Properties of a component
        // inside it, such as an alarm, are at depth 2 and are left out, so an alarm's SUMMARY
        // can't pass for the event's.
        if (nesting.depth() != 1 ||
            !isOneOf(name, {"UID", "DTSTART", "DTEND", "DURATION", "RRULE", "RDATE", "EXDATE", "RECURRENCE-ID",
                            "SUMMARY", "LOCATION", "STATUS", "SEQUENCE", "CLASS", "LAST-MODIFIED", "DTSTAMP"}))
            continue;
        const std::string_view unfolded = reader.unfolded(line);
        if (!checkLine(name, unfolded, problem))
            return std::nullopt;
        text.append(unfolded);
        text.append("\r\n");
    }
    text.append("END:VEVENT\r\n");
    return text;
}

std::optional<std::string> reducedTimeZoneText(std::string_view component, std::string& problem)
{
    ContentLineReader reader(component);
    ContentLine line;
    ComponentNesting nesting;
    std::string text = "BEGIN:VTIMEZONE\r\n";
    std::string openRule;  // the STANDARD or DAYLIGHT part being read
    std::size_t rules = 0;
    while (reader.next(line)) {
        const std::string_view name = reader.name(line);
        if (equalsIgnoringCase(name, "BEGIN")) {
            std::string kind = ComponentNesting::nameOf(componentName(reader, line));
            // Only a part directly inside the zone starts a rule. Any other component leaves
            // openRule empty, which keeps its lines out even though they are at depth 2 as well.
            if (nesting.depth() == 1 && (kind == "STANDARD" || kind == "DAYLIGHT")) {
                // Counts before comparing: part 1000 is still accepted and the next one rejects
                // the zone.
                if (++rules > kMaximumZoneRules) {
                    problem = "it has too many STANDARD and DAYLIGHT parts";
                    return std::nullopt;
                }
                openRule = kind;
                text.append(fmt::format("BEGIN:{}\r\n", openRule));
            }
            nesting.open(std::move(kind));
            continue;
        }
        if (equalsIgnoringCase(name, "END")) {
            const std::size_t depth = nesting.close(ComponentNesting::nameOf(componentName(reader, line))).depth;
            // Depth 2 closes the rule itself. Depth 1 closes the zone around it: END:VTIMEZONE
            // with STANDARD still open writes the lacking END:STANDARD first. Deeper components
            // end without touching the rule.
            if (depth != 0 && depth <= 2 && !openRule.empty()) {
                text.append(fmt::format("END:{}\r\n", openRule));
                openRule.clear();
            }
            continue;
        }
        const bool keep = (nesting.depth() == 1 && isOneOf(name, {"TZID", "X-LIC-LOCATION"})) ||
                          (nesting.depth() == 2 && !openRule.empty() &&
                           isOneOf(name, {"DTSTART", "TZOFFSETFROM", "TZOFFSETTO", "RRULE", "RDATE", "TZNAME"}));
        if (!keep)
            continue;
        const std::string_view unfolded = reader.unfolded(line);
        if (!checkLine(name, unfolded, problem))
            return std::nullopt;
        if (equalsIgnoringCase(name, "RRULE") && !isPlainYearlyRule(splitContentLine(unfolded).value)) {
            // Quotes at most 80 bytes, as the rule comes from the input and may be almost as long
            // as the line limit.
            problem = fmt::format("its rule \"{}\" is not a plain yearly rule",
                                  splitContentLine(unfolded).value.substr(0, 80));
            return std::nullopt;
        }
        text.append(unfolded);
        text.append("\r\n");
    }
    // The input stopped inside a rule, so its END is written before the zone's.
    if (!openRule.empty())
        text.append(fmt::format("END:{}\r\n", openRule));
    text.append("END:VTIMEZONE\r\n");
    return text;
}

}  // namespace eventkit_detail

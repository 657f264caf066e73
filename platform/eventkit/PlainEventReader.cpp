/*
 * Reads a single VEVENT straight from its text, as long as every line has one of a few simple
 * forms. A first pass checks the lines and keeps what they say as PlainLine records; a second
 * builds the EventDefinition from those records. One line that is not plain ends the reading
 * before anything is built, and the result goes back without a definition. Because the second pass
 * trusts what readLine has checked, a property allowed in one has to be handled in the other.
 * libical is used here only to parse recurrence rules.
 */
#include <eventkit/private/PlainEventReader.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <libical/ical.h>

#include <eventkit/private/ContentLineReader.h>
#include <eventkit/private/Utf8Text.h>

namespace eventkit_detail {

namespace {

enum class Name {
    Uid,
    Start,
    End,
    Duration,
    Rule,
    Dates,
    Exceptions,
    RecurrenceId,
    Summary,
    Location,
    Status,
    Sequence,
    Class,
    Modified,
    Stamp
};

struct NamedProperty {
    std::string_view text;
    Name name;
};

// Names are matched exactly, so a lower-case dtstart makes the whole text not plain. The array
// size has to equal the number of entries: a spare one would have an empty text and match a line
// that starts with a colon.
constexpr std::array<NamedProperty, 15> kNames = {{
    {"UID", Name::Uid},
    {"DTSTART", Name::Start},
    {"DTEND", Name::End},
    {"DURATION", Name::Duration},
    {"RRULE", Name::Rule},
    {"RDATE", Name::Dates},
    {"EXDATE", Name::Exceptions},
    {"RECURRENCE-ID", Name::RecurrenceId},
    {"SUMMARY", Name::Summary},
    {"LOCATION", Name::Location},
    {"STATUS", Name::Status},
    {"SEQUENCE", Name::Sequence},
    {"CLASS", Name::Class},
    {"LAST-MODIFIED", Name::Modified},
    {"DTSTAMP", Name::Stamp},
}};

// One line of the text, checked: what the second pass builds from.
struct PlainLine {
    Name name = Name::Uid;
    // This and tzid are views into the text passed to read, which has to outlive the line.
    std::string_view value;
    std::string_view tzid;  // empty: none
    bool dateValue = false;  // VALUE=DATE
    std::vector<CivilDateTime> times;  // the values of a time property, in order
    bool utc = false;  // its times end in Z
    EventDuration duration;
    icalrecurrencetype rule{};
};

// The properties that may carry TZID or VALUE. DTSTAMP and LAST-MODIFIED hold times too but are
// left out, so a parameter on either makes the line not plain.
bool isTimeProperty(Name name)
{
    return name == Name::Start || name == Name::End || name == Name::RecurrenceId || name == Name::Dates ||
           name == Name::Exceptions;
}

// A byte no plain line holds: controls (tabs included) and DEL.
bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Does no bounds check: the caller ensures that position + digits lies within the text, and asks
// for at most nine digits so that the int cannot overflow. On failure value holds the digits read
// so far.
bool readNumber(std::string_view text, std::size_t position, std::size_t digits, int& value)
{
    value = 0;
    for (std::size_t i = position; i < position + digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// YYYYMMDD, or YYYYMMDDTHHMMSS with a Z or without, and a real date and time.
bool readTime(std::string_view text, bool date, CivilDateTime& time, bool& utc)
{
    utc = false;
    time = CivilDateTime{};
    // The length is settled before the fixed positions below are read, so none of them lies past
    // the end: 8 characters for 20240131, 15 for 20240131T093000, 16 with the Z.
    if (date) {
        if (text.size() != 8)
            return false;
    } else {
        if (text.size() == 16 && text[15] == 'Z')
            utc = true;
        else if (text.size() != 15)
            return false;
        if (text[8] != 'T' || !readNumber(text, 9, 2, time.hour) || !readNumber(text, 11, 2, time.minute) ||
            !readNumber(text, 13, 2, time.second))
            return false;
    }
    return readNumber(text, 0, 4, time.year) && readNumber(text, 4, 2, time.month) &&
           readNumber(text, 6, 2, time.day) && isValid(time);
}

// [-]P(nW | [nD][T[nH][nM][nS]]), at least one part, at most six digits each.
bool readDuration(std::string_view text, EventDuration& duration)
{
    std::size_t position = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++position;
    if (position >= text.size() || text[position++] != 'P')
        return false;
    // Reads digits and the unit after them, and moves position only on success. A failed call thus
    // leaves its characters in place, where the check for the end of the text finds them.
    const auto number = [&](char unit, std::int64_t& value) {
        std::size_t digits = 0;
        std::int64_t result = 0;
        while (position + digits < text.size() && text[position + digits] >= '0' && text[position + digits] <= '9') {
            // Counting on past six digits keeps the refusal below; adding them would overflow.
            if (digits < 6)
                result = result * 10 + (text[position + digits] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 6 || position + digits >= text.size() || text[position + digits] != unit)
            return false;
        position += digits + 1;
        value = result;
        return true;
    };
    // Looks ahead without moving, so that a part left out can be told from one that is present but
    // has too many digits.
    const auto next = [&](char unit) {
        std::size_t digits = 0;
        while (position + digits < text.size() && text[position + digits] >= '0' && text[position + digits] <= '9')
            ++digits;
        return digits > 0 && position + digits < text.size() && text[position + digits] == unit;
    };
    std::int64_t weeks = 0, days = 0, hours = 0, minutes = 0, seconds = 0;
    bool any = false;
    // Weeks stand alone: after P1W nothing else is read, so P1W2D fails at the check for the end
    // of the text.
    if (next('W')) {
        if (!number('W', weeks))
            return false;
        any = true;
    } else {
        if (next('D')) {
            if (!number('D', days))
                return false;
            any = true;
        }
        if (position < text.size() && text[position] == 'T') {
            ++position;
            bool inTime = false;
            // The units are tried in a fixed order and each may be missing, so PT30M passes and
            // PT30M2H does not. In PT1H1234567M the minutes fail on their seven digits and stay
            // unread, which the end check refuses.
            if (next('H') && number('H', hours))
                inTime = true;
            if (next('M') && number('M', minutes))
                inTime = true;
            if (next('S') && number('S', seconds))
                inTime = true;
            if (!inTime)
                return false;
            any = true;
        }
    }
    // Refuses a bare P as well as characters left over.
    if (!any || position != text.size())
        return false;
    // Days and seconds stay apart, as a day on the wall clock need not last 24 hours. P1DT2H30M
    // gives 1 day and 9000 seconds.
    duration.days = weeks * 7 + days;
    duration.seconds = hours * 3600 + minutes * 60 + seconds;
    // The sign covers both parts: -P1DT1H gives -1 day and -3600 seconds.
    if (negative) {
        duration.days = -duration.days;
        duration.seconds = -duration.seconds;
    }
    return true;
}

// A TEXT value whose only escapes are \n \N \\ \, and \; (what writers
// use), unescaped; none for anything else.
std::optional<std::string> readText(std::string_view value)
{
    if (value.empty())
        return std::nullopt;
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        // A backslash at the very end escapes nothing, so the text is not plain.
        if (++i == value.size())
            return std::nullopt;
        const char escaped = value[i];
        if (escaped == 'n' || escaped == 'N')
            text += '\n';
        else if (escaped == '\\' || escaped == ',' || escaped == ';')
            text += escaped;
        else
            return std::nullopt;
    }
    return text;
}

bool containsIgnoringCase(std::string_view text, std::string_view part)
{
    // Adding to i, rather than taking part.size() from text.size(), keeps the unsigned sum from
    // wrapping when part is the longer one.
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (equalsIgnoringCase(text.substr(i, part.size()), part))
            return true;
    return false;
}

// INTERVAL and COUNT as small plain numbers, well inside what libical keeps
// (larger ones are refused with a reason by the libical reading).
bool plainRuleNumbers(std::string_view rule)
{
    for (const auto& [key, value] : ruleParts(rule)) {
        const bool interval = equalsIgnoringCase(key, "INTERVAL");
        if (!interval && !equalsIgnoringCase(key, "COUNT"))
            continue;
        // At most four digits for INTERVAL and nine for COUNT, so the number fits an int. The test
        // for a leading zero refuses 0 itself as well as 05.
        int number = 0;
        if (value.empty() || value.size() > (interval ? 4u : 9u) || value[0] == '0' ||
            !readNumber(value, 0, value.size(), number))
            return false;
    }
    return true;
}

// Checks one line and reads what it says; false when it is not plain.
bool readLine(std::string_view text, PlainLine& line)
{
    // Lines are cut at CR LF, so this also catches a CR or LF that stands alone within one.
    for (char c : text)
        if (isControl(c))
            return false;
    std::size_t nameEnd = 0;
    while (nameEnd < text.size() && text[nameEnd] != ';' && text[nameEnd] != ':')
        ++nameEnd;
    if (nameEnd == text.size())
        return false;
    const std::string_view name = text.substr(0, nameEnd);
    bool known = false;
    for (const NamedProperty& candidate : kNames) {
        if (candidate.text == name) {
            line.name = candidate.name;
            known = true;
            break;
        }
    }
    if (!known)
        return false;
    // Parameters: TZID and VALUE, each once, on time properties only.
    std::size_t position = nameEnd;
    bool hasTzid = false, hasValue = false;
    // Here position is at a semicolon or at the colon before the value; the checks below keep it
    // within the text.
    while (text[position] == ';') {
        // The equals sign may lie past the colon, as in DTSTART;X:a=b. The parameter name is then
        // X:a, which matches neither of the known ones.
        const std::size_t equals = text.find('=', position);
        if (equals == std::string_view::npos)
            return false;
        std::size_t end = equals + 1;
        while (end < text.size() && text[end] != ';' && text[end] != ':') {
            // Quotes, lists, escapes and the carets libical decodes (RFC 6868) are for libical.
            if (text[end] == '"' || text[end] == ',' || text[end] == '^' || text[end] == '\\')
                return false;
            ++end;
        }
        if (end == text.size() || !isTimeProperty(line.name))
            return false;
        const std::string_view parameter = text.substr(position + 1, equals - position - 1);
        const std::string_view value = text.substr(equals + 1, end - equals - 1);
        // A second TZID or VALUE fails its flag and ends in the last branch, as an unknown
        // parameter does.
        if (parameter == "TZID" && !hasTzid && !value.empty() && value.front() != ' ' && value.back() != ' ') {
            hasTzid = true;
            line.tzid = value;
        } else if (parameter == "VALUE" && !hasValue && (value == "DATE" || value == "DATE-TIME")) {
            hasValue = true;
            line.dateValue = value == "DATE";
        } else {
            return false;
        }
        position = end;
    }
    // libical trims the blanks around a value.
    line.value = text.substr(position + 1);
    if (line.value.empty() || line.value.front() == ' ' || line.value.back() == ' ')
        return false;
    switch (line.name) {
    // Any value will do, since the second pass does not use it.
    case Name::Uid: return true;
    case Name::Summary:
    // Unescaped here only as a check; the second pass does it again and relies on getting a text.
    case Name::Location: return readText(line.value).has_value();
    case Name::Class:
        // A name, as PUBLIC or X-SOMETHING: anything else is for libical.
        return std::all_of(line.value.begin(), line.value.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        });
    case Name::Status: return line.value == "TENTATIVE" || line.value == "CONFIRMED" || line.value == "CANCELLED";
    case Name::Sequence: {
        int ignored = 0;
        // Nine digits fit an int; a tenth could overflow it.
        return line.value.size() <= 9 && readNumber(line.value, 0, line.value.size(), ignored);
    }
    case Name::Modified:
    case Name::Stamp: {
        CivilDateTime time;
        // A time with or without the Z is taken; the second pass keeps the wall clock alone.
        if (!readTime(line.value, false, time, line.utc))
            return false;
        line.times.push_back(time);
        return true;
    }
    case Name::Duration: return readDuration(line.value, line.duration);
    case Name::Rule: {
        // Looked for in the whole value, before libical gets to parse it.
        if (containsIgnoringCase(line.value, "RSCALE"))
            return false;  // the rule then holds memory of libical's
        if (!plainRuleNumbers(line.value))
            return false;
        // The copy gives libical the terminating null that a view lacks. A rule it cannot parse
        // comes back as ICAL_NO_RECURRENCE, and the error it notes on the way is cleared so that
        // later code does not take it for its own.
        line.rule = icalrecurrencetype_from_string(std::string(line.value).c_str());
        icalerror_clear_errno();
        return line.rule.freq != ICAL_NO_RECURRENCE && !line.rule.rscale;
    }
    default: break;
    }
    // A date carries no zone; a time in UTC names none.
    if (line.dateValue && hasTzid)
        return false;
    // Takes the value item by item between commas; only RDATE and EXDATE may hold several. A comma
    // at the end leaves an empty item, which readTime refuses by its length.
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.value.find(',', start);
        const bool several = line.name == Name::Dates || line.name == Name::Exceptions;
        if (comma != std::string_view::npos && !several)
            return false;
        const std::string_view item = line.value.substr(start, comma == std::string_view::npos ? comma : comma - start);
        CivilDateTime time;
        bool utc = false;
        if (!readTime(item, line.dateValue, time, utc) || (utc && hasTzid))
            return false;
        // One flag serves all times of the line, so a list that mixes UTC with local times cannot
        // be kept.
        if (!line.times.empty() && utc != line.utc)
            return false;
        line.utc = utc;
        line.times.push_back(time);
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}

// Turns one checked wall clock into an event time. A TZID that the lookup does not know leaves the
// reference at its default, just as no TZID does. The line has UTC or a TZID, not both, as
// readLine refuses the pair.
EventTime eventTime(const PlainLine& line, const CivilDateTime& wallClock, const EventDefinition::ZoneLookup& zones)
{
    EventTime time;
    time.wallClock = wallClock;
    time.isDate = line.dateValue;
    if (line.utc) {
        time.reference = EventTime::Reference::Utc;
    } else if (!line.tzid.empty()) {
        time.zone = zones(std::string(line.tzid));
        if (time.zone)
            time.reference = EventTime::Reference::Zoned;
    }
    return time;
}

}  // namespace

PlainEventReader::Result PlainEventReader::read(std::string_view reducedText, const EventDefinition::ZoneLookup& zones)
{
    constexpr std::string_view kBegin = "BEGIN:VEVENT\r\n";
    constexpr std::string_view kEnd = "END:VEVENT\r\n";
    Result result;
    // No tail of the first marker is a head of the second, so a text that passes both tests holds
    // them side by side and the subtraction below cannot wrap.
    if (!reducedText.starts_with(kBegin) || !reducedText.ends_with(kEnd))
        return result;
    std::string_view body = reducedText.substr(kBegin.size(), reducedText.size() - kBegin.size() - kEnd.size());
    std::vector<PlainLine> lines;
    while (!body.empty()) {
        const std::size_t end = body.find("\r\n");
        if (end == std::string_view::npos)
            return result;
        PlainLine& line = lines.emplace_back();
        // A component inside the event, such as an alarm, ends the reading here, as BEGIN is not
        // among the known names.
        if (!readLine(body.substr(0, end), line))
            return result;
        body.remove_prefix(end + 2);
    }

    // Everything is plain: build the event in the order libical would.
    EventDefinition definition;
    bool hasStart = false;
    // Zones are looked up only in this pass, so a text that is not plain causes no lookup. Single
    // properties given twice keep the last value, while rules and dates add up.
    for (const PlainLine& line : lines) {
        switch (line.name) {
        case Name::Start:
            // Unlike the other single properties, the first DTSTART counts. Its times cannot be
            // empty, as readLine accepts a time property only after storing at least one.
            if (!hasStart) {
                definition.start = eventTime(line, line.times.front(), zones);
                hasStart = true;
            }
            break;
        case Name::End: definition.end = eventTime(line, line.times.front(), zones); break;
        case Name::RecurrenceId: definition.recurrenceId = eventTime(line, line.times.front(), zones); break;
        case Name::Duration: definition.duration = line.duration; break;
        case Name::Rule: {
            std::string problem;
            // A rule that cannot be made costs only itself: the event is still read, with a note
            // on what was left out.
            if (auto rule = RecurrenceRule::make(line.rule, problem))
                definition.rules.push_back(std::move(rule));
            else
                definition.notes.push_back(EventDefinition::ruleLeftOut(problem));
            break;
        }
        case Name::Dates:
            for (const CivilDateTime& time : line.times)
                definition.recurrenceDates.push_back(RecurrenceDate{eventTime(line, time, zones), {}, {}});
            break;
        case Name::Exceptions:
            for (const CivilDateTime& time : line.times)
                definition.exceptionDates.push_back(eventTime(line, time, zones));
            break;
        // Dereferenced without a check because readLine has refused any value that readText cannot
        // unescape.
        case Name::Summary: definition.summary = sanitizedText(*readText(line.value)); break;
        case Name::Location: definition.location = sanitizedText(*readText(line.value)); break;
        case Name::Status: definition.cancelled = line.value == "CANCELLED"; break;
        // The result needs no look: readLine has already read the same digits.
        case Name::Sequence: readNumber(line.value, 0, line.value.size(), definition.sequence); break;
        case Name::Class: definition.privacy = privacyOfClass(line.value); break;
        case Name::Modified: definition.lastModified = line.times.front(); break;
        case Name::Stamp: definition.stamp = line.times.front(); break;
        case Name::Uid: break;
        }
    }
    if (!hasStart) {
        // An event without DTSTART starts at its RECURRENCE-ID, the time of the occurrence it
        // stands for. With neither it is passed over with a problem text, unlike a text that is
        // not plain, which returns with no problem set.
        if (!definition.recurrenceId) {
            result.problem = "it has no DTSTART";
            result.outcome = Outcome::PassedOver;
            return result;
        }
        definition.start = *definition.recurrenceId;
    }
    result.definition = std::move(definition);
    result.outcome = Outcome::Read;
    return result;
}

}  // namespace eventkit_detail

/*
 * Turns the text of one event into an EventDefinition, or into a sentence saying why the event
 * cannot be used. Both entry points first rewrite the text where libical would misread it. parse
 * then tries PlainEventReader and turns to libical only for text that reader calls not plain,
 * while parseWithLibical goes straight to libical. Faults in a rule or an extra or excepted date
 * cost only that item and leave a note, but an unreadable start, end, duration or RECURRENCE-ID
 * fails the whole event. The comparisons at the end tell which of two definitions is newer and
 * whether they are equal.
 */
#include <eventkit/private/EventDefinition.h>

#include <algorithm>
#include <charconv>

#include <fmt/format.h>
#include <libical/ical.h>

#include <eventkit/private/ContentLineReader.h>
#include <eventkit/private/PlainEventReader.h>
#include <eventkit/private/Utf8Text.h>

namespace eventkit_detail {

namespace {

// Both limits fit the types libical stores the numbers in: 10000 is below the 32767 of a 16-bit
// short, and a thousand million is below the top of a 32-bit int.
constexpr int kMaximumInterval = 10000;
constexpr long long kMaximumCount = 1'000'000'000;
constexpr std::string_view kRuleLeftOut = "it is listed without that rule";
constexpr std::string_view kDateLeftOut = "an RDATE of it cannot be read; that date is left out";
constexpr std::string_view kExceptionLeftOut = "an EXDATE of it cannot be read; that exception is left out";

// Owns the parsed component, so that each return from readWithLibical frees it. The properties
// collected there belong to the component and must not be used after the holder is gone. Copying
// is ruled out because two holders would free the same component twice.
class ComponentHolder {
public:
    explicit ComponentHolder(icalcomponent* component) : component_(component) {}
    ~ComponentHolder()
    {
        // The holder may hold null, which is what the parser gives for text it cannot read.
        if (component_)
            icalcomponent_free(component_);
    }
    ComponentHolder(const ComponentHolder&) = delete;
    ComponentHolder& operator=(const ComponentHolder&) = delete;
    icalcomponent* get() const { return component_; }

private:
    icalcomponent* component_;
};

// libical keeps INTERVAL in a short and COUNT in an int without checking,
// so an out-of-range number would silently become another rule.
std::optional<std::string> ruleNumbersProblem(std::string_view rule)
{
    // Only the first bad number is told, since one is enough to drop the rule. A rule with neither
    // INTERVAL nor COUNT has no problem here.
    for (const auto& [key, digits] : ruleParts(rule)) {
        const bool interval = equalsIgnoringCase(key, "INTERVAL");
        if (!interval && !equalsIgnoringCase(key, "COUNT"))
            continue;
        long long value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole value must be one number: "12x" stops before the x, an empty value is an
        // error, and so is a number too large for long long. INTERVAL=10000 passes; INTERVAL=0 and
        // INTERVAL=10001 do not. At most 40 characters of the value go into the note, so a long
        // one cannot swell it.
        if (error != std::errc() || end != digits.data() + digits.size() || value < 1 ||
            value > (interval ? kMaximumInterval : kMaximumCount))
            return fmt::format("its RRULE has {} {}, outside 1 to {}", interval ? "INTERVAL" : "COUNT",
                               digits.substr(0, 40), interval ? kMaximumInterval : kMaximumCount);
    }
    return std::nullopt;
}

// The text as both readers are handed it: rules with numbers out of range
// taken out (with a note), and RDATE and EXDATE lists one value a line,
// since libical drops the rest of a list after a value it cannot read.
// None when the text can be read as it is.
std::optional<std::string> preparedText(std::string_view text, std::vector<std::string>& notes)
{
    // The copy is built line by line even while nothing has changed, because a change may come
    // only at the last line.
    std::string prepared;
    bool changed = false;
    ContentLineReader reader(text);
    ContentLine line;
    while (reader.next(line)) {
        const std::string_view name = reader.name(line);
        const std::string_view unfolded = reader.unfolded(line);
        if (equalsIgnoringCase(name, "RRULE")) {
            // The line is skipped before it is copied, so the event is read as if it had no such
            // rule and its other lines stay.
            if (std::optional<std::string> problem = ruleNumbersProblem(splitContentLine(unfolded).value)) {
                notes.push_back(EventDefinition::ruleLeftOut(*problem));
                changed = true;
                continue;
            }
        } else if (equalsIgnoringCase(name, "RDATE") || equalsIgnoringCase(name, "EXDATE")) {
            const ContentLineParts parts = splitContentLine(unfolded);
            // Each value gets a line of its own with the same name and parameters:
            // "EXDATE;TZID=A:20240610T090000,20240617T090000" becomes two EXDATE lines, both with
            // TZID=A. A single value is copied as it stands.
            if (parts.value.find(',') != std::string_view::npos) {
                for (const std::string_view value : listValues(parts.value))
                    prepared.append(parts.name).append(parts.parameters).append(":").append(value).append("\r\n");
                changed = true;
                continue;
            }
        }
        // Lines are written unfolded, so in a changed text each property takes one line however it
        // was folded before.
        prepared.append(unfolded).append("\r\n");
    }
    // With no change the copy is dropped and the callers read their own text.
    if (!changed)
        return std::nullopt;
    return prepared;
}

// Whether a libical error line is about a property the store reads.
std::optional<std::string_view> timePropertyOfError(std::string_view error)
{
    // The name may stand before or after the word "property" in the message, so both orders are
    // tried. The view returned is of a literal here and stays valid after the message is gone.
    // None means that the error concerns a property whose loss does not matter to the times.
    for (std::string_view name : {"DTSTART", "DTEND", "DURATION", "RRULE", "RDATE", "EXDATE", "RECURRENCE-ID"}) {
        const std::string inProperty = fmt::format(" {} property", name);
        const std::string forProperty = fmt::format("property {}", name);
        if (error.find(inProperty) != std::string_view::npos || error.find(forProperty) != std::string_view::npos)
            return name;
    }
    return std::nullopt;
}

// Gives the wall clock as written plus what it refers to: a date, UTC, a zone found by the lookup,
// or otherwise the default reference, which TimeReader reads on the device's clock. None when the
// value is null or names no real date or time.
std::optional<EventTime> eventTime(icalproperty* property, const icaltimetype& value,
                                   const EventDefinition::ZoneLookup& zones)
{
    if (icaltime_is_null_time(value))
        return std::nullopt;
    EventTime time;
    time.wallClock = CivilDateTime{value.year, value.month, value.day, 0, 0, 0};
    time.isDate = value.is_date != 0;
    if (!time.isDate) {
        time.wallClock.hour = value.hour;
        time.wallClock.minute = value.minute;
        // A leap second is pulled back: 23:59:60 is read as 23:59:59.
        time.wallClock.second = std::min(value.second, 59);
    }
    if (!isValid(time.wallClock))
        return std::nullopt;
    // A date has no zone, so it returns before TZID is looked at; its time of day stays midnight.
    if (time.isDate)
        return time;
    // Tested before TZID, so a value in UTC stays in UTC even when the property also names a zone.
    if (icaltime_is_utc(value)) {
        time.reference = EventTime::Reference::Utc;
        return time;
    }
    if (icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
        if (const char* tzid = icalparameter_get_tzid(parameter)) {
            // A TZID that the lookup does not know leaves the reference at its default instead of
            // failing the event.
            time.zone = zones(tzid);
            if (time.zone)
                time.reference = EventTime::Reference::Zoned;
        }
    }
    return time;
}

// Keeps whole days apart from seconds, because EventSeries adds days on the wall clock and seconds
// to the instant. P1W2D gives 9 days and 0 seconds, and PT1H30M gives 0 days and 5400 seconds.
std::optional<EventDuration> eventDuration(const icaldurationtype& value)
{
    if (icaldurationtype_is_bad_duration(value))
        return std::nullopt;
    EventDuration duration;
    duration.days = static_cast<std::int64_t>(value.weeks) * 7 + value.days;
    duration.seconds = static_cast<std::int64_t>(value.hours) * 3600 + value.minutes * 60LL + value.seconds;
    // The sign is a separate flag in libical, so both parts are turned: -P1DT1H becomes -1 day and
    // -3600 seconds.
    if (value.is_neg) {
        duration.days = -duration.days;
        duration.seconds = -duration.seconds;
    }
    return duration;
}

// A LAST-MODIFIED or DTSTAMP, or none when it is no time.
std::optional<CivilDateTime> stampOf(const icaltimetype& value)
{
    if (icaltime_is_null_time(value))
        return std::nullopt;
    // Only the wall clock is kept, without its zone, and a bare date counts as its midnight.
    CivilDateTime time{value.year, value.month, value.day, 0, 0, 0};
    if (!value.is_date) {
        time.hour = value.hour;
        time.minute = value.minute;
        time.second = std::min(value.second, 59);
    }
    if (!isValid(time))
        return std::nullopt;
    return time;
}

// One RDATE value: a date, a time or a period; none when it cannot be read.
std::optional<RecurrenceDate> recurrenceDate(icalproperty* property, const EventDefinition::ZoneLookup& zones)
{
    const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
    RecurrenceDate date;
    // libical fills either the time or the period of an RDATE; a null time means that the value is
    // a period.
    const bool period = icaltime_is_null_time(value.time);
    const std::optional<EventTime> start = eventTime(property, period ? value.period.start : value.time, zones);
    if (!start)
        return std::nullopt;
    date.start = *start;
    if (!period)
        return date;
    // A period gives its end either as a time or as a duration. If that part cannot be read, the
    // whole value is refused rather than listed with the event's own length.
    if (!icaltime_is_null_time(value.period.end)) {
        date.end = eventTime(property, value.period.end, zones);
        if (!date.end)
            return std::nullopt;
    } else {
        date.duration = eventDuration(value.period.duration);
        if (!date.duration)
            return std::nullopt;
    }
    return date;
}

// Sets problem whenever it returns none. Rules, RDATEs and EXDATEs add up over their lines, while
// for DTSTART the first line counts and for DTEND, DURATION and RECURRENCE-ID the last.
std::optional<EventDefinition> readWithLibical(const std::string& text, const EventDefinition::ZoneLookup& zones,
                                               std::string& problem)
{
    ComponentHolder component(icalparser_parse_string(text.c_str()));
    icalerror_clear_errno();
    // Besides null, this turns away any other kind of component, such as the wrapper libical puts
    // around several.
    if (!component.get() || icalcomponent_isa(component.get()) != ICAL_VEVENT_COMPONENT) {
        problem = "libical cannot read it";
        return std::nullopt;
    }
    // Reading a property's parts must not move the component's one cursor,
    // so the properties are collected first.
    std::vector<icalproperty*> properties;
    for (icalproperty* property = icalcomponent_get_first_property(component.get(), ICAL_ANY_PROPERTY); property;
         property = icalcomponent_get_next_property(component.get(), ICAL_ANY_PROPERTY))
        properties.push_back(property);

    EventDefinition definition;
    bool hasStart = false;
    // Records the reason and gives the empty result in one step, so a case can return it directly.
    const auto unreadable = [&](std::string_view name) {
        problem = fmt::format("its {} cannot be read", name);
        return std::nullopt;
    };
    for (icalproperty* property : properties) {
        switch (icalproperty_isa(property)) {
        // libical leaves an X-LIC-ERROR property where it could not parse something, so this is
        // where a lost value shows up. An error about another property is passed over, because
        // comparing an empty name with a text is false.
        case ICAL_XLICERROR_PROPERTY: {
            const char* error = icalproperty_get_xlicerror(property);
            const auto name = timePropertyOfError(error ? error : "");
            if (name == "RRULE")
                definition.notes.push_back(EventDefinition::ruleLeftOut("its RRULE cannot be read"));
            else if (name == "RDATE")
                definition.notes.emplace_back(kDateLeftOut);
            else if (name == "EXDATE")
                definition.notes.emplace_back(kExceptionLeftOut);
            else if (name)
                return unreadable(*name);
            break;
        }
        case ICAL_DTSTART_PROPERTY:
            if (!hasStart) {
                const std::optional<EventTime> start = eventTime(property, icalproperty_get_dtstart(property), zones);
                if (!start)
                    return unreadable("DTSTART");
                definition.start = *start;
                hasStart = true;
            }
            break;
        case ICAL_DTEND_PROPERTY:
            definition.end = eventTime(property, icalproperty_get_dtend(property), zones);
            if (!definition.end)
                return unreadable("DTEND");
            break;
        case ICAL_DURATION_PROPERTY:
            definition.duration = eventDuration(icalproperty_get_duration(property));
            if (!definition.duration)
                return unreadable("DURATION");
            break;
        case ICAL_RECURRENCEID_PROPERTY:
            definition.recurrenceId = eventTime(property, icalproperty_get_recurrenceid(property), zones);
            if (!definition.recurrenceId)
                return unreadable("RECURRENCE-ID");
            break;
        case ICAL_RRULE_PROPERTY: {
            // A rule that libical could parse may still be refused by RecurrenceRule::make; its
            // reason goes into the note and the event keeps its other rules.
            std::string ruleProblem;
            if (auto rule = RecurrenceRule::make(icalproperty_get_rrule(property), ruleProblem))
                definition.rules.push_back(std::move(rule));
            else
                definition.notes.push_back(EventDefinition::ruleLeftOut(ruleProblem));
            break;
        }
        case ICAL_RDATE_PROPERTY:
            if (std::optional<RecurrenceDate> date = recurrenceDate(property, zones))
                definition.recurrenceDates.push_back(std::move(*date));
            else
                definition.notes.emplace_back(kDateLeftOut);
            break;
        case ICAL_EXDATE_PROPERTY:
            if (const std::optional<EventTime> date = eventTime(property, icalproperty_get_exdate(property), zones))
                definition.exceptionDates.push_back(*date);
            else
                definition.notes.emplace_back(kExceptionLeftOut);
            break;
        case ICAL_SUMMARY_PROPERTY:
            if (const char* summary = icalproperty_get_summary(property))
                definition.summary = sanitizedText(summary);
            break;
        case ICAL_LOCATION_PROPERTY:
            // An empty LOCATION counts as none, unlike an empty SUMMARY, which is stored.
            if (const char* location = icalproperty_get_location(property); location && *location)
                definition.location = sanitizedText(location);
            break;
        case ICAL_STATUS_PROPERTY:
            definition.cancelled = icalproperty_get_status(property) == ICAL_STATUS_CANCELLED;
            break;
        case ICAL_CLASS_PROPERTY:
            if (const char* value = icalproperty_get_value_as_string(property))
                definition.privacy = privacyOfClass(value);
            else
                definition.privacy = EKEventPrivacy::Public;
            break;
        case ICAL_SEQUENCE_PROPERTY: definition.sequence = icalproperty_get_sequence(property); break;
        case ICAL_LASTMODIFIED_PROPERTY:
            definition.lastModified = stampOf(icalproperty_get_lastmodified(property));
            break;
        case ICAL_DTSTAMP_PROPERTY: definition.stamp = stampOf(icalproperty_get_dtstamp(property)); break;
        default: break;
        }
    }
    icalerror_clear_errno();
    if (!hasStart) {
        // An override without DTSTART keeps the time it replaces.
        if (!definition.recurrenceId) {
            problem = "it has no DTSTART";
            return std::nullopt;
        }
        // Here the RECURRENCE-ID serves as both the start and the mark of which occurrence is
        // replaced.
        definition.start = *definition.recurrenceId;
    }
    return definition;
}

}  // namespace

// Orders two versions of an event: the higher SEQUENCE is newer, then the later LAST-MODIFIED,
// then the later DTSTAMP. SEQUENCE 2 wins over 1 even if it was modified earlier. A missing stamp
// sorts before any present one. Equal here does not mean equal in content.
std::strong_ordering compareVersions(const EventDefinition& a, const EventDefinition& b)
{
    if (const auto bySequence = a.sequence <=> b.sequence; std::is_neq(bySequence))
        return bySequence;
    if (const auto byModification = a.lastModified <=> b.lastModified; std::is_neq(byModification))
        return byModification;
    return a.stamp <=> b.stamp;
}

EKEventPrivacy privacyOfClass(std::string_view value)
{
    if (equalsIgnoringCase(value, "PRIVATE"))
        return EKEventPrivacy::Private;
    if (equalsIgnoringCase(value, "CONFIDENTIAL"))
        return EKEventPrivacy::Confidential;
    return EKEventPrivacy::Public;
}

// Rules are held by pointer and compared by what they point to, since two readings of the same
// text make separate rule objects. Notes count too, and their order matters.
bool operator==(const EventDefinition& a, const EventDefinition& b)
{
    const auto sameRules = [&] {
        return std::equal(a.rules.begin(), a.rules.end(), b.rules.begin(), b.rules.end(),
                          [](const auto& x, const auto& y) { return *x == *y; });
    };
    return a.summary == b.summary && a.location == b.location && a.cancelled == b.cancelled && a.privacy == b.privacy &&
           a.sequence == b.sequence && a.lastModified == b.lastModified && a.stamp == b.stamp && a.start == b.start &&
           a.end == b.end && a.duration == b.duration && a.recurrenceId == b.recurrenceId && sameRules() &&
           a.recurrenceDates == b.recurrenceDates && a.exceptionDates == b.exceptionDates && a.notes == b.notes;
}

// Joins a reason with the fixed ending, as in "its RRULE cannot be read; it is listed without that
// rule".
std::string EventDefinition::ruleLeftOut(std::string_view problem)
{
    return fmt::format("{}; {}", problem, kRuleLeftOut);
}

// On none, problem holds the reason and the notes gathered so far are lost, as they belong to a
// definition.
std::optional<EventDefinition> EventDefinition::parse(const std::string& text, const ZoneLookup& zones,
                                                      std::string& problem)
{
    std::vector<std::string> notes;
    const std::optional<std::string> prepared = preparedText(text, notes);
    // Refers to either string without a copy, so prepared has to live until the reading is done.
    const std::string& readable = prepared ? *prepared : text;
    PlainEventReader::Result plain = PlainEventReader::read(readable, zones);
    std::optional<EventDefinition> definition;
    switch (plain.outcome) {
    case PlainEventReader::Outcome::Read: definition = std::move(plain.definition); break;
    // The plain reader's refusal is final: libical is asked only about text that is not plain.
    case PlainEventReader::Outcome::PassedOver: problem = std::move(plain.problem); return std::nullopt;
    case PlainEventReader::Outcome::NotPlain: definition = readWithLibical(readable, zones, problem); break;
    }
    // Notes from the preparation go before those of the reader, in the same order as
    // parseWithLibical puts them, so equal readings have equal notes.
    if (definition)
        definition->notes.insert(definition->notes.begin(), notes.begin(), notes.end());
    return definition;
}

// Prepares the text as parse does but has libical read plain text as well.
std::optional<EventDefinition> EventDefinition::parseWithLibical(const std::string& text, const ZoneLookup& zones,
                                                                 std::string& problem)
{
    std::vector<std::string> notes;
    const std::optional<std::string> prepared = preparedText(text, notes);
    std::optional<EventDefinition> definition = readWithLibical(prepared ? *prepared : text, zones, problem);
    if (definition)
        definition->notes.insert(definition->notes.begin(), notes.begin(), notes.end());
    return definition;
}

}  // namespace eventkit_detail

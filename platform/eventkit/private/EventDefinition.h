#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <eventkit/EKEvent.h>
#include <eventkit/private/CivilTime.h>
#include <eventkit/private/EventTimeZone.h>
#include <eventkit/private/RecurrenceRule.h>

namespace eventkit_detail {

// A DATE or DATE-TIME value as the file gives it.
struct EventTime {
    enum class Reference { Floating, Utc, Zoned };

    CivilDateTime wallClock;
    bool isDate = false;
    Reference reference = Reference::Floating;  // dates are floating
    std::shared_ptr<const EventTimeZone> zone;  // for Zoned

    friend bool operator==(const EventTime&, const EventTime&) = default;
};

// DURATION: days keep the wall-clock time across daylight-saving changes,
// the rest is exact.
struct EventDuration {
    std::int64_t days = 0;
    std::int64_t seconds = 0;

    friend bool operator==(const EventDuration&, const EventDuration&) = default;
};

struct RecurrenceDate {
    EventTime start;
    std::optional<EventTime> end;  // RDATE;VALUE=PERIOD with an end
    std::optional<EventDuration> duration;  // RDATE;VALUE=PERIOD with a duration

    friend bool operator==(const RecurrenceDate&, const RecurrenceDate&) = default;
};

// A CLASS value, in any case; an unknown one (an X- name) marks nothing.
EKEventPrivacy privacyOfClass(std::string_view value);

// One VEVENT as the store keeps it after libical has read it.
struct EventDefinition {
    std::string summary;  // valid UTF-8
    std::optional<std::string> location;
    bool cancelled = false;
    std::optional<EKEventPrivacy> privacy;  // none: no CLASS, so an override takes its master's
    int sequence = 0;
    // LAST-MODIFIED and DTSTAMP as written (UTC), which tell versions of one event apart.
    std::optional<CivilDateTime> lastModified;
    std::optional<CivilDateTime> stamp;
    EventTime start;
    std::optional<EventTime> end;
    std::optional<EventDuration> duration;
    std::optional<EventTime> recurrenceId;
    std::vector<std::shared_ptr<const RecurrenceRule>> rules;
    std::vector<RecurrenceDate> recurrenceDates;
    std::vector<EventTime> exceptionDates;
    // What was left out of it and why (an unreadable rule, date or
    // exception), as the texts of log lines; the rest of it stands.
    std::vector<std::string> notes;

    bool recurs() const { return !rules.empty() || !recurrenceDates.empty(); }

    // Field by field, rules by what they say.
    friend bool operator==(const EventDefinition& a, const EventDefinition& b);

    // The zone of a TZID, or none for one to read as floating.
    using ZoneLookup = std::function<std::shared_ptr<const EventTimeZone>(const std::string& tzid)>;

    // Reads the reduced text of a VEVENT (see ComponentText): plain text by
    // PlainEventReader, the rest with libical. None, with `problem` set, for
    // an event to pass over: no usable DTSTART, or a DTSTART, DTEND,
    // DURATION or RECURRENCE-ID that libical could not read. An RRULE, RDATE
    // or EXDATE value that cannot be read is left out alone, with a note.
    static std::optional<EventDefinition> parse(const std::string& text, const ZoneLookup& zones, std::string& problem);
    // The note of an RRULE left out for `problem`.
    static std::string ruleLeftOut(std::string_view problem);

    // The same with libical only, whatever the text (what the plain reading
    // is checked against).
    static std::optional<EventDefinition> parseWithLibical(const std::string& text, const ZoneLookup& zones,
                                                           std::string& problem);
};

// How two versions of one event compare (components of one UID and one
// RECURRENCE-ID, or none): by SEQUENCE, then LAST-MODIFIED, then DTSTAMP,
// an absent time older than any; equal when none of them tells.
std::strong_ordering compareVersions(const EventDefinition& a, const EventDefinition& b);

}  // namespace eventkit_detail

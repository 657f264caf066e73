/*
 * Makes a time zone from the text of a VTIMEZONE and converts wall-clock times with it.
 * fromDefinition has libical parse the text, while definitionOf reads the same text separately for
 * the earliest onset and the zone's names. Times before that onset go to a database zone found
 * under one of those names, if there is one; the rest go to libical. A zone is handed out only
 * after sample dates give believable offsets.
 */
#include <eventkit/private/DefinedTimeZone.h>

#include <algorithm>
#include <vector>

#include <libical/ical.h>

#include <eventkit/private/CalendarFileIndex.h>
#include <eventkit/private/ContentLineReader.h>

namespace eventkit_detail {

namespace {

constexpr std::int64_t kLargestOffset = 86400;

std::optional<CivilDateTime> onsetOf(std::string_view value)
{
    const std::optional<RoughTime> time = readRoughTime(trimmed(value));
    if (!time)
        return std::nullopt;
    return civilFromSecondsAsIfUtc(time->seconds);
}

// The first onset of a reduced VTIMEZONE text's observances and the names
// it goes by (TZID, X-LIC-LOCATION); no onset when one cannot be read.
struct Definition {
    std::optional<CivilDateTime> firstOnset;
    std::vector<std::string> names;
};

// Depth counts open BEGIN lines: 1 is inside VTIMEZONE, where the names stand, and 2 is inside
// STANDARD or DAYLIGHT, where the onsets stand.
Definition definitionOf(std::string_view text)
{
    Definition definition;
    bool readable = true;
    std::size_t depth = 0;
    ContentLineReader reader(text);
    ContentLine line;
    while (reader.next(line)) {
        const std::string_view name = reader.name(line);
        const ContentLineParts parts = splitContentLine(reader.unfolded(line));
        if (equalsIgnoringCase(name, "BEGIN")) {
            ++depth;
        } else if (equalsIgnoringCase(name, "END")) {
            // Depth is unsigned, so a stray END must leave it at 0 instead of wrapping round.
            depth = depth > 0 ? depth - 1 : 0;
        } else if (depth == 1 && (equalsIgnoringCase(name, "TZID") || equalsIgnoringCase(name, "X-LIC-LOCATION"))) {
            definition.names.emplace_back(trimmed(parts.value));
        } else if (depth == 2 && equalsIgnoringCase(name, "DTSTART")) {
            // An observance's RDATEs and rule all lie after its DTSTART.
            if (const std::optional<CivilDateTime> onset = onsetOf(parts.value))
                definition.firstOnset = std::min(definition.firstOnset.value_or(*onset), *onset);
            else
                readable = false;
        }
    }
    // The onset that could not be read might be the earliest, so the others cannot be relied on;
    // without an onset no database zone is used.
    if (!readable)
        definition.firstOnset.reset();
    return definition;
}

}  // namespace

struct DefinedTimeZone::Handle {
    icaltimezone* zone = nullptr;
    ~Handle()
    {
        // The 1 makes libical free the zone structure too, along with the component it took over.
        if (zone)
            icaltimezone_free(zone, 1);
    }
};

DefinedTimeZone::DefinedTimeZone(std::string name, std::unique_ptr<Handle> handle)
    : name_(std::move(name)), handle_(std::move(handle))
{
}

DefinedTimeZone::~DefinedTimeZone() = default;

// Gives null and sets problem on failure; on success problem is left as it was. An empty database
// function is allowed and means libical answers for all dates.
std::shared_ptr<const DefinedTimeZone> DefinedTimeZone::fromDefinition(const std::string& text, std::string& problem,
                                                                       const DatabaseLookup& database)
{
    icalcomponent* component = icalparser_parse_string(text.c_str());
    // libical keeps its error state between calls, so it is cleared lest a later call seem to have
    // failed.
    icalerror_clear_errno();
    if (!component || icalcomponent_isa(component) != ICAL_VTIMEZONE_COMPONENT) {
        if (component)
            icalcomponent_free(component);
        problem = "libical cannot read it";
        return nullptr;
    }
    if (!icalcomponent_get_first_component(component, ICAL_XSTANDARD_COMPONENT) &&
        !icalcomponent_get_first_component(component, ICAL_XDAYLIGHT_COMPONENT)) {
        icalcomponent_free(component);
        problem = "it has neither STANDARD nor DAYLIGHT rules";
        return nullptr;
    }
    auto handle = std::make_unique<Handle>();
    handle->zone = icaltimezone_new();
    // The zone takes the component over only when it accepts it.
    if (!handle->zone || !icaltimezone_set_component(handle->zone, component)) {
        // The component is still ours here, while the handle frees the zone.
        icalcomponent_free(component);
        problem = "libical cannot make a zone of it";
        return nullptr;
    }
    const char* tzid = icaltimezone_get_tzid(handle->zone);
    // Moving the handle passes the zone on without freeing it, so tzid stays readable until it is
    // copied into the name.
    std::shared_ptr<DefinedTimeZone> zone(new DefinedTimeZone(tzid ? tzid : "", std::move(handle)));
    const Definition definition = definitionOf(text);
    if (definition.firstOnset && database) {
        zone->firstOnset_ = *definition.firstOnset;
        for (const std::string& name : definition.names)
            if (!name.empty() && (zone->before_ = database(name)))
                break;
    }
    // No zone lies a day or more from UTC; one that says so is broken.
    for (const CivilDateTime& probe : {CivilDateTime{2000, 1, 15, 12, 0, 0}, CivilDateTime{2000, 7, 15, 12, 0, 0},
                                       CivilDateTime{2030, 1, 15, 12, 0, 0}, CivilDateTime{2030, 7, 15, 12, 0, 0}}) {
        // January and July cover both halves of a daylight saving year. Probes before the first
        // onset are answered by the database zone when there is one.
        if (!zone->secondsFromWallClock(probe)) {
            problem = "its offsets put times a day or more away from UTC";
            return nullptr;
        }
    }
    return zone;
}

std::optional<std::int64_t> DefinedTimeZone::secondsFromWallClock(const CivilDateTime& wallClock) const
{
    if (before_ && wallClock < firstOnset_)
        return before_->secondsFromWallClock(wallClock);
    icaltimetype time = icaltime_null_time();
    time.year = wallClock.year;
    time.month = wallClock.month;
    time.day = wallClock.day;
    time.hour = wallClock.hour;
    time.minute = wallClock.minute;
    time.second = wallClock.second;
    time.is_date = 0;
    const std::int64_t seconds = static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, handle_->zone));
    icalerror_clear_errno();
    // For a zone two hours ahead of UTC, 12:00 is 10:00 UTC, so the offset is 7200 and passes.
    const std::int64_t offset = secondsAsIfUtc(wallClock) - seconds;
    if (offset > kLargestOffset || offset < -kLargestOffset)
        return std::nullopt;
    return seconds;
}

}  // namespace eventkit_detail

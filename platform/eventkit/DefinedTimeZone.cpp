#include <eventkit/private/DefinedTimeZone.h>

#include <libical/ical.h>

namespace eventkit_detail {

namespace {

constexpr std::int64_t kLargestOffset = 86400;

}  // namespace

struct DefinedTimeZone::Handle {
    icaltimezone* zone = nullptr;
    ~Handle()
    {
        if (zone)
            icaltimezone_free(zone, 1);
    }
};

DefinedTimeZone::DefinedTimeZone(std::string name, std::unique_ptr<Handle> handle)
    : name_(std::move(name)), handle_(std::move(handle))
{
}

DefinedTimeZone::~DefinedTimeZone() = default;

std::shared_ptr<const DefinedTimeZone> DefinedTimeZone::fromDefinition(const std::string& text, std::string& problem)
{
    icalcomponent* component = icalparser_parse_string(text.c_str());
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
        icalcomponent_free(component);
        problem = "libical cannot make a zone of it";
        return nullptr;
    }
    const char* tzid = icaltimezone_get_tzid(handle->zone);
    std::shared_ptr<const DefinedTimeZone> zone(new DefinedTimeZone(tzid ? tzid : "", std::move(handle)));
    // No zone lies a day or more from UTC; one that says so is broken.
    for (const CivilDateTime& probe : {CivilDateTime{2000, 1, 15, 12, 0, 0}, CivilDateTime{2000, 7, 15, 12, 0, 0},
                                       CivilDateTime{2030, 1, 15, 12, 0, 0}, CivilDateTime{2030, 7, 15, 12, 0, 0}}) {
        if (!zone->secondsFromWallClock(probe)) {
            problem = "its offsets put times a day or more away from UTC";
            return nullptr;
        }
    }
    return zone;
}

std::optional<std::int64_t> DefinedTimeZone::secondsFromWallClock(const CivilDateTime& wallClock) const
{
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
    const std::int64_t offset = secondsAsIfUtc(wallClock) - seconds;
    if (offset > kLargestOffset || offset < -kLargestOffset)
        return std::nullopt;
    return seconds;
}

}  // namespace eventkit_detail

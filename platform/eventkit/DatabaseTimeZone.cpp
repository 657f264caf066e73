#include <eventkit/private/DatabaseTimeZone.h>

#include <cmath>

#include <eventkit/private/ContentLineReader.h>

namespace eventkit_detail {

DatabaseTimeZone::DatabaseTimeZone(std::shared_ptr<const NSTimeZone> zone) : zone_(zone), calendar_(std::move(zone))
{
}

std::shared_ptr<const DatabaseTimeZone> DatabaseTimeZone::zoneNamed(std::string_view tzid)
{
    tzid = trimmed(tzid);
    if (tzid.empty() || tzid.size() > 256)
        return nullptr;
    if (auto zone = NSTimeZone::timeZoneWithName(tzid))
        return std::make_shared<DatabaseTimeZone>(std::move(zone));
    if (auto zone = NSTimeZone::timeZoneWithWindowsName(tzid))
        return std::make_shared<DatabaseTimeZone>(std::move(zone));
    // Prefixed names end in a database name: try each tail after a '/'.
    for (std::size_t slash = tzid.find('/'); slash != std::string_view::npos; slash = tzid.find('/', slash + 1)) {
        const std::string_view tail = tzid.substr(slash + 1);
        if (tail.find('/') == std::string_view::npos)
            break;  // a bare city is no zone name
        if (auto zone = NSTimeZone::timeZoneWithName(tail))
            return std::make_shared<DatabaseTimeZone>(std::move(zone));
    }
    return nullptr;
}

std::optional<std::int64_t> DatabaseTimeZone::secondsFromWallClock(const CivilDateTime& wallClock) const
{
    NSDateComponents components;
    components.setYear(wallClock.year);
    components.setMonth(wallClock.month);
    components.setDay(wallClock.day);
    components.setHour(wallClock.hour);
    components.setMinute(wallClock.minute);
    components.setSecond(wallClock.second);
    const double seconds = calendar_.dateFromComponents(components).timeIntervalSince1970();
    return static_cast<std::int64_t>(std::llround(seconds));
}

}  // namespace eventkit_detail

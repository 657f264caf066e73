/*
 * Turns wall-clock times into seconds since 1970 for a zone looked up by name. zoneNamed tries the
 * trimmed name, then the same text as a Windows name, then its tails, and gives null when none
 * match. Conversions go through a per-day cache of offsets, with the full calendar computation
 * behind it for days the cache cannot answer. The cache is filled inside const calls without a
 * lock, so calls on one zone have to be serialised.
 */
#include <eventkit/private/DatabaseTimeZone.h>

#include <cmath>

#include <eventkit/private/ContentLineReader.h>

namespace eventkit_detail {

DatabaseTimeZone::DatabaseTimeZone(std::shared_ptr<const NSTimeZone> zone) : zone_(zone), calendar_(std::move(zone)) {}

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
        // For "/vendor/America/New_York" this tries "vendor/America/New_York", then
        // "America/New_York", and stops at "New_York".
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
    constexpr std::size_t kRememberedDays = 4096;
    const std::int64_t day = daysFromCivil(wallClock.year, wallClock.month, wallClock.day);
    const auto found = dayOffsets_.find(day);
    if (found == dayOffsets_.end()) {
        // A day asked for once is asked ICU for; the second time, its offset is worked out.
        if (dayOffsets_.size() >= kRememberedDays)
            dayOffsets_.clear();
        dayOffsets_.emplace(day, DayOffset{});
        return calendarSeconds(wallClock);
    }
    DayOffset& known = found->second;
    if (!known.worked) {
        const CivilDateTime morning = dateOnly(wallClock);
        const CivilDateTime evening{morning.year, morning.month, morning.day, 23, 59, 59};
        // In Berlin a July day gives 7200 at both ends, so 7200 serves the whole day. On 31 March
        // 2024 the ends give 3600 and 7200: the offset stays empty and each time goes to the
        // calendar.
        const std::int64_t first = secondsAsIfUtc(morning) - calendarSeconds(morning);
        const std::int64_t last = secondsAsIfUtc(evening) - calendarSeconds(evening);
        // Set even when the ends differ, so that such a day is not probed again.
        known.worked = true;
        if (first == last)
            known.offset = first;
    }
    if (known.offset)
        return secondsAsIfUtc(wallClock) - *known.offset;
    return calendarSeconds(wallClock);
}

std::int64_t DatabaseTimeZone::calendarSeconds(const CivilDateTime& wallClock) const
{
    NSDateComponents components;
    components.setYear(wallClock.year);
    components.setMonth(wallClock.month);
    components.setDay(wallClock.day);
    components.setHour(wallClock.hour);
    components.setMinute(wallClock.minute);
    components.setSecond(wallClock.second);
    return static_cast<std::int64_t>(std::llround(calendar_.dateFromComponents(components).timeIntervalSince1970()));
}

}  // namespace eventkit_detail

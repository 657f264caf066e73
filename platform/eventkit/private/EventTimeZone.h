#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <eventkit/private/CivilTime.h>

namespace eventkit_detail {

// A zone that event times are read in: the device's, one of the time-zone
// database, or one a calendar file defines (VTIMEZONE). Main thread only.
class EventTimeZone {
public:
    virtual ~EventTimeZone() = default;

    // Seconds since 1970 (UTC) of a wall-clock time in this zone; none when
    // the zone cannot tell. A time the zone skips moves forward by the gap.
    virtual std::optional<std::int64_t> secondsFromWallClock(const CivilDateTime& wallClock) const = 0;
    virtual const std::string& name() const = 0;
};

}  // namespace eventkit_detail

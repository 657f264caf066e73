#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <foundation/NSCalendar.h>
#include <foundation/NSTimeZone.h>

#include <eventkit/private/EventTimeZone.h>

namespace eventkit_detail {

// A zone of the time-zone database, through the Foundation calendar, so that
// dates and floating times are read exactly as the rest of the device reads them.
class DatabaseTimeZone final : public EventTimeZone {
public:
    explicit DatabaseTimeZone(std::shared_ptr<const NSTimeZone> zone);

    // By a database name ("Europe/Berlin"), a Windows name ("W. Europe
    // Standard Time") or a name with a vendor prefix
    // ("/mozilla.org/20050126_1/Europe/Berlin"); none when nothing matches.
    static std::shared_ptr<const DatabaseTimeZone> zoneNamed(std::string_view tzid);

    std::optional<std::int64_t> secondsFromWallClock(const CivilDateTime& wallClock) const override;
    const std::string& name() const override { return zone_->name(); }

private:
    std::int64_t calendarSeconds(const CivilDateTime& wallClock) const;

    std::shared_ptr<const NSTimeZone> zone_;
    NSCalendar calendar_;
    // Per day (days since 1970): its offset from UTC when it has one all day
    // long, none when its clocks change; ICU is slow to ask for each time.
    struct DayOffset {
        bool worked = false;
        std::optional<std::int64_t> offset;
    };
    mutable std::unordered_map<std::int64_t, DayOffset> dayOffsets_;
};

}  // namespace eventkit_detail

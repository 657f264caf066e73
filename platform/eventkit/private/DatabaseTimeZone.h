#pragma once

#include <memory>
#include <string_view>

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
    std::shared_ptr<const NSTimeZone> zone_;
    NSCalendar calendar_;
};

}  // namespace eventkit_detail

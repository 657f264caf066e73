#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include <eventkit/private/EventTimeZone.h>

namespace eventkit_detail {

// The zones of one store, shared by every calendar in it: one zone per
// VTIMEZONE text (a vdir folder repeats the same VTIMEZONE in each file, and
// libical expands each zone's rules the first time it converts through it),
// one per database name, and the device's zone. Main thread only.
class TimeZoneRegistry {
public:
    TimeZoneRegistry();

    // Follows the device's zone; true when it changed since the last call.
    bool updateDeviceZone();
    const std::shared_ptr<const EventTimeZone>& deviceZone() const { return device_; }

    // The zone of a reduced VTIMEZONE text; none, with `problem` set, when
    // libical cannot make one of it.
    std::shared_ptr<const EventTimeZone> definedZone(const std::string& text, std::string& problem);
    // A zone of the time-zone database, or none.
    std::shared_ptr<const EventTimeZone> databaseZone(const std::string& tzid);

private:
    struct Defined {
        std::shared_ptr<const EventTimeZone> zone;
        std::string problem;
    };

    std::shared_ptr<const EventTimeZone> device_;
    std::string deviceName_;
    std::unordered_map<std::string, Defined> defined_;
    std::unordered_map<std::string, std::shared_ptr<const EventTimeZone>> database_;
};

}  // namespace eventkit_detail

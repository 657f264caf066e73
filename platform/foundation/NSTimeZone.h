#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <foundation/NSDate.h>

// A time zone of the time-zone database (ICU). Immutable; shared.
class NSTimeZone {
public:
    // The device's zone: the one a host set with setLocalTimeZoneName, else
    // the machine's (TZ, /etc/localtime), else UTC.
    static std::shared_ptr<const NSTimeZone> localTimeZone();
    // None for a name the database does not know. Windows zone names
    // ("W. Europe Standard Time") are not names; see timeZoneWithWindowsName.
    static std::shared_ptr<const NSTimeZone> timeZoneWithName(std::string_view name);
    // The zone a Windows zone name maps to, or none.
    static std::shared_ptr<const NSTimeZone> timeZoneWithWindowsName(std::string_view name);
    static std::shared_ptr<const NSTimeZone> timeZoneForSecondsFromGMT(int seconds);
    static std::shared_ptr<const NSTimeZone> UTC();

    // Forgets the machine's zone, so that the next localTimeZone() finds it
    // again (after the machine's zone was changed).
    static void resetSystemTimeZone();

    // Hosts set the device's zone; an empty name goes back to the machine's.
    // Returns false (and changes nothing) for an unknown name.
    static bool setLocalTimeZoneName(std::string_view name);

    const std::string& name() const { return name_; }
    int secondsFromGMTForDate(NSDate date) const;
    bool isEqualToTimeZone(const NSTimeZone& other) const { return name_ == other.name_; }

    // For the other Foundation classes: the ICU zone behind this one.
    struct Impl;
    const Impl& impl() const { return *impl_; }

    NSTimeZone(std::string name, std::shared_ptr<const Impl> impl);

private:
    std::string name_;
    std::shared_ptr<const Impl> impl_;
};

// Sets the device's zone for a scope (tests); restores the previous one after.
class LocalTimeZoneGuard {
public:
    explicit LocalTimeZoneGuard(std::string_view name);
    ~LocalTimeZoneGuard();
    LocalTimeZoneGuard(const LocalTimeZoneGuard&) = delete;
    LocalTimeZoneGuard& operator=(const LocalTimeZoneGuard&) = delete;

private:
    std::string previous_;
};

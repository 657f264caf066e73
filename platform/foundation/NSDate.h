#pragma once

#include <string>

#include <foundation/NSComparisonResult.h>

// An instant: seconds since 2001-01-01 00:00:00 UTC. A small value type.
class NSDate {
public:
    constexpr NSDate() = default;
    static constexpr NSDate dateWithTimeIntervalSinceReferenceDate(double seconds) { return NSDate(seconds); }
    static NSDate dateWithTimeIntervalSince1970(double seconds);

    // Now, by the main run loop's clock (real or simulated).
    static NSDate date();
    // The platform's far-future instant (year 4001).
    static NSDate distantFuture();
    static NSDate distantPast();

    constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
    double timeIntervalSince1970() const;
    double timeIntervalSinceDate(NSDate other) const { return seconds_ - other.seconds_; }
    NSDate dateByAddingTimeInterval(double seconds) const { return NSDate(seconds_ + seconds); }
    NSComparisonResult compare(NSDate other) const;

    // "2026-12-18 09:00:00 +0000": the instant in UTC, what %@ prints.
    std::string description() const;

    friend constexpr bool operator==(NSDate, NSDate) = default;
    friend constexpr auto operator<=>(NSDate a, NSDate b) { return a.seconds_ <=> b.seconds_; }

private:
    constexpr explicit NSDate(double seconds) : seconds_(seconds) {}
    double seconds_ = 0;
};

// Seconds between 1970-01-01 and 2001-01-01 (UTC).
inline constexpr double NSTimeIntervalSince1970 = 978307200.0;

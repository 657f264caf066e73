#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <foundation/NSDate.h>

// A moment written in ISO 8601: "2026-03-11", "2026-03-11T10:00",
// "2026-03-11 10:00:30", with an optional "Z" or offset ("+01:00", "+0100",
// "-05"). Without an offset it is a wall-clock time of the device's zone,
// which is looked up only when the instant is asked for.
class IsoMoment {
public:
    // None for any other text, or a field out of range (month 13, 31 April).
    static std::optional<IsoMoment> parse(std::string_view text);

    // The instant; a wall-clock time is read in the device's zone as it is now.
    NSDate date() const;

    bool hasOffset() const { return offsetSeconds_.has_value(); }

private:
    int year_ = 2001;
    int month_ = 1;
    int day_ = 1;
    int hour_ = 0;
    int minute_ = 0;
    int second_ = 0;
    std::optional<int> offsetSeconds_;
};

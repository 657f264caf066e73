#pragma once

#include <compare>
#include <cstdint>

namespace eventkit_detail {

// A wall-clock date and time with no zone attached: what an iCalendar value
// says before its zone is applied. Years 1 to 9999.
struct CivilDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend auto operator<=>(const CivilDateTime&, const CivilDateTime&) =
        default;  // NOLINT(modernize-use-nullptr): tidy misreads the defaulted comparison
};

inline constexpr int kMinimumYear = 1;
inline constexpr int kMaximumYear = 9999;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(int year, int month, int day);
// The wall clock read as if it were UTC: seconds since 1970-01-01 00:00.
std::int64_t secondsAsIfUtc(const CivilDateTime& time);
CivilDateTime civilFromSecondsAsIfUtc(std::int64_t seconds);

CivilDateTime addDays(const CivilDateTime& time, std::int64_t days);
CivilDateTime addSeconds(const CivilDateTime& time, std::int64_t seconds);
// 0 = Sunday ... 6 = Saturday.
int weekdayOf(const CivilDateTime& time);
int daysInMonth(int year, int month);
bool isValid(const CivilDateTime& time);
// The same day at midnight.
CivilDateTime dateOnly(const CivilDateTime& time);

}  // namespace eventkit_detail

/*
 * Converts between calendar dates with a time of day and plain counts of days or seconds from
 * 1970-01-01, taking the fields as if they were UTC, so no time zone offset enters. Shifting a
 * time by days or seconds goes through the count and back, which carries over month and year ends.
 * The conversions don't check their input; isValid is the separate test for fields that come from
 * outside.
 */
#include <eventkit/private/CivilTime.h>

namespace eventkit_detail {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds down where plain division rounds towards zero: -1 over 86400 gives -1, not 0, so times
// before 1970 fall in the right day and era.
std::int64_t floorDivide(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

// Howard Hinnant's days-from-civil algorithm.
std::int64_t daysFromCivil(int year, int month, int day)
{
    // The year is counted from March, so a leap day comes last and January and February belong to
    // the year before. 1970-01-01 becomes year 1969, era 4, day 135080 of that era, and 4 * 146097
    // + 135080 - 719468 is 0.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2);
    const std::int64_t era = floorDivide(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::int64_t secondsAsIfUtc(const CivilDateTime& time)
{
    return daysFromCivil(time.year, time.month, time.day) * kSecondsPerDay + time.hour * 3600 + time.minute * 60 +
           time.second;
}

CivilDateTime civilFromSecondsAsIfUtc(std::int64_t seconds)
{
    const std::int64_t days = floorDivide(seconds, kSecondsPerDay);
    const std::int64_t secondOfDay = seconds - days * kSecondsPerDay;
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDivide(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and gives year 399, not 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilDateTime result;
    result.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    result.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    result.year = static_cast<int>(yearOfEra + era * 400 + (result.month <= 2));
    result.hour = static_cast<int>(secondOfDay / 3600);
    result.minute = static_cast<int>(secondOfDay / 60 % 60);
    result.second = static_cast<int>(secondOfDay % 60);
    return result;
}

CivilDateTime addDays(const CivilDateTime& time, std::int64_t days)
{
    return addSeconds(time, days * kSecondsPerDay);
}

CivilDateTime addSeconds(const CivilDateTime& time, std::int64_t seconds)
{
    return civilFromSecondsAsIfUtc(secondsAsIfUtc(time) + seconds);
}

// Counts from 0 for Sunday to 6 for Saturday.
int weekdayOf(const CivilDateTime& time)
{
    // 1970-01-01 was a Thursday.
    const std::int64_t days = daysFromCivil(time.year, time.month, time.day) + 4;
    return static_cast<int>(days - floorDivide(days, 7) * 7);
}

// Gives 0 for a month outside 1 to 12, so no day fits it.
int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValid(const CivilDateTime& time)
{
    return time.year >= kMinimumYear && time.year <= kMaximumYear && time.month >= 1 && time.month <= 12 &&
           time.day >= 1 && time.day <= daysInMonth(time.year, time.month) && time.hour >= 0 && time.hour <= 23 &&
           time.minute >= 0 && time.minute <= 59 && time.second >= 0 && time.second <= 59;
}

CivilDateTime dateOnly(const CivilDateTime& time)
{
    return CivilDateTime{time.year, time.month, time.day, 0, 0, 0};
}

}  // namespace eventkit_detail

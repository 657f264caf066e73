#include <foundation/NSDate.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include <foundation/NSRunLoop.h>

namespace {

// Seconds from the reference date to 4001-01-01 00:00:00 UTC, the platform's
// far future; the far past is the same distance the other way.
constexpr double kDistantFutureSeconds = 63113904000.0;
constexpr double kDistantPastSeconds = -63114076800.0;

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (valid far beyond time_t).
CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

}  // namespace

NSDate NSDate::dateWithTimeIntervalSince1970(double seconds)
{
    return NSDate(seconds - NSTimeIntervalSince1970);
}

NSDate NSDate::date()
{
    return NSRunLoop::mainRunLoop().now();
}

NSDate NSDate::distantFuture()
{
    return NSDate(kDistantFutureSeconds);
}

NSDate NSDate::distantPast()
{
    return NSDate(kDistantPastSeconds);
}

double NSDate::timeIntervalSince1970() const
{
    return seconds_ + NSTimeIntervalSince1970;
}

NSComparisonResult NSDate::compare(NSDate other) const
{
    if (seconds_ < other.seconds_)
        return NSOrderedAscending;
    if (seconds_ > other.seconds_)
        return NSOrderedDescending;
    return NSOrderedSame;
}

std::string NSDate::description() const
{
    const double unixSeconds = std::floor(timeIntervalSince1970());
    // Beyond a few hundred million years the digits mean nothing; keep the
    // arithmetic in range rather than print garbage.
    if (!std::isfinite(unixSeconds) || std::fabs(unixSeconds) > 1e16)
        return "(invalid date)";
    const auto total = static_cast<std::int64_t>(unixSeconds);
    std::int64_t days = total / 86400;
    std::int64_t secondOfDay = total % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        days -= 1;
    }
    const CivilDate civil = civilFromDays(days);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02d:%02d:%02d +0000", static_cast<long long>(civil.year),
                  civil.month, civil.day, static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60));
    return buffer;
}

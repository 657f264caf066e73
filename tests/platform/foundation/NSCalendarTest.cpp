/*
 * Checks calendar arithmetic against instants worked out by hand: where a unit of time begins and
 * how long it lasts, what adding an amount gives, how far apart two instants are, and how an
 * instant and its fields turn into each other. Tables of cases drive the larger tests: calendarIn
 * builds a calendar for the row's zone, utcDate reads the UTC text, and utcText prints the result
 * for comparison. Where week rules matter, the locale is set before the calendar is built. Many
 * cases sit on days when clocks change, because there a day is not 86400 seconds and a local time
 * can be missing or come twice.
 */
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <foundation/NSCalendar.h>
#include <foundation/NSLocale.h>

#include "support/UtcDate.h"

// Expected instants are written in UTC and were worked out from the zones'
// rules by hand, so that none of them comes from the calendar under test.
// Havana and Santiago stand for the zones whose clocks jump at midnight: on
// their change day the day begins at 01:00.

namespace {

// A misspelt zone name throws here, so the test fails with the name in its message instead of
// going on with a null zone.
std::unique_ptr<NSCalendar> calendarIn(const char* zoneName)
{
    auto zone = NSTimeZone::timeZoneWithName(zoneName);
    if (!zone)
        throw std::invalid_argument(std::string("unknown zone ") + zoneName);
    return std::make_unique<NSCalendar>(zone);
}

// The start is the day's first instant, which need not be local midnight, and hours is the day's
// real length, 23 to 25 in the cases below. The start has to be exact to the second, because the
// test also steps one second back from it and expects to land in another day.
struct DayCase {
    const char* zone;
    const char* start;  // UTC
    int hours;
};

class NSCalendarDayTest : public testing::TestWithParam<DayCase> {};

// Asks for the same day from its first second, its middle and its last second. For Berlin's 31
// March 2024, which is 23 hours long, those are 23:00:00 UTC on the 30th and 10:30:00 and 21:59:59
// UTC on the 31st. Applying the probe's own offset to the whole day would fail at the second
// probe, where summer time already holds but did not at the day's start.
TEST_P(NSCalendarDayTest, EveryInstantOfTheDayFindsItsStartAndLength)
{
    const DayCase& c = GetParam();
    auto calendar = calendarIn(c.zone);
    const NSDate start = utcDate(c.start);
    const double length = c.hours * 3600.0;
    for (NSDate probe :
         {start, start.dateByAddingTimeInterval(length / 2), start.dateByAddingTimeInterval(length - 1)}) {
        // Fresh for each probe, so that an answer left by the one before cannot pass for this
        // one's.
        NSDate foundStart;
        double foundLength = 0;
        ASSERT_TRUE(calendar->rangeOfUnit(NSDayCalendarUnit, &foundStart, &foundLength, probe));
        EXPECT_EQ(utcText(foundStart), utcText(start)) << "probe " << utcText(probe);
        EXPECT_EQ(foundLength, length) << "probe " << utcText(probe);
    }
    // The second before belongs to the day before.
    NSDate previousStart;
    // The length pointer may be null when just the start is wanted. The row does not hold the
    // previous day's start, so the order of the two is all that can be checked.
    ASSERT_TRUE(calendar->rangeOfUnit(NSDayCalendarUnit, &previousStart, nullptr, start.dateByAddingTimeInterval(-1)));
    EXPECT_LT(previousStart, start);
}

// On 3 November Havana runs through the hour from 00:00 twice, and the day starts at the first of
// the two, 04:00 UTC. In Santiago the repeated hour is the last one of 6 April, so there the extra
// hour lies at the day's end. Kolkata adds a day start that is not on a full UTC hour.
INSTANTIATE_TEST_SUITE_P(Days, NSCalendarDayTest,
                         testing::Values(DayCase{"Europe/Berlin", "2024-06-14 22:00:00", 24},
                                         DayCase{"Europe/Berlin", "2024-03-30 23:00:00", 23},
                                         DayCase{"Europe/Berlin", "2024-10-26 22:00:00", 25},
                                         DayCase{"America/New_York", "2024-03-10 05:00:00", 23},
                                         DayCase{"America/New_York", "2024-11-03 04:00:00", 25},
                                         DayCase{"America/Havana", "2024-03-09 05:00:00", 24},
                                         DayCase{"America/Havana", "2024-03-10 05:00:00", 23},  // from 01:00
                                         DayCase{"America/Havana", "2024-11-03 04:00:00", 25},
                                         DayCase{"America/Santiago", "2024-09-08 04:00:00", 23},  // from 01:00
                                         DayCase{"America/Santiago", "2024-04-06 03:00:00", 25},
                                         DayCase{"Asia/Beirut", "2024-03-30 22:00:00", 23},  // from 01:00
                                         DayCase{"Asia/Kolkata", "2024-06-14 18:30:00", 24},
                                         DayCase{"UTC", "2024-02-29 00:00:00", 24}));

// A range runs from one local start to the next, so a clock change inside it alters its length:
// Berlin's March has 31 * 24 - 1 = 743 hours. The same probe on 27 March gives 168 hours for the
// American week and 167 for the German one, because the Sunday of the change ends the German week
// but opens the next American one.
TEST(NSCalendarTest, WeekMonthYearAndHourRanges)
{
    struct Case {
        const char* locale;  // the first day of the week is the locale's
        const char* zone;
        NSCalendarUnit unit;
        const char* probe;
        const char* start;
        double hours;
    };
    // Some probes sit at an edge: 21:59:59 UTC on 31 March is 23:59:59 on that Sunday in Berlin,
    // the last second of the German week. Hours are local too: 10:47:13 UTC is 16:17:13 in
    // Kolkata, so the hour began at 16:00, which is 10:30 UTC.
    const Case cases[] = {
        // Sunday 24 March to Saturday 30 March: all winter time.
        {"en_US", "Europe/Berlin", NSWeekCalendarUnit, "2024-03-27 12:00:00", "2024-03-23 23:00:00", 168},
        // Monday 25 March to Sunday 31 March, which loses an hour.
        {"de_DE", "Europe/Berlin", NSWeekCalendarUnit, "2024-03-27 12:00:00", "2024-03-24 23:00:00", 167},
        {"de_DE", "Europe/Berlin", NSWeekCalendarUnit, "2024-03-31 21:59:59", "2024-03-24 23:00:00", 167},
        {"en_US", "Europe/Berlin", NSMonthCalendarUnit, "2024-02-10 00:00:00", "2024-01-31 23:00:00", 29 * 24},
        {"en_US", "Europe/Berlin", NSMonthCalendarUnit, "2024-03-31 21:00:00", "2024-02-29 23:00:00", 31 * 24 - 1},
        {"en_US", "America/Havana", NSMonthCalendarUnit, "2024-03-15 00:00:00", "2024-03-01 05:00:00", 31 * 24 - 1},
        {"en_US", "Europe/Berlin", NSYearCalendarUnit, "2024-07-01 00:00:00", "2023-12-31 23:00:00", 366 * 24},
        {"en_US", "Asia/Kolkata", NSHourCalendarUnit, "2024-06-01 10:47:13", "2024-06-01 10:30:00", 1},
    };
    for (const Case& c : cases) {
        // calendarIn is given no locale, so the first day of the week has to come from the current
        // one. The guard therefore stands before the calendar and, being declared first, is
        // destroyed after it.
        CurrentLocaleGuard locale(c.locale);
        auto calendar = calendarIn(c.zone);
        NSDate start;
        double length = 0;
        ASSERT_TRUE(calendar->rangeOfUnit(c.unit, &start, &length, utcDate(c.probe))) << c.probe;
        // The expected text takes the same way through utcDate and utcText, since utcText ends its
        // output with an offset that the table leaves out.
        EXPECT_EQ(utcText(start), utcText(utcDate(c.start))) << c.locale << ' ' << c.zone << ' ' << c.probe;
        EXPECT_EQ(length, c.hours * 3600) << c.locale << ' ' << c.zone << ' ' << c.probe;
    }
}

TEST(NSCalendarTest, UnsupportedUnitsAndInvalidInstantsGiveNoRange)
{
    auto calendar = calendarIn("Europe/Berlin");
    // A marker that is the answer to neither query. The last check finds it unchanged, so a
    // refused call must leave its output alone.
    NSDate start = utcDate("2000-01-01 00:00:00");
    EXPECT_FALSE(calendar->rangeOfUnit(NSEraCalendarUnit, &start, nullptr, utcDate("2024-01-01 00:00:00")));
    EXPECT_FALSE(
        calendar->rangeOfUnit(NSDayCalendarUnit, &start, nullptr, NSDate::dateWithTimeIntervalSinceReferenceDate(NAN)));
    EXPECT_EQ(start, utcDate("2000-01-01 00:00:00"));
}

// Optional fields tell an amount that is not given from an amount of zero. The rows fill them by
// name, and such initializers must follow the order of declaration: {.months = 1, .days = 1}
// depends on months standing before days here.
struct Amount {
    std::optional<int> years = {}, months = {}, weeks = {}, days = {}, hours = {}, minutes = {}, seconds = {};
    // Passes on the fields that are set and no others, so {} becomes components with nothing in
    // them. The month test expects adding those to return the instant it started from.
    NSDateComponents components() const
    {
        NSDateComponents result;
        if (years)
            result.setYear(*years);
        if (months)
            result.setMonth(*months);
        if (weeks)
            result.setWeek(*weeks);
        if (days)
            result.setDay(*days);
        if (hours)
            result.setHour(*hours);
        if (minutes)
            result.setMinute(*minutes);
        if (seconds)
            result.setSecond(*seconds);
        return result;
    }
};

// Days, weeks and months move the local date, keep the local time and use the offset in force on
// the new date, while hours, minutes and seconds are elapsed time. 09:00 in Berlin is 08:00 UTC on
// 30 March but 07:00 UTC on the 31st, so adding that day moves the instant by 23 hours.
TEST(NSCalendarTest, AddingKeepsWallClockTimeForDaysAndLongerUnits)
{
    struct Case {
        const char* zone;
        const char* from;  // UTC
        Amount amount;
        const char* expected;  // UTC
        const char* why;
    };
    // A local time that the clocks skip moves forward by the gap, so a step forward and a step
    // back need not cancel out. In Havana a day after 00:00 on 9 March (05:00 UTC) is 01:00 on the
    // 10th, and a day before that is 01:00 on the 9th, 06:00 UTC, an hour later than the first
    // start.
    const Case cases[] = {
        {"Europe/Berlin",
         "2024-03-30 08:00:00",
         {.days = 1},
         "2024-03-31 07:00:00",
         "09:00 stays 09:00 over the 23-hour day"},
        {"Europe/Berlin",
         "2024-10-26 07:00:00",
         {.days = 1},
         "2024-10-27 08:00:00",
         "09:00 stays 09:00 over the 25-hour day"},
        {"Europe/Berlin", "2024-04-01 07:00:00", {.days = -1}, "2024-03-31 07:00:00", "backwards"},
        {"Europe/Berlin", "2024-03-25 08:00:00", {.weeks = 1}, "2024-04-01 07:00:00", "a week over the change"},
        {"Europe/Berlin", "2024-03-30 01:30:00", {.days = 1}, "2024-03-31 01:30:00", "02:30 does not exist: 03:30"},
        {"Europe/Berlin", "2024-03-31 00:30:00", {.hours = 1}, "2024-03-31 01:30:00", "hours are elapsed time"},
        {"Europe/Berlin", "2024-10-15 10:00:00", {.months = 1}, "2024-11-15 11:00:00", "a month over the change"},
        {"America/New_York", "2024-11-02 13:00:00", {.days = 1}, "2024-11-03 14:00:00", "09:00 stays 09:00"},
        {"America/New_York", "2024-03-09 14:00:00", {.days = 1}, "2024-03-10 13:00:00", "09:00 stays 09:00"},
        {"America/New_York", "2024-11-03 05:30:00", {.hours = 1}, "2024-11-03 06:30:00", "01:30 EDT to 01:30 EST"},
        {"America/New_York", "2024-03-10 06:59:00", {.minutes = 1}, "2024-03-10 07:00:00", "01:59 to 03:00"},
        {"America/New_York", "2024-03-10 06:59:59", {.seconds = 1}, "2024-03-10 07:00:00", "01:59:59 to 03:00:00"},
        {"America/Havana", "2024-03-09 05:00:00", {.days = 1}, "2024-03-10 05:00:00", "midnight does not exist: 01:00"},
        {"America/Havana", "2024-03-10 05:00:00", {.days = -1}, "2024-03-09 06:00:00", "01:00 back to 01:00"},
        {"America/Havana", "2024-03-09 17:00:00", {.days = 1}, "2024-03-10 16:00:00", "noon stays noon"},
        {"America/Santiago",
         "2024-09-07 04:00:00",
         {.days = 1},
         "2024-09-08 04:00:00",
         "midnight does not exist: 01:00"},
        {"America/Santiago", "2024-04-06 03:00:00", {.days = 1}, "2024-04-07 04:00:00", "over the 25-hour day"},
    };
    for (const Case& c : cases) {
        auto calendar = calendarIn(c.zone);
        const NSDate result = calendar->dateByAddingComponents(c.amount.components(), utcDate(c.from), 0);
        EXPECT_EQ(utcText(result), utcText(utcDate(c.expected))) << c.zone << " from " << c.from << ": " << c.why;
    }
}

// When the target month is too short, the day drops to its last one and does not run over into the
// next month. 31 January 2024 plus 13 months falls in February 2025, hence the 28th. Years follow
// the same rule: 29 February plus one year gives the 28th, plus four years the 29th again.
TEST(NSCalendarTest, MonthArithmeticPinsToTheLastDayOfTheMonth)
{
    struct Case {
        const char* from;  // 12:00 in Berlin
        Amount amount;
        const char* expected;
    };
    // The UTC hour changes between 10:00 and 11:00 because local noon is what stays: 31 March is
    // in summer time, 29 February in winter time.
    const Case cases[] = {
        {"2024-01-31 11:00:00", {.months = 1}, "2024-02-29 11:00:00"},
        {"2023-01-31 11:00:00", {.months = 1}, "2023-02-28 11:00:00"},
        {"2024-03-31 10:00:00", {.months = 1}, "2024-04-30 10:00:00"},
        {"2024-03-31 10:00:00", {.months = -1}, "2024-02-29 11:00:00"},
        {"2024-12-31 11:00:00", {.months = 2}, "2025-02-28 11:00:00"},
        {"2024-01-31 11:00:00", {.months = 13}, "2025-02-28 11:00:00"},
        {"2024-02-29 11:00:00", {.years = 1}, "2025-02-28 11:00:00"},
        {"2024-02-29 11:00:00", {.years = 4}, "2028-02-29 11:00:00"},
        // Months first, then days: 31 January, 29 February, 1 March.
        {"2024-01-31 11:00:00", {.months = 1, .days = 1}, "2024-03-01 11:00:00"},
        {"2024-01-31 11:00:00", {}, "2024-01-31 11:00:00"},
    };
    auto calendar = calendarIn("Europe/Berlin");
    for (const Case& c : cases) {
        const NSDate result = calendar->dateByAddingComponents(c.amount.components(), utcDate(c.from), 0);
        EXPECT_EQ(utcText(result), utcText(utcDate(c.expected))) << "from " << c.from;
    }
}

TEST(NSCalendarTest, AddingKeepsFractionsOfASecond)
{
    auto calendar = calendarIn("Europe/Berlin");
    NSDateComponents oneDay;
    oneDay.setDay(1);
    NSDateComponents oneMonth;
    oneMonth.setMonth(1);
    // A quarter of a second is exact in binary, so rounding cannot blur the result. If the
    // calendar cut the sum to whole seconds, the first difference would be 86399.75 instead of
    // 86400.
    const NSDate from = utcDate("2024-06-01 10:00:00").dateByAddingTimeInterval(0.25);
    EXPECT_DOUBLE_EQ(calendar->dateByAddingComponents(oneDay, from, 0).timeIntervalSinceDate(from), 86400);
    // June has 30 days and Berlin's clocks do not change in it, so the month is 30 * 86400 =
    // 2592000 seconds.
    EXPECT_DOUBLE_EQ(calendar->dateByAddingComponents(oneMonth, from, 0).timeIntervalSinceDate(from), 30 * 86400);
}

// Counts the whole local days that fit between the two instants, which dividing the seconds by
// 86400 would get wrong both ways. Noon on 30 March to noon on the 31st in Berlin is 23 hours and
// counts as 1, while 12:00 on 26 October to 11:30 the next day is 24.5 hours and counts as 0.
TEST(NSCalendarTest, WholeDaysBetweenInstantsCountWallClockDays)
{
    struct Case {
        const char* zone;
        const char* from;  // UTC
        const char* to;  // UTC
        int days;
        const char* why;
    };
    // Backwards, an unfinished day is dropped toward zero: from 07:00 on 16 June to 07:00:01 on
    // the 14th is a second short of two days and gives -1. In New York, one day back from 11:30 on
    // 3 November is 11:30 on the 2nd, which is past the 12:00 aimed at, so that row gives 0.
    const Case cases[] = {
        {"Europe/Berlin", "2024-06-15 07:00:00", "2024-06-15 21:00:00", 0, "same day"},
        {"Europe/Berlin", "2024-06-15 07:00:00", "2024-06-16 07:00:00", 1, "one day to the second"},
        {"Europe/Berlin", "2024-06-15 07:00:00", "2024-06-16 06:59:59", 0, "one second short"},
        {"Europe/Berlin", "2024-06-16 07:00:00", "2024-06-15 07:00:00", -1, "earlier"},
        {"Europe/Berlin", "2024-06-16 07:00:00", "2024-06-15 07:00:01", 0, "earlier, but not a whole day"},
        {"Europe/Berlin", "2024-06-16 07:00:00", "2024-06-14 07:00:01", -1, "earlier, not two whole days"},
        {"Europe/Berlin", "2024-03-30 11:00:00", "2024-03-31 10:00:00", 1, "noon to noon, 23 hours"},
        {"Europe/Berlin", "2024-03-29 23:00:00", "2024-03-31 22:00:00", 2, "day start to day start, 47 hours"},
        {"Europe/Berlin", "2024-10-26 10:00:00", "2024-10-27 10:30:00", 0, "12:00 to 11:30, 24.5 hours"},
        {"America/New_York", "2024-11-02 16:00:00", "2024-11-03 16:30:00", 0, "12:00 to 11:30, 24.5 hours"},
        {"America/New_York", "2024-11-03 16:30:00", "2024-11-02 16:00:00", 0, "11:30 back to 12:00"},
        {"America/New_York", "2024-03-09 05:00:00", "2024-03-16 04:00:00", 7, "a week of day starts"},
        {"America/Havana", "2024-03-09 05:00:00", "2024-03-10 05:00:00", 1, "00:00 to the day starting at 01:00"},
        // The day that starts at 01:00 is not a whole day until 01:00 on the
        // next, so from its start to the next day's start counts none, as the
        // platform counts it.
        {"America/Havana", "2024-03-10 05:00:00", "2024-03-11 04:00:00", 0, "01:00 to 00:00"},
        {"America/Havana", "2024-03-10 05:00:00", "2024-03-11 05:00:00", 1, "01:00 to 01:00"},
        {"UTC", "2024-01-01 00:00:00", "2025-01-01 00:00:00", 366, "a leap year"},
    };
    for (const Case& c : cases) {
        auto calendar = calendarIn(c.zone);
        const NSDateComponents difference = calendar->components(NSDayCalendarUnit, utcDate(c.from), utcDate(c.to), 0);
        // Zero is a count like the others, so a requested unit must be set even for two instants
        // on the same day. The assertion also protects the dereference on the next line.
        ASSERT_TRUE(difference.day()) << c.why;
        EXPECT_EQ(*difference.day(), c.days) << c.zone << ' ' << c.from << " -> " << c.to << ": " << c.why;
        EXPECT_FALSE(difference.month());
    }
}

// The largest unit takes as many whole steps as fit, and the next one counts on from where it
// stopped.
TEST(NSCalendarTest, DifferencesInSeveralUnitsTakeTheLargestFirst)
{
    auto calendar = calendarIn("Europe/Berlin");
    {
        // One month from 31 January is pinned to 29 February, which leaves one day to 1 March.
        const auto d = calendar->components(NSMonthCalendarUnit | NSDayCalendarUnit, utcDate("2024-01-31 11:00:00"),
                                            utcDate("2024-03-01 11:00:00"), 0);
        EXPECT_EQ(d.month(), 1);
        EXPECT_EQ(d.day(), 1);
    }
    {
        // One year leads to 28 February 2024. Another month would pass the 29th, so the month
        // field is set to zero and one day is left.
        const auto d = calendar->components(NSYearCalendarUnit | NSMonthCalendarUnit | NSDayCalendarUnit,
                                            utcDate("2023-02-28 11:00:00"), utcDate("2024-02-29 11:00:00"), 0);
        EXPECT_EQ(d.year(), 1);
        EXPECT_EQ(d.month(), 0);
        EXPECT_EQ(d.day(), 1);
    }
    {
        // Two weeks and a day after 09:00 on 25 March it is 09:00 on 9 April, by then summer time
        // and 07:00 UTC. The hour and a half left until 08:30 UTC counts as one hour.
        const auto d = calendar->components(NSWeekCalendarUnit | NSDayCalendarUnit | NSHourCalendarUnit,
                                            utcDate("2024-03-25 08:00:00"), utcDate("2024-04-09 08:30:00"), 0);
        EXPECT_EQ(d.week(), 2);
        EXPECT_EQ(d.day(), 1);
        EXPECT_EQ(d.hour(), 1);  // 09:00 to 10:30 local
    }
    {
        // Seconds beyond 32 bits saturate rather than wrap.
        const auto d = calendar->components(NSSecondCalendarUnit, NSDate::distantPast(), NSDate::distantFuture(), 0);
        // distantFuture alone lies 63113904000 seconds after the reference date, while a 32-bit
        // int ends at 2147483647.
        EXPECT_EQ(d.second(), INT_MAX);
    }
}

TEST(NSCalendarTest, ComponentsOfAnInstant)
{
    struct Case {
        const char* locale;
        const char* zone;
        const char* instant;
        int year, month, day, hour, minute, second, weekday, week;
    };
    // Weekdays count from 1 for Sunday in both locales, though the German week begins on Monday.
    // Week numbers do follow the locale: Sunday 3 January 2021 still belongs to week 53 in Germany
    // but opens week 2 in the United States, where 1 January is always in week 1. The year field
    // ignores this, so 30 December 2024 has year 2024 and week 1.
    const Case cases[] = {
        {"de_DE", "Europe/Berlin", "2024-03-31 01:00:00", 2024, 3, 31, 3, 0, 0, 1, 13},
        {"en_US", "America/New_York", "2024-12-31 23:30:15", 2024, 12, 31, 18, 30, 15, 3, 1},
        {"de_DE", "Europe/Berlin", "2024-12-30 12:00:00", 2024, 12, 30, 13, 0, 0, 2, 1},
        {"de_DE", "UTC", "2021-01-03 12:00:00", 2021, 1, 3, 12, 0, 0, 1, 53},
        {"en_US", "UTC", "2021-01-03 12:00:00", 2021, 1, 3, 12, 0, 0, 1, 2},
        {"en_US", "Asia/Kathmandu", "2024-06-01 00:00:00", 2024, 6, 1, 5, 45, 0, 7, 22},
    };
    const unsigned all = NSYearCalendarUnit | NSMonthCalendarUnit | NSDayCalendarUnit | NSHourCalendarUnit |
                         NSMinuteCalendarUnit | NSSecondCalendarUnit | NSWeekdayCalendarUnit | NSWeekCalendarUnit;
    for (const Case& c : cases) {
        CurrentLocaleGuard locale(c.locale);
        auto calendar = calendarIn(c.zone);
        const NSDateComponents f = calendar->components(all, utcDate(c.instant));
        // An unset field never equals a number, so these comparisons also show that each requested
        // field was filled.
        EXPECT_EQ(f.year(), c.year) << c.instant;
        EXPECT_EQ(f.month(), c.month) << c.instant;
        EXPECT_EQ(f.day(), c.day) << c.instant;
        EXPECT_EQ(f.hour(), c.hour) << c.instant;
        EXPECT_EQ(f.minute(), c.minute) << c.instant;
        EXPECT_EQ(f.second(), c.second) << c.instant;
        EXPECT_EQ(f.weekday(), c.weekday) << c.instant;
        EXPECT_EQ(f.week(), c.week) << c.locale << ' ' << c.instant;
    }
    auto calendar = calendarIn("UTC");
    const NSDateComponents onlyDay = calendar->components(NSDayCalendarUnit, utcDate("2024-06-01 00:00:00"));
    EXPECT_EQ(onlyDay.day(), 1);
    EXPECT_FALSE(onlyDay.year());
    // The instant is midnight, so an hour filled in by mistake would hold 0. Testing for unset
    // rather than for zero is what catches that.
    EXPECT_FALSE(onlyDay.hour());
}

// A skipped time is read with the offset from before the change: 02:30 on 31 March in Berlin,
// taken as UTC+1, is 01:30 UTC, which the clock shows as 03:30. A repeated time takes the earlier
// instant, so 02:30 on 27 October is 00:30 UTC, still in summer time.
TEST(NSCalendarTest, DateFromComponentsMovesSkippedTimesForwardAndTakesTheFirstRepeat)
{
    struct Case {
        const char* zone;
        std::optional<int> year, month, day, hour, minute;
        const char* expected;  // UTC
        const char* why;
    };
    // Fields out of range carry over instead of failing. Day 0 of March is 29 February, whose
    // midnight in Berlin is 23:00 UTC on the 28th, and hour 25 of 1 January is 01:00 on the 2nd,
    // or 00:00 UTC.
    const Case cases[] = {
        {"Europe/Berlin", 2024, 6, 15, 9, 0, "2024-06-15 07:00:00", "plain"},
        {"Europe/Berlin", 2024, 3, 31, 2, 30, "2024-03-31 01:30:00", "skipped: 03:30"},
        {"Europe/Berlin", 2024, 10, 27, 2, 30, "2024-10-27 00:30:00", "repeated: summer time"},
        {"America/New_York", 2024, 11, 3, 1, 30, "2024-11-03 05:30:00", "repeated: EDT"},
        {"America/New_York", 2024, 3, 10, 2, 15, "2024-03-10 07:15:00", "skipped: 03:15"},
        {"America/Havana", 2024, 3, 10, 0, 0, "2024-03-10 05:00:00", "skipped midnight: 01:00"},
        {"America/Havana", 2024, 3, 10, 0, 30, "2024-03-10 05:30:00", "skipped: 01:30"},
        {"America/Santiago", 2024, 4, 6, 23, 30, "2024-04-07 02:30:00", "repeated before midnight: the first"},
        {"Europe/Berlin", 2024, 3, 0, 0, 0, "2024-02-28 23:00:00", "day 0 is the last of the month before"},
        {"Europe/Berlin", 2024, 1, 1, 25, 0, "2024-01-02 00:00:00", "hour 25 is 01:00 the next day"},
        {"UTC", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "2001-01-01 00:00:00",
         "defaults"},
    };
    for (const Case& c : cases) {
        auto calendar = calendarIn(c.zone);
        NSDateComponents fields;
        // A missing field must stay unset and not be passed as 0, because 0 has a meaning of its
        // own, as the row with day 0 shows, while an unset field takes its default.
        if (c.year)
            fields.setYear(*c.year);
        if (c.month)
            fields.setMonth(*c.month);
        if (c.day)
            fields.setDay(*c.day);
        if (c.hour)
            fields.setHour(*c.hour);
        if (c.minute)
            fields.setMinute(*c.minute);
        EXPECT_EQ(utcText(calendar->dateFromComponents(fields)), utcText(utcDate(c.expected)))
            << c.zone << ": " << c.why;
    }
}

TEST(NSCalendarTest, CurrentCalendarIsInTheLocalZoneAndOwnsItsZone)
{
    // Has to be in place before the calendars are made, and to last until the end, where the null
    // zone is resolved against it.
    LocalTimeZoneGuard local("America/Havana");
    auto first = NSCalendar::currentCalendar();
    auto second = NSCalendar::currentCalendar();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->timeZone()->name(), "America/Havana");
    // If the two calendars shared one zone, this would move the second to Tokyo as well.
    first->setTimeZone(NSTimeZone::timeZoneWithName("Asia/Tokyo"));
    EXPECT_EQ(second->timeZone()->name(), "America/Havana");

    NSDate start;
    // 12:00 UTC is 21:00 in Tokyo and 08:00 in Havana, both on 10 March. Tokyo's day began at
    // 00:00, which is 15:00 UTC the day before, and Havana's at 01:00, which is 05:00 UTC.
    ASSERT_TRUE(first->rangeOfUnit(NSDayCalendarUnit, &start, nullptr, utcDate("2024-03-10 12:00:00")));
    EXPECT_EQ(utcText(start), "2024-03-09 15:00:00 +0000");  // Tokyo's 10 March
    ASSERT_TRUE(second->rangeOfUnit(NSDayCalendarUnit, &start, nullptr, utcDate("2024-03-10 12:00:00")));
    EXPECT_EQ(utcText(start), "2024-03-10 05:00:00 +0000");

    first->setTimeZone(nullptr);  // back to the device's
    EXPECT_EQ(first->timeZone()->name(), "America/Havana");
}

TEST(NSCalendarTest, FixedOffsetZones)
{
    // -19800 seconds is five and a half hours behind UTC. There 03:00 UTC on 1 June is 21:30 on 31
    // May, a day that began at 05:30 UTC.
    NSCalendar calendar(NSTimeZone::timeZoneForSecondsFromGMT(-19800));
    NSDate start;
    double length = 0;
    ASSERT_TRUE(calendar.rangeOfUnit(NSDayCalendarUnit, &start, &length, utcDate("2024-06-01 03:00:00")));
    EXPECT_EQ(utcText(start), "2024-05-31 05:30:00 +0000");
    EXPECT_EQ(length, 86400);
}

}  // namespace

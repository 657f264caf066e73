/*
 * Checks that an instant, held as seconds since the start of 2001 UTC, prints, compares, subtracts
 * and converts to Unix time correctly, and that the current time comes from the run loop's clock.
 * Expected values are plain numbers or texts, so no calendar is involved.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <foundation/NSDate.h>
#include <foundation/NSRunLoop.h>

#include "support/UtcDate.h"

namespace {

TEST(NSDateTest, DescriptionIsTheInstantInUtc)
{
    struct Case {
        double sinceReferenceDate;
        const char* description;
    };
    // The pair around 730857600 tests the leap day: that is 8459 days of 86400 seconds, 8400 to
    // the start of 2024 and 59 more to 29 February.
    const Case cases[] = {
        {0, "2001-01-01 00:00:00 +0000"},
        {819277200, "2026-12-18 09:00:00 +0000"},
        {-0.5, "2000-12-31 23:59:59 +0000"},  // rounds down, not toward zero
        {-978307200, "1970-01-01 00:00:00 +0000"},
        {730857600 - 1, "2024-02-28 23:59:59 +0000"},
        {730857600, "2024-02-29 00:00:00 +0000"},
        {59.999, "2001-01-01 00:00:59 +0000"},
        {63113904000.0, "4001-01-01 00:00:00 +0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSDate::dateWithTimeIntervalSinceReferenceDate(c.sinceReferenceDate).description(), c.description)
            << c.sinceReferenceDate;
}

// NaN and infinity have no date, so a fixed text stands in for one.
TEST(NSDateTest, DescriptionOfNonFiniteInstantsDoesNotPretend)
{
    EXPECT_EQ(NSDate::dateWithTimeIntervalSinceReferenceDate(NAN).description(), "(invalid date)");
    EXPECT_EQ(NSDate::dateWithTimeIntervalSinceReferenceDate(INFINITY).description(), "(invalid date)");
}

TEST(NSDateTest, DistantDatesAreThePlatformsAndBracketEverything)
{
    EXPECT_EQ(NSDate::distantFuture().timeIntervalSinceReferenceDate(), 63113904000.0);
    EXPECT_EQ(NSDate::distantFuture().description(), "4001-01-01 00:00:00 +0000");
    EXPECT_LT(NSDate::distantPast(), utcDate("1900-01-01 00:00:00"));
    EXPECT_GT(NSDate::distantFuture(), utcDate("2999-12-31 23:59:59"));
}

TEST(NSDateTest, CompareAndIntervals)
{
    const NSDate earlier = NSDate::dateWithTimeIntervalSinceReferenceDate(100);
    // A quarter is exact in binary, so the differences below carry no rounding error.
    const NSDate later = earlier.dateByAddingTimeInterval(0.25);
    EXPECT_EQ(earlier.compare(later), NSOrderedAscending);
    EXPECT_EQ(later.compare(earlier), NSOrderedDescending);
    EXPECT_EQ(earlier.compare(NSDate::dateWithTimeIntervalSinceReferenceDate(100)), NSOrderedSame);
    EXPECT_DOUBLE_EQ(later.timeIntervalSinceDate(earlier), 0.25);
    EXPECT_DOUBLE_EQ(earlier.timeIntervalSinceDate(later), -0.25);
}

TEST(NSDateTest, UnixTimeIsOffsetByTheReferenceDate)
{
    const NSDate date = NSDate::dateWithTimeIntervalSince1970(NSTimeIntervalSince1970 + 12.5);
    EXPECT_DOUBLE_EQ(date.timeIntervalSinceReferenceDate(), 12.5);
    EXPECT_DOUBLE_EQ(date.timeIntervalSince1970(), NSTimeIntervalSince1970 + 12.5);
    EXPECT_EQ(utcDate("2001-01-01 00:00:00"), NSDate::dateWithTimeIntervalSinceReferenceDate(0));
}

TEST(NSDateTest, NowReadsTheRunLoopsClock)
{
    {
        const NSDate simulated = utcDate("2026-12-18 09:00:00");
        // The inner block ends the simulated time, so that the checks after it see the real clock
        // again.
        SimulatedClockGuard clock(simulated);
        EXPECT_EQ(NSDate::date(), simulated);
    }
    const double realUnixNow = static_cast<double>(std::time(nullptr));
    // std::time gives whole seconds and is read first, so the date may be up to a second ahead,
    // plus the time between the two calls.
    EXPECT_NEAR(NSDate::date().timeIntervalSince1970(), realUnixNow, 2.0);
}

}  // namespace

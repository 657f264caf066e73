/*
 * Checks how a calendar record sorts, how it decides that it is in progress, and how far a copy is
 * independent of its original. The records come from one helper that places start and end relative
 * to a fixed instant, so the tables of cases read as offsets in seconds. The test of the current
 * event pins the clock to that same instant, which makes an offset of 0 mean now.
 */
#include <gtest/gtest.h>

#include <foundation/NSRunLoop.h>

#include "plugin/data/CalendarEvent.h"

namespace {

using dayvane::CalendarEvent;

const NSDate kNow = NSDate::dateWithTimeIntervalSinceReferenceDate(800000000);

// Negative offsets lie before kNow: record(0, -60, 60) is a timed event that began a minute before
// it and ends a minute after. The flag stays an int so that a case can store -3.
CalendarEvent record(int allDay, double startOffset, double endOffset)
{
    CalendarEvent event;
    event.setAllDay(allDay);
    event.setStartDate(kNow.dateByAddingTimeInterval(startOffset));
    event.setEndDate(kNow.dateByAddingTimeInterval(endOffset));
    return event;
}

struct CompareCase {
    const char* why;
    CalendarEvent receiver, other;
    NSComparisonResult expected;
};

TEST(CalendarEventTest, CompareOrdersAllDayFirstThenByStart)
{
    const CompareCase cases[] = {
        {"all-day with all-day, whatever the dates", record(1, 0, 10), record(1, -500, 10), NSOrderedSame},
        {"all-day before timed", record(1, 500, 600), record(0, -500, 10), NSOrderedAscending},
        {"timed after all-day", record(0, -500, 10), record(1, 500, 600), NSOrderedDescending},
        {"any non-zero flag is all-day", record(-3, 500, 600), record(0, 0, 10), NSOrderedAscending},
        {"earlier start first", record(0, 0, 10), record(0, 60, 70), NSOrderedAscending},
        {"later start last", record(0, 60, 70), record(0, 0, 10), NSOrderedDescending},
        {"same start, whatever the end", record(0, 0, 10), record(0, 0, 99), NSOrderedSame},
    };
    for (const CompareCase& c : cases)
        EXPECT_EQ(c.receiver.compare(c.other), c.expected) << c.why;
}

TEST(CalendarEventTest, CurrentIsATimedRecordStrictlyAroundNow)
{
    // The offsets in the table only mean before and after now while the clock stands at kNow.
    SimulatedClockGuard clock(kNow);
    struct {
        const char* why;
        CalendarEvent event;
        bool current;
    } const cases[] = {
        {"in progress", record(0, -60, 60), true},
        {"starts now", record(0, 0, 60), false},
        {"ends now", record(0, -60, 0), false},
        {"later", record(0, 60, 120), false},
        {"all-day around now", record(1, -60, 60), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.event.current(), c.current) << c.why;

    // The clock is read at each call.
    CalendarEvent soon = record(0, 60, 120);
    // Moves now to kNow + 90, between this record's start at 60 and its end at 120. The same
    // offsets were not current at kNow, so a result remembered from earlier would fail here.
    NSRunLoop::mainRunLoop().runUntilDate(kNow.dateByAddingTimeInterval(90));
    EXPECT_TRUE(soon.current());
}

TEST(CalendarEventTest, CopySharesOnlyTheColour)
{
    CalendarEvent original = record(1, 0, 60);
    original.setSummary("Review");
    original.setLocation("Room 4");
    original.setDotColor(UIColor::colorWithRed(1, 0, 0, 1));
    std::shared_ptr<CalendarEvent> copy = original.copyWithZone();
    // Changed only after copying: a copy that shared its text with the original would now read
    // "changed".
    original.setSummary("changed");
    EXPECT_EQ(copy->summary(), "Review");
    EXPECT_EQ(copy->location(), "Room 4");
    EXPECT_EQ(copy->startDate(), kNow);
    EXPECT_EQ(copy->endDate(), kNow.dateByAddingTimeInterval(60));
    EXPECT_EQ(copy->allDay(), 1);
    EXPECT_EQ(copy->dotColor(), original.dotColor());
}

}  // namespace

/*
 * Checks how CalendarData orders calendars by name: each table row builds two calendars from its
 * names, compares the first with the second and expects the listed result.
 */
#include <string>

#include <gtest/gtest.h>

#include "settings-bundle/CalendarData.h"

namespace {

using dayvane::CalendarData;

TEST(CalendarDataTest, ComparesNamesByCharacterValue)
{
    const struct {
        const char* a;
        const char* b;
        NSComparisonResult order;
    } cases[] = {
        {"Home", "Work", NSOrderedAscending},
        {"Work", "Home", NSOrderedDescending},
        {"Work", "Work", NSOrderedSame},
        {"Work", "work", NSOrderedAscending},  // a capital first
        {"Zoo", "apple", NSOrderedAscending},
        {"Work", "Work 2", NSOrderedAscending},
        {"", "A", NSOrderedAscending},
        {"Zahnarzt", "Ärzte", NSOrderedAscending},  // U+00C4 after every ASCII letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // The first name is the receiver, so "Home" against "Work" must give ascending; swapping
        // the two sides would turn that into descending.
        EXPECT_EQ(CalendarData::calendarDataWithName(c.a, nullptr)
                      ->compare(*CalendarData::calendarDataWithName(c.b, nullptr)),
                  c.order);
    }
}

}  // namespace

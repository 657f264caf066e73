/*
 * Checks nextRefreshMoment() against a table of days and clock times, without a view, a timer or
 * calendar files. FindsTheMoment turns a SearchCase into the two things the search reads, the
 * events by day and the ordered day keys, and compares the result with the expected moment or with
 * none. Together the cases fix the rule: days are taken in order, the first day that yields a
 * moment ends the search, and the earliest moment of that day wins. A coming start counts at its
 * own time, and the end of a running event one second later.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CalendarViewFixture.h"
#include "plugin/view/NextRefreshSearch.h"

namespace {

using dayvane::CalendarDB;
using dayvane::CalendarEvent;

// Start and end are UTC texts such as "2026-12-18 10:00:00".
struct Record {
    const char* start;
    const char* end;
    bool allDay = false;
};

struct Day {
    // The date alone, as in "2026-12-18"; the test appends midnight to make the key.
    const char* key;
    std::vector<Record> records;
    bool removedByCap = false;  // listed in eventKeys only
};

struct SearchCase {
    const char* name;
    const char* now;
    bool showCurrentEvent;
    std::vector<Day> days;
    // Without a value, the search must find nothing to wait for.
    std::optional<const char*> expected;
};

// gtest finds this by the argument's type, so it has to stay in the namespace of SearchCase. A
// failure then shows the case's name and not a dump of its bytes.
void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

class NextRefreshSearchTest : public testing::TestWithParam<SearchCase> {};

TEST_P(NextRefreshSearchTest, FindsTheMoment)
{
    const SearchCase& c = GetParam();
    CalendarDB::EventMap events;
    std::vector<NSDate> keys;
    for (const Day& day : c.days) {
        NSDate key = utcDate(std::string(day.key) + " 00:00:00");
        // The key is added before the cap is looked at. A removed day is thus in `keys` but has no
        // entry in `events`, and the search has to pass over it.
        keys.push_back(key);
        if (day.removedByCap)
            continue;
        for (const Record& r : day.records) {
            auto record = std::make_shared<CalendarEvent>();
            record->setStartDate(utcDate(r.start));
            record->setEndDate(utcDate(r.end));
            record->setAllDay(r.allDay ? 1 : 0);
            events[key].push_back(record);
        }
    }
    std::optional<NSDate> moment = dayvane::nextRefreshMoment(events, keys, utcDate(c.now), c.showCurrentEvent);
    // The failure message reads through `moment`, which works because gtest evaluates it only when
    // the expectation fails, that is, when there is a value.
    if (!c.expected) {
        EXPECT_FALSE(moment) << moment->description();
        return;
    }
    ASSERT_TRUE(moment);
    // Comparing the descriptions makes a failure show two readable dates.
    EXPECT_EQ(moment->description(), utcDate(*c.expected).description());
}

// Some cases in numbers. An all-day event ending at 23:59:59 gives 00:00:00 of the next day, even
// with current events off. In AllDayEndThenEarlierStart the start at 15:00 lies before that and
// wins. In ADayWithAMomentEndsTheSearch the 18th yields 2026-12-20 00:00:00, so the earlier start
// at 09:00 on the 19th is not looked at. In RunningSinceYesterdayGoesOnToToday the 17th yields
// nothing with current events off, and the search goes on to 12:00 on the 18th.
const std::vector<SearchCase> kCases{
    {"NextStartEndsTheSearch",
     "2026-12-18 09:00:00",
     true,
     {{"2026-12-18", {{"2026-12-18 10:00:00", "2026-12-18 11:00:00"}, {"2026-12-18 12:00:00", "2026-12-18 13:00:00"}}}},
     "2026-12-18 10:00:00"},
    {"RunningEventEndsFirst",
     "2026-12-18 10:00:00",
     true,
     {{"2026-12-18", {{"2026-12-18 10:00:00", "2026-12-18 11:00:00"}, {"2026-12-18 12:00:00", "2026-12-18 13:00:00"}}}},
     "2026-12-18 11:00:01"},
    {"RunningEventIgnoredWithoutCurrentEvents",
     "2026-12-18 10:00:00",
     false,
     {{"2026-12-18", {{"2026-12-18 10:00:00", "2026-12-18 11:00:00"}, {"2026-12-18 12:00:00", "2026-12-18 13:00:00"}}}},
     "2026-12-18 12:00:00"},
    {"AllDayEndThenEarlierStart",
     "2026-12-18 09:00:00",
     true,
     {{"2026-12-18",
       {{"2026-12-18 00:00:00", "2026-12-18 23:59:59", true}, {"2026-12-18 15:00:00", "2026-12-18 16:00:00"}}}},
     "2026-12-18 15:00:00"},
    {"OnlyAllDayWithoutCurrentEvents",
     "2026-12-18 09:00:00",
     false,
     {{"2026-12-18", {{"2026-12-18 00:00:00", "2026-12-18 23:59:59", true}}}},
     "2026-12-19 00:00:00"},
    {"EarliestOfRunningEnds",
     "2026-12-18 09:00:00",
     true,
     {{"2026-12-18", {{"2026-12-18 08:00:00", "2026-12-18 11:00:00"}, {"2026-12-18 08:30:00", "2026-12-18 09:30:00"}}},
      {"2026-12-19", {{"2026-12-19 08:00:00", "2026-12-19 09:00:00"}}}},
     "2026-12-18 09:30:01"},
    {"ADayWithAMomentEndsTheSearch",
     "2026-12-18 09:00:00",
     true,
     {{"2026-12-18", {{"2026-12-18 00:00:00", "2026-12-19 23:59:59", true}}},
      {"2026-12-19",
       {{"2026-12-19 00:00:00", "2026-12-19 23:59:59", true}, {"2026-12-19 09:00:00", "2026-12-19 10:00:00"}}}},
     "2026-12-20 00:00:00"},
    {"AStartExactlyNowHasBegun",
     "2026-12-18 10:00:00",
     false,
     {{"2026-12-18", {{"2026-12-18 10:00:00", "2026-12-18 11:00:00"}}}},
     std::nullopt},
    {"AStartExactlyNowRunsWithCurrentEvents",
     "2026-12-18 10:00:00",
     true,
     {{"2026-12-18", {{"2026-12-18 10:00:00", "2026-12-18 11:00:00"}}}},
     "2026-12-18 11:00:01"},
    {"DaysRemovedByTheCapArePassedOver",
     "2026-12-18 09:00:00",
     true,
     {{"2026-12-17", {}, true},
      {"2026-12-18", {{"2026-12-18 12:00:00", "2026-12-18 13:00:00"}}},
      {"2026-12-19", {}, true}},
     "2026-12-18 12:00:00"},
    {"RunningSinceYesterdayGoesOnToToday",
     "2026-12-18 09:00:00",
     false,
     {{"2026-12-17", {{"2026-12-17 22:00:00", "2026-12-18 10:00:00"}}},
      {"2026-12-18", {{"2026-12-18 12:00:00", "2026-12-18 13:00:00"}}}},
     "2026-12-18 12:00:00"},
    {"NothingLeftToWaitFor",
     "2026-12-18 09:00:00",
     false,
     {{"2026-12-18", {{"2026-12-18 08:00:00", "2026-12-18 09:00:00"}}}},
     std::nullopt},
    {"EndingExactlyNowIsOver",
     "2026-12-18 09:00:00",
     true,
     {{"2026-12-18", {{"2026-12-18 08:00:00", "2026-12-18 09:00:00"}}}},
     std::nullopt},
    {"NoDays", "2026-12-18 09:00:00", true, {}, std::nullopt},
};

// The case name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, NextRefreshSearchTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

}  // namespace

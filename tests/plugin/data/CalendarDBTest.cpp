/*
 * Runs the calendar database against a throwaway device root: calendar files and property lists
 * are written to a temporary directory, the clock and time zone are pinned, and the resulting days
 * are compared as text. Files have to be in place before refreshed() builds the settings, the
 * store and the database, since that call also does the first refresh. Days are keyed by the
 * instant at which they begin in the viewed time zone but printed in UTC, which explains keys such
 * as 04:00. Later cases refresh an existing database again to check what is remembered between
 * refreshes and what stays untouched on disk.
 */
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <eventkit/EKEventStore.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimeZone.h>
#include <foundation/PropertyListFile.h>

#include "plugin/data/CalendarDB.h"
#include "plugin/settings/CalendarSettings.h"
#include "support/ICalendarText.h"
#include "support/TemporaryDirectory.h"
#include "support/UtcDate.h"

namespace {

using dayvane::CalendarDB;
using dayvane::CalendarEvent;
using dayvane::CalendarSettings;

// These are paths as the device sees them; the root guard maps them into the temporary directory.
// Tests that inspect the raw file join the same path to root.path() instead.
constexpr const char* kPreferences = "/User/Library/Preferences/com.brindlework.Dayvane.plist";
constexpr const char* kMobilecal = "/User/Library/Preferences/com.apple.mobilecal.plist";
// Must match the logged line exactly, because one test compares the whole captured log with it.
constexpr const char* kNoVisibleCalendars = "CalendarDB - No visible calendars available in db - selecting all";

// A Wednesday; the device's zone is UTC unless a case says otherwise.
const NSDate kNow = utcDate("2026-03-11 10:00:00");

using Event = ICalendarEvent;

// Gives each test its own directory, clock and zone. Nothing is loaded until a test calls
// refreshed() or builds a database itself.
class CalendarDBTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(root.path() / "User/Library/Preferences"); }

    // Writing to a file name already in use replaces that calendar, which the loop over time zones
    // relies on.
    void writeCalendar(const std::string& file, const std::string& name, const std::vector<Event>& events,
                       const std::string& color = "")
    {
        root.write("User/Library/Calendars/" + file, iCalendarText(name, events, color));
    }
    void writePreferences(const NSDictionary& preferences)
    {
        // A fatal assertion in a helper leaves the helper alone: the failure is recorded, but the
        // calling test carries on. Each call replaces the whole file, so keys from an earlier call
        // are gone.
        ASSERT_TRUE(PropertyListFile::writeToFile(preferences, kPreferences, true));
    }
    void writeMobilecal(const NSDictionary& preferences)
    {
        ASSERT_TRUE(PropertyListFile::writeToFile(preferences, kMobilecal, true));
    }
    // Reads the file afresh, so it shows what was really stored and not what a settings object
    // holds in memory.
    std::optional<NSDictionary> preferencesOnDisk() const
    {
        return PropertyListFile::dictionaryWithContentsOfFile(kPreferences);
    }

    // Builds everything anew, so preferences written just before are picked up. The reference is
    // good until the next call, which destroys the database it points to.
    CalendarDB& refreshed()
    {
        settings = std::make_shared<CalendarSettings>();
        store = std::make_shared<EKEventStore>();
        database = std::make_unique<CalendarDB>(settings, store);
        database->refresh();
        return *database;
    }

    // "2026-03-10 00:00 Late shift | 2026-03-11 00:00 Lunch, Review": the
    // days as consumers take them (count of events, keys from eventKeys).
    static std::string listing(const CalendarDB& db)
    {
        std::string text;
        // Counts by events() and not by eventKeys(), because a capped list may have more keys than
        // days: with a cap of 3 there is one day of events beside three keys.
        for (std::size_t i = 0; i < db.events().size(); ++i) {
            if (i >= db.eventKeys().size())
                return text + " [eventKeys too short]";
            // Mismatches between the two containers are written into the text, so the caller's
            // comparison fails and shows the place.
            NSDate key = db.eventKeys()[i];
            auto day = db.events().find(key);
            if (day == db.events().end())
                return text + " [" + key.description() + " not in events]";
            // Sixteen characters keep the date, hour and minute, as in "2026-03-10 00:00", and
            // drop the rest.
            text += (i ? " | " : "") + key.description().substr(0, 16);
            for (std::size_t j = 0; j < day->second.size(); ++j)
                text += (j ? ", " : " ") + day->second[j]->summary();
        }
        return text;
    }

    // Null stands both for a day that is missing and for a day with several events, so check the
    // result before using it. The key is built as midnight UTC, which fits tests that view the
    // calendar in UTC.
    std::shared_ptr<CalendarEvent> only(const CalendarDB& db, const std::string& day)
    {
        auto found = db.events().find(utcDate(day + " 00:00:00"));
        if (found == db.events().end() || found->second.size() != 1)
            return nullptr;
        return found->second.front();
    }

    // Members are destroyed in reverse order, so the database and store go first, then the guards,
    // and the directory last. Keep the directory above the guard that points into it.
    TemporaryDirectory root;
    DeviceRootGuard rootGuard{root.path()};
    LocalTimeZoneGuard zoneGuard{"UTC"};
    SimulatedClockGuard clock{kNow};
    std::shared_ptr<CalendarSettings> settings;
    std::shared_ptr<EKEventStore> store;
    std::unique_ptr<CalendarDB> database;
};

// Three days of 3, 4 and 2 timed events.
const std::vector<Event> kNineEvents{
    {"a1", "20260311T110000Z", "20260311T113000Z"}, {"a2", "20260311T120000Z", "20260311T123000Z"},
    {"a3", "20260311T130000Z", "20260311T133000Z"}, {"b1", "20260312T090000Z", "20260312T093000Z"},
    {"b2", "20260312T100000Z", "20260312T103000Z"}, {"b3", "20260312T110000Z", "20260312T113000Z"},
    {"b4", "20260312T120000Z", "20260312T123000Z"}, {"c1", "20260313T090000Z", "20260313T093000Z"},
    {"c2", "20260313T100000Z", "20260313T103000Z"},
};
constexpr const char* kAllNine =
    "2026-03-11 00:00 a1, a2, a3 | 2026-03-12 00:00 b1, b2, b3, b4 | 2026-03-13 00:00 c1, c2";

// The cap counts events across days, not days: 5 takes the 3 of the first day and 2 of the next.
// When it is used up exactly at a day's end, as with 3 or 7, no empty day follows. Zero and
// negative values mean no cap. The keys cover all three days whatever the cap.
TEST_F(CalendarDBTest, TheEntryCapCutsDaysButKeepsTheirKeys)
{
    writeCalendar("work.ics", "Work", kNineEvents);
    struct {
        int cap;
        const char* expected;
    } const cases[] = {
        {5, "2026-03-11 00:00 a1, a2, a3 | 2026-03-12 00:00 b1, b2"},
        {3, "2026-03-11 00:00 a1, a2, a3"},
        {1, "2026-03-11 00:00 a1"},
        {7, "2026-03-11 00:00 a1, a2, a3 | 2026-03-12 00:00 b1, b2, b3, b4"},
        {9, kAllNine},
        {0, kAllNine},
        {-4, kAllNine},
    };
    for (const auto& c : cases) {
        writePreferences({{"maxEntriesDisplayed", c.cap}});
        const CalendarDB& db = refreshed();
        EXPECT_EQ(listing(db), c.expected) << "cap " << c.cap;
        EXPECT_EQ(db.eventKeys(), (std::vector<NSDate>{utcDate("2026-03-11 00:00:00"), utcDate("2026-03-12 00:00:00"),
                                                       utcDate("2026-03-13 00:00:00")}))
            << "cap " << c.cap;
    }
}

// One row of the table below: the stored interval in seconds and the end it must lead to from the
// fixed clock.
struct RangeCase {
    double maxTimeInterval;
    const char* end;  // UTC; empty: the far future
};

class CalendarDBRangeTest : public CalendarDBTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(CalendarDBRangeTest, EndsAfterWholeUnitsFromTheStartOfToday)
{
    writePreferences({{"maxTimeInterval", GetParam().maxTimeInterval}});
    settings = std::make_shared<CalendarSettings>();
    CalendarDB db(settings, std::make_shared<EKEventStore>());
    dayvane::DisplayRange range = db.getDisplayRange();
    // The range starts at the present moment, although its end is counted from the midnight before
    // it.
    EXPECT_EQ(range.start(), kNow);
    // Looks at the first character, which is the terminator when the text is empty.
    NSDate expected = *GetParam().end ? utcDate(GetParam().end) : NSDate::distantFuture();
    EXPECT_EQ(range.end().description(), expected.description());
}

// The fraction is dropped first, so -0.5 counts as 0 while -1.9 still means no limit. Anything
// under two days gives one day. Below 604800 whole days count (604799 gives 6, ending on the
// 17th), then whole weeks (2591999 gives 4, or 28 days, ending on 8 April), and from 2592000
// months of the calendar, one for each 30 days: 5183999 still gives one, 5184000 gives two.
INSTANTIATE_TEST_SUITE_P(
    Intervals, CalendarDBRangeTest,
    testing::Values(RangeCase{-1, ""}, RangeCase{-1.9, ""}, RangeCase{-86400, ""},
                    RangeCase{-0.5, "2026-03-12 00:00:00"}, RangeCase{0, "2026-03-12 00:00:00"},
                    RangeCase{3600, "2026-03-12 00:00:00"}, RangeCase{86399, "2026-03-12 00:00:00"},
                    RangeCase{86400, "2026-03-12 00:00:00"}, RangeCase{172800, "2026-03-13 00:00:00"},
                    RangeCase{604799, "2026-03-17 00:00:00"}, RangeCase{604800, "2026-03-18 00:00:00"},
                    RangeCase{1209600, "2026-03-25 00:00:00"}, RangeCase{2591999, "2026-04-08 00:00:00"},
                    RangeCase{2592000, "2026-04-11 00:00:00"}, RangeCase{5183999, "2026-04-11 00:00:00"},
                    RangeCase{5184000, "2026-05-11 00:00:00"}, RangeCase{31536000, "2027-03-11 00:00:00"}));

// Both limits are lifted, the time by -1 and the count by 0, so an event almost two years ahead
// has to turn up.
TEST_F(CalendarDBTest, NoLimitListsEventsFarAhead)
{
    writePreferences({{"maxTimeInterval", -1}, {"maxEntriesDisplayed", 0}});
    writeCalendar("work.ics", "Work",
                  {{"Soon", "20260311T120000Z", "20260311T130000Z"},
                   {"Next year", "20270601T120000Z", "20270601T130000Z"},
                   {"Later", "20280105T120000Z", "20280105T130000Z"}});
    EXPECT_EQ(listing(refreshed()), "2026-03-11 00:00 Soon | 2027-06-01 00:00 Next year | 2028-01-05 00:00 Later");
}

TEST_F(CalendarDBTest, ARangeThatEndsTomorrowListsTodayOnly)
{
    // An hour is rounded up to a whole day, so the range ends at midnight on the 12th and the
    // event at noon that day falls outside.
    writePreferences({{"maxTimeInterval", 3600}});
    writeCalendar(
        "work.ics", "Work",
        {{"Today", "20260311T120000Z", "20260311T130000Z"}, {"Tomorrow", "20260312T120000Z", "20260312T130000Z"}});
    EXPECT_EQ(listing(refreshed()), "2026-03-11 00:00 Today");
}

TEST_F(CalendarDBTest, AnEventInProgressSinceYesterdayStandsUnderYesterday)
{
    // The clock stands at 10:00. The late shift began at 20:00 the day before and runs until
    // 11:00, so it is kept under the day it started, which puts a key before today. The event that
    // ended at 08:00 is dropped.
    writeCalendar("work.ics", "Work",
                  {{"Ended this morning", "20260311T070000Z", "20260311T080000Z"},
                   {"Late shift", "20260310T200000Z", "20260311T110000Z"},
                   {"Lunch", "20260311T120000Z", "20260311T130000Z"},
                   {"Today", "20260311", "20260312"}});
    EXPECT_EQ(listing(refreshed()), "2026-03-10 00:00 Late shift | 2026-03-11 00:00 Today, Lunch");
}

TEST_F(CalendarDBTest, WithoutCurrentEventsOnlyTimedEventsInProgressAreLeftOut)
{
    writePreferences({{"showCurrentEvent", false}});
    // At 10:00 the standup is running and goes, while the event at 10:01 has not begun and stays.
    // The holiday is also under way, but being all day it is exempt.
    writeCalendar("work.ics", "Work",
                  {{"Standup", "20260311T090000Z", "20260311T110000Z"},
                   {"In a minute", "20260311T100100Z", "20260311T110000Z"},
                   {"Holiday", "20260311", "20260312"}});
    EXPECT_EQ(listing(refreshed()), "2026-03-11 00:00 Holiday, In a minute");
}

TEST_F(CalendarDBTest, AnAllDayEventBegunEarlierStartsTodayAndIsSharedBetweenDays)
{
    // The end date of an all-day event is exclusive, so this trip covers the 8th to the 12th. Two
    // of those days are left from today on.
    writeCalendar("work.ics", "Work", {{"Trip", "20260308", "20260313"}});
    const CalendarDB& db = refreshed();
    EXPECT_EQ(listing(db), "2026-03-11 00:00 Trip | 2026-03-12 00:00 Trip");
    std::shared_ptr<CalendarEvent> today = only(db, "2026-03-11");
    ASSERT_NE(today, nullptr);
    // Compares pointers: both days hold one record, so its dates describe the clipped event as a
    // whole and not the single day it is listed under.
    EXPECT_EQ(today, only(db, "2026-03-12"));
    EXPECT_EQ(today->startDate(), utcDate("2026-03-11 00:00:00"));
    // The last second of the 12th, since the stored end is inclusive where the calendar file's is
    // not.
    EXPECT_EQ(today->endDate(), utcDate("2026-03-12 23:59:59"));
}

TEST_F(CalendarDBTest, AnAllDayEventRunningPastTheRangeEndsOnItsLastDay)
{
    // The event covers ten days, the 16th to the 25th. No preferences are written, so the default
    // range applies, and it takes in all-day events up to the 18th.
    writeCalendar("work.ics", "Work", {{"Conference", "20260316", "20260326"}});
    const CalendarDB& db = refreshed();
    EXPECT_EQ(listing(db), "2026-03-16 00:00 Conference | 2026-03-17 00:00 Conference | 2026-03-18 00:00 Conference");
    std::shared_ptr<CalendarEvent> record = only(db, "2026-03-16");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->startDate(), utcDate("2026-03-16 00:00:00"));
    EXPECT_EQ(record->endDate(), utcDate("2026-03-18 23:59:59"));
}

TEST_F(CalendarDBTest, AllDayEventsComeFirstThenTimedByStart)
{
    writeCalendar("work.ics", "Work",
                  {{"Late", "20260312T150000Z", "20260312T160000Z"},
                   {"Early", "20260312T090000Z", "20260312T100000Z"},
                   {"Holiday A", "20260312", "20260313"}});
    writeCalendar("home.ics", "Home",
                  {{"Holiday B", "20260312", "20260313"}, {"Noon", "20260312T120000Z", "20260312T130000Z"}});
    const CalendarDB& db = refreshed();
    ASSERT_EQ(db.events().size(), 1u);
    const CalendarDB::EventList& day = db.events().begin()->second;
    ASSERT_EQ(day.size(), 5u);
    // The order of two all-day events on one day is left open, so they are compared as a set. The
    // timed ones that follow are mixed from both calendars by start time.
    EXPECT_EQ((std::set<std::string>{day[0]->summary(), day[1]->summary()}),
              (std::set<std::string>{"Holiday A", "Holiday B"}));
    EXPECT_EQ(day[2]->summary(), "Early");
    EXPECT_EQ(day[3]->summary(), "Noon");
    EXPECT_EQ(day[4]->summary(), "Late");
}

TEST_F(CalendarDBTest, RecordsCarryTheEventsFieldsAndTheirCalendarsColour)
{
    writeCalendar("work.ics", "Work",
                  {{"Review", "20260311T120000Z", "20260311T130000Z", "Room 4"},
                   {"Walk", "20260311T140000Z", "20260311T150000Z"}},
                  "#FF0000");
    const CalendarDB& db = refreshed();
    ASSERT_EQ(db.events().size(), 1u);
    const CalendarDB::EventList& day = db.events().begin()->second;
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(day[0]->summary(), "Review");
    EXPECT_EQ(day[0]->location(), "Room 4");
    // An event without a location gives no value at all, which is distinct from an empty string.
    EXPECT_EQ(day[1]->location(), std::nullopt);
    EXPECT_EQ(day[0]->startDate(), utcDate("2026-03-11 12:00:00"));
    EXPECT_EQ(day[0]->endDate(), utcDate("2026-03-11 13:00:00"));
    EXPECT_EQ(day[0]->allDay(), 0);
    // Has to be fatal, because the colour is dereferenced on the next lines.
    ASSERT_NE(day[0]->dotColor(), nullptr);
    EXPECT_FLOAT_EQ(day[0]->dotColor()->red(), 1.0f);
    EXPECT_FLOAT_EQ(day[0]->dotColor()->green(), 0.0f);
}

TEST_F(CalendarDBTest, WithoutAStoredListEveryCalendarIsListedAndNothingWritten)
{
    writeCalendar("home.ics", "Home", {{"Dinner", "20260311T190000Z", "20260311T200000Z"}});
    writeCalendar("work.ics", "Work", {{"Review", "20260311T120000Z", "20260311T130000Z"}});
    LogCapture log;
    EXPECT_EQ(listing(refreshed()), "2026-03-11 00:00 Review, Dinner");
    // Reading the settings and refreshing must not create the preferences file. The message is
    // absent as well: having no stored list is a normal state, unlike a list that matches nothing.
    EXPECT_FALSE(std::filesystem::exists(root.path() / "User/Library/Preferences/com.brindlework.Dayvane.plist"));
    EXPECT_FALSE(log.contains(kNoVisibleCalendars));
}

TEST_F(CalendarDBTest, OnlyTheStoredCalendarsAreListed)
{
    writeCalendar("home.ics", "Home", {{"Dinner", "20260311T190000Z", "20260311T200000Z"}});
    writeCalendar("work.ics", "Work", {{"Review", "20260311T120000Z", "20260311T130000Z"}});
    // The type as a real, as another writer may store it, still matches.
    writePreferences({{"visibleCalendars", NSArray{NSDictionary{{"title", "Home"}, {"type", 0.0}}}}});
    // Takes the raw content, so even a rewrite with equal values but another layout would be
    // noticed.
    const std::string before = readWholeFile(root.path() / "User/Library/Preferences/com.brindlework.Dayvane.plist");
    EXPECT_EQ(listing(refreshed()), "2026-03-11 00:00 Dinner");
    EXPECT_EQ(readWholeFile(root.path() / "User/Library/Preferences/com.brindlework.Dayvane.plist"), before);
}

TEST_F(CalendarDBTest, ACalendarWithoutTitleMatchesOnlyAnIdentifierWithoutTitle)
{
    writeCalendar("untitled.ics", "", {{"Unnamed", "20260311T190000Z", "20260311T200000Z"}});
    writeCalendar("work.ics", "Work", {{"Review", "20260311T120000Z", "20260311T130000Z"}});
    // The identifier has a type but no title key, and it pairs with the calendar whose name is
    // empty. The calendar named Work is left out, and because one calendar matched, the fallback
    // message does not appear.
    writePreferences({{"visibleCalendars", NSArray{NSDictionary{{"type", 0}}}}});
    LogCapture log;
    EXPECT_EQ(listing(refreshed()), "2026-03-11 00:00 Unnamed");
    EXPECT_FALSE(log.contains(kNoVisibleCalendars));
}

// The stored list is the person's choice: a moment without its calendars
// shows them all and writes nothing, said once for each set of calendars.
TEST_F(CalendarDBTest, StoredCalendarsThatAreNotThereShowAllAndStayStored)
{
    writeCalendar("home.ics", "Home", {{"Dinner", "20260311T190000Z", "20260311T200000Z"}});
    writeCalendar("work.ics", "Work", {{"Review", "20260311T120000Z", "20260311T130000Z"}});
    const NSArray chosen{NSDictionary{{"title", "Gone away"}, {"type", 0}}};
    writePreferences({{"showDots", true}, {"visibleCalendars", chosen}});
    const std::string before = readWholeFile(root.path() / "User/Library/Preferences/com.brindlework.Dayvane.plist");
    // The capture starts before the first refresh so that no message slips by. Comparing all of
    // its lines also rules out other output.
    LogCapture log;
    EXPECT_EQ(listing(refreshed()), "2026-03-11 00:00 Review, Dinner");
    EXPECT_EQ(log.lines(), std::vector<std::string>{kNoVisibleCalendars});
    EXPECT_EQ(readWholeFile(root.path() / "User/Library/Preferences/com.brindlework.Dayvane.plist"), before);
    // The settings in memory keep the choice too, so a later save would not replace it with the
    // fallback.
    EXPECT_EQ(settings->visibleCalendars(), chosen);

    // Again, and in the next view's database on the same store: not said again.
    database->refresh();
    // The new database has settings of its own and shares just the store with the first, so what
    // has already been said outlives a single database.
    CalendarDB next(std::make_shared<CalendarSettings>(), store);
    next.refresh();
    EXPECT_EQ(listing(next), "2026-03-11 00:00 Review, Dinner");
    EXPECT_EQ(log.lines().size(), 1U);

    // Another set of calendars is said once more.
    std::filesystem::remove(root.path() / "User/Library/Calendars/work.ics");
    next.refresh();
    EXPECT_EQ(listing(next), "2026-03-11 00:00 Dinner");
    EXPECT_EQ(log.lines().size(), 2U);

    // The chosen calendar back: only it is shown; gone again, said again.
    writeCalendar("away.ics", "Gone away", {{"Trip", "20260311T150000Z", "20260311T160000Z"}});
    next.refresh();
    EXPECT_EQ(listing(next), "2026-03-11 00:00 Trip");
    // This leaves Home alone, the same set the second message was about. It is said again because
    // a refresh that found the chosen calendar came in between.
    std::filesystem::remove(root.path() / "User/Library/Calendars/away.ics");
    next.refresh();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{kNoVisibleCalendars, kNoVisibleCalendars, kNoVisibleCalendars}));
    EXPECT_EQ(readWholeFile(root.path() / "User/Library/Preferences/com.brindlework.Dayvane.plist"), before);
}

TEST_F(CalendarDBTest, AStoreWithoutCalendarsWritesNothing)
{
    const NSArray chosen{NSDictionary{{"title", "Work"}, {"type", 0}}};
    writePreferences({{"visibleCalendars", chosen}});
    LogCapture log;
    const CalendarDB& db = refreshed();
    EXPECT_TRUE(db.events().empty());
    EXPECT_TRUE(db.eventKeys().empty());
    EXPECT_TRUE(log.contains(kNoVisibleCalendars));
    // Compares the whole dictionary, so an added key would fail this as surely as a changed list.
    EXPECT_EQ(preferencesOnDisk(), (NSDictionary{{"visibleCalendars", chosen}}));
}

TEST_F(CalendarDBTest, DayKeysAreMidnightsOfTheViewedTimeZone)
{
    // New York keeps summer time from 8 March 2026: midnight there is 04:00 UTC.
    writeMobilecal({{"ViewedTimeZoneAutomatic", false}, {"ViewedTimeZone", "America/New_York"}});
    // New York is four hours behind UTC here. 02:00 on the 12th is 22:00 on the 11th there, and
    // 05:00 is 01:00 on the 12th, so events of one UTC date fall under two days. The device itself
    // stays on UTC, which shows that the viewed zone decides the keys.
    writeCalendar(
        "work.ics", "Work",
        {{"Evening", "20260312T020000Z", "20260312T030000Z"}, {"Night", "20260312T050000Z", "20260312T060000Z"}});
    EXPECT_EQ(listing(refreshed()), "2026-03-11 04:00 Evening | 2026-03-12 04:00 Night");
}

// In Havana the clock jumps from 00:00 to 01:00 on 10 March 2024 (and in
// Santiago on 8 September 2024): that day begins at 01:00 and is 23 hours
// long, less than a whole day before the next day's start. An all-day
// event over it stands under each of its days once, clipped to the range
// by its days, and a timed event of that day gets that day's key.
TEST_F(CalendarDBTest, ADayThatBeginsAtOneOClockIsADayOfItsOwn)
{
    // Havana's 10 March runs from 05:00 UTC to 04:00 UTC on the 11th. Adding 24 hours to its start
    // gives 05:00, an hour past the next day's key, so days cannot be found by adding seconds. In
    // the cases with 86400 the range ends where the change day begins: the all-day trip still
    // stands under that day, while the timed event later on it is left out.
    const struct {
        const char* name;
        const char* zone;
        const char* now;  // UTC
        double maxTimeInterval;
        std::vector<Event> events;
        const char* expected;  // day keys in UTC
        const char* tripStart;  // the Trip record's dates, clipped, in UTC
        const char* tripEnd;
    } cases[] = {
        {"Havana, the change day inside the week",
         "America/Havana",
         "2024-03-09 15:00:00",
         604800,
         {{"Trip", "20240308", "20240313"},
          {"Lunch", "20240310T160000Z", "20240310T170000Z"},
          {"Night", "20240310T053000Z", "20240310T060000Z"}},
         "2024-03-09 05:00 Trip | 2024-03-10 05:00 Trip, Night, Lunch | 2024-03-11 04:00 Trip | "
         "2024-03-12 04:00 Trip",
         "2024-03-09 05:00:00",
         "2024-03-13 03:59:59"},
        {"Havana, the change day before today",
         "America/Havana",
         "2024-03-11 14:00:00",
         604800,
         {{"Trip", "20240308", "20240313"}, {"Yesterday", "20240310", "20240311"}, {"Fair", "20240310", "20240312"}},
         "2024-03-11 04:00 Trip, Fair | 2024-03-12 04:00 Trip",
         "2024-03-11 04:00:00",
         "2024-03-13 03:59:59"},
        {"Havana, the change day last",
         "America/Havana",
         "2024-03-09 15:00:00",
         86400,
         {{"Trip", "20240308", "20240313"}, {"Lunch", "20240310T160000Z", "20240310T170000Z"}},
         "2024-03-09 05:00 Trip | 2024-03-10 05:00 Trip",
         "2024-03-09 05:00:00",
         "2024-03-11 03:59:59"},
        {"Santiago, the change day before today",
         "America/Santiago",
         "2024-09-09 15:00:00",
         604800,
         {{"Trip", "20240906", "20240911"}},
         "2024-09-09 03:00 Trip | 2024-09-10 03:00 Trip",
         "2024-09-09 03:00:00",
         "2024-09-11 02:59:59"},
        {"Santiago, the change day last",
         "America/Santiago",
         "2024-09-07 15:00:00",
         86400,
         {{"Trip", "20240906", "20240911"}, {"Breakfast", "20240908T120000Z", "20240908T130000Z"}},
         "2024-09-07 04:00 Trip | 2024-09-08 04:00 Trip",
         "2024-09-07 04:00:00",
         "2024-09-09 02:59:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's zone and clock for one round and restores them at its end. The
        // device gets the same zone as the view, so the all-day dates in the file begin on the
        // viewed days.
        LocalTimeZoneGuard zone{c.zone};
        SimulatedClockGuard moment{utcDate(c.now)};
        writeMobilecal({{"ViewedTimeZoneAutomatic", false}, {"ViewedTimeZone", c.zone}});
        // The cap is lifted so that a missing entry can be blamed on the day arithmetic alone.
        writePreferences({{"maxTimeInterval", c.maxTimeInterval}, {"maxEntriesDisplayed", 0}});
        writeCalendar("work.ics", "Work", c.events);
        const CalendarDB& db = refreshed();
        EXPECT_EQ(listing(db), c.expected);
        // Guards the call to begin() on the next line, which must not be dereferenced on an empty
        // map.
        ASSERT_FALSE(db.events().empty());
        // The first key is the earliest day, and all-day events lead each day, so the trip is
        // expected at the front. The check of its summary confirms this before its dates are read.
        const std::shared_ptr<CalendarEvent>& trip = db.events().begin()->second.front();
        ASSERT_EQ(trip->summary(), "Trip");
        EXPECT_EQ(trip->startDate(), utcDate(c.tripStart)) << trip->startDate().description();
        EXPECT_EQ(trip->endDate(), utcDate(c.tripEnd)) << trip->endDate().description();
        // Once a day: the same record stands under each key only once.
        for (const auto& [key, records] : db.events()) {
            // Collects record addresses: if the trip stood twice beside Night there would be 3
            // records but 2 addresses.
            std::set<const CalendarEvent*> distinct;
            for (const auto& record : records)
                distinct.insert(record.get());
            EXPECT_EQ(distinct.size(), records.size()) << key.description();
        }
    }
}

TEST_F(CalendarDBTest, EachDayIsSortedWhateverOrderTheStoreDeliversIn)
{
    // The store delivers by start. In New York the device's all-day event
    // of 12 March begins at 20:00 on the 11th, after that day's afternoon.
    writeMobilecal({{"ViewedTimeZoneAutomatic", false}, {"ViewedTimeZone", "America/New_York"}});
    // The afternoon event starts at 16:00 in New York and is delivered before the holiday, yet the
    // holiday must lead. Midnight to midnight UTC is 20:00 to 20:00 there, so the one-day holiday
    // touches two viewed days and is listed under both.
    writeCalendar("work.ics", "Work",
                  {{"Afternoon", "20260311T200000Z", "20260311T210000Z"},
                   {"Holiday", "20260312", "20260313"},
                   {"Evening", "20260312T020000Z", "20260312T030000Z"}});
    EXPECT_EQ(listing(refreshed()), "2026-03-11 04:00 Holiday, Afternoon, Evening | 2026-03-12 04:00 Holiday");
}

TEST_F(CalendarDBTest, RefreshRefillsTheSameContainers)
{
    writeCalendar("work.ics", "Work", kNineEvents);
    CalendarDB& db = refreshed();
    // Takes the addresses of the containers, since callers may hold on to the references across a
    // refresh. They must stay valid and be emptied before refilling: appending would leave six
    // keys instead of three.
    const CalendarDB::EventMap* events = &db.events();
    const std::vector<NSDate>* keys = &db.eventKeys();
    db.refresh();
    EXPECT_EQ(&db.events(), events);
    EXPECT_EQ(&db.eventKeys(), keys);
    EXPECT_EQ(listing(db), "2026-03-11 00:00 a1, a2, a3 | 2026-03-12 00:00 b1, b2, b3, b4 | 2026-03-13 00:00 c1, c2");
    EXPECT_EQ(db.eventKeys().size(), 3u);
}

}  // namespace

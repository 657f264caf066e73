/*
 * Opens stores over a list of sources, given as device paths to files or folders, and checks which
 * calendars and events result. The fixture fills the standard folder and a second directory
 * mounted at /Exports before a test builds its store. The tests cover the order of calendars,
 * sources that overlap, sources that give nothing, and files that change between refreshes.
 */
#include <gtest/gtest.h>

#include <foundation/NSLog.h>

#include "StoreFixture.h"

namespace {

// The title is also the UID, so events with different titles are different events. Each lasts from
// 10:00 to 11:00 UTC on 1 June 2024, inside the day eventTitles() asks for.
std::string oneEvent(std::string_view title)
{
    return calendar(fmt::format("BEGIN:VEVENT\r\nUID:{}\r\nSUMMARY:{}\r\nDTSTART:20240601T100000Z\r\nDURATION:PT1H\r\n"
                                "END:VEVENT\r\n",
                                title, title));
}

std::vector<std::string> titlesOf(const EKEventStore& store)
{
    std::vector<std::string> titles;
    for (const auto& calendar : store.calendars())
        titles.push_back(calendar->title().value_or("(none)"));
    return titles;
}

std::vector<std::string> eventTitles(EKEventStore& store)
{
    std::vector<std::string> titles;
    for (const auto& event : eventsOf(store, utcDate("2024-06-01 00:00:00"), utcDate("2024-06-02 00:00:00")))
        titles.push_back(event->title());
    // The events all start at the same time; sorting keeps the tests from relying on the order
    // among them.
    std::sort(titles.begin(), titles.end());
    return titles;
}

// A device with calendars in three places: the standard folder, a synced
// folder of its own and loose exported files.
class SourcesTest : public ::testing::Test {
protected:
    SourcesTest()
    {
        device_.write("b.ics", oneEvent("Local b"));
        device_.write("a.ics", oneEvent("Local a"));
        device_.write("Team/one.ics", oneEvent("Team"));
        device_.write("Team/displayname", "Team");
        exports_.write("Trip.ics", oneEvent("Trip"));
        exports_.write("shared.ical", oneEvent("Shared"));
        exports_.write("Sync/x.ics", oneEvent("Synced"));
        DeviceRoot::mount("/Exports", exports_.path());
    }

    StoreFixture device_;
    TemporaryDirectory exports_;
};

TEST_F(SourcesTest, CalendarsComeSourceBySourceInTheOrderGiven)
{
    EKEventStore store(std::vector<std::string>{"/Exports/Trip.ics", "/User/Library/Calendars", "/Exports/Sync",
                                                "/Exports/shared.ical"});
    // Inside a source the order is not that of writing: b.ics was written before a.ics. Sync is
    // itself a source, so its x.ics becomes a calendar called x, while Team inside the standard
    // folder is one calendar. An .ics ending is dropped from the title, an .ical ending stays.
    EXPECT_EQ(titlesOf(store), (std::vector<std::string>{"Trip", "Team", "a", "b", "x", "shared.ical"}));
    const auto calendars = store.calendars();
    EXPECT_EQ(calendars[0]->type(), EKCalendarTypeLocal);
    EXPECT_EQ(calendars[0]->sourcePath(), "/Exports/Trip.ics");
    EXPECT_EQ(calendars[1]->type(), EKCalendarTypeCalDAV);
    EXPECT_EQ(calendars[4]->sourcePath(), "/Exports/Sync/x.ics");
    EXPECT_EQ(eventTitles(store), (std::vector<std::string>{"Local a", "Local b", "Shared", "Synced", "Team", "Trip"}));
}

TEST_F(SourcesTest, ACalendarNamedTwiceIsListedOnce)
{
    // The same path twice, a folder and a file in it, and a path spelled with extra slashes and a
    // dot. Only Trip is counted below, since /Exports brings other calendars too.
    const std::vector<std::vector<std::string>> cases = {
        {"/Exports/Trip.ics", "/Exports/Trip.ics"},
        {"/Exports", "/Exports/Trip.ics"},
        {"/Exports/Trip.ics", "/Exports//./Trip.ics", "/Exports"},
    };
    for (const auto& sources : cases) {
        SCOPED_TRACE(sources.size());
        EKEventStore store(sources);
        const auto titles = titlesOf(store);
        EXPECT_EQ(std::count(titles.begin(), titles.end(), "Trip"), 1);
        const auto events = eventTitles(store);
        EXPECT_EQ(std::count(events.begin(), events.end(), "Trip"), 1);
    }
}

TEST_F(SourcesTest, ASourceThatIsMissingOrRefusedLeavesTheOthers)
{
    LogCapture log;
    EKEventStore store(
        std::vector<std::string>{"/Exports/Gone.ics", "/../outside", "/Exports/Trip.ics", "/Nowhere/at/all"});
    EXPECT_EQ(titlesOf(store), (std::vector<std::string>{"Trip"}));
    EXPECT_TRUE(log.contains("/../outside: lies outside the device; no calendars are read"));
}

TEST_F(SourcesTest, RefreshFollowsEachSource)
{
    EKEventStore store(std::vector<std::string>{"/Exports/Trip.ics", "/Exports/Sync"});
    EXPECT_EQ(eventTitles(store), (std::vector<std::string>{"Synced", "Trip"}));
    exports_.write("Trip.ics", oneEvent("Trip, longer"));
    exports_.write("Sync/y.ics", oneEvent("Synced too"));
    store.refreshSourcesIfNecessary();
    EXPECT_EQ(eventTitles(store), (std::vector<std::string>{"Synced", "Synced too", "Trip, longer"}));
    std::filesystem::remove(exports_.path() / "Trip.ics");
    store.refreshSourcesIfNecessary();
    // The calendar goes with its file, but the source stays in the list: once the file is back, so
    // is Trip, and in its old first place.
    EXPECT_EQ(titlesOf(store), (std::vector<std::string>{"x", "y"}));
    exports_.write("Trip.ics", oneEvent("Trip again"));
    store.refreshSourcesIfNecessary();
    EXPECT_EQ(titlesOf(store), (std::vector<std::string>{"Trip", "x", "y"}));
    EXPECT_EQ(eventTitles(store), (std::vector<std::string>{"Synced", "Synced too", "Trip again"}));
}

}  // namespace

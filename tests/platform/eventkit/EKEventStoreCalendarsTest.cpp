/*
 * Exercises how an event store finds calendars in a folder, what title and colour it gives them,
 * and what a refresh reads again. A test lays out files through StoreFixture, opens a store on
 * them, and compares its calendars or its listed events with the expected ones. The log is a
 * second witness: LogCapture shows what the store complained of, and so also when it parsed a
 * file. Order matters in these tests: files come before the open, the capture before the calls
 * whose lines it checks, and later changes to the files show after refreshSourcesIfNecessary().
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <foundation/NSLog.h>

#include "StoreFixture.h"

namespace {

// Plain doubles from 0 to 1. There is no operator==, so tests compare single members or sums of
// them.
struct Rgba {
    double red, green, blue, alpha;
};

// Needs a calendar whose CGColor is set and holds red, green and blue first: a grey colour has
// just two components, and index 2 would then lie outside them. Tests with palette colours check
// both points before calling this.
Rgba rgbaOf(const EKCalendar& calendar)
{
    const CGFloat* components = CGColorGetComponents(calendar.CGColor());
    return {components[0], components[1], components[2], CGColorGetAlpha(calendar.CGColor())};
}

// Takes red, green and blue as bytes, so that tests can repeat the digits of a #RRGGBB value, and
// alpha as a fraction. The tolerance of 1e-6 absorbs rounding but is far below one byte step
// (1/255 is about 0.0039), so a colour that is off by one still fails.
void expectColor(const EKCalendar& calendar, int red, int green, int blue, double alpha = 1.0)
{
    const Rgba color = rgbaOf(calendar);
    EXPECT_NEAR(color.red, red / 255.0, 1e-6);
    EXPECT_NEAR(color.green, green / 255.0, 1e-6);
    EXPECT_NEAR(color.blue, blue / 255.0, 1e-6);
    EXPECT_NEAR(color.alpha, alpha, 1e-6);
}

// Runs from 10:00 to 11:00 UTC on 1 June 2024, so a query over that day finds it. The UID is
// fixed: two files of one folder that both hold it would count as versions of one event.
const std::string kOneEvent =
    "BEGIN:VEVENT\r\nUID:one\r\nSUMMARY:One\r\nDTSTART:20240601T100000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";

// Four of the seven top-level entries count: a.ics, b.ics and the folders c and d. b.ics is
// written before a.ics, so the expected order cannot come from the order of creation.
TEST(EKEventStoreCalendarsTest, FilesAndFoldersAreCalendarsInTheOrderOfTheirPaths)
{
    StoreFixture device;
    device.write("b.ics", calendar(kOneEvent));
    device.write("a.ics", calendar(kOneEvent, "X-WR-CALNAME:Work\r\n"));
    device.write("c/one.ics", calendar(kOneEvent));
    device.write("c/displayname", "Team\n");
    device.write("d/displayname", "Empty for now\n");  // a vdir calendar without events yet
    device.write("Attachments/photo.png", "not a calendar");
    // Its content is a valid calendar, so the leading dot of its name is the one thing that can
    // keep it out.
    device.write(".hidden.ics", calendar(kOneEvent));
    device.write("notes.txt", "not a calendar");
    auto store = device.open();
    const auto calendars = store->calendars();
    // An assertion that stops the test, since the lines below index up to 3.
    ASSERT_EQ(calendars.size(), 4u);
    EXPECT_EQ(calendars[0]->title(), "Work");
    EXPECT_EQ(calendars[0]->type(), EKCalendarTypeLocal);
    EXPECT_EQ(calendars[1]->title(), "b");
    EXPECT_EQ(calendars[1]->type(), EKCalendarTypeLocal);
    // The newline that ends the displayname file is not part of the title.
    EXPECT_EQ(calendars[2]->title(), "Team");
    EXPECT_EQ(calendars[2]->type(), EKCalendarTypeCalDAV);
    EXPECT_EQ(calendars[3]->title(), "Empty for now");
    // The path is the one seen on the device, not the host path of the fixture's folder.
    EXPECT_EQ(calendars[0]->sourcePath(), "/User/Library/Calendars/a.ics");
}

// A missing name and an empty one differ. Without X-WR-CALNAME, Home.ics is titled "Home", and
// without displayname the folder Team is titled "Team"; a name that is present but empty gives no
// title at all, not the fallback.
TEST(EKEventStoreCalendarsTest, TitlesFallBackToTheNameAndMayBeNone)
{
    struct Case {
        const char* what;
        const char* path;
        std::string content;
        // nullopt expects a calendar without a title, which is not the same as an empty string.
        std::optional<std::string> title;
    };
    // The double backslash puts "\," into the file, the iCalendar escape for a comma, so the title
    // has a bare comma. The lone byte E9 is not valid UTF-8 and turns into EF BF BD, the
    // replacement character U+FFFD, with the rest of the name kept.
    const Case cases[] = {
        {"X-WR-CALNAME", "Home.ics", calendar(kOneEvent, "X-WR-CALNAME:Family \\, friends\r\n"), "Family , friends"},
        {"no X-WR-CALNAME", "Home.ics", calendar(kOneEvent), "Home"},
        {"an empty X-WR-CALNAME", "Home.ics", calendar(kOneEvent, "X-WR-CALNAME:\r\n"), std::nullopt},
        {"X-WR-CALNAME after a VTIMEZONE", "Home.ics",
         calendar(kOneEvent, "BEGIN:VTIMEZONE\r\nTZID:X\r\nEND:VTIMEZONE\r\nX-WR-CALNAME:Late\r\n"), "Late"},
        {"a name that is not UTF-8", "Home.ics", calendar(kOneEvent, "X-WR-CALNAME:Caf\xE9\r\n"), "Caf\xEF\xBF\xBD"},
        {"an empty displayname", "Team/displayname", "\n", std::nullopt},
        {"no displayname", "Team/color", "#112233", "Team"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture device;
        device.write(c.path, c.content);
        // The folder cases write just a metadata file themselves; this puts an event file beside
        // it.
        if (std::string(c.path).starts_with("Team/"))
            device.write("Team/item.ics", calendar(kOneEvent));
        auto store = device.open();
        ASSERT_EQ(store->calendars().size(), 1u);
        EXPECT_EQ(store->calendars()[0]->title(), c.title);
    }
}

// File n is calendars[n - 1]. COLOR wins over X-APPLE-CALENDAR-COLOR (2.ics), eight digits carry
// alpha last (80 hex is 128/255), and a calendar with an unknown name, no colour or an unreadable
// colour file takes one from the palette: 4, 5 and 7.
TEST(EKEventStoreCalendarsTest, ColoursComeFromTheCalendarElseFromThePalette)
{
    StoreFixture device;
    device.write("1.ics", calendar(kOneEvent, "COLOR:darkorange\r\n"));
    device.write("2.ics", calendar(kOneEvent, "COLOR:#102030\r\nX-APPLE-CALENDAR-COLOR:#FFFFFF\r\n"));
    device.write("3.ics", calendar(kOneEvent, "X-APPLE-CALENDAR-COLOR:#FF000080\r\n"));
    device.write("4.ics", calendar(kOneEvent, "COLOR:no-such-colour\r\n"));
    device.write("5.ics", calendar(kOneEvent));
    device.write("6/item.ics", calendar(kOneEvent));
    device.write("6/color", "#11223344\n");
    device.write("7/item.ics", calendar(kOneEvent));
    device.write("7/color", "blue");  // names are not what vdir colour files hold
    // Has to exist before the open, because the complaint about folder 7 is checked before the
    // store is asked for anything.
    LogCapture log;
    auto store = device.open();
    EXPECT_TRUE(log.contains("/User/Library/Calendars/7: its color \"blue\" is no #RRGGBB colour"));
    const auto calendars = store->calendars();
    ASSERT_EQ(calendars.size(), 7u);
    expectColor(*calendars[0], 255, 140, 0);
    expectColor(*calendars[1], 0x10, 0x20, 0x30);
    expectColor(*calendars[2], 255, 0, 0, 128 / 255.0);
    expectColor(*calendars[5], 0x11, 0x22, 0x33, 0x44 / 255.0);
    // The palette colours by position: each calendar without one gets another.
    for (std::size_t i : {3u, 4u, 6u}) {
        // Stops the test on a missing colour, before the component count and rgbaOf() below use
        // it.
        ASSERT_TRUE(calendars[i]->CGColor());
        EXPECT_EQ(CGColorGetNumberOfComponents(calendars[i]->CGColor()), 4u);
    }
    // Red plus blue serves as a one-number fingerprint that tells the colours at positions 3 and 4
    // apart.
    EXPECT_NE(rgbaOf(*calendars[3]).red + rgbaOf(*calendars[3]).blue,
              rgbaOf(*calendars[4]).red + rgbaOf(*calendars[4]).blue);
}

// The unreadable DTSTART is a probe: parsing the event leaves a "passed over" line, so the absence
// of that line proves that the events were not read.
TEST(EKEventStoreCalendarsTest, ListingCalendarsReadsNoEvents)
{
    StoreFixture device;
    device.write("Work.ics", calendar("BEGIN:VEVENT\r\nUID:bad\r\nSUMMARY:Broken\r\nDTSTART:2024xx\r\nEND:VEVENT\r\n"));
    LogCapture log;
    auto store = device.open();
    EXPECT_EQ(store->calendars().size(), 1u);
    store->refreshSourcesIfNecessary();
    // Must stand before the query below, which is what makes the store read the events and log the
    // line.
    EXPECT_FALSE(log.contains("passed over"));
    EXPECT_TRUE(listed(*store, "2024-01-01 00:00:00", "2025-01-01 00:00:00").empty());
    EXPECT_TRUE(log.contains("/User/Library/Calendars/Work.ics: the VEVENT on line 4 (UID bad) is passed over"));
}

TEST(EKEventStoreCalendarsTest, RefreshReadsWhatWasChangedAddedOrRemovedAndNothingElse)
{
    StoreFixture device;
    // Each its own event: one UID in two files of a folder would be two versions of one.
    int events = 0;
    // The counter gives a new UID per call, so the same title can be used twice, as "Team kept"
    // is, and still make two events.
    const auto eventNamed = [&events](std::string_view title) {
        return calendar(fmt::format("BEGIN:VEVENT\r\nUID:{}\r\nSUMMARY:{}\r\nDTSTART:20240601T100000Z\r\n"
                                    "DURATION:PT1H\r\nEND:VEVENT\r\n",
                                    ++events, title));
    };
    device.write("Changed.ics", eventNamed("Before"));
    device.write("Removed.ics", eventNamed("Removed"));
    // Keeps the path that write() returns, for the stat() and utimensat() calls below.
    const auto untouched = device.write("Untouched.ics", eventNamed("Kept"));
    device.write("Team/a.ics", eventNamed("Team before"));
    device.write("Team/gone.ics", eventNamed("Team gone"));
    device.write("Team/kept-1.ics", eventNamed("Team kept"));
    device.write("Team/kept-2.ics", eventNamed("Team kept"));
    auto store = device.open();
    // Sorted, because the events start at the same moment and the test is about which are there,
    // not their order.
    const auto titles = [&] {
        std::vector<std::string> result;
        for (const auto& event : eventsOf(*store, utcDate("2024-06-01 00:00:00"), utcDate("2024-06-02 00:00:00")))
            result.push_back(event->title());
        std::sort(result.begin(), result.end());
        return result;
    };
    // This query also makes the store read the events before the files change. Without it the
    // refresh would have no earlier reading to keep, and the "Kept" check below would prove
    // nothing.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Before", "Kept", "Removed", "Team before", "Team gone", "Team kept",
                                                  "Team kept"}));

    // The untouched file is rewritten behind the store's back with the same
    // size and time: a store not yet watching has no reason to read it again.
    struct stat before {};
    // The times have to be taken before the rewrite replaces them.
    ASSERT_EQ(stat(untouched.c_str(), &before), 0);
    // The size stays the same because "Kept" and "Knew" have four letters and the UIDs, 3 and 8,
    // one digit. Three more events made before this line would bring the UID to 11 and change the
    // size.
    device.write("Untouched.ics", eventNamed("Knew"));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // Puts back access and modification time to the nanosecond. The inode's change time cannot be
    // set this way, so the test relies on a store that goes by size and modification time.
    ASSERT_EQ(utimensat(AT_FDCWD, untouched.c_str(), times, 0), 0);

    device.write("Changed.ics", eventNamed("After, longer"));
    std::filesystem::remove(device.calendarsFolder() / "Removed.ics");
    device.write("Added.ics", eventNamed("Added"));
    // The size stays equal here too: UID 4 with the 11 characters of "Team before" becomes UID 11
    // with the 10 of "Team after". The modification time is what tells this file has changed.
    device.write("Team/a.ics", eventNamed("Team after"));
    device.write("Team/b.ics", eventNamed("Team new"));
    std::filesystem::remove(device.calendarsFolder() / "Team/gone.ics");
    store->refreshSourcesIfNecessary();

    const auto calendars = store->calendars();
    // Added, Changed, Team and Untouched, in the order of their paths; Removed is gone.
    ASSERT_EQ(calendars.size(), 4u);
    EXPECT_EQ(calendars[0]->title(), "Added");
    EXPECT_EQ(calendars[1]->title(), "Changed");
    EXPECT_EQ(calendars[3]->title(), "Untouched");
    // "Kept" and not "Knew" is the proof that the untouched file was not read again, while its
    // neighbours were.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Added", "After, longer", "Kept", "Team after", "Team kept",
                                                  "Team kept", "Team new"}));
    store->refreshSourcesIfNecessary();  // nothing changed since
    EXPECT_EQ(titles().size(), 7u);
}

TEST(EKEventStoreCalendarsTest, RefreshFollowsTheFolderMetadata)
{
    StoreFixture device;
    device.write("Team/a.ics", calendar(kOneEvent));
    device.write("Team/displayname", "Team");
    auto store = device.open();
    // Held on to so that the refresh can be compared with it: a refresh without changes must not
    // replace the calendar with an equal new one.
    const auto before = store->calendars().at(0);
    store->refreshSourcesIfNecessary();
    EXPECT_EQ(store->calendars().at(0), before);  // nothing changed: the same calendar
    device.write("Team/displayname", "Renamed team");
    device.write("Team/color", "#FF0000");
    store->refreshSourcesIfNecessary();
    EXPECT_EQ(store->calendars().at(0)->title(), "Renamed team");
    expectColor(*store->calendars().at(0), 255, 0, 0);
}

// The master gives 3, 4 and 5 June at 09:00. The override in moved.ics replaces the one of 4 June,
// moving it to 15:00. The one in Other.ics names 5 June with the same UID but has no master in its
// own calendar: it is listed by itself, and the 09:00 occurrence in Team stays.
TEST(EKEventStoreCalendarsTest, AnOverrideInAnotherFileOfTheFolderBelongsToItsSeries)
{
    StoreFixture device;
    device.write("Team/master.ics",
                 calendar("BEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Sync\r\nDTSTART:20240603T090000Z\r\nDURATION:PT1H\r\n"
                          "RRULE:FREQ=DAILY;COUNT=3\r\nEND:VEVENT\r\n"));
    device.write("Team/moved.ics",
                 calendar("BEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Sync, later\r\nRECURRENCE-ID:20240604T090000Z\r\n"
                          "DTSTART:20240604T150000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"));
    device.write("Other.ics",  // the same UID in another calendar is another event
                 calendar("BEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Elsewhere\r\nRECURRENCE-ID:20240605T090000Z\r\n"
                          "DTSTART:20240605T120000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"));
    auto store = device.open();
    EXPECT_EQ(listed(*store, "2024-06-03 00:00:00", "2024-06-06 00:00:00"),
              (std::vector<std::string>{"Sync 2024-06-03 09:00:00..2024-06-03 10:00:00",
                                        "Sync, later 2024-06-04 15:00:00..2024-06-04 16:00:00",
                                        "Sync 2024-06-05 09:00:00..2024-06-05 10:00:00",
                                        "Elsewhere 2024-06-05 12:00:00..2024-06-05 13:00:00"}));
}

TEST(EKEventStoreCalendarsTest, AHostMayNameAnotherFolder)
{
    StoreFixture device;
    TemporaryDirectory sync;
    sync.write("Personal.ics", calendar(kOneEvent));
    // Makes the host folder visible under a device path; the store is then given that path, and
    // sourcePath() reports it.
    DeviceRoot::mount("/Sync", sync.path());
    EKEventStore store("/Sync");
    ASSERT_EQ(store.calendars().size(), 1u);
    EXPECT_EQ(store.calendars()[0]->sourcePath(), "/Sync/Personal.ics");
    EXPECT_EQ(listed(store, "2024-06-01 00:00:00", "2024-06-02 00:00:00").size(), 1u);
}

// A missing folder is an ordinary empty state, not an error, and it is not final: once a file is
// written there, a refresh of the same store finds the calendar.
TEST(EKEventStoreCalendarsTest, NoFolderMeansNoCalendars)
{
    StoreFixture device;
    auto store = device.open();
    EXPECT_TRUE(store->calendars().empty());
    EXPECT_TRUE(listed(*store, "2024-06-01 00:00:00", "2024-06-02 00:00:00").empty());
    device.write("Late.ics", calendar(kOneEvent));
    store->refreshSourcesIfNecessary();
    EXPECT_EQ(store->calendars().size(), 1u);
}

}  // namespace

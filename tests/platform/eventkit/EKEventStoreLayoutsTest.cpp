// How the store finds calendars in what a person keeps: *.ics files,
// collections (vdir folders), folders of collections (accounts) and the
// links the person puts in the device's calendar folder.

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <foundation/NSLog.h>

#include "StoreFixture.h"

namespace {

namespace fs = std::filesystem;

// The two places take the UID and the summary. As the format is a run-time string, each use needs
// fmt::runtime() to pass fmt's compile-time check. Every item lies on 1 June 2024 from 10:00 to
// 11:00 UTC, inside the day the tests query.
const std::string kItem =
    "BEGIN:VEVENT\r\nUID:{}\r\nSUMMARY:{}\r\nDTSTART:20240601T100000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";

// The title doubles as the UID, so items with different titles are different events.
std::string item(const std::string& title)
{
    return calendar(fmt::format(fmt::runtime(kItem), title, title));
}

// A collection as vdirsyncer writes one: an item a file, its name and colour beside.
void writeCollection(const TemporaryDirectory& place, const fs::path& folder, const std::string& name,
                     const std::string& color = "#3366CC\n")
{
    // Name and colour end with a newline here, as in a text file, while the tests expect the title
    // without it. Each collection holds two items, which is where the event counts of the cases
    // come from: two for one collection, four for two.
    place.write(folder / "displayname", name + "\n");
    place.write(folder / "color", color);
    place.write(folder / (name + "-1.ics"), item(name + " one"));
    place.write(folder / (name + "-2.ics"), item(name + " two"));
}

// Joins the titles in the order the store gives them, with the same separator as
// LayoutCase::titles. A calendar without a title shows as "(none)".
std::string titles(const EKEventStore& store)
{
    std::string text;
    for (const auto& calendar : store.calendars())
        text += (text.empty() ? "" : ", ") + calendar->title().value_or("(none)");
    return text;
}

// One row of the table: how to lay calendars out, and what a store must then list and log.
struct LayoutCase {
    std::string what;
    // Lays the person's calendars out in `elsewhere` and links them into
    // the device's calendar folder `calendars`.
    std::function<void(const TemporaryDirectory& elsewhere, const fs::path& calendars)> lay;
    // Separated by ", " and without the device's own calendar, which the test adds; a title may
    // therefore not contain that separator. Empty means that the layout gives no calendar.
    std::string titles;
    // Counts what the layout adds, again without the one event of the device's own calendar.
    std::size_t events = 0;
    std::string said;  // a fragment of a log line, or empty: nothing said
};

std::vector<LayoutCase> layoutCases()
{
    return {
        {"one file linked",
         [](const TemporaryDirectory& elsewhere, const fs::path& calendars) {
             fs::create_symlink(elsewhere.write("trip.ics", calendar(fmt::format(fmt::runtime(kItem), "t", "Train"),
                                                                     "X-WR-CALNAME:Trips\r\n")),
                                calendars / "Trips.ics");
         },
         "Trips", 1, ""},
        {"a collection linked",
         [](const TemporaryDirectory& elsewhere, const fs::path& calendars) {
             // The link leads to the collection's folder, so its two items appear under one
             // calendar called Work.
             writeCollection(elsewhere, "work", "Work");
             fs::create_symlink(elsewhere.path() / "work", calendars / "work");
         },
         "Work", 2, ""},
        {"a folder of collections (an account) linked",
         [](const TemporaryDirectory& elsewhere, const fs::path& calendars) {
             // The linked folder has no items of its own but two collections below it, and each
             // becomes a calendar: two times two events.
             writeCollection(elsewhere, "account/work", "Work");
             writeCollection(elsewhere, "account/home", "Home");
             fs::create_symlink(elsewhere.path() / "account", calendars / "account");
         },
         "Home, Work", 4, ""},
        {"a folder of accounts linked, with vdirsyncer's status folder in it",
         [](const TemporaryDirectory& elsewhere, const fs::path& calendars) {
             // The collections lie two levels below the link. The status and .git folders beside
             // them hold no .ics files, and the case expects neither a calendar nor a log line
             // from them.
             writeCollection(elsewhere, "calendars/fastmail/work", "Work");
             writeCollection(elsewhere, "calendars/radicale/home", "Home");
             elsewhere.write("calendars/status/fastmail.collections", "{}");
             elsewhere.write("calendars/status/fastmail/work.items", "SQLite format 3");
             elsewhere.write("calendars/.git/HEAD", "ref: refs/heads/main\n");
             fs::create_symlink(elsewhere.path() / "calendars", calendars / "accounts");
         },
         "Work, Home", 4, ""},
        {"collections three levels down, and not four",
         [](const TemporaryDirectory& elsewhere, const fs::path& calendars) {
             // Counted from the calendar folder, a is the first level, b the second and c the
             // third, so "Third" is found. The folder a/b/x/d is on the fourth and is left out
             // without a log line.
             writeCollection(elsewhere, "a/b/c", "Third");
             writeCollection(elsewhere, "a/b/x/d", "Fourth");
             fs::create_symlink(elsewhere.path() / "a", calendars / "a");
         },
         "Third", 2, ""},
        {"a collection of to-dos only",
         [](const TemporaryDirectory& elsewhere, const fs::path& calendars) {
             // The calendar is listed although it has no events: a to-do is valid iCalendar data,
             // so nothing is logged either.
             elsewhere.write("tasks/displayname", "Tasks");
             elsewhere.write(
                 "tasks/t1.ics",
                 calendar("BEGIN:VTODO\r\nUID:t1\r\nSUMMARY:Buy milk\r\nDUE:20240601T100000Z\r\nEND:VTODO\r\n"));
             fs::create_symlink(elsewhere.path() / "tasks", calendars / "tasks");
         },
         "Tasks", 0, ""},
        {"a link loop",
         [](const TemporaryDirectory&, const fs::path& calendars) {
             // The link names itself as its target, so resolving it can never end at a file or
             // folder.
             fs::create_symlink(calendars / "loop", calendars / "loop");
         },
         "", 0, "/User/Library/Calendars/loop: is a loop of links; passed over"},
        {"a link to nothing",
         [](const TemporaryDirectory& elsewhere, const fs::path& calendars) {
             fs::create_symlink(elsewhere.path() / "unmounted", calendars / "share");
         },
         "", 0, "/User/Library/Calendars/share: links to nothing that is there"},
        {"a pipe named .ics",
         [](const TemporaryDirectory&, const fs::path& calendars) {
             // Opening a pipe for reading waits for a writer, and there is none here, so the store
             // has to see what kind of file it is before it opens it.
             ASSERT_EQ(mkfifo((calendars / "Pipe.ics").c_str(), 0600), 0);
         },
         "", 0, "/User/Library/Calendars/Pipe.ics: is no regular file; passed over"},
        {"an .ics file that is a web page",
         [](const TemporaryDirectory& elsewhere, const fs::path& calendars) {
             // Stands for a download that saved the server's error page under the calendar's name.
             // The name ends in .ics, so the content has to decide.
             fs::create_symlink(elsewhere.write("feed.ics", "<!DOCTYPE html>\n<html><body>502</body></html>\n"),
                                calendars / "Feed.ics");
         },
         "", 0, "/User/Library/Calendars/Feed.ics: holds no iCalendar data"},
        {"an empty .ics file",
         [](const TemporaryDirectory& elsewhere, const fs::path& calendars) {
             elsewhere.write("calendars/empty.ics", "");
             fs::create_symlink(elsewhere.path() / "calendars/empty.ics", calendars / "Empty.ics");
         },
         "", 0, "/User/Library/Calendars/Empty.ics: holds no iCalendar data"},
        {"binary data in an item of a collection",
         [](const TemporaryDirectory& elsewhere, const fs::path& calendars) {
             writeCollection(elsewhere, "work", "Work");
             // The length is given because the data contains zero bytes, at the first of which a
             // plain string literal would end. The two sound items beside it must still be listed,
             // hence two events and a log line.
             elsewhere.write("work/broken.ics", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
             fs::create_symlink(elsewhere.path() / "work", calendars / "work");
         },
         "Work", 2, "/User/Library/Calendars/work/broken.ics: holds no iCalendar data"},
    };
}

TEST(EKEventStoreLayoutsTest, EachLayoutListsItsCalendarsBesideTheDevicesOwn)
{
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.what);
        // Device and outside folder are made anew for each case, so nothing needs clearing between
        // them.
        StoreFixture device;
        TemporaryDirectory elsewhere;
        // The file is called Home.ics but the calendar "Own", which shows that X-WR-CALNAME gives
        // the title. This calendar must be listed in every case, also when the layout beside it is
        // unusable.
        device.write("Home.ics", calendar(fmt::format(fmt::runtime(kItem), "h", "At home"), "X-WR-CALNAME:Own\r\n"));
        c.lay(elsewhere, device.calendarsFolder());
        // Begins before the store is opened, so that messages from finding the calendars are
        // caught as well as those from reading them.
        LogCapture log;
        auto store = device.open();
        const std::string expected = c.titles.empty() ? "Own" : c.titles + ", Own";
        // Sources come in the order of their paths; the device's own file is "Home.ics".
        std::vector<std::string> got;
        for (const auto& calendar : store->calendars())
            got.push_back(calendar->title().value_or("(none)"));
        std::sort(got.begin(), got.end());
        std::vector<std::string> wanted;
        std::string rest = expected;
        // Splits at each ", " and goes on two characters later: "Home, Work, Own" gives Home, then
        // Work, and the remainder Own is added after the loop. Both lists are sorted, so the order
        // of calendars is not tested here.
        for (std::size_t comma; (comma = rest.find(", ")) != std::string::npos; rest = rest.substr(comma + 2))
            wanted.push_back(rest.substr(0, comma));
        wanted.push_back(rest);
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(got, wanted) << titles(*store);
        // One more than the layout's events, for "At home" in the device's own file.
        EXPECT_EQ(listed(*store, "2024-06-01 00:00:00", "2024-06-02 00:00:00").size(), c.events + 1);
        if (c.said.empty())
            EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
        else
            EXPECT_TRUE(log.contains(c.said)) << ::testing::PrintToString(log.lines());
        // Said once, not at every refresh.
        const std::size_t lines = log.lines().size();
        // Two refreshes and another query must add no line to the log, whether the first round
        // logged something or nothing.
        store->refreshSourcesIfNecessary();
        store->refreshSourcesIfNecessary();
        listed(*store, "2024-06-01 00:00:00", "2024-06-02 00:00:00");
        EXPECT_EQ(log.lines().size(), lines) << ::testing::PrintToString(log.lines());
    }
}

// A collection, given on its own or as the calendar folder itself, is one
// calendar with its name and colour, not a calendar an item.
TEST(EKEventStoreLayoutsTest, ACollectionGivenIsOneCalendar)
{
    StoreFixture device;
    TemporaryDirectory elsewhere;
    // The eight-digit colour ends in the alpha value: 80 in hexadecimal is 128, which gives 128 /
    // 255, about 0.5, below. The leading FF gives a red of 1.
    writeCollection(elsewhere, "account/work", "Work", "#FF000080");
    DeviceRoot::mount("/User/Library/CalendarSources/1", elsewhere.path() / "account/work");
    // This store is given the mounted collection itself as its one source, not a folder that
    // contains it.
    EKEventStore store(std::vector<std::string>{"/User/Library/CalendarSources/1"});
    ASSERT_EQ(titles(store), "Work");
    EXPECT_EQ(store.calendars()[0]->type(), EKCalendarTypeCalDAV);
    const CGFloat* rgba = CGColorGetComponents(store.calendars()[0]->CGColor());
    EXPECT_NEAR(rgba[0], 1.0, 1e-6);
    EXPECT_NEAR(CGColorGetAlpha(store.calendars()[0]->CGColor()), 128 / 255.0, 1e-6);
    EXPECT_EQ(listed(store, "2024-06-01 00:00:00", "2024-06-02 00:00:00").size(), 2u);

    // The device's calendar folder itself a link to an account.
    fs::remove_all(device.calendarsFolder());
    // The folder had to be removed first, since a link cannot be created where something already
    // stands. The account holds the one collection Work.
    fs::create_symlink(elsewhere.path() / "account", device.calendarsFolder());
    auto linked = device.open();
    EXPECT_EQ(titles(*linked), "Work");
}

}  // namespace

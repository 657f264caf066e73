// From the Settings application to the lock screen: what the user changes on
// the calendar, appearance and font panes of dayvane-settings is what
// dayvane-lockscreen lists next, on the same device.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SettingsHostDevice.h"
#include "support/ICalendarText.h"

namespace {

// An hour before the first of the fixture's events, which begin at 09:00, 10:00 and 11:00 UTC, so
// all three are still to come.
constexpr const char* kMorning = "2026-03-11T08:00Z";

// One event row of the lock screen's list, as its dump shows it.
struct ListedEvent {
    // Stays empty when the row has no title label.
    std::string title;
    std::string font;
    // Red, green, blue and alpha from 0 to 1, as in {1, 0, 0, 1} for red.
    std::vector<double> color;
    // True when the row's dot image is both present and not hidden.
    bool dot;
};

// Walks the dumped view tree from the calendar view to its cells, and picks the parts of a cell by
// their tags. Events keep the order of the cells in the dump.
std::vector<ListedEvent> listedEvents(const JsonValue& dump)
{
    std::vector<ListedEvent> events;
    std::vector<const JsonValue*> lists = viewsOfClass(dump, "CalendarView");
    // With no calendar view, or several, there is no one list to read; the empty result then fails
    // the callers' checks on the events.
    if (lists.size() != 1)
        return events;
    for (const JsonValue* cell : viewsOfClass(*lists[0], "UITableViewCell")) {
        // Value-initialized, so that the dot is false in a row without a dot image.
        ListedEvent event{};
        for (const JsonValue* label : viewsOfClass(*cell, "UILabel")) {
            if ((*label)["tag"].number() != 3)  // the title
                continue;
            event.title = (*label)["text"].text();
            event.font = (*label)["font"]["name"].text();
            for (const JsonValue& component : (*label)["textColor"].array())
                event.color.push_back(component.number());
        }
        for (const JsonValue* image : viewsOfClass(*cell, "UIImageView")) {
            if ((*image)["tag"].number() == 1)  // the dot
                event.dot = !(*image)["hidden"].boolean() && !(*image)["image"].isNull();
        }
        events.push_back(event);
    }
    return events;
}

// A device with three calendars of one event each: two single files, Home and Work, and the folder
// Team. Both programs run on this device's root, so what one stores the other can read.
class PanesToLockScreenTest : public testing::Test {
protected:
    PanesToLockScreenTest()
    {
        const std::filesystem::path calendars = device.root() / "User/Library/Calendars";
        // Makes the parent folder too, which the two files written next need.
        std::filesystem::create_directories(calendars / "team");
        write(calendars / "home.ics",
              iCalendarText("Home", {{"Breakfast", "20260311T090000Z", "20260311T093000Z"}}, "#00FF00"));
        write(calendars / "work.ics",
              iCalendarText("Work", {{"Stand-up", "20260311T100000Z", "20260311T103000Z"}}, "#FF0000"));
        write(calendars / "team/displayname", "Team\n");
        // The calendar name inside the file differs from the folder's displayname. No colour is
        // given here, unlike in the two files above.
        write(calendars / "team/review.ics",
              iCalendarText("ignored", {{"Review", "20260311T110000Z", "20260311T120000Z"}}));
        device.writeWelcomedPreferences();
    }

    static void write(const std::filesystem::path& path, const std::string& content) { std::ofstream(path) << content; }

    std::vector<ListedEvent> lockScreen() const
    {
        // The dump goes to standard output, where it is parsed from. Time, zone and locale are
        // fixed, so the run does not depend on the machine's own.
        HostRun run = runLockScreen({"--root", device.root().string(), "--timezone", "UTC", "--locale", "en_US", "--at",
                                     kMorning, "--dump", "-"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::optional<JsonValue> dump = JsonValue::parse(run.out);
        // Not an ASSERT, which cannot be used in a function that returns a value; the return below
        // handles the missing dump.
        EXPECT_TRUE(dump) << run.out;
        return dump ? listedEvents(*dump) : std::vector<ListedEvent>();
    }

    SettingsHostDevice device;
};

TEST_F(PanesToLockScreenTest, EachChangeOfTheThreePanesReachesTheList)
{
    const std::vector<double> white{1, 1, 1, 1};
    std::vector<ListedEvent> before = lockScreen();
    // Without this count an empty list would pass the loop below unchecked.
    ASSERT_EQ(before.size(), 3u);
    for (const ListedEvent& event : before) {
        SCOPED_TRACE(event.title);
        EXPECT_EQ(event.font, "Helvetica-Bold");
        EXPECT_EQ(event.color, white);
        EXPECT_FALSE(event.dot);
    }

    // The steps run in one session, so each "back" matters: it leaves a pane before the next one
    // is opened. After the font is picked, it returns to the Appearance pane for the colour.
    HostRun settings =
        device.run({"tap Calendars", "switch Work off", "switch 'Show Dots' on", "back", "tap Appearance",
                    "tap titleFont", "tap Arial", "back", "choose titleTextColor Red"});
    ASSERT_EQ(settings.status, 0) << settings.err;

    std::vector<ListedEvent> after = lockScreen();
    std::vector<std::string> titles;
    for (const ListedEvent& event : after)
        titles.push_back(event.title);
    // Stand-up is gone with its calendar Work, and the other two keep their order by start time,
    // 09:00 and 11:00.
    EXPECT_EQ(titles, (std::vector<std::string>{"Breakfast", "Review"}));
    for (const ListedEvent& event : after) {
        SCOPED_TRACE(event.title);
        EXPECT_EQ(event.font, "ArialMT");
        // The text colour is the one chosen on the pane, not the green that Home has in its file.
        EXPECT_EQ(event.color, (std::vector<double>{1, 0, 0, 1}));
        EXPECT_TRUE(event.dot);
    }
}

}  // namespace

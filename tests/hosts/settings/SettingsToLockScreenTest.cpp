// End to end: what the user changes in the Settings application is what
// the lock screen shows the next time it builds its list.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SettingsHostDevice.h"
#include "support/ICalendarText.h"

namespace {

// A text counts only when it equals a whole label, so a title inside a longer label is not taken
// for it.
bool shows(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Two programs run one after the other on the same device root. The settings run has ended before
// the lock screen starts, so the choice has to travel through what was stored under that root.
TEST(SettingsToLockScreen, ARootPaneSettingChangesTheNextLockScreen)
{
    struct Case {
        std::string name;
        std::vector<std::string> steps;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    // The lock screen looks from 08:00 on 11 March. Dentist starts at 08:30 the next day, 24 and a
    // half hours ahead, so an interval of one day just leaves it out while the unchanged settings
    // still reach it. It is also the only private event, so one setting turns it alone into Busy
    // and the last setting does so to all three.
    const std::vector<Case> cases = {
        {"as it was", {}, {"Stand-up", "Lunch", "Dentist"}, {}},
        {"one entry at most", {"choose 'Max Entries' 1"}, {"Stand-up"}, {"Lunch", "Dentist"}},
        {"one day ahead", {"choose 'Max Interval' '1 Day'"}, {"Stand-up", "Lunch"}, {"Dentist"}},
        {"private events as busy",
         {"choose 'Details on Lock Screen' 'Private Events as Busy'"},
         {"Stand-up", "Lunch", "Busy"},
         {"Dentist"}},
        {"only times", {"choose lockScreenDetails 'Only Times'"}, {"Busy"}, {"Stand-up", "Lunch", "Dentist"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SettingsHostDevice device;
        device.writeWelcomedPreferences();
        TemporaryDirectory files;
        files.write(device.root() / "User/Library/Calendars/Work.ics",
                    iCalendarText("Work", {
                                              {"Stand-up", "20260311T090000Z", "20260311T093000Z"},
                                              {"Lunch", "20260311T120000Z", "20260311T130000Z"},
                                              {"Dentist", "20260312T083000Z", "20260312T090000Z", std::nullopt,
                                               std::nullopt, "PRIVATE"},
                                          }));
        HostRun settings = device.run(test.steps);
        ASSERT_EQ(settings.status, 0) << settings.err;

        // Moment, zone and locale are fixed, so the events stay the same distance ahead whenever
        // and wherever the test runs.
        HostRun lock = runLockScreen({"--root", device.root().string(), "--timezone", "UTC", "--locale", "en_US",
                                      "--at", "2026-03-11T08:00Z", "--dump", "-"});
        ASSERT_EQ(lock.status, 0) << lock.err;
        std::optional<JsonValue> dump = JsonValue::parse(lock.out);
        ASSERT_TRUE(dump);
        std::vector<std::string> texts = labelTexts(*dump);
        for (const std::string& title : test.shown)
            EXPECT_TRUE(shows(texts, title)) << title;
        // The titles that must be gone are checked too: a lock screen that showed Busy and still
        // gave the private title away would pass the loop above.
        for (const std::string& title : test.notShown)
            EXPECT_FALSE(shows(texts, title)) << title;
    }
}

// The choice of calendars is the person's: a run over other calendars, which
// match none of it, shows those and leaves the choice as it was.
TEST(SettingsToLockScreen, ACalendarSwitchedOffStaysOffAfterALookAtOtherCalendars)
{
    SettingsHostDevice device;
    device.writeWelcomedPreferences();
    TemporaryDirectory files;
    files.write(device.root() / "User/Library/Calendars/Work.ics",
                iCalendarText("Work", {{"Stand-up", "20260311T090000Z", "20260311T093000Z"}}));
    files.write(device.root() / "User/Library/Calendars/Birthdays.ics",
                iCalendarText("Birthdays", {{"Ada's birthday", "20260311T100000Z", "20260311T110000Z"}}));
    // This calendar lies outside the device root, and the lock screen is pointed to it by
    // --calendars. Its name matches nothing in the stored choice.
    files.write(files.path() / "elsewhere/Trips.ics",
                iCalendarText("Trips", {{"Train", "20260311T120000Z", "20260311T130000Z"}}));
    HostRun settings = device.run({"tap Calendars", "switch Birthdays off"});
    ASSERT_EQ(settings.status, 0) << settings.err;
    // The bytes are taken once the choice is made, and both lock screen runs are held against
    // them.
    const std::string chosen = device.preferencesBytes();

    const std::vector<std::string> lockScreen = {
        "--root", device.root().string(), "--timezone", "UTC", "--locale", "en_US",
        "--at",   "2026-03-11T08:00Z",    "--text"};
    std::vector<std::string> elsewhere = lockScreen;
    elsewhere.insert(elsewhere.end(), {"--calendars", (files.path() / "elsewhere").string()});
    HostRun other = runLockScreen(elsewhere);
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(other.out.find("Train"), std::string::npos) << other.out;
    EXPECT_NE(other.err.find("CalendarDB - No visible calendars available in db - selecting all"), std::string::npos);
    EXPECT_EQ(device.preferencesBytes(), chosen);

    // Back on the device's own calendars, the choice applies as before: Work is shown and
    // Birthdays stays off.
    HostRun own = runLockScreen(lockScreen);
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_NE(own.out.find("Stand-up"), std::string::npos) << own.out;
    // The search minds case, so it looks for the event's title, Ada's birthday, and would not
    // match the calendar's name with its capital B.
    EXPECT_EQ(own.out.find("birthday"), std::string::npos) << own.out;
    EXPECT_EQ(device.preferencesBytes(), chosen);
}

}  // namespace

// The Settings application reads the calendars every host reads: the
// device's own folder with the links the person put in it, or those given
// with --calendars for one run.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SettingsHostDevice.h"
#include "support/ICalendarText.h"

namespace {

// Writes a calendar as a folder: its name and colour in files of their own, and one event. The
// event's title begins with the calendar's name, so finding the title in the lock screen's list
// shows which calendar was read.
void writeCollection(const TemporaryDirectory& place, const std::filesystem::path& folder, const std::string& name)
{
    place.write(folder / "displayname", name + "\n");
    place.write(folder / "color", "#3366CC\n");
    place.write(folder / "item.ics", iCalendarText("", {{name + " meeting", "20260311T090000Z", "20260311T100000Z"}}));
}

TEST(SettingsHostCalendars, ThePaneListsTheCalendarsTheLockScreenShows)
{
    struct Case {
        std::string what;
        bool linked;  // else given with --calendars
    };
    // Both ways of giving the calendars have to lead to the same pane and the same list.
    for (const Case& test : {Case{"linked into the device", true}, Case{"given with --calendars", false}}) {
        SCOPED_TRACE(test.what);
        SettingsHostDevice device;
        device.writeWelcomedPreferences();
        TemporaryDirectory elsewhere;
        writeCollection(elsewhere, "calendars/radicale/work", "Work");
        writeCollection(elsewhere, "calendars/radicale/family", "Family");
        std::vector<std::string> more;
        // The link needs its parent folder. It is made in the other case too, where the device's
        // own calendar folder then stays empty.
        std::filesystem::create_directories(device.root() / "User/Library/Calendars");
        if (test.linked)
            std::filesystem::create_symlink(elsewhere.path() / "calendars",
                                            device.root() / "User/Library/Calendars/accounts");
        else
            more = {"--calendars", (elsewhere.path() / "calendars").string()};

        HostRun settings = device.run({"tap Calendars"}, more);
        ASSERT_EQ(settings.status, 0) << settings.err;
        // Family stands before Work although it was written second. The two lines are matched as
        // one text, so nothing may come between them.
        EXPECT_NE(settings.out.find("  Family: on\n  Work: on\n"), std::string::npos) << settings.out;

        // 08:00 is an hour before both meetings, so neither has begun.
        std::vector<std::string> lockScreen = {
            "--root", device.root().string(), "--timezone", "UTC", "--locale", "en_US",
            "--at",   "2026-03-11T08:00Z",    "--text"};
        // The lock screen gets the same extra options as the Settings run. In the linked case
        // there are none, and the link on the device is all that leads to the calendars.
        lockScreen.insert(lockScreen.end(), more.begin(), more.end());
        HostRun lock = runLockScreen(lockScreen);
        ASSERT_EQ(lock.status, 0) << lock.err;
        EXPECT_NE(lock.out.find("Work meeting"), std::string::npos) << lock.out;
        EXPECT_NE(lock.out.find("Family meeting"), std::string::npos) << lock.out;
    }
}

}  // namespace

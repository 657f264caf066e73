// The saver shows on the locked screen what the lock screen's picture shows:
// a private event as the setting allows, never its title.

#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "SaverDevice.h"
#include "XTestClient.h"
#include "lockscreen/RunningHost.h"
#include "sim/XvfbServer.h"
#include "support/ICalendarText.h"
#include "support/TemporaryDirectory.h"

namespace {

// Compares two devices that differ in one event: one holds a private event and the setting, the
// other a plain event titled "Busy". Equal pixels mean that neither the title nor the place shows,
// nor any sign that the event is private.
TEST(SaverPrivacyTest, APrivateEventShowsAsBusyAsAnyoneCouldHaveWrittenIt)
{
    if (!XvfbServer::shared().isRunning())
        GTEST_SKIP() << "no virtual X server: " << XvfbServer::shared().whyNot();
    XTestClient client(XvfbServer::shared().display());
    ASSERT_TRUE(client.isConnected());

    SaverDevice device;
    TemporaryDirectory files;
    // The times, 09:00 to 09:30 on day 2, are those addEvent uses, so both events take the same
    // slot. The lookalike has no place, so a visible "Harley Street" would break the match.
    files.write(
        device.root() / "User/Library/Calendars/Private.ics",
        iCalendarText("Private", {{"Therapy", SaverDevice::day(2) + "T090000Z", SaverDevice::day(2) + "T093000Z",
                                   std::string("Harley Street"), std::nullopt, "PRIVATE"}}));
    files.write(device.root() / "User/Library/Preferences/com.brindlework.Dayvane.plist",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                "<key>lockScreenDetails</key><string>privateBusy</string>\n</dict>\n</plist>\n");
    // The same time, titled "Busy" by hand.
    SaverDevice lookalike;
    lookalike.addEvent("Busy");

    const std::uint32_t window = client.makeWindow(1000, 600);
    // The reference is drawn from the lookalike, while the saver below is started with the private
    // device's arguments.
    std::optional<ScreenPicture> expected = lookalike.lockScreenPicture(1000, 600);
    ASSERT_TRUE(expected);
    std::vector<std::string> arguments = device.arguments();
    arguments.insert(arguments.end(), {"-window-id", std::to_string(window)});
    StartedProgram saver(SAVER_HOST_PATH, arguments,
                         {{"DISPLAY", XvfbServer::shared().display()}, {"XSCREENSAVER_WINDOW", ""}});
    EXPECT_TRUE(RunningHost::waitFor([&] { return showsBelowClock(client, window, *expected); })) << saver.errSoFar();
    client.destroy(window);
    EXPECT_EQ(saver.wait().status, 0);
}

}  // namespace

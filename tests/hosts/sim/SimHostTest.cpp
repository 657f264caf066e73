// The program itself: what it says and does without a display, and with bad steps.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "JsonValue.h"
#include "XvfbServer.h"
#include "lockscreen/LockScreenDevice.h"

namespace {

// Each test runs the built program and judges it from outside, by exit status, output and the
// files it leaves. It takes a LockScreenDevice's options for a fixed time, appends its own, and
// passes them to runSim with the display variables for that run. Tests that open a window need an
// Xvfb server and skip when none starts. Status 2 marks a refused run, 0 one that did its work.
HostRun runSim(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
{
    return runProgram(SIM_HOST_PATH, arguments, environment);
}

TEST(SimHostTest, WithoutADisplayItSaysSoInOneLineAndPointsAtTheLockScreenHost)
{
    LockScreenDevice device;
    HostRun run = runSim(device.arguments("2026-03-11T08:00Z"),
                         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
    EXPECT_EQ(run.status, 2);
    // The searches below would pass on longer output too; this count is what holds the program to
    // a single message.
    ASSERT_EQ(run.messages().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("no display"), std::string::npos);
    EXPECT_NE(run.err.find("dayvane-lockscreen"), std::string::npos);
}

TEST(SimHostTest, TheWindowFitsALowDisplayUnlessAScaleIsGiven)
{
    // The outcome depends on the 800 pixel height, so the test starts its own server instead of
    // using the shared one.
    XvfbServer laptop("1280x800x24");
    if (!laptop.isRunning())
        GTEST_SKIP() << "no virtual X server: " << laptop.whyNot();
    auto heightOf = [](const std::string& png) {
        // The IHDR chunk's height, big-endian, after the signature, the length, the type and the width.
        unsigned height = 0;
        // A height of 530 is stored as hex 00 00 02 12, so the loop goes 0, 0, 2, 2 * 256 + 18 =
        // 530. Without the unsigned cast a byte above 127 could sign-extend over the others. An
        // empty picture gives 0.
        for (std::size_t at = 20; at < 24 && at < png.size(); ++at)
            height = (height << 8) | static_cast<unsigned char>(png[at]);
        return height;
    };
    struct Case {
        std::vector<std::string> scale;
        unsigned height;
    };
    // At 1060 pixels the window is taller than the display, so the second case shows that a given
    // scale wins over fitting.
    for (const Case& test : std::vector<Case>{{{}, 530}, {{"--scale", "2"}, 1060}}) {
        SCOPED_TRACE(test.scale.empty() ? "the default" : "--scale 2");
        LockScreenDevice device;
        std::filesystem::path picture = device.root() / "window.png";
        std::vector<std::string> arguments = device.arguments("2026-03-11T08:00Z");
        arguments.insert(arguments.end(), test.scale.begin(), test.scale.end());
        arguments.insert(arguments.end(), {"--screenshot", picture.string()});
        HostRun run = runSim(arguments, {{"DISPLAY", laptop.display()}});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(heightOf(readWholeFile(picture)), test.height);
    }
}

TEST(SimHostTest, ABadStepIsOneLineNamingItAndNoPictureIsWritten)
{
    if (!XvfbServer::shared().isRunning())
        GTEST_SKIP() << "no virtual X server: " << XvfbServer::shared().whyNot();
    struct Case {
        std::string step;
        std::string why;
    };
    for (const Case& bad : std::vector<Case>{
             {"scroll", "scroll wants a number"},
             {"scroll far", "scroll wants a number"},
             {"keypad now", "keypad takes nothing"},
             {"screen home", "screen wants lock or settings"},
             {"fly away", "unknown verb fly"},
             {"tap Nowhere", "no row \"Nowhere\" on \"Dayvane\""},
             {"tap \"Max Interval", "a double quote is not closed"},
         }) {
        SCOPED_TRACE(bad.step);
        LockScreenDevice device;
        std::filesystem::path picture = device.root() / "window.png";
        std::vector<std::string> arguments = device.arguments("2026-03-11T08:00Z");
        // Two good steps come first, so the message has to single out the third; tap OK also
        // dismisses the welcome alert in front of the pane.
        arguments.insert(arguments.end(),
                         {"--do", "relock", "--do", "tap OK", "--do", bad.step, "--screenshot", picture.string()});
        HostRun run = runSim(arguments, {{"DISPLAY", XvfbServer::shared().display()}});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("dayvane-sim: bad step \"" + bad.step + "\": " + bad.why), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(picture));
    }
}

TEST(SimHostTest, ASettingChangedByAStepShowsInTheLockScreensDumpAfterARelock)
{
    if (!XvfbServer::shared().isRunning())
        GTEST_SKIP() << "no virtual X server: " << XvfbServer::shared().whyNot();
    struct Case {
        std::string name;
        std::vector<std::string> steps;
        bool listsStandUp;  // in progress at the moment of the dump
    };
    // At 09:10 Stand-up (09:00 to 09:30) is in progress. Turning Current Events off hides it only
    // after a relock: screen lock alone leaves the list as it was, and the last case shows that a
    // relock without the setting keeps the meeting.
    for (const Case& run : std::vector<Case>{
             {"the setting alone", {"tap OK", "set \"Current Events\" off", "screen lock"}, true},
             {"the setting and a relock", {"tap OK", "set \"Current Events\" off", "relock"}, false},
             {"a relock alone", {"relock"}, true},
         }) {
        SCOPED_TRACE(run.name);
        LockScreenDevice device;
        device.writeCalendar("Work.ics", "Work",
                             {{"Stand-up", "20260311T090000Z", "20260311T093000Z"},
                              {"Lunch with Sam", "20260311T120000Z", "20260311T130000Z"}});
        std::vector<std::string> arguments = device.arguments("2026-03-11T09:10Z");
        for (const std::string& step : run.steps)
            arguments.insert(arguments.end(), {"--do", step});
        arguments.insert(arguments.end(), {"--dump", "-"});
        HostRun sim = runSim(arguments, {{"DISPLAY", XvfbServer::shared().display()}});
        ASSERT_EQ(sim.status, 0) << sim.err;
        std::optional<JsonValue> dump = JsonValue::parse(sim.out);
        ASSERT_TRUE(dump) << sim.out;
        EXPECT_EQ((*dump)["class"].text(), "SBAwayView");
        EXPECT_EQ(sim.out.find("\"Stand-up\"") != std::string::npos, run.listsStandUp);
        // Lunch is still ahead at 09:10 and must stay in each case; otherwise an empty list would
        // pass for a hidden Stand-up.
        EXPECT_NE(sim.out.find("\"Lunch with Sam\""), std::string::npos);
    }
}

}  // namespace

// The saver in windows of the test's own virtual X server: its own window,
// a window given to it that is resized and destroyed, the display going.

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "SaverDevice.h"
#include "XTestClient.h"
#include "lockscreen/RunningHost.h"
#include "sim/XvfbServer.h"

namespace {

// Runs the saver until it ends by itself. Tests that signal it or take its window away use
// StartedProgram instead, which leaves it running beside them.
HostRun runSaver(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
{
    return runProgram(SAVER_HOST_PATH, arguments, environment);
}

class SaverHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, which is why the
        // tests use client_ without checking that it holds a value.
        if (!XvfbServer::shared().isRunning())
            GTEST_SKIP() << "no virtual X server: " << XvfbServer::shared().whyNot();
        client_.emplace(XvfbServer::shared().display());
        ASSERT_TRUE(client_->isConnected());
    }

    std::map<std::string, std::string> display() const
    {
        // Tests that want the environment to choose the window replace the XSCREENSAVER_WINDOW
        // entry in their own copy of this map.
        return {{"DISPLAY", XvfbServer::shared().display()}, {"XSCREENSAVER_WINDOW", ""}};
    }

    SaverDevice device_;
    std::optional<XTestClient> client_;
};

TEST(SaverHostWithoutDisplayTest, SaysSoInOneLineNamingTheWayToAPictureAndEndsWithStatusTwo)
{
    SaverDevice device;
    // Runs once without a window and once with an id that parses, so the missing display must be
    // reported the same way whichever target was asked for.
    for (const std::vector<std::string>& target :
         std::vector<std::vector<std::string>>{{}, {"--window-id", "0x400001"}}) {
        std::vector<std::string> arguments = device.arguments();
        arguments.insert(arguments.end(), target.begin(), target.end());
        HostRun run = runSaver(arguments, {{"DISPLAY", ""}, {"XSCREENSAVER_WINDOW", ""}});
        EXPECT_EQ(run.status, 2);
        ASSERT_EQ(run.messages().size(), 1u) << run.err;
        EXPECT_NE(run.err.find("cannot open a display"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("dayvane-lockscreen --png"), std::string::npos) << run.err;
    }
}

TEST_F(SaverHostTest, ItsOwnWindowShowsTheLockScreenAndIsLaidOutAgainWhenResized)
{
    StartedProgram saver(SAVER_HOST_PATH, device_.arguments(), display());
    std::uint32_t window = 0;
    // The predicate assigns as it polls, so the id found last is still in window after the wait.
    // An id of 0 means not found yet.
    ASSERT_TRUE(RunningHost::waitFor([&] { return (window = client_->findWindow("Dayvane")) != 0; }))
        << saver.errSoFar();
    // The saver chooses the size of its own window, so the size is read back and the reference is
    // drawn to match it.
    std::optional<std::pair<int, int>> size = client_->size(window);
    ASSERT_TRUE(size);
    std::optional<ScreenPicture> wide = device_.lockScreenPicture(size->first, size->second);
    ASSERT_TRUE(wide);
    EXPECT_TRUE(RunningHost::waitFor([&] { return showsBelowClock(*client_, window, *wide); })) << saver.errSoFar();

    // Narrower than a desktop's column: the list goes back to the middle area.
    client_->resize(window, 700, 900);
    std::optional<ScreenPicture> narrow = device_.lockScreenPicture(700, 900);
    ASSERT_TRUE(narrow);
    EXPECT_TRUE(RunningHost::waitFor([&] { return showsBelowClock(*client_, window, *narrow); })) << saver.errSoFar();

    // A reset asked for draws again and goes on.
    client_->paintBlack(window);
    // Makes sure the black has reached the window before the signal. Otherwise the wait below
    // could succeed on the frame from before and prove no redraw.
    ASSERT_FALSE(showsBelowClock(*client_, window, *narrow));
    saver.sendSignal(SIGUSR1);
    EXPECT_TRUE(RunningHost::waitFor([&] { return showsBelowClock(*client_, window, *narrow); }));
    EXPECT_TRUE(saver.running());
    saver.sendSignal(SIGTERM);
    HostRun run = saver.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    // The window must have gone with the process, not just the exit status be right.
    EXPECT_EQ(client_->findWindow("Dayvane"), 0u);
}

TEST_F(SaverHostTest, AGivenWindowDestroyedUnderItEndsItWithStatusZeroAndOneLine)
{
    // The test's own client makes the window, standing in for a locker, and can therefore destroy
    // it while the saver draws in it.
    const std::uint32_t window = client_->makeWindow(1000, 600);
    std::optional<ScreenPicture> expected = device_.lockScreenPicture(1000, 600);
    ASSERT_TRUE(expected);
    std::vector<std::string> arguments = device_.arguments();
    arguments.insert(arguments.end(), {"-window-id", std::to_string(window)});
    StartedProgram saver(SAVER_HOST_PATH, arguments, display());
    ASSERT_TRUE(RunningHost::waitFor([&] { return showsBelowClock(*client_, window, *expected); })) << saver.errSoFar();
    // Input is the locker's: the saver listens only to exposures and changes of size.
    EXPECT_FALSE(client_->anyoneListensToInput(window));

    client_->destroy(window);
    // The exit is polled with a time limit before wait() collects the status and the messages.
    ASSERT_TRUE(RunningHost::waitFor([&] { return !saver.running(); }));
    HostRun run = saver.wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.messagesContaining("is gone").size(), 1u) << run.err;
}

TEST_F(SaverHostTest, XscreensaverWindowFromTheEnvironmentIsDrawnIn)
{
    const std::uint32_t window = client_->makeWindow(900, 500);
    std::optional<ScreenPicture> expected = device_.lockScreenPicture(900, 500);
    ASSERT_TRUE(expected);
    char hex[16];
    // A 32-bit id takes at most ten characters, as in 0xffffffff, plus the terminating zero, so 16
    // are enough. This is the hex form; the tests that pass a window they made by option use
    // decimal.
    std::snprintf(hex, sizeof hex, "0x%x", window);
    std::map<std::string, std::string> environment = display();
    environment["XSCREENSAVER_WINDOW"] = hex;
    StartedProgram saver(SAVER_HOST_PATH, device_.arguments(), environment);
    EXPECT_TRUE(RunningHost::waitFor([&] { return showsBelowClock(*client_, window, *expected); })) << saver.errSoFar();
    client_->destroy(window);
    EXPECT_EQ(saver.wait().status, 0);
}

TEST_F(SaverHostTest, TheRootWindowIsDrawnInWithRoot)
{
    // The root window's size is the server's to decide, so it is asked for rather than assumed.
    std::optional<std::pair<int, int>> size = client_->size(client_->root());
    ASSERT_TRUE(size);
    std::optional<ScreenPicture> expected = device_.lockScreenPicture(size->first, size->second);
    ASSERT_TRUE(expected);
    std::vector<std::string> arguments = device_.arguments();
    // The arguments now hold both spellings: "--root" followed by a folder names the device, while
    // the bare "-root" picks the root window.
    arguments.push_back("-root");
    StartedProgram saver(SAVER_HOST_PATH, arguments, display());
    EXPECT_TRUE(RunningHost::waitFor([&] { return showsBelowClock(*client_, client_->root(), *expected); }))
        << saver.errSoFar();
    saver.sendSignal(SIGINT);
    EXPECT_EQ(saver.wait().status, 0);
}

TEST_F(SaverHostTest, SigtermWhileItIsStillStartingEndsItWithStatusZero)
{
    // A key pressed as the screen locks: the locker ends the saver at once.
    StartedProgram saver(SAVER_HOST_PATH, device_.arguments(), display());
    // Waiting for this text puts the signal after the program has begun to run but before it is
    // known to have drawn anything. Nothing here waits for a window.
    ASSERT_TRUE(RunningHost::waitFor([&] { return saver.errSoFar().find("Initializing") != std::string::npos; }));
    saver.sendSignal(SIGTERM);
    HostRun run = saver.wait();
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(SaverHostTest, ANameThatIsNoWindowIsOneLineAndStatusTwo)
{
    std::vector<std::string> arguments = device_.arguments();
    // This id is well formed and passes the option parser, so the refusal has to come from looking
    // for the window on the server.
    arguments.insert(arguments.end(), {"--window-id", "0x7ffffff"});
    HostRun run = runSaver(arguments, display());
    EXPECT_EQ(run.status, 2);
    ASSERT_EQ(run.messages().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("there is no window 0x7ffffff"), std::string::npos) << run.err;
}

TEST(SaverHostDisplayGoneTest, TheDisplayGoingEndsItWithStatusZeroAndOneLine)
{
    SaverDevice device;
    // Declared outside the block so that the saver outlives the server. At the closing brace the
    // client is destroyed first and then the server, in reverse order of declaration, and the
    // saver is left without its display.
    std::optional<StartedProgram> saver;
    {
        // A server of its own, because ending the shared one would take the display from the other
        // tests.
        XvfbServer own;
        if (!own.isRunning())
            GTEST_SKIP() << "no virtual X server: " << own.whyNot();
        XTestClient client(own.display());
        saver.emplace(SAVER_HOST_PATH, device.arguments(),
                      std::map<std::string, std::string>{{"DISPLAY", own.display()}, {"XSCREENSAVER_WINDOW", ""}});
        ASSERT_TRUE(RunningHost::waitFor([&] { return client.findWindow("Dayvane") != 0; })) << saver->errSoFar();
    }
    ASSERT_TRUE(RunningHost::waitFor([&] { return !saver->running(); }));
    HostRun run = saver->wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.messagesContaining("the display is gone").size(), 1u) << run.err;
}

TEST(SaverHostWithoutSharedMemoryTest, AFrameLargerThanTheLargestRequestGoesInBandsAndShowsWhole)
{
    // As on a display over the network: no shared memory with the server.
    XvfbServer own("3000x2000x24", {"-extension", "MIT-SHM"});
    if (!own.isRunning())
        GTEST_SKIP() << "no virtual X server: " << own.whyNot();
    SaverDevice device;
    XTestClient client(own.display());
    // 24 MB of pixels, above the 16 MB the server takes in one request.
    const std::uint32_t window = client.makeWindow(3000, 2000);
    std::optional<ScreenPicture> expected = device.lockScreenPicture(3000, 2000);
    ASSERT_TRUE(expected);
    std::vector<std::string> arguments = device.arguments();
    arguments.insert(arguments.end(), {"--window-id", std::to_string(window)});
    StartedProgram saver(SAVER_HOST_PATH, arguments,
                         std::map<std::string, std::string>{{"DISPLAY", own.display()}, {"XSCREENSAVER_WINDOW", ""}});
    // Every row below the clock is compared, so a band that is missing or lands on the wrong rows
    // keeps this from passing.
    EXPECT_TRUE(RunningHost::waitFor([&] { return showsBelowClock(client, window, *expected); })) << saver.errSoFar();
    // Destroying the given window is what ends the saver here; no signal is sent.
    client.destroy(window);
    EXPECT_EQ(saver.wait().status, 0);
}

}  // namespace

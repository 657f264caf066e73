// The saver under the real screen lockers, on the test's own display:
// xsecurelock runs it as its saver module, xscreensaver as its hack.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "SaverDevice.h"
#include "ScreenLocker.h"
#include "XTestClient.h"
#include "lockscreen/RunningHost.h"
#include "sim/XvfbServer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kXsecurelock = "/usr/bin/xsecurelock";
constexpr const char* kXscreensaver = "/usr/bin/xscreensaver";
constexpr const char* kXscreensaverCommand = "/usr/bin/xscreensaver-command";
// A change reaches the locked screen within a few seconds; the wait is generous.
constexpr double kChangeSeconds = 10;

// Gives each argument a leading space and single quotes, so "--root" becomes " '--root'" and the
// text can directly follow the quoted program path in a command line. The quoting holds only while
// no argument contains a single quote itself.
std::string deviceArguments(const SaverDevice& device)
{
    std::string text;
    for (const std::string& argument : device.arguments())
        text += " '" + argument + "'";
    return text;
}

class SaverLockersTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::shared().isRunning())
            GTEST_SKIP() << "no virtual X server: " << XvfbServer::shared().whyNot();
        client_.emplace(XvfbServer::shared().display());
        ASSERT_TRUE(client_->isConnected());
        std::optional<std::pair<int, int>> size = client_->size(client_->root());
        ASSERT_TRUE(size);
        // The lockers cover the whole screen, so the reference pictures are drawn at the root
        // window's size.
        width_ = size->first;
        height_ = size->second;
    }

    SaverDevice device_;
    std::optional<XTestClient> client_;
    int width_ = 0;
    int height_ = 0;
};

TEST_F(SaverLockersTest, XsecurelockShowsTheListLiveAndTheSaverEndsOnSigterm)
{
    if (!fs::exists(kXsecurelock))
        GTEST_SKIP() << "xsecurelock is not installed (scripts/setup.sh installs it)";
    // The module as xsecurelock runs it, keeping the saver's id and exit status for the test.
    const fs::path saverId = device_.root() / "saver.pid";
    const fs::path saverStatus = device_.root() / "saver.status";
    const fs::path module = device_.root() / "saver_dayvane";
    {
        // The block closes the stream, so the script is completely written before the locker can
        // run it.
        std::ofstream script(module);
        // The saver runs in the background so that $! gives its process id. The shell then waits
        // for it and writes its exit status, so saver.status gets its content only after the saver
        // has ended. Errors go to saver.log, which the checks below print when they fail.
        script << "#!/bin/sh\n'" << SAVER_HOST_PATH << "'" << deviceArguments(device_) << " \"$@\" 2>>'"
               << (device_.root() / "saver.log").string() << "' &\necho $! > '" << saverId.string()
               << "'\nwait $!\necho $? > '" << saverStatus.string() << "'\n";
    }
    // xsecurelock runs the module as a program, so the file needs its execute bits.
    fs::permissions(module, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::optional<ScreenPicture> before = device_.lockScreenPicture(width_, height_);
    ASSERT_TRUE(before);
    // The screen must not show the picture already, or the wait after locking would prove nothing.
    ASSERT_FALSE(showsBelowClock(*client_, client_->root(), *before));

    ScreenLocker locker(kXsecurelock, {},
                        {{"DISPLAY", XvfbServer::shared().display()},
                         {"XSECURELOCK_SAVER", module.string()},
                         {"XSECURELOCK_BLANK_TIMEOUT", "-1"},
                         {"XSCREENSAVER_WINDOW", ""}},
                        device_.root().string());
    // The wait stops early if the locker exits, rather than running out its time. A locker that
    // ended and one that never started the module both skip the test, since neither says anything
    // about the saver.
    if (!RunningHost::waitFor([&] { return fs::exists(saverId) || !locker.running(); }) || !locker.running())
        GTEST_SKIP() << "xsecurelock did not lock: " << locker.errSoFar();
    EXPECT_TRUE(RunningHost::waitFor([&] { return showsBelowClock(*client_, client_->root(), *before); }))
        << readWholeFile(device_.root() / "saver.log");

    // Rewrites the calendar under the running saver, which has to pick up the change without being
    // started again.
    device_.addEvent("Piano lesson");
    std::optional<ScreenPicture> after = device_.lockScreenPicture(width_, height_);
    ASSERT_TRUE(after);
    // Checks that the new event changes the picture below the clock rows. If it did not, the old
    // frame would satisfy the next wait.
    ASSERT_NE(ScreenPicture::differingPixels(*before, *after, SaverDevice::kClockRows), 0u);
    EXPECT_TRUE(
        RunningHost::waitFor([&] { return showsBelowClock(*client_, client_->root(), *after); }, kChangeSeconds))
        << readWholeFile(device_.root() / "saver.log");

    // The shell creates the file before echo fills it, so its existence is not enough: std::stoi
    // throws on empty text.
    ASSERT_TRUE(RunningHost::waitFor([&] { return !readWholeFile(saverId).empty(); }));
    ::kill(std::stoi(readWholeFile(saverId)), SIGTERM);
    // The same holds for the status file, so its content is awaited. The expected text below
    // includes the newline that echo adds.
    ASSERT_TRUE(RunningHost::waitFor([&] { return !readWholeFile(saverStatus).empty(); }, 5));
    EXPECT_EQ(readWholeFile(saverStatus), "0\n");
}

TEST_F(SaverLockersTest, XscreensaverActivatedRunsTheSaverAsItsHackAndItDrawsTheList)
{
    if (!fs::exists(kXscreensaver) || !fs::exists(kXscreensaverCommand))
        GTEST_SKIP() << "xscreensaver is not installed (scripts/setup.sh installs it)";
    // xscreensaver runs no hack as root: then the whole device is the unprivileged user's.
    const fs::path home = device_.root() / "home";
    fs::create_directories(home);
    {
        std::ofstream settings(home / ".xscreensaver");
        // The saver is the only entry under programs, so with mode one and selected 0 it is the
        // hack that runs.
        settings << "mode: one\nselected: 0\nsplash: False\nlock: False\nfade: False\nunfade: False\n"
                 << "programs: '" << SAVER_HOST_PATH << "'" << deviceArguments(device_) << "\n";
    }
    // This comes after the settings are written, so that the recursive change of owner covers them
    // too. The colon after the user's name also sets the group to that user's login group, and
    // mode 0755 lets other users enter the folder.
    if (::geteuid() == 0) {
        const std::string user = ScreenLocker::kUnprivilegedUser;
        if (runProgram("/usr/bin/chown", {"-R", user + ":", device_.root().string()}).status != 0)
            GTEST_SKIP() << "cannot give the device to " << user << " for xscreensaver";
        ::chmod(device_.root().c_str(), 0755);
    }
    std::optional<ScreenPicture> expected = device_.lockScreenPicture(width_, height_);
    ASSERT_TRUE(expected);
    ASSERT_FALSE(showsBelowClock(*client_, client_->root(), *expected));

    const std::map<std::string, std::string> environment = {
        {"DISPLAY", XvfbServer::shared().display()}, {"HOME", home.string()}, {"XSCREENSAVER_WINDOW", ""}};
    // The command is a list whose first entry is the program to run and the rest its arguments.
    // Options for xscreensaver are therefore appended at the end.
    std::vector<std::string> daemon = ScreenLocker::asUnprivilegedUser(kXscreensaver);
    daemon.push_back("-no-splash");
    ScreenLocker locker(daemon.front(), {daemon.begin() + 1, daemon.end()}, environment, device_.root().string(), home);
    std::vector<std::string> activate = ScreenLocker::asUnprivilegedUser(kXscreensaverCommand);
    activate.push_back("-activate");
    // The daemon answers once it is up.
    const bool activated = RunningHost::waitFor([&] {
        // Each try sends the activation again until one succeeds. Checking the daemon first avoids
        // running the command when the daemon has already ended.
        return locker.running() &&
               runProgram(activate.front(), {activate.begin() + 1, activate.end()}, environment, home).status == 0;
    });
    if (!activated)
        GTEST_SKIP() << "xscreensaver did not start: " << locker.errSoFar();
    EXPECT_TRUE(RunningHost::waitFor([&] { return showsBelowClock(*client_, client_->root(), *expected); }))
        << locker.errSoFar();
    // The picture alone does not tell who drew it, so a process naming the saver's path must exist
    // as well.
    EXPECT_EQ(ScreenLocker::processesNaming(SAVER_HOST_PATH).empty(), false);
}

}  // namespace

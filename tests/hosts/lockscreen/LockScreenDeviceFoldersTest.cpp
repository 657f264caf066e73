// The device a new root becomes, and a locale the device has no data for.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "LockScreenDevice.h"

namespace {

TEST(LockScreenDeviceFolders, ANewRootGetsTheStandardFoldersSoThatTheFirstWriteWorks)
{
    TemporaryDirectory scratch;
    const std::filesystem::path root = scratch.path() / "new/device";
    // No calendar selection stored: the list selects all and writes that back.
    HostRun run = runLockScreen({"--root", root.string(), "--at", "2026-03-11T10:00", "--text"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* folder :
         {"User/Library/Preferences", "User/Library/Calendars", "Library/PreferenceLoader/Preferences"})
        EXPECT_TRUE(std::filesystem::is_directory(root / folder)) << folder;
    EXPECT_TRUE(run.messagesContaining("Couldn't write").empty()) << run.err;
}

TEST(LockScreenDeviceFolders, AnUnknownLocaleIsSaidInOneLineAndTheMachinesIsKept)
{
    LockScreenDevice device;
    std::vector<std::string> arguments = device.arguments("2026-03-11T10:00");
    arguments.insert(arguments.end(), {"--locale", "xx_YY", "--text"});
    HostRun run = runLockScreen(arguments, {{"LC_ALL", "de_DE.UTF-8"}});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> said = run.messagesContaining("unknown locale");
    ASSERT_EQ(said.size(), 1u) << run.err;
    EXPECT_NE(said[0].find("\"xx_YY\"; going on with de_DE"), std::string::npos) << said[0];
}

}  // namespace

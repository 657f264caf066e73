// cmake --install into a temporary prefix gives programs that run from any
// folder with what was installed beside them, and a user unit whose paths
// are the prefix's, which systemd accepts.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "LockScreenDevice.h"

namespace {

// Installs the build into a temporary prefix and runs the installed program from an unrelated
// folder; its output must equal that of runLockScreen on the same device. The unit file is then
// checked for the installed path and handed to systemd's own checker. This helper gives an empty
// string for a file it can't open, so a missing unit fails the search for ExecStart.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LockScreenInstall, TheInstalledProgramRunsFromAnotherFolderAndItsUnitIsAccepted)
{
    TemporaryDirectory prefix;
    HostRun install =
        runProgram(DAYVANE_CMAKE_COMMAND, {"--install", DAYVANE_BINARY_DIR, "--prefix", prefix.path().string()});
    ASSERT_EQ(install.status, 0) << install.err;

    LockScreenDevice device;
    TemporaryDirectory elsewhere;
    HostRun run = runProgram(prefix.path() / "bin/dayvane-lockscreen", device.arguments("2026-03-11T08:00Z"), {},
                             elsewhere.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, runLockScreen(device.arguments("2026-03-11T08:00Z")).out);
    EXPECT_EQ(run.messagesContaining("Initializing Dayvane").size(), 1u) << run.err;

    const std::filesystem::path unit = prefix.path() / "share/systemd/user/dayvane-lockscreen.service";
    EXPECT_NE(fileText(unit).find("ExecStart=" + (prefix.path() / "bin/dayvane-lockscreen").string() + " --follow"),
              std::string::npos)
        << fileText(unit);
    // Comes after the other checks, so a machine without systemd still tests the installed program
    // and the unit's path.
    if (!std::filesystem::exists("/usr/bin/systemd-analyze"))
        GTEST_SKIP() << "no systemd-analyze to verify the unit";
    HostRun verify = runProgram("/usr/bin/systemd-analyze", {"verify", unit.string()});
    EXPECT_EQ(verify.status, 0) << verify.err;
    // The checker can print warnings and still exit with 0, so its error output must be empty too.
    EXPECT_EQ(verify.err, "");
}

}  // namespace

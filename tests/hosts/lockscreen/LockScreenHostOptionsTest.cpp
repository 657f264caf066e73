// The host's own options: bad ones fail with one line and status 2, and the
// default device is made from the sample on first use.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "LockScreenDevice.h"

namespace {

// Returns a longer copy; the caller's list is left as it was.
std::vector<std::string> plus(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Counts newlines, so a last line without one is not counted. A result of 1 therefore also says
// that the message was ended properly.
std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Runs the host once for each bad command line. All of them must give status 2, a single line that
// names the program and the trouble, and an empty standard output.
TEST(LockScreenHostOptions, BadInputGivesOneLineAndStatusTwo)
{
    LockScreenDevice device;
    TemporaryDirectory scratch;
    // A plain file where a folder is needed: it serves as the device root, as the parent of a root
    // that then cannot be created, and as a valid source beside a bad one.
    std::filesystem::path aFile = scratch.write("plain-file", "not a folder");
    std::filesystem::path locked = scratch.path() / "locked";
    std::filesystem::create_directories(locked);
    // Without any permissions the folder exists but cannot be listed, which is a different failure
    // from a missing path.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const std::string root = device.root().string();

    struct Case {
        std::vector<std::string> arguments;
        std::string fragment;
    };
    // Many cases sit right at a limit. 2026 has no 29 February; a list frame 481 high is one point
    // too tall for the default screen; 8192 points at scale 4 are 32768 pixels, and 16384 / 4
    // gives the 4096 in the message. The fragments are parts of the message, so a change of
    // wording has to be made here too.
    std::vector<Case> cases = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"extra"}, "unknown option extra"},
        // What is quoted stays on one line.
        {{"--frob\nnicate"}, "unknown option --frob\\nnicate"},
        {{"--screen", "3\x01x4\r"}, "not \"3\\x01x4\\r\""},
        {{"--root"}, "--root needs a value"},
        {{"--png", ""}, "--png needs a value"},
        {{"--text=yes"}, "--text takes no value"},
        {{"--at", "yesterday"}, "--at wants an ISO 8601 time"},
        {{"--at", "2026-02-29T10:00"}, "--at wants"},
        {{"--at", "2026-03-11T24:00"}, "--at wants"},
        {{"--at", "2026-03-11T10:00+25:00"}, "--at wants"},
        {{"--screen", "320"}, "--screen wants"},
        {{"--screen", "0x480"}, "--screen wants"},
        {{"--screen", "320x99999"}, "--screen wants"},
        {{"--run", "forever"}, "--run wants"},
        {{"--run", "401d"}, "--run wants"},
        {{"--run", "10 5m"}, "--run wants"},
        {{"--keypad", "open"}, "--keypad wants show or hide"},
        {{"--relock", "-3"}, "--relock wants"},
        {{"--relock", "2x"}, "--relock wants"},
        {{"--locale", "en US; rm"}, "--locale wants"},
        {{"--locale", "e"}, "--locale wants"},
        {{"--locale", "abcdefghi_DE"}, "--locale wants"},
        {{"--locale", "de__DE"}, "--locale wants"},
        {{"--locale", "de_123456789"}, "--locale wants"},
        {{"--locale", "de_DE@"}, "--locale wants"},
        {{"--locale", "fr_FR."}, "--locale wants"},
        {{"--locale", "fr_FR.UTF-8.x"}, "--locale wants"},
        {{"--locale", "de_DE@x y"}, "--locale wants"},
        {{"--root", root, "--timezone", "Europe/Atlantis"}, "unknown time zone \"Europe/Atlantis\""},
        {{"--root", aFile.string()}, "is not a folder"},
        {{"--root", (aFile / "below").string()}, "cannot make the device root"},
        {{"--scale", "0"}, "--scale wants"},
        {{"--scale", "9"}, "--scale wants"},
        {{"--list-frame", "10,10,300"}, "--list-frame wants"},
        {{"--list-frame", "10,10,0,100"}, "--list-frame wants"},
        {{"--list-frame", "0,0,320,481"}, "--list-frame must lie on the screen of 320x480 points"},
        {{"--screen", "800x600", "--list-frame", "-1,0,100,100"}, "must lie on the screen of 800x600"},
        {{"--follow=yes"}, "--follow takes no value"},
        {{"--follow", "--relock", "1"}, "--follow takes no --keypad or --relock"},
        {{"--follow", "--run", "1s", "--run", "2s"}, "--follow takes at most one --run"},
        {{"--png"}, "--png names no file and XDG_RUNTIME_DIR is not set"},
        {{"--png", "--text"}, "XDG_RUNTIME_DIR is not set"},
        {{"--png", "-", "--text"}, "--png - takes standard output, which --text"},
        {{"--png", "-", "--follow"}, "give --png a file"},
        {{"--screen", "8192x8192", "--scale", "4", "--png", "x.png"},
         "is more than 16384 pixels wide or high, the largest picture: at this scale the screen can be at most "
         "4096x4096 points"},
        {{"--root", root, "--calendars", (scratch.path() / "missing").string()},
         "cannot read the calendar file or folder " + (scratch.path() / "missing").string() +
             ": No such file or directory"},
        {{"--root", root, "--calendars", aFile.string(), "--calendars", "/dev/null"},
         "cannot read the calendar file or folder /dev/null: it is neither a file nor a folder"},
    };
    // Permissions do not stop the superuser.
    if (geteuid() != 0)
        cases.push_back({{"--root", root, "--calendars", locked.string()}, "cannot read the calendar file or folder"});

    for (const Case& test : cases) {
        std::string name;
        for (const std::string& argument : test.arguments)
            name += argument + " ";
        SCOPED_TRACE(name);
        // The data folder points into the scratch folder, so a case without --root cannot touch
        // the device of whoever runs the tests. An empty XDG_RUNTIME_DIR must count as not set,
        // whatever the machine has.
        HostRun run =
            runLockScreen(test.arguments, {{"XDG_DATA_HOME", scratch.path().string()}, {"XDG_RUNTIME_DIR", ""}});
        // The checks in this loop are EXPECTs, so one failing case neither hides the others nor
        // skips the line after the loop that gives the locked folder its permissions back.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(lineCount(run.err), 1u) << run.err;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the program's name.
        EXPECT_EQ(run.err.rfind("dayvane-lockscreen: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(test.fragment), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // Gives the owner access again, so that the temporary folder can be removed with everything in
    // it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// The list is kept by hand: a new option has to be added here before the test can miss it in the
// help. The last entries check a range, an example and a default rather than an option.
TEST(LockScreenHostOptions, HelpNamesEveryOption)
{
    HostRun run = runLockScreen({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--root",
                               "--calendars",
                               "--at",
                               "--timezone",
                               "--locale",
                               "--screen",
                               "--png",
                               "--dump",
                               "--text",
                               "--run",
                               "--keypad",
                               "--relock",
                               "--stats",
                               "--follow",
                               "--no-clock",
                               "--transparent",
                               "--list-frame",
                               "--scale",
                               "--help",
                               "0.5 to 4",
                               "2026-03-11T10:00",
                               "default: the machine's"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

// Both runs use the same simulated time and the same device, so their outputs can be compared in
// full.
TEST(LockScreenHostOptions, WithoutAnOutputTheListIsPrintedAndAPictureMayGoToStandardOutput)
{
    LockScreenDevice device;
    HostRun plain = runLockScreen(device.arguments("2026-03-11T08:00Z"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, runLockScreen(plus(device.arguments("2026-03-11T08:00Z"), {"--text"})).out);
    // Two empty outputs would also be equal, so the list must be shown to hold something.
    EXPECT_FALSE(plain.out.empty());

    HostRun picture = runLockScreen(plus(device.arguments("2026-03-11T08:00Z"), {"--png", "-", "--scale", "1"}));
    ASSERT_EQ(picture.status, 0) << picture.err;
    // The signature has to be the very first bytes: any text printed before it would spoil a
    // picture sent on through a pipe.
    EXPECT_EQ(picture.out.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// Covers both places for the default device: below XDG_DATA_HOME, and below HOME when the first is
// empty. Each case runs the host twice, to tell making the device from using one that is already
// there.
TEST(LockScreenHostOptions, DefaultDeviceIsMadeFromTheSampleOnFirstUse)
{
    struct Case {
        std::string variable;
        std::filesystem::path below;
    };
    for (const Case& test : std::vector<Case>{
             {"XDG_DATA_HOME", "dayvane/device"},
             {"HOME", ".local/share/dayvane/device"},
         }) {
        SCOPED_TRACE(test.variable);
        TemporaryDirectory home;
        // Both variables are emptied before one is set, so the values of the machine running the
        // test play no part and exactly one place is possible.
        std::map<std::string, std::string> environment = {{"XDG_DATA_HOME", ""}, {"HOME", ""}};
        environment[test.variable] = home.path().string();
        std::filesystem::path device = home.path() / test.below;

        HostRun first = runLockScreen({"--at", "2026-03-11T10:00", "--text"}, environment);
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_TRUE(std::filesystem::is_regular_file(device / "User/Library/Calendars/Home.ics"));
        EXPECT_EQ(first.messagesContaining("from the sample device").size(), 1u) << first.err;
        EXPECT_FALSE(first.out.empty());
        // Nothing half made is left beside it.
        for (const auto& entry : std::filesystem::directory_iterator(device.parent_path()))
            EXPECT_EQ(entry.path().filename(), "device");

        // The user's changes survive: the folder is taken as it is from then on.
        std::filesystem::remove(device / "User/Library/Calendars/Home.ics");
        // The same command and environment as before; only the removed calendar differs.
        HostRun second = runLockScreen({"--at", "2026-03-11T10:00", "--text"}, environment);
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_TRUE(second.messagesContaining("from the sample device").empty());
        // Had the sample been copied again, Home.ics would be back.
        EXPECT_FALSE(std::filesystem::exists(device / "User/Library/Calendars/Home.ics"));
    }
}

// Copies the program alone into an otherwise empty folder. The root is a good one, so the missing
// bundle is the only thing that can stop it. The status is 1 here, while bad options give 2.
TEST(LockScreenHostOptions, AProgramWithoutItsBundleSaysSo)
{
    TemporaryDirectory elsewhere;
    std::filesystem::path copy = elsewhere.path() / "bin/dayvane-lockscreen";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(LOCKSCREEN_HOST_PATH, copy);
    LockScreenDevice device;
    HostRun run = runProgram(copy, {"--root", device.root().string(), "--text"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("Dayvane.bundle is not beside the program"), std::string::npos) << run.err;
}

// With both variables empty there is no place for a default device, so the host has to ask for
// --root, with the same status as for a bad option.
TEST(LockScreenHostOptions, NoHomeAndNoRootIsAnError)
{
    HostRun run = runLockScreen({"--text"}, {{"XDG_DATA_HOME", ""}, {"HOME", ""}});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("give --root"), std::string::npos) << run.err;
}

}  // namespace

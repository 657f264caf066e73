// The lock screen end to end: the host program loads the real bundle on a
// temporary device and a simulated clock; the tests read its view dump, its
// text, its counts and its log lines.

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HostProgram.h"
#include "JsonValue.h"
#include "LockScreenDevice.h"

namespace {

// Runs the host on a throwaway device folder and judges it from outside: by exit status, standard
// output, log lines and the files it writes. The fixture fills the device with one calendar before
// each test body, and a test that needs other preferences or calendars writes them before it
// starts the host. Runs are built by adding options to the device's own arguments; dumpOf does
// this for tests that look into the view tree. The moment below lies an hour before the first
// event, so at the start nothing is running and the 09:00 stand-up is next.
constexpr const char* kMorning = "2026-03-11T08:00Z";

// Takes the first list by value, so the caller's stays as it was and can be extended again for a
// second run. The added options go to the end in their given order, which matters for actions such
// as --keypad followed by --run.
std::vector<std::string> plus(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The test framework builds a new fixture for each test, so calendars, preferences and outputs of
// one test can't reach the next.
class LockScreenHostTest : public testing::Test {
protected:
    LockScreenHostTest()
    {
        // Dates without a time make an all-day event, and its end is exclusive: 20260312 to
        // 20260313 covers the 12th alone. Two events have no location, so both kinds of row occur.
        device.writeCalendar("Work.ics", "Work",
                             {
                                 {"Stand-up", "20260311T090000Z", "20260311T093000Z", "Room 1"},
                                 {"Lunch with Sam", "20260311T120000Z", "20260311T130000Z"},
                                 {"Holiday", "20260312", "20260313"},
                                 {"Dentist", "20260313T083000Z", "20260313T090000Z", "High Street 5"},
                             });
    }

    // Runs the host with the dump on standard output and gives the dump.
    JsonValue dumpOf(const std::vector<std::string>& more, HostRun* runOut = nullptr)
    {
        // The dump option stands before the actions in `more`, yet the dump shows the state after
        // them; the keypad cases rely on that.
        HostRun run = runLockScreen(plus(device.arguments(kMorning), plus({"--dump", "-"}, more)));
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a function with a result
        // can't do.
        EXPECT_EQ(run.status, 0) << run.err;
        std::optional<JsonValue> dump = JsonValue::parse(run.out);
        EXPECT_TRUE(dump) << run.out;
        if (runOut)
            *runOut = run;
        // After output that doesn't parse, the caller gets an empty value; its own checks on the
        // number of views then stop the test.
        return dump.value_or(JsonValue());
    }

    LockScreenDevice device;
};

TEST_F(LockScreenHostTest, LogsTheVersionFirstAndPutsTheListInTheMiddleFrame)
{
    // The expected height is the screen's less 96 points above and 96 below: 480 gives 288, 568
    // gives 376, and 320 in landscape gives 128. The width is the whole screen's.
    struct Case {
        std::string screen;
        std::vector<double> middleFrame;
    };
    for (const Case& screen : std::vector<Case>{
             {"320x480", {0, 96, 320, 288}},
             {"320x568", {0, 96, 320, 376}},
             {"480x320", {0, 96, 480, 128}},
         }) {
        SCOPED_TRACE(screen.screen);
        HostRun run;
        JsonValue dump = dumpOf({"--screen", screen.screen}, &run);
        std::vector<std::string> messages = run.messages();
        // Guards front() below, which is undefined on an empty vector.
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front(), "Initializing Dayvane 3.0.2");
        EXPECT_EQ(run.messagesContaining("Initializing Dayvane").size(), 1u);

        EXPECT_EQ(dump["class"].text(), "SBAwayView");
        std::vector<const JsonValue*> lists = viewsOfClass(dump, "CalendarView");
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(frameOf(*lists[0]), screen.middleFrame);
        EXPECT_EQ((*lists[0])["alpha"].number(), 1);
        // Laid out at once: the table fills the list.
        std::vector<const JsonValue*> tables = viewsOfClass(*lists[0], "UITableView");
        ASSERT_EQ(tables.size(), 1u);
        // A frame is in its parent's coordinates, so a table that fills the list starts at 0, 0
        // and not at 96.
        EXPECT_EQ(frameOf(*tables[0]), (std::vector<double>{0, 0, screen.middleFrame[2], screen.middleFrame[3]}));
    }
}

TEST_F(LockScreenHostTest, KeypadFadesTheListOverItsDurationAndBack)
{
    // The alphas of the list and the keypad add up to 1 in each case, because one fades in as the
    // other fades out. A keypad that isn't shown counts as 0.
    struct Case {
        std::vector<std::string> actions;
        double listAlpha;
        bool keypadShown;
        double keypadAlpha;
    };
    // Without --run the fade is expected to be finished. With it the clock stops partway: the fade
    // lasts 0.3 s, so 0.15 s leaves both views at 0.5. A hide starts from a fully shown keypad,
    // which therefore stays in the tree until its fade has ended.
    const std::vector<Case> cases = {
        {{"--keypad", "show"}, 0, true, 1},
        {{"--keypad", "show", "--run", "0.15s"}, 0.5, true, 0.5},
        {{"--keypad", "show", "--run", "0.3s"}, 0, true, 1},
        {{"--keypad", "hide"}, 1, false, 0},
        {{"--keypad", "hide", "--run", "0.15s"}, 0.5, true, 0.5},
        // Unlocking takes the keypad away; the next lock's view is placed and shown.
        {{"--keypad", "show", "--relock", "1"}, 1, false, 0},
        {{"--keypad", "show", "--run", "0.1s", "--relock", "1"}, 1, false, 0},
        {{"--keypad", "show", "--relock", "1", "--keypad", "hide"}, 1, false, 0},
    };
    for (const Case& test : cases) {
        std::string name;
        for (const std::string& argument : test.actions)
            name += argument + " ";
        SCOPED_TRACE(name);
        JsonValue dump = dumpOf(test.actions);
        std::vector<const JsonValue*> lists = viewsOfClass(dump, "CalendarView");
        ASSERT_EQ(lists.size(), 1u);
        // The alpha in mid-fade is computed in floating point, so it is compared with a tolerance.
        // The frame below must match exactly, since a fade may change the alpha but never move the
        // list.
        EXPECT_NEAR((*lists[0])["alpha"].number(), test.listAlpha, 0.01);
        EXPECT_EQ(frameOf(*lists[0]), (std::vector<double>{0, 96, 320, 288}));
        std::vector<const JsonValue*> keypads = viewsOfClass(dump, "SBDeviceLockView");
        // A hidden keypad must be gone from the tree, not merely transparent. The check also
        // guards keypads[0] below.
        ASSERT_EQ(keypads.size(), test.keypadShown ? 1u : 0u);
        if (test.keypadShown) {
            EXPECT_NEAR((*keypads[0])["alpha"].number(), test.keypadAlpha, 0.01);
        }
    }
}

TEST_F(LockScreenHostTest, RelockingLeavesOneViewAndOneTimerAndTeardownLeavesNone)
{
    // Strings, because they go straight into the command line. A view or timer left behind by each
    // lock would show as a count that grows between 1 and 100 relocks.
    for (const std::string times : {"1", "100"}) {
        SCOPED_TRACE(times);
        HostRun run = runLockScreen(plus(device.arguments(kMorning), {"--relock", times, "--stats"}));
        ASSERT_EQ(run.status, 0) << run.err;
        // After any number of locks only the current view may be alive, with its controller and
        // the one timer for its next refresh.
        EXPECT_NE(run.out.find("stats: CalendarView=1 SBAwayViewPluginController=1 pendingTimers=1\n"),
                  std::string::npos)
            << run.out;
        // Teardown must also cancel the timer, or a pending refresh would outlive the view it
        // belongs to.
        EXPECT_NE(run.out.find("stats after teardown: CalendarView=0 SBAwayViewPluginController=0 pendingTimers=0\n"),
                  std::string::npos)
            << run.out;
        // Every lock builds a view, and each view refreshes once as it is built.
        EXPECT_EQ(run.messagesContaining("CalendarView: Next refresh at").size(), std::stoul(times) + 1);
        // The version line belongs to the loading of the bundle, not to a lock, so relocking must
        // not repeat it.
        EXPECT_EQ(run.messagesContaining("Initializing Dayvane").size(), 1u);
    }
}

TEST_F(LockScreenHostTest, RunOfADayRefreshesAtEachStartAndAfterEachEnd)
{
    HostRun run = runLockScreen(plus(device.arguments(kMorning), {"--run", "24h"}));
    ASSERT_EQ(run.status, 0) << run.err;

    // "2026-03-11 09:00:00.000 dayvane-lockscreen[1] CalendarView: Next refresh at 2026-03-11 10:00:01 +0000"
    static const std::regex line(
        R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\.000 \S+\[\d+\] CalendarView: Next refresh at (\S+ \S+) \+0000)");
    // Each pair holds the moment a refresh was logged and the moment it named as the next. The
    // pattern demands .000, so a refresh that came even a millisecond late would be missing from
    // the list.
    std::vector<std::pair<std::string, std::string>> refreshes;
    std::istringstream lines(run.err);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        // The pattern must match the whole line, so other log lines are passed over.
        if (std::regex_match(text, match, line))
            refreshes.emplace_back(match.str(1), match.str(2));
    }
    // Each row's second moment is the next row's first, which shows that the timer fired when it
    // was announced. The run covers 08:00 to 08:00 on the 12th, so the refresh named last, at
    // midnight on the 13th, is never reached.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"2026-03-11 08:00:00", "2026-03-11 09:00:00"},  // built: the stand-up is next
        {"2026-03-11 09:00:00", "2026-03-11 09:30:01"},  // it runs: a second after it ends
        {"2026-03-11 09:30:01", "2026-03-11 12:00:00"}, {"2026-03-11 12:00:00", "2026-03-11 13:00:01"},
        {"2026-03-11 13:00:01", "2026-03-12 00:00:00"},  // the all-day holiday
        {"2026-03-12 00:00:00", "2026-03-13 00:00:00"},  // ... which ends with its day
    };
    EXPECT_EQ(refreshes, expected) << run.err;
}

TEST_F(LockScreenHostTest, TextListsEachDayAndEachRow)
{
    HostRun run = runLockScreen(plus(device.arguments(kMorning), {"--text"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // The time column is as wide as the widest time in the whole list, not in each day: "12:00 PM"
    // has 8 characters, so the 7 of "8:30 AM" two days later get one more space before the gap of
    // two.
    EXPECT_EQ(run.out, "Wed Mar 11, 2026\n"
                       "  9:00 AM   Stand-up \u00b7 Room 1\n"
                       "  12:00 PM  Lunch with Sam\n"
                       "Thu Mar 12, 2026\n"
                       "  all-day   Holiday\n"
                       "Fri Mar 13, 2026\n"
                       "  8:30 AM   Dentist \u00b7 High Street 5\n");
}

TEST_F(LockScreenHostTest, ALineBreakInATitleOrLocationReadsAsACommaInTheRowAndStaysInTheDump)
{
    TemporaryDirectory mine;
    // The doubled backslash puts a backslash and an n into the file, which is how iCalendar writes
    // a line break inside a text value.
    mine.write("home.ics",
               LockScreenDevice::calendarText("Home", {{"Party\\nupstairs", "20260311T170000Z", "20260311T180000Z",
                                                        "Roadstar 16\\n12764 Happyville\\nDenmark"}}));
    const auto arguments = plus(device.arguments(kMorning), {"--calendars", mine.path().string()});
    HostRun run = runLockScreen(plus(arguments, {"--text"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // A real line break here would split the row and look like a further entry, so the text output
    // joins the parts with a comma and a space.
    EXPECT_EQ(run.out, "Wed Mar 11, 2026\n"
                       "  5:00 PM  Party, upstairs \u00b7 Roadstar 16, 12764 Happyville, Denmark\n");

    run = runLockScreen(plus(arguments, {"--dump", "-"}));
    ASSERT_EQ(run.status, 0) << run.err;
    std::optional<JsonValue> dump = JsonValue::parse(run.out);
    ASSERT_TRUE(dump);
    // The labels keep the break itself, so the replacement must happen when the row is written as
    // text and not when the calendar is read.
    std::vector<std::string> texts = labelTexts(*dump);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Party\nupstairs"), texts.end()) << run.out;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Roadstar 16\n12764 Happyville\nDenmark"), texts.end()) << run.out;
}

TEST_F(LockScreenHostTest, TextFollowsTheLocaleAndTheZone)
{
    // Spelled out in full, as this test picks the zone and the locale itself. The moment has no
    // offset, so it is read as wall-clock time in the given zone.
    std::vector<std::string> arguments = {
        "--root", device.root().string(), "--timezone", "Europe/Berlin", "--locale", "de_DE",
        "--at",   "2026-03-11T22:30",     "--text"};
    HostRun run = runLockScreen(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // 22:30 in Berlin: the day's events are over; the holiday's day begins
    // at midnight Berlin time.
    EXPECT_EQ(run.out, "Do. 12.03.2026\n"
                       "  ganzt\u00e4gig  Holiday\n"
                       "Fr. 13.03.2026\n"
                       "  09:30      Dentist \u00b7 High Street 5\n");
}

TEST_F(LockScreenHostTest, TakesLocalesAsLinuxWritesThemAndTheEnvironmentsForDates)
{
    struct Case {
        std::vector<std::string> locale;  // --locale and its value, or nothing
        std::map<std::string, std::string> environment;  // an empty value unsets
        std::string firstLine;
    };
    // Clears the variables that the shell running the tests may have set, which would otherwise
    // decide the language.
    const std::map<std::string, std::string> none = {{"LC_ALL", ""}, {"LC_TIME", ""}, {"LANG", ""}};
    auto with = [&](std::map<std::string, std::string> set) {
        // insert on a map leaves keys that are already there, so the case's own values win and the
        // rest are unset: with LANG given, just LC_ALL and LC_TIME are cleared.
        set.insert(none.begin(), none.end());
        return set;
    };
    // The order of precedence is --locale, LC_ALL, LC_TIME, LANG. LC_MESSAGES has no say in how
    // dates are written, and the C locale gives the English form. Encodings and modifiers such as
    // .utf8@euro are accepted and make no difference to the date.
    const std::vector<Case> cases = {
        {{"--locale", "fr_FR.UTF-8"}, none, "mer. 11 mars 2026"},
        {{"--locale", "de_DE.utf8@euro"}, none, "Mi. 11.03.2026"},
        {{}, with({{"LANG", "en_US.UTF-8"}, {"LC_TIME", "fr_FR.UTF-8"}}), "mer. 11 mars 2026"},
        {{}, with({{"LC_ALL", "de_DE.UTF-8"}, {"LC_TIME", "fr_FR.UTF-8"}}), "Mi. 11.03.2026"},
        {{}, with({{"LANG", "de_DE@euro"}}), "Mi. 11.03.2026"},
        {{}, with({{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}), "Wed Mar 11, 2026"},
        {{"--locale", "en_US"}, with({{"LC_TIME", "fr_FR.UTF-8"}}), "Wed Mar 11, 2026"},
    };
    for (const Case& test : cases) {
        // A case without --locale has an empty vector, so its value must not be indexed.
        SCOPED_TRACE(test.locale.empty() ? "the environment" : test.locale[1]);
        std::vector<std::string> arguments = {"--root", device.root().string(), "--timezone", "UTC", "--at", kMorning,
                                              "--text"};
        arguments.insert(arguments.end(), test.locale.begin(), test.locale.end());
        HostRun run = runLockScreen(arguments, test.environment);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), test.firstLine) << run.out;
    }
}

TEST_F(LockScreenHostTest, LogLinesNameTheRealFile)
{
    device.writeCalendar("Broken.ics", "Broken", {{"Fine", "20260311T100000Z", "20260311T110000Z"}});
    const std::filesystem::path broken = device.root() / "User/Library/Calendars/Broken.ics";
    std::string text = readWholeFile(broken);
    // Puts an event without a start before the good one. It must be passed over with a single log
    // line, and must not make the run fail.
    text.insert(text.find("BEGIN:VEVENT"), "BEGIN:VEVENT\r\nUID:x\r\nSUMMARY:No start\r\nEND:VEVENT\r\n");
    // The temporary stream is closed at the end of the statement, so the host finds the whole text
    // on disk.
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << text;

    HostRun run = runLockScreen(plus(device.arguments(kMorning), {"--text"}));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = run.messagesContaining("passed over");
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("EKEventStore: " + broken.string() + ": ")) << lines[0];
}

TEST_F(LockScreenHostTest, PreferencesShapeTheList)
{
    device.writePreferences("<key>showLocations</key><false/>\n<key>maxEntriesDisplayed</key><integer>2</integer>\n");
    HostRun run = runLockScreen(plus(device.arguments(kMorning), {"--text"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // The limit counts events, not days: the first two fill Wednesday, and the later days
    // disappear together with their headings.
    EXPECT_EQ(run.out, "Wed Mar 11, 2026\n"
                       "  9:00 AM   Stand-up\n"
                       "  12:00 PM  Lunch with Sam\n");
}

TEST_F(LockScreenHostTest, CalendarsFolderReplacesTheDevicesCalendars)
{
    TemporaryDirectory mine;
    // Covers both forms a calendar may take in the folder: a single .ics file, and a subfolder
    // whose displayname and color files stand beside its events. The events of both are merged by
    // date.
    mine.write("family.ics", LockScreenDevice::calendarText(
                                 "Family", {{"School play", "20260311T170000Z", "20260311T180000Z", "Aula"}}));
    mine.write("club/displayname", "Club");
    mine.write("club/color", "#FF8800");
    mine.write("club/training.ics",
               LockScreenDevice::calendarText("ignored", {{"Training", "20260312T180000Z", "20260312T193000Z"}}));
    HostRun run = runLockScreen(plus(device.arguments(kMorning), {"--calendars", mine.path().string(), "--text"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Wed Mar 11, 2026\n"
                       "  5:00 PM  School play \u00b7 Aula\n"
                       "Thu Mar 12, 2026\n"
                       "  6:00 PM  Training\n");
}

TEST_F(LockScreenHostTest, ClockShowsTheMomentInTheDevicesZone)
{
    struct Case {
        std::string at;
        std::string clock;
    };
    // New York is already on daylight time on March 11, four hours behind UTC. So 10:00+01:00 is
    // 09:00 UTC and shows as 5:00, and 10:00Z shows as 6:00.
    for (const Case& test : std::vector<Case>{
             {"2026-03-11T10:00", "10:00"},  // wall-clock time in New York
             {"2026-03-11T10:00+01:00", "5:00"},  // 09:00 UTC, daylight time there
             {"2026-03-11T10:00:00Z", "6:00"},
         }) {
        SCOPED_TRACE(test.at);
        HostRun run = runLockScreen({"--root", device.root().string(), "--timezone", "America/New_York", "--locale",
                                     "en_US", "--at", test.at, "--dump", "-"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::optional<JsonValue> dump = JsonValue::parse(run.out);
        ASSERT_TRUE(dump);
        std::vector<std::string> texts = labelTexts(*dump);
        EXPECT_NE(std::find(texts.begin(), texts.end(), test.clock), texts.end()) << run.out;
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Wednesday, March 11, 2026"), texts.end());
    }
}

TEST_F(LockScreenHostTest, PictureIsTheScreenAtScaleTwoWrittenInTheWorkingFolder)
{
    TemporaryDirectory work;
    HostRun run =
        runLockScreen(plus(device.arguments(kMorning), {"--png", "shot.png", "--screen", "320x568"}), {}, work.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::string png = readWholeFile(work.path() / "shot.png");
    ASSERT_GT(png.size(), 24u);
    // The length is given because the PNG signature is binary data and is to be compared as
    // exactly 8 bytes.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The casts keep bytes of 0x80 and above from becoming negative where char is signed, which
    // would spoil the other bits of the number.
    auto bigEndian = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    // In a PNG the header chunk follows the 8-byte signature: 4 bytes of length, 4 of type, then
    // the width at 16 and the height at 20. 320x568 points at scale two are 640 by 1136 pixels.
    EXPECT_EQ(bigEndian(16), 640u);
    EXPECT_EQ(bigEndian(20), 1136u);
}

// The picture and the dump go into a device or a pipe where it stands (of
// the test's own: the machine's are never touched); the writer says why
// when it cannot, and takes away what killed writers left.
TEST_F(LockScreenHostTest, OutputsGoIntoDevicesAndPipesAndNeverReplaceThem)
{
    TemporaryDirectory work;
    const std::filesystem::path pipe = work.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string piped;
    // Opening a pipe blocks until the other end is opened too, so the reader needs a thread of its
    // own while the host writes.
    std::thread reader([&] { piped = readWholeFile(pipe); });
    HostRun run = runLockScreen(plus(device.arguments(kMorning), {"--png", pipe.string()}));
    // `piped` may be looked at only after the join, as the thread writes to it until then.
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(piped.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Writing a temporary file and renaming it over the target would have left a regular file
    // here.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));

    const std::filesystem::path null = work.path() / "null";
    const std::filesystem::path full = work.path() / "full";
    // Makes private copies of the null and full devices by their Linux device numbers. This takes
    // privileges that an ordinary user lacks; without them the block is passed over.
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
        ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        run = runLockScreen(plus(device.arguments(kMorning), {"--png", null.string(), "--dump", null.string()}));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::filesystem::is_character_file(null));
        run = runLockScreen(plus(device.arguments(kMorning), {"--png", full.string()}));
        // Each write to the full device fails with "No space left", so the run must fail and say
        // so once, naming the file.
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.messagesContaining("could not write " + full.string() + ": writing failed: No space left").size(),
                  1u)
            << run.err;
        EXPECT_TRUE(std::filesystem::is_character_file(full));
    }

    // Left by a picture writer that was killed.
    const pid_t dead = fork();
    // _exit and not exit, so that the child neither flushes the test's buffered output a second
    // time nor runs its exit handlers.
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    work.write(".shot.png.tmp-" + std::to_string(dead) + "-0-4711", "half a picture");
    run = runLockScreen(plus(device.arguments(kMorning), {"--png", (work.path() / "shot.png").string()}));
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work.path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    // The half picture must be gone and the new one in its place, while the pipe stays. The two
    // device nodes are expected only where they could be made.
    std::vector<std::string> expected = {"pipe", "shot.png"};
    if (std::filesystem::exists(null))
        expected = {"full", "null", "pipe", "shot.png"};
    EXPECT_EQ(names, expected);
}

TEST_F(LockScreenHostTest, TheListFindsItsBundlesDotAndStrings)
{
    // The dot image: one shown per row.
    device.writePreferences("<key>showDots</key><true/>\n");
    JsonValue dump = dumpOf({});
    std::vector<const JsonValue*> lists = viewsOfClass(dump, "CalendarView");
    ASSERT_EQ(lists.size(), 1u);
    std::size_t dots = 0;
    for (const JsonValue* image : viewsOfClass(*lists[0], "UIImageView")) {
        // An image view counts as a dot when it has the dot's tag, isn't hidden and really holds
        // an image; a bundle whose image wasn't found would fail on the last condition.
        if ((*image)["tag"].number() == 1 && !(*image)["hidden"].boolean() && !(*image)["image"].isNull())
            ++dots;
    }
    EXPECT_EQ(dots, viewsOfClass(*lists[0], "UITableViewCell").size());
    // Without this, a list with no rows and no dots would pass the comparison above.
    EXPECT_GT(dots, 0u);

    // The strings table, in the device's language.
    LockScreenDevice empty;
    HostRun run = runLockScreen({"--root", empty.root().string(), "--locale", "de_DE", "--at", kMorning, "--text"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Keine Kalendereintr\u00e4ge\n");
}

TEST_F(LockScreenHostTest, ANewEmptyRootShowsTheEmptyList)
{
    TemporaryDirectory parent;
    // Two levels that don't exist yet, so the host has to create the parent folder as well.
    std::filesystem::path root = parent.path() / "new/device";
    HostRun run = runLockScreen({"--root", root.string(), "--at", kMorning, "--text"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_EQ(run.out, "No Calendar Entries\n");
    EXPECT_EQ(run.messagesContaining("Dayvane: Couldn't get EventKitUI bundle").size(), 1u);
}

}  // namespace

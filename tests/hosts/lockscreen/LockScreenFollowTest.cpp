// Following on the simulated clock (--follow --run): which moments rewrite
// the outputs, and what each write holds; and the layouts for a desktop's
// screen. The follow loop's blocks on standard output (a view dump, a text)
// each end with an empty line.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "JsonValue.h"
#include "LockScreenDevice.h"

namespace {

// Takes the first list by value, so the caller's list stays as it was and calls can be nested.
std::vector<std::string> plus(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Splits the output at its empty lines; each block keeps the newline of its own last line. For
// "a\n\nb\n\n" the first end is 1, giving "a\n" and start 3; the next is 4, giving "b\n" and start
// 6, the full size.
std::vector<std::string> blocksOf(const std::string& out)
{
    std::vector<std::string> blocks;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find("\n\n", start)) != std::string::npos; start = end + 2)
        blocks.push_back(out.substr(start, end + 1 - start));
    // Anything after the last empty line is an unfinished block and fails the test, but the blocks
    // before it are still returned.
    EXPECT_EQ(start, out.size()) << "a block without its empty line: " << out.substr(start);
    return blocks;
}

// One write of the follow loop: the clock the picture showed (empty when
// hidden), and the list's text when it was printed.
struct Write {
    std::string clock;
    std::string text;
    bool operator==(const Write&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print both lists when
// a comparison fails.
std::ostream& operator<<(std::ostream& out, const Write& write)
{
    return out << "{" << write.clock << ", \"" << write.text << "\"}";
}

// Pairs the blocks into writes. A dump starts with '{' and opens a new write; a text belongs to
// the dump before it. A text that comes first, or a second one after the same dump, is a failure.
std::vector<Write> writesOf(const std::string& out)
{
    std::vector<Write> writes;
    for (const std::string& block : blocksOf(out)) {
        // front() needs a block that is not empty, and blocksOf() keeps at least the newline in
        // each.
        if (block.front() != '{') {
            if (writes.empty() || !writes.back().text.empty())
                ADD_FAILURE() << "a text without its dump: " << block;
            else
                writes.back().text = block;
            continue;
        }
        std::optional<JsonValue> dump = JsonValue::parse(block);
        if (!dump) {
            ADD_FAILURE() << "not a dump: " << block;
            continue;
        }
        std::vector<const JsonValue*> labels = viewsOfClass(*dump, "UILabel");
        // The lock screen's first label is its clock.
        bool shown = !labels.empty() && !(*labels.front())["hidden"].boolean();
        // The text starts out empty and stays so unless the next block is one, which is how a
        // write that only moved the clock is told from a refresh of the list.
        writes.push_back({shown ? (*labels.front())["text"].text() : "", ""});
    }
    return writes;
}

// Two events on the morning of 11 March 2026: 8:05 to 8:10 and 8:30 to 9:00 UTC. The expected
// refreshes, rows and counts below are worked out from these times and a start at 8:00.
class LockScreenFollowTest : public testing::Test {
protected:
    LockScreenFollowTest()
    {
        device.writeCalendar("Work.ics", "Work",
                             {
                                 {"Stand-up", "20260311T080500Z", "20260311T081000Z"},
                                 {"Review", "20260311T083000Z", "20260311T090000Z"},
                             });
    }

    LockScreenDevice device;
};

TEST_F(LockScreenFollowTest, WritesAtEachRefreshAndEachMinuteOnlyWhenTheClockShows)
{
    const std::string both = "Wed Mar 11, 2026\n  8:05 AM  Stand-up\n  8:30 AM  Review\n";
    const std::string review = "Wed Mar 11, 2026\n  8:30 AM  Review\n";
    std::vector<Write> withClock;
    // Twelve simulated minutes give thirteen clock pictures, 8:00 to 8:12 with both ends. Minutes
    // below ten are padded, so 5 becomes "8:05".
    for (int minute = 0; minute <= 12; ++minute)
        withClock.push_back({"8:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute), ""});
    withClock[0].text = both;  // the start
    withClock[5].text = both;  // the stand-up starts: it is listed on
    // It ends at 8:10; a second later the list drops it, between two minutes.
    withClock.insert(withClock.begin() + 11, Write{"8:10", review});

    struct Case {
        std::vector<std::string> options;
        std::vector<Write> writes;
    };
    // With the clock there are 14 writes: thirteen minutes and the drop just after 8:10. Without
    // it only the three that carry a text remain: the start, 8:05 and the drop. The review at 8:30
    // lies beyond the run.
    const std::vector<Case> cases = {
        {{}, withClock},
        {{"--no-clock"}, {{"", both}, {"", both}, {"", review}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.options.empty() ? "with the clock" : test.options.front());
        HostRun run = runLockScreen(plus(device.arguments("2026-03-11T08:00Z"),
                                         plus({"--follow", "--run", "12m", "--dump", "-", "--text"}, test.options)));
        ASSERT_EQ(run.status, 0) << run.err;
        // Compares the whole sequence, so a write too many fails as surely as a missing one.
        EXPECT_EQ(writesOf(run.out), test.writes);
    }
}

// Two hours from 8:00 run past both events. The four refreshes announced are those at 8:05:00,
// 8:10:01, 8:30:00 and 9:00:01; after the last no event is left to wait for. The counts after
// teardown must all be zero.
TEST_F(LockScreenFollowTest, AFollowThatEndsTearsDownAndLeavesNothingPending)
{
    HostRun run = runLockScreen(
        plus(device.arguments("2026-03-11T08:00Z"), {"--follow", "--run", "2h", "--no-clock", "--stats"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("stats after teardown: CalendarView=0 SBAwayViewPluginController=0 pendingTimers=0\n"),
              std::string::npos)
        << run.out;
    // Built once, then one refresh at each start and a second after each end.
    EXPECT_EQ(run.messagesContaining("CalendarView: Next refresh at").size(), 4u) << run.err;
}

TEST_F(LockScreenFollowTest, TheListStandsWhereTheScreenWantsIt)
{
    struct Case {
        std::vector<std::string> options;
        std::vector<double> listFrame;
    };
    // The bars take 96 points each at the top and bottom: 480 - 192 leaves 288, 1080 - 192 leaves
    // 888. The cases at 799 and 800 wide pin where the full width gives way to a column of 400
    // points, whose right edge stays 40 from the screen's: 1480 + 400 = 1880 of 1920.
    const std::vector<Case> cases = {
        {{}, {0, 96, 320, 288}},
        {{"--screen", "799x600"}, {0, 96, 799, 408}},
        // A desktop: a column at the right, between the bars.
        {{"--screen", "1920x1080", "--scale", "1"}, {1480, 96, 400, 888}},
        {{"--screen", "800x600"}, {360, 96, 400, 408}},
        // No room between the bars: the lock screen's own (empty) area.
        {{"--screen", "1920x150"}, {0, 96, 1920, 0}},
        {{"--screen", "1920x1080", "--list-frame", "40,120,500,600"}, {40, 120, 500, 600}},
        {{"--list-frame", "0,0,320,480"}, {0, 0, 320, 480}},
    };
    for (const Case& test : cases) {
        std::string name;
        for (const std::string& option : test.options)
            name += option + " ";
        SCOPED_TRACE(name);
        HostRun run = runLockScreen(plus(device.arguments("2026-03-11T08:00Z"), plus({"--dump", "-"}, test.options)));
        ASSERT_EQ(run.status, 0) << run.err;
        // listFrame[3] is the height. The message must come exactly once when it is zero, as for a
        // screen 150 high, and must be absent otherwise.
        EXPECT_EQ(run.messagesContaining("leaves the list no room").size(), test.listFrame[3] == 0 ? 1u : 0u)
            << run.err;
        std::optional<JsonValue> dump = JsonValue::parse(run.out);
        ASSERT_TRUE(dump);
        std::vector<const JsonValue*> lists = viewsOfClass(*dump, "CalendarView");
        ASSERT_EQ(lists.size(), 1u);
        // The frames are whole numbers, which a double holds exactly, so comparing them with == is
        // sound.
        EXPECT_EQ(frameOf(*lists[0]), test.listFrame);
        // Searched inside the list's own view, so a table elsewhere on the screen would not count.
        // Its frame is relative to the list, so filling it means starting at 0,0 with the same
        // size.
        std::vector<const JsonValue*> tables = viewsOfClass(*lists[0], "UITableView");
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(frameOf(*tables[0]), (std::vector<double>{0, 0, test.listFrame[2], test.listFrame[3]}));
    }
}

TEST_F(LockScreenFollowTest, APictureForAScreenAndALockerOfItsOwn)
{
    // PNG stores its numbers with the highest byte first. The casts matter where char is signed:
    // 1920 is the bytes 0, 0, 7, 128, and 7 * 256 + 128 gives 1920, while an uncast 128 would turn
    // negative and spoil the upper bits.
    auto bigEndian = [](const std::string& png, std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    // PNG colour types: 2 is RGB, 6 RGB with alpha.
    struct Case {
        std::vector<std::string> options;
        unsigned width;
        unsigned height;
        int colourType;
    };
    // Pixels are points times the scale, which is 2 unless given: 320x480 becomes 640x960, and
    // 960x540 comes out as large as 1920x1080 at scale 1.
    const std::vector<Case> cases = {
        {{}, 640, 960, 2},
        {{"--screen", "1920x1080", "--scale", "1"}, 1920, 1080, 2},
        {{"--screen", "960x540"}, 1920, 1080, 2},
        {{"--screen", "1920x1080", "--scale", "1", "--transparent"}, 1920, 1080, 6},
        {{"--screen", "1920x1080", "--scale", "1", "--transparent", "--no-clock"}, 1920, 1080, 6},
    };
    for (const Case& test : cases) {
        std::string name;
        for (const std::string& option : test.options)
            name += option + " ";
        SCOPED_TRACE(name);
        TemporaryDirectory work;
        // The host runs in the work folder, so the relative name "shot.png" must land there.
        HostRun run = runLockScreen(
            plus(device.arguments("2026-03-11T08:00Z"), plus({"--png", "shot.png"}, test.options)), {}, work.path());
        ASSERT_EQ(run.status, 0) << run.err;
        std::string png = readWholeFile(work.path() / "shot.png");
        // After the 8-byte signature and the header chunk's length and name come the width at 16,
        // the height at 20, the bit depth at 24 and the colour type at 25. A shorter file must
        // stop the case before those bytes are read.
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(bigEndian(png, 16), test.width);
        EXPECT_EQ(bigEndian(png, 20), test.height);
        EXPECT_EQ(png[25], test.colourType);
    }
}

// --png directly followed by another option names no file, and "--text" must not be taken for one.
// The test makes no "dayvane" folder, so the host has to create it in the runtime folder.
TEST_F(LockScreenFollowTest, APictureWithoutAFileGoesToTheRuntimeFolder)
{
    TemporaryDirectory runtime;
    HostRun run = runLockScreen(plus(device.arguments("2026-03-11T08:00Z"), {"--png", "--text"}),
                                {{"XDG_RUNTIME_DIR", runtime.path().string()}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readWholeFile(runtime.path() / "dayvane/lockscreen.png").substr(1, 3), "PNG");
    EXPECT_NE(run.out.find("Stand-up"), std::string::npos);
}

// Sources may be single files, folders holding calendar files, and folders holding calendar
// folders. The three events start at 16:00, 17:00 and 18:00, so the rows must come in that order
// whichever source is named first.
TEST_F(LockScreenFollowTest, CalendarsFromFilesAndFolders)
{
    TemporaryDirectory mine;
    std::filesystem::path exported =
        mine.write("exports/party.ics",
                   LockScreenDevice::calendarText("Party", {{"Garden party", "20260311T160000Z", "20260311T200000Z"}}));
    mine.write("synced/club/displayname", "Club");
    mine.write("synced/club/training.ics",
               LockScreenDevice::calendarText("ignored", {{"Training", "20260311T180000Z", "20260311T193000Z"}}));
    mine.write("synced/family.ics",
               LockScreenDevice::calendarText("Family", {{"School play", "20260311T170000Z", "20260311T180000Z"}}));
    const std::string synced = (mine.path() / "synced").string();
    const std::string file = exported.string();

    struct Case {
        std::vector<std::string> sources;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {{file}, {"Garden party"}},
        {{file, synced}, {"Garden party", "School play", "Training"}},
        // Each listed once.
        {{synced, file, synced, file}, {"Garden party", "School play", "Training"}},
    };
    for (const Case& test : cases) {
        std::vector<std::string> arguments = device.arguments("2026-03-11T08:00Z");
        // Each source gets a --calendars of its own; the option is repeated rather than given a
        // list.
        for (const std::string& source : test.sources)
            arguments = plus(arguments, {"--calendars", source});
        HostRun run = runLockScreen(plus(arguments, {"--text"}));
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> rows;
        // Picks the titles out of the printed list. Each timed row has "AM" or "PM" and two spaces
        // before its title, so "M  " marks it: "  4:00 PM  Garden party" yields "Garden party".
        // This relies on the en_US times from arguments() and on titles without that sequence.
        for (std::size_t at = run.out.find("M  "); at != std::string::npos; at = run.out.find("M  ", at + 1)) {
            std::size_t start = run.out.find_first_not_of(' ', at + 1);
            rows.push_back(run.out.substr(start, run.out.find('\n', start) - start));
        }
        EXPECT_EQ(rows, test.rows) << run.out;
    }
}

}  // namespace

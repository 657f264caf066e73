// Following on the real clock: changes to the calendars and the preferences
// reach the outputs; a stop leaves a whole picture; a picture that cannot be
// written is tried again. Deadlines are generous and only say whether a
// change came through, never how fast.

#include <signal.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "LockScreenDevice.h"
#include "RunningHost.h"

namespace {

// "YYYYMMDD" of the day after today (UTC).
std::string tomorrow()
{
    // 86400 seconds are one day, and UTC has no clock changes, so this lands on the next date.
    std::time_t later = std::time(nullptr) + 86400;
    std::tm fields{};
    gmtime_r(&later, &fields);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &fields);
    return text;
}

// One event from 12:00 to 13:00 UTC tomorrow. Even when the test starts just before midnight it is
// still twelve hours ahead, so it cannot begin or end during the run and change the list by
// itself. The location is left unset when empty.
std::vector<LockScreenDevice::Event> eventAtNoon(const std::string& title, const std::string& location = "")
{
    const std::string day = tomorrow();
    LockScreenDevice::Event event{title, day + "T120000Z", day + "T130000Z"};
    if (!location.empty())
        event.location = location;
    return {event};
}

void writeFile(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the content is
    // in the file when the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Checks only the two ends of the file: the 8-byte signature and the 12 bytes of the closing IEND
// chunk. A picture cut short lacks the second. Both strings are built with explicit lengths
// because the second one contains zero bytes.
bool isWholePNG(const std::string& bytes)
{
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    static const std::string end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    // The two ends take 8 + 12 = 20 bytes. The size test runs first, so the subtraction of
    // end.size() below cannot wrap around on a short or empty file.
    return bytes.size() > 20 && bytes.compare(0, 8, signature) == 0 &&
           bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

// GoogleTest makes a new fixture for each test, so each starts with its own device holding one
// calendar, Work, with a Stand-up in Room 1. Tests that need other calendars or preferences add
// them before they start the host.
class LockScreenFollowFilesTest : public testing::Test {
protected:
    LockScreenFollowFilesTest() { device.writeCalendar("Work.ics", "Work", eventAtNoon("Stand-up", "Room 1")); }

    std::vector<std::string> arguments(const std::vector<std::string>& more) const
    {
        // With --no-clock a passing minute writes no output, so a new block can be put down to a
        // change in the list. The tests that count or compare blocks depend on this.
        std::vector<std::string> all = {
            "--root", device.root().string(), "--timezone", "UTC", "--locale", "en_US", "--follow", "--no-clock"};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    // The newest complete output of the host, or an empty string before the first one. The tests
    // look at this block rather than at all the output, where titles that were removed since would
    // still be found.
    static std::string latest(const RunningHost& host)
    {
        std::vector<std::string> blocks = host.blocks();
        return blocks.empty() ? std::string() : blocks.back();
    }

    // The negated form also holds for an empty text, so the tests first wait for something that
    // must be there before they wait for something to go.
    static bool shows(const std::string& text, const std::string& fragment)
    {
        return text.find(fragment) != std::string::npos;
    }

    std::filesystem::path calendars() const { return device.root() / "User/Library/Calendars"; }

    LockScreenDevice device;
};

// Runs one host through a chain of changes, each made in another way a calendar program or a
// person might make it, then stops it with SIGINT and expects status 0.
TEST_F(LockScreenFollowFilesTest, ChangedCalendarsAndPreferencesReachTheList)
{
    RunningHost host(arguments({"--text"}));
    ASSERT_TRUE(RunningHost::waitFor([&] { return shows(latest(host), "Stand-up \u00b7 Room 1"); })) << host.err();

    // Each step has a name, the change, the fragments to be seen after it and those to be gone.
    // The steps build on one another: "Extra talk" from the second is still expected after the
    // fifth removes Work.ics.
    const std::vector<FollowStep> steps = {
        {"edited in place",
         [&] { device.writeCalendar("Work.ics", "Work", eventAtNoon("Planning", "Room 1")); },
         {"Planning"},
         {"Stand-up"}},
        {"added by a rename",
         [&] {
             // Written in full under another name and then renamed within the same folder, so
             // Extra.ics appears complete in one move and is never opened for writing under its
             // final name.
             std::filesystem::path part = calendars() / ".Extra.ics.part";
             writeFile(part, LockScreenDevice::calendarText("Extra", eventAtNoon("Extra talk")));
             std::filesystem::rename(part, calendars() / "Extra.ics");
         },
         {"Extra talk", "Planning"},
         {}},
        {"a calendar folder synced in",
         [&] {
             writeFile(calendars() / "club/displayname", "Club");
             writeFile(calendars() / "club/training.ics", LockScreenDevice::calendarText("x", eventAtNoon("Training")));
         },
         {"Training"},
         {}},
        {"an event of the folder synced again",
         [&] {
             writeFile(calendars() / "club/training.ics", LockScreenDevice::calendarText("x", eventAtNoon("Match")));
         },
         {"Match"},
         {"Training"}},
        {"removed", [&] { std::filesystem::remove(calendars() / "Work.ics"); }, {"Extra talk"}, {"Planning"}},
        {"preferences rewritten",
         [&] {
             // The step before removed Work.ics, so it is written again here, now with a location
             // that the preference has to hide.
             device.writeCalendar("Work.ics", "Work", eventAtNoon("Review", "Room 2"));
             // The step looks for "Review\n", with the newline: the row must end right after the
             // title, while with locations on it would go on like "Stand-up · Room 1".
             device.writePreferences("<key>showLocations</key><false/>\n");
         },
         {"Review\n"},
         {"Room 2"}},
    };
    followSteps(host, steps);
    host.signal(SIGINT);
    EXPECT_EQ(host.wait(), 0) << host.err();
}

// Reads the picture in a tight loop from a second thread while eight calendar changes make the
// host replace it. A single read that is not a whole PNG fails the test.
TEST_F(LockScreenFollowFilesTest, StoppingLeavesAWholePictureAndReadersNeverSeeAPart)
{
    TemporaryDirectory pictures;
    const std::filesystem::path picture = pictures.path() / "lock.png";
    // --text is asked for as well because its blocks tell the test when the host has written; the
    // picture file alone gives no count of writes.
    RunningHost host(arguments({"--png", picture.string(), "--text"}));
    // The reader counts an incomplete picture as broken from its very first pass, so it may start
    // only after the first output has come through.
    ASSERT_TRUE(RunningHost::waitFor([&] { return !host.blocks().empty(); })) << host.err();

    // Shared between the test's thread and the reader, hence atomic.
    std::atomic<bool> reading = true;
    std::atomic<int> reads = 0;
    std::atomic<int> broken = 0;
    std::thread reader([&] {
        while (reading) {
            if (!isWholePNG(readWholeFile(picture)))
                ++broken;
            ++reads;
        }
    });
    // Each change gives a new picture.
    for (int change = 0; change < 8; ++change) {
        // Counted before the change, so a block that comes out quickly is still seen as new.
        const std::size_t before = host.blocks().size();
        device.writeCalendar("Work.ics", "Work", eventAtNoon("Stand-up " + std::to_string(change)));
        // EXPECT and not ASSERT: an ASSERT would return from the test while the reader is still
        // joinable, and destroying such a std::thread ends the whole program.
        EXPECT_TRUE(RunningHost::waitFor([&] { return host.blocks().size() > before; })) << host.err();
    }
    // The flag has to be cleared before join(), or the reader would loop for good. After the join
    // both counters are final.
    reading = false;
    reader.join();
    // Without at least one read, zero broken pictures would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(broken, 0);

    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_TRUE(isWholePNG(readWholeFile(picture)));
    // No writer's temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(pictures.path()))
        EXPECT_EQ(entry.path().filename(), "lock.png");
}

// Takes the picture's folder away and gives it back. No text is asked for, so the test follows the
// host through the picture itself and its messages on standard error.
TEST_F(LockScreenFollowFilesTest, APictureWhoseFolderVanishedIsWrittenAgainOnceItIsBack)
{
    TemporaryDirectory pictures;
    const std::filesystem::path folder = pictures.path() / "shots";
    std::filesystem::create_directories(folder);
    const std::filesystem::path picture = folder / "lock.png";
    RunningHost host(arguments({"--png", picture.string()}));
    ASSERT_TRUE(RunningHost::waitFor([&] { return isWholePNG(readWholeFile(picture)); })) << host.err();

    std::filesystem::remove_all(folder);
    // A changed list makes the host write a picture, and with the folder gone that write has to
    // fail.
    device.writeCalendar("Work.ics", "Work", eventAtNoon("Planning"));
    EXPECT_TRUE(RunningHost::waitFor([&] {
        return shows(host.err(), "cannot write the picture to " + picture.string());
    })) << host.err();

    std::filesystem::create_directories(folder);
    device.writeCalendar("Work.ics", "Work", eventAtNoon("Review"));
    // The old picture went with its folder, so a whole one here can only be newly written. The
    // message is waited for separately, as it need not arrive at the same moment.
    EXPECT_TRUE(RunningHost::waitFor([&] { return isWholePNG(readWholeFile(picture)); })) << host.err();
    EXPECT_TRUE(RunningHost::waitFor([&] { return shows(host.err(), "written again"); })) << host.err();

    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 0) << host.err();
}

// Gives the host a folder and a single file as sources, then removes the folder. Its event must
// leave the list while the file's event stays.
TEST_F(LockScreenFollowFilesTest, ASourceThatDisappearsIsSaidOnceAndTheOthersStay)
{
    TemporaryDirectory mine;
    const std::filesystem::path synced = mine.path() / "synced";
    mine.write("synced/team.ics", LockScreenDevice::calendarText("Team", eventAtNoon("Alpha")));
    const std::filesystem::path exported =
        mine.write("export.ics", LockScreenDevice::calendarText("Export", eventAtNoon("Beta")));
    RunningHost host(arguments({"--calendars", synced.string(), "--calendars", exported.string(), "--text"}));
    ASSERT_TRUE(RunningHost::waitFor([&] { return shows(latest(host), "Alpha") && shows(latest(host), "Beta"); }))
        << host.out() << host.err();

    std::filesystem::remove_all(synced);
    EXPECT_TRUE(RunningHost::waitFor([&] { return !shows(latest(host), "Alpha") && shows(latest(host), "Beta"); }))
        << latest(host) << host.err();
    // Changing the source that is left shows that it is still followed. It also makes the host
    // read its sources again, which must not bring a second message about the missing folder.
    mine.write("export.ics", LockScreenDevice::calendarText("Export", eventAtNoon("Gamma")));
    EXPECT_TRUE(RunningHost::waitFor([&] { return shows(latest(host), "Gamma"); })) << latest(host) << host.err();

    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 0) << host.err();
    // Wrapped in a HostRun only to search the messages with messagesContaining(); the status was
    // checked just above.
    HostRun run{0, host.out(), host.err()};
    EXPECT_EQ(run.messagesContaining("are gone").size(), 1u) << host.err();
}

// The person's choice holds through a moment without the chosen calendar,
// and a moment without the calendar folder: the list comes back as chosen,
// and the preferences are never written.
TEST_F(LockScreenFollowFilesTest, AMomentWithoutTheChosenCalendarsKeepsTheChoice)
{
    device.writeCalendar("Home.ics", "Home", eventAtNoon("Laundry"));
    // Only Work is chosen, so Laundry from the Home calendar must stay out of the list throughout.
    device.writePreferences("<key>visibleCalendars</key><array><dict><key>title</key><string>Work</string>"
                            "<key>type</key><integer>0</integer></dict></array>\n");
    const std::filesystem::path preferences = device.root() / "User/Library/Preferences/com.brindlework.Dayvane.plist";
    // The file's exact bytes before the host starts. They are compared after each moment, so even
    // a rewrite that kept the same choice in another form would fail.
    const std::string chosen = readWholeFile(preferences);
    TemporaryDirectory away;
    RunningHost host(arguments({"--text"}));
    ASSERT_TRUE(RunningHost::waitFor([&] { return shows(latest(host), "Stand-up"); })) << host.err();
    EXPECT_FALSE(shows(latest(host), "Laundry"));

    struct Moment {
        std::string what;
        std::filesystem::path moved;
    };
    for (const Moment& moment : {Moment{"the chosen calendar's file away", calendars() / "Work.ics"},
                                 Moment{"the calendar folder away", calendars()}}) {
        SCOPED_TRACE(moment.what);
        // A rename takes the file or folder away in one step with its contents intact. It cannot
        // cross file systems, so both temporary folders must be on the same one.
        std::filesystem::rename(moment.moved, away.path() / "moved");
        // Waits until the host has noticed the absence. Moving things back earlier could let the
        // whole moment pass unseen and test nothing.
        EXPECT_TRUE(RunningHost::waitFor([&] { return !shows(latest(host), "Stand-up"); })) << latest(host);
        std::filesystem::rename(away.path() / "moved", moment.moved);
        // Laundry is the telling part: had the choice been lost and all calendars selected, it
        // would now be listed beside Stand-up.
        EXPECT_TRUE(RunningHost::waitFor([&] {
            return shows(latest(host), "Stand-up") && !shows(latest(host), "Laundry");
        })) << latest(host)
            << host.err();
        EXPECT_EQ(readWholeFile(preferences), chosen);
    }
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 0) << host.err();
}

// A folder given that is cleared and made again, and a link in the calendar
// folder pointed at another folder, are read again where they now are.
TEST_F(LockScreenFollowFilesTest, AFolderMadeAgainAndALinkPointedElsewhereAreFollowed)
{
    TemporaryDirectory mine;
    mine.write("v1/old.ics", LockScreenDevice::calendarText("Old", eventAtNoon("Before the switch")));
    mine.write("v2/new.ics", LockScreenDevice::calendarText("New", eventAtNoon("After the switch")));
    // The link is made before the host starts, so v1 is what it reads first through "cur".
    std::filesystem::create_directory_symlink(mine.path() / "v1", calendars() / "cur");
    mine.write("cal/e.ics", LockScreenDevice::calendarText("Synced", eventAtNoon("Synced once")));
    RunningHost host(
        arguments({"--calendars", calendars().string(), "--calendars", (mine.path() / "cal").string(), "--text"}));
    ASSERT_TRUE(RunningHost::waitFor([&] {
        return shows(latest(host), "Before the switch") && shows(latest(host), "Synced once");
    })) << host.out()
        << host.err();

    // The second link is made under its own name and then renamed over "cur". The rename replaces
    // the link itself, not the folder it points to, and "cur" exists at every moment.
    std::filesystem::create_directory_symlink(mine.path() / "v2", calendars() / "cur.new");
    std::filesystem::rename(calendars() / "cur.new", calendars() / "cur");
    EXPECT_TRUE(RunningHost::waitFor([&] {
        return shows(latest(host), "After the switch") && !shows(latest(host), "Before the switch");
    })) << latest(host)
        << host.err();

    std::filesystem::remove_all(mine.path() / "cal");
    // Waiting here makes sure the host has seen the folder missing. What is created next is a new
    // directory under the old path, not a change inside the one it was following.
    EXPECT_TRUE(RunningHost::waitFor([&] { return !shows(latest(host), "Synced once"); })) << latest(host);
    std::filesystem::create_directory(mine.path() / "cal");
    mine.write("cal/e.ics", LockScreenDevice::calendarText("Synced", eventAtNoon("Synced again")));
    EXPECT_TRUE(RunningHost::waitFor([&] { return shows(latest(host), "Synced again"); }))
        << latest(host) << host.err();
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 0) << host.err();
}

}  // namespace

/*
 * Tests that a store which lists events by way of an on-disk index gives the same lines as one
 * that reads the calendar files themselves. The usual path is writeAndIndex(), which lets a first
 * store make the index, then a change to a file or an index, then week(), whose lines are compared
 * with those of weekWithoutIndex(). Two signs tell whether an index was used or rebuilt: the inode
 * number of its file and the lines caught by LogCapture. Order matters: weekWithoutIndex() deletes
 * the index folder, so checks on the index itself must come before it.
 */
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <foundation/NSLog.h>

#include <eventkit/private/CalendarIndexFile.h>

#include "StoreFixture.h"

namespace {

namespace fs = std::filesystem;

// Day and hour are padded to two digits because iCalendar dates have fixed width: day 3 with the
// default hour gives 20240603T090000Z. The result is a bare VEVENT of one hour in June 2024, which
// the caller has to wrap with calendar().
std::string event(std::string_view uid, std::string_view title, int day, int hour = 9)
{
    return fmt::format("BEGIN:VEVENT\r\nUID:{}\r\nSUMMARY:{}\r\nDTSTART:202406{:02}T{:02}0000Z\r\nDURATION:PT1H\r\n"
                       "END:VEVENT\r\n",
                       uid, title, day, hour);
}

// Gives five occurrences in June 2024: w1 on the 3rd, w2 on the 4th, and w3 on the 3rd, 10th and
// 17th. w4 lies on 3 July, outside the period that week() asks for, so it shows up only when a
// test moves it into June.
const std::string kWork = calendar(event("w1", "Standup", 3) + event("w2", "Review", 4) +
                                   "BEGIN:VEVENT\r\nUID:w3\r\nSUMMARY:Weekly\r\nDTSTART:20240603T150000Z\r\n"
                                   "DURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nEND:VEVENT\r\n"
                                   "BEGIN:VEVENT\r\nUID:w4\r\nSUMMARY:Later\r\nDTSTART:20240703T090000Z\r\n"
                                   "DURATION:PT1H\r\nEND:VEVENT\r\n");

class IndexTest : public ::testing::Test {
protected:
    // The index lies beside the calendar folder, not in it: for /User/Library/Calendars it is
    // /User/Library/Caches/EventKit. Removing the calendars therefore leaves the index behind, and
    // tests that start over must remove both.
    fs::path indexFolder() const { return device_.calendarsFolder().parent_path() / "Caches/EventKit"; }

    // The index files, without temporary ones.
    std::vector<fs::path> indexFiles() const
    {
        // Takes every entry of the folder, so any stray file in it makes a count or comparison of
        // this list fail.
        std::vector<fs::path> files;
        // With an error code the iterator does not throw when the folder does not exist; the loop
        // then runs zero times and the list is empty.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(indexFolder(), error))
            files.push_back(entry.path());
        // Directory order is unspecified, so the list is sorted to be comparable with an expected
        // one.
        std::sort(files.begin(), files.end());
        return files;
    }

    // The path is that of a calendar as the store sees it: "Work.ics" for a single file, but
    // "Team" for a vdir, whose items share one index. The result is dereferenced at once, so the
    // path must be one that has an index location.
    fs::path indexOf(const std::string& relative) const
    {
        std::string problem;
        return *eventkit_detail::CalendarIndexFile::locationFor(device_.calendarsFolder() / relative, problem);
    }

    // Serves as the identity of an index file: an unchanged number is taken to mean that the file
    // was left in place, a different one that a new file took its place. A path that cannot be
    // examined gives 0.
    static std::uint64_t inodeOf(const fs::path& path)
    {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    // Opens a new store on each call, so nothing carries over from an earlier one but what lies on
    // disk. The period runs from 1 to 30 June 2024.
    std::vector<std::string> week() const
    {
        auto store = device_.open();
        return listed(*store, "2024-06-01 00:00:00", "2024-06-30 00:00:00");
    }

    // What a store lists that has no index to go by.
    std::vector<std::string> weekWithoutIndex() const
    {
        // Removed before the query so that the store has to read the calendars, and again after it
        // so that the index this query made does not serve the next store.
        fs::remove_all(indexFolder());
        const auto lines = week();
        fs::remove_all(indexFolder());
        return lines;
    }

    // Writes the calendars and lets a first store make their index.
    void writeAndIndex()
    {
        // Three .ics files make two calendars, Work.ics and the vdir Team, and hence the two index
        // files expected below. Together they list seven lines in June. The ASSERT macros return
        // from this helper only, so the calling test runs on after a failure here.
        device_.write("Work.ics", kWork);
        device_.write("Team/a.ics", calendar(event("t1", "Team A", 5)));
        device_.write("Team/b.ics", calendar(event("t2", "Team B", 6)));
        device_.write("Team/displayname", "Team");
        for (const char* file : {"Work.ics", "Team/a.ics", "Team/b.ics"})
            waitUntilSettled(device_.calendarsFolder() / file);
        ASSERT_FALSE(week().empty());
        ASSERT_EQ(indexFiles().size(), 2u);
    }

    // GoogleTest constructs the fixture class anew for each test, so tests do not see each other's
    // files. Cases looped over inside one test do share this device and clear its folders
    // themselves.
    StoreFixture device_;
};

TEST_F(IndexTest, AStoreGoesByTheIndexOfFilesThatDidNotChange)
{
    writeAndIndex();
    const fs::path index = indexOf("Work.ics");
    // Taken after the first store has made the index, so that the second store's query can be
    // shown to leave the file alone.
    const std::uint64_t before = inodeOf(index);
    LogCapture log;
    const auto lines = week();
    EXPECT_EQ(inodeOf(index), before);  // found sound and up to date: not made anew
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(lines, weekWithoutIndex());
    // Five lines from Work.ics, with w3 counted three times, and one each from Team/a.ics and
    // Team/b.ics. The July event is not among them.
    EXPECT_EQ(lines.size(), 7u);
}

// Each case starts from a fresh index, changes the calendars behind its back and expects the next
// store to list the new content.
TEST_F(IndexTest, FilesChangedUnderTheIndexGiveWhatTheyHoldNow)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& calendars)> change;
        const char* shown;  // a line that must be listed now, or none
    };
    // Truncates and writes the file in place, so it keeps its inode number; a change made this way
    // has to be noticed by other signs.
    const auto rewrite = [](const fs::path& path, const std::string& content) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    };
    const Case cases[] = {
        {"changed", [&](const fs::path& c) { rewrite(c / "Work.ics", calendar(event("w9", "Changed", 10))); },
         "Changed 2024-06-10 09:00:00..2024-06-10 10:00:00"},
        {"changed with the same size and times",
         [&](const fs::path& c) {
             // The times are read before the rewrite and put back after it. The replacement date
             // has eight characters like the old one, so size, inode number and modification time
             // all stay the same. What still tells the change is the status change time, which
             // utimensat() cannot set back.
             struct stat status {};
             ::stat((c / "Work.ics").c_str(), &status);
             // Moved into June: an index of the old version would leave it out.
             std::string same = kWork;
             same.replace(same.find("20240703"), 8, "20240607");
             rewrite(c / "Work.ics", same);
             const timespec times[2] = {status.st_atim, status.st_mtim};
             ::utimensat(AT_FDCWD, (c / "Work.ics").c_str(), times, 0);
         },
         "Later 2024-06-07 09:00:00..2024-06-07 10:00:00"},
        {"replaced by a rename",
         [&](const fs::path& c) {
             // The new text is written under a name that does not end in .ics and then moved over
             // the old file, as many programs save. Work.ics thereby becomes another file with
             // another inode number.
             rewrite(c / ".Work.ics.new", calendar(event("w8", "Renamed over", 11)));
             fs::rename(c / ".Work.ics.new", c / "Work.ics");
         },
         "Renamed over 2024-06-11 09:00:00..2024-06-11 10:00:00"},
        {"truncated", [&](const fs::path& c) { fs::resize_file(c / "Work.ics", kWork.find("UID:w2")); },
         "Standup 2024-06-03 09:00:00..2024-06-03 10:00:00"},
        {"removed", [&](const fs::path& c) { fs::remove(c / "Work.ics"); }, nullptr},
        {"a vdir file changed", [&](const fs::path& c) { rewrite(c / "Team/a.ics", calendar(event("t1", "A2", 12))); },
         "A2 2024-06-12 09:00:00..2024-06-12 10:00:00"},
        {"a vdir file removed", [&](const fs::path& c) { fs::remove(c / "Team/b.ics"); }, nullptr},
        {"a vdir file added", [&](const fs::path& c) { rewrite(c / "Team/c.ics", calendar(event("t3", "New", 13))); },
         "New 2024-06-13 09:00:00..2024-06-13 10:00:00"},
        {"a calendar added", [&](const fs::path& c) { rewrite(c / "Added.ics", calendar(event("x", "Added", 14))); },
         "Added 2024-06-14 09:00:00..2024-06-14 10:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders go, since files added by an earlier case, such as Team/c.ics, would
        // otherwise be listed in the next one, and a leftover index would upset the count of two
        // in writeAndIndex().
        fs::remove_all(device_.calendarsFolder());
        fs::remove_all(indexFolder());
        writeAndIndex();
        c.change(device_.calendarsFolder());
        // Must run before weekWithoutIndex(), while the outdated index is still on disk.
        const auto lines = week();
        EXPECT_EQ(lines, weekWithoutIndex());
        // Equality alone would also hold if both lists lacked the change, so a case names a line
        // that has to be there. Removals have none to name and rest on the comparison.
        if (c.shown) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.shown), lines.end());
        }
    }
}

// What a store going by the index must still find: occurrences whose event
// lies partly or wholly outside the period, and series spread over files.
TEST_F(IndexTest, AStoreGoingByTheIndexListsWhatLiesPartlyOutsideThePeriod)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> files;
        const char* from;
        const char* to;
        const char* title;  // listed, by a store with the index and one without
    };
    // The lines passed in must each end with CRLF, because END:VEVENT follows them directly.
    const auto vevent = [](const char* uid, const char* title, const std::string& lines) {
        return fmt::format("BEGIN:VEVENT\r\nUID:{}\r\nSUMMARY:{}\r\n{}END:VEVENT\r\n", uid, title, lines);
    };
    // Its occurrences fall on 6, 13 and 20 May, all before the June period, so nothing of the
    // series itself would bring it into the list.
    const std::string weekly = vevent("s", "Weekly",
                                      "DTSTART:20240506T090000Z\r\nDURATION:PT1H\r\n"
                                      "RRULE:FREQ=WEEKLY;COUNT=3\r\n");
    // Moves the occurrence of 13 May to 4 June. It shares the UID "s" with the series, which ties
    // the two together whether they stand in one file or in two.
    const std::string moved = vevent("s", "Moved in",
                                     "RECURRENCE-ID:20240513T090000Z\r\n"
                                     "DTSTART:20240604T090000Z\r\nDURATION:PT1H\r\n");
    const Case cases[] = {
        {"begun before the period, ending in it",
         {{"Long.ics",
           calendar(vevent("l", "Begun before", "DTSTART:20240520T090000Z\r\nDTEND:20240602T090000Z\r\n"))}},
         "2024-06-01 00:00:00",
         "2024-06-08 00:00:00",
         "Begun before"},
        {"a series without an end, queried years later",
         {{"Daily.ics", calendar(vevent("d", "Every day",
                                        "DTSTART:20200101T070000Z\r\nDURATION:PT30M\r\n"
                                        "RRULE:FREQ=DAILY\r\n"))}},
         "2041-03-01 00:00:00",
         "2041-03-03 00:00:00",
         "Every day"},
        {"an override moved into the period from outside it",
         {{"Series.ics", calendar(weekly + moved)}},
         "2024-06-01 00:00:00",
         "2024-06-08 00:00:00",
         "Moved in"},
        {"the override in another file of a vdir",
         {{"Team/master.ics", calendar(weekly)}, {"Team/override.ics", calendar(moved)}},
         "2024-06-01 00:00:00",
         "2024-06-08 00:00:00",
         "Moved in"},
        {"an all-day event over the period's first day",
         {{"Trip.ics", calendar(vevent("t", "Trip", "DTSTART;VALUE=DATE:20240529\r\nDTEND;VALUE=DATE:20240603\r\n"))}},
         "2024-06-01 10:00:00",
         "2024-06-08 00:00:00",
         "Trip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(device_.calendarsFolder());
        fs::remove_all(indexFolder());
        for (const auto& [name, text] : c.files)
            device_.write(name, text);
        for (const auto& [name, text] : c.files)
            waitUntilSettled(device_.calendarsFolder() / name);
        // No index exists yet, so this list comes from the calendar files. The store returned by
        // open() lives until the end of the full expression, long enough for the query.
        const auto without = listed(*device_.open(), c.from, c.to);  // and makes the index
        ASSERT_FALSE(indexFiles().empty());
        // Capturing starts after the first store is done, so whatever that one logged does not
        // count here.
        LogCapture log;
        const auto with = listed(*device_.open(), c.from, c.to);
        EXPECT_TRUE(log.lines().empty());  // the index was used, not made anew
        EXPECT_EQ(with, without);
        EXPECT_TRUE(
            std::any_of(with.begin(), with.end(), [&](const std::string& line) { return line.starts_with(c.title); }));
    }
}

// A store reads the UIDs of its index where they lie in the mapped file: they
// must hold while that store makes the index anew and matches series again.
TEST_F(IndexTest, AStoreMatchesSeriesByTheUidsOfItsIndexAfterMakingItAnew)
{
    // Only the title varies; UID and RECURRENCE-ID stay the same, so both versions replace the
    // same occurrence of the series, that of 13 May.
    const auto override = [](const char* title) {
        return calendar(fmt::format("BEGIN:VEVENT\r\nUID:s\r\nSUMMARY:{}\r\nRECURRENCE-ID:20240513T090000Z\r\n"
                                    "DTSTART:20240604T090000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n",
                                    title));
    };
    device_.write("Team/master.ics", calendar("BEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Weekly\r\n"
                                              "DTSTART:20240506T090000Z\r\nDURATION:PT1H\r\n"
                                              "RRULE:FREQ=WEEKLY;COUNT=3\r\nEND:VEVENT\r\n"));
    device_.write("Team/override.ics", override("Moved in"));
    for (const char* file : {"Team/master.ics", "Team/override.ics"})
        waitUntilSettled(device_.calendarsFolder() / file);
    const auto month = [](EKEventStore& store) { return listed(store, "2024-05-01 00:00:00", "2024-06-30 00:00:00"); };
    // The weekly series gives 6 and 20 May, and its occurrence of 13 May appears as the override
    // on 4 June: three lines.
    ASSERT_EQ(month(*device_.open()).size(), 3u);  // and makes the index
    const fs::path index = indexOf("Team");
    const std::uint64_t before = inodeOf(index);
    // This store stays open across the change below. Its first query goes by the index made above,
    // so it has matched the series once before the index is replaced.
    auto store = device_.open();
    ASSERT_EQ(month(*store).size(), 3u);
    std::ofstream(device_.calendarsFolder() / "Team/override.ics", std::ios::binary | std::ios::trunc)
        << override("Moved again");
    waitUntilSettled(device_.calendarsFolder() / "Team/override.ics");
    // Lets the open store take note of the rewritten override; the query after it has to match the
    // series with the new index.
    store->refreshSourcesIfNecessary();
    const auto lines = month(*store);
    EXPECT_NE(inodeOf(index), before);
    EXPECT_EQ(lines, std::vector<std::string>({"Weekly 2024-05-06 09:00:00..2024-05-06 10:00:00",
                                               "Weekly 2024-05-20 09:00:00..2024-05-20 10:00:00",
                                               "Moved again 2024-06-04 09:00:00..2024-06-04 10:00:00"}));
    // A new store, which starts from the rebuilt index, has to agree with the one that rebuilt it.
    EXPECT_EQ(lines, month(*device_.open()));
}

TEST_F(IndexTest, AFileChangedBetweenListingAndQueryIsReadAgain)
{
    writeAndIndex();
    auto store = device_.open();  // lists the files as they are now
    // Written after the store has listed its files and without a refresh, so the query itself has
    // to notice that Work.ics is no longer what was listed.
    std::ofstream(device_.calendarsFolder() / "Work.ics", std::ios::binary | std::ios::trunc)
        << calendar(event("w1", "Standup, moved", 3, 11) + event("w2", "Review", 4));
    const auto lines = listed(*store, "2024-06-01 00:00:00", "2024-06-30 00:00:00");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Standup, moved 2024-06-03 11:00:00..2024-06-03 12:00:00"),
              lines.end());
    EXPECT_EQ(lines, weekWithoutIndex());
}

TEST_F(IndexTest, ADamagedIndexIsIgnoredAndMadeAnew)
{
    struct Case {
        const char* what;
        std::function<void(std::string& bytes)> damage;
        const char* why;
    };
    // Each case spoils the index in another way and names the reason the log must give. The
    // inserted bytes hold a zero, hence the explicit length of 8; they replace as many bytes, so
    // the size stays right and the content alone gives the damage away. Adding one to the byte at
    // offset 8 changes the version whatever its value was.
    const Case cases[] = {
        {"cut short", [](std::string& b) { b.resize(b.size() / 2); }, "it is cut or too long"},
        {"empty", [](std::string& b) { b.clear(); }, "it is no calendar index"},
        {"random bytes in it",
         [](std::string& b) { b.replace(b.size() / 2, 8, std::string("\x13\x37\xC0\xFF\xEE\x00\x42\x99", 8)); },
         "it is damaged"},
        {"of another version", [](std::string& b) { b[8] = static_cast<char>(b[8] + 1); }, "it is of another version"},
        {"not an index at all", [](std::string& b) { b = "BEGIN:VCALENDAR\r\n"; }, "it is no calendar index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(device_.calendarsFolder());
        fs::remove_all(indexFolder());
        writeAndIndex();
        const fs::path index = indexOf("Work.ics");
        std::string bytes = readWholeFile(index);
        c.damage(bytes);
        std::ofstream(index, std::ios::binary | std::ios::trunc) << bytes;
        {
            // The inner scope ends this capture before the second one below begins, which must see
            // no lines at all.
            LogCapture log;
            const auto lines = week();
            EXPECT_TRUE(log.contains(fmt::format("/User/Library/Calendars/Work.ics: its index {} is ignored and "
                                                 "made anew: {}",
                                                 index.filename().string(), c.why)));
            EXPECT_EQ(lines, weekWithoutIndex());
        }
        // Made anew, and sound: the next store goes by it.
        week();
        // weekWithoutIndex() above removed the index folder, so the preceding week() wrote this
        // file from nothing; the next store must accept it without a word.
        const std::uint64_t rebuilt = inodeOf(index);
        LogCapture log;
        week();
        EXPECT_EQ(inodeOf(index), rebuilt);
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(IndexTest, TheIndexOfAnotherCalendarIsIgnored)
{
    writeAndIndex();
    // The copied file is a well-formed index, so the checks for length, damage and version have
    // nothing to object to; what is wrong is the calendar it belongs to.
    fs::copy_file(indexOf("Team"), indexOf("Work.ics"), fs::copy_options::overwrite_existing);
    LogCapture log;
    const auto lines = week();
    EXPECT_TRUE(log.contains("it is the index of another calendar"));
    EXPECT_EQ(lines, weekWithoutIndex());
}

TEST_F(IndexTest, AnIndexThatCannotBeKeptStillGivesTheRightList)
{
    device_.write("Work.ics", kWork);
    waitUntilSettled(device_.calendarsFolder() / "Work.ics");
    const auto expected = week();
    // Work.ics is the only calendar here: w1, w2 and three times w3.
    ASSERT_EQ(expected.size(), 5u);
    // Clears the whole Caches folder, since the first block puts a plain file at that very path,
    // under which no EventKit folder can be made.
    fs::remove_all(indexFolder().parent_path());
    {
        // A file where the index folder would be.
        std::ofstream(indexFolder().parent_path()) << "in the way";
        LogCapture log;
        EXPECT_EQ(week(), expected);
        EXPECT_TRUE(log.contains("/User/Library/Calendars/Work.ics: no index of it is kept: the index folder "
                                 "/User/Library/Caches/EventKit cannot be made"));
        // The file has to go before the next block can create folders at the same path.
        fs::remove(indexFolder().parent_path());
    }
    {
        // A folder where the index file would be.
        fs::create_directories(indexOf("Work.ics"));
        LogCapture log;
        EXPECT_EQ(week(), expected);
        EXPECT_TRUE(log.contains("/User/Library/Calendars/Work.ics: its index cannot be written"));
        // The store may not clear away what stands in place of its index; it lists the events and
        // leaves the folder as it is.
        EXPECT_TRUE(fs::is_directory(indexOf("Work.ics")));
    }
}

TEST_F(IndexTest, TwoProcessesStartingAtOnceBothListRightAndLeaveOneSoundIndex)
{
    device_.write("Work.ics", kWork);
    waitUntilSettled(device_.calendarsFolder() / "Work.ics");
    // Computed before the fork so that both children inherit it, and without leaving an index, so
    // that both find none and set out to make it.
    const auto expected = weekWithoutIndex();
    // One pipe holds the children back until both exist, the other brings their verdicts to the
    // parent.
    int start[2], results[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(results), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char go = 0;
            ::close(start[1]);
            // Blocks until the parent writes. The child closed its own write end first, so if the
            // parent goes away the read ends with 0 instead of waiting for ever.
            const bool ready = ::read(start[0], &go, 1) == 1;
            const bool right = ready && week() == expected;
            const char verdict = right ? 'y' : 'n';
            // The verdict goes through the pipe because a failed EXPECT in the child would be
            // recorded in the child's memory alone. Leaving by _exit() keeps the child from
            // running the rest of the test and the fixture's destructor, which belong to the
            // parent.
            const bool told = ::write(results[1], &verdict, 1) == 1;
            ::_exit(told ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    // One byte for each child, as each reads exactly one.
    ASSERT_EQ(::write(start[1], "gg", 2), 2);  // both at once
    ::close(start[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    char verdicts[2] = {};
    // Both children have ended by now, so their two bytes already lie in the pipe and a single
    // read gets them. Waiting first cannot block them, as two bytes fit in the pipe's buffer.
    ASSERT_EQ(::read(results[0], verdicts, 2), 2);
    EXPECT_EQ(std::string(verdicts, 2), "yy");
    ::close(results[0]);
    ::close(results[1]);
    EXPECT_EQ(indexFiles(), std::vector<fs::path>{indexOf("Work.ics")});  // no temporary file left either
    const std::uint64_t kept = inodeOf(indexOf("Work.ics"));
    LogCapture log;
    EXPECT_EQ(week(), expected);
    EXPECT_EQ(inodeOf(indexOf("Work.ics")), kept);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace

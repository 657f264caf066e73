/*
 * Checks that a store which has already read its calendars notices what changes on disk
 * afterwards, and that its observers are told. WatchedDevice builds a device, opens a store on it
 * and refreshes until the store watches; a test then changes files, refreshes or runs the main run
 * loop, and looks at the list from everything() or at the number of calls. Other tests cover an
 * overflowing kernel queue, a folder behind a link and a first read of many files.
 */
#include <cstdio>
#include <functional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>

#include "StoreFixture.h"

namespace {

namespace fs = std::filesystem;

// The hour decides where the event stands among those of the day, so that expected lists have a
// fixed order.
std::string oneEvent(std::string_view title, int hour = 10)
{
    return calendar(fmt::format("BEGIN:VEVENT\r\nUID:{}\r\nSUMMARY:{}\r\nDTSTART:20240601T{:02}0000Z\r\n"
                                "DURATION:PT1H\r\nEND:VEVENT\r\n",
                                title, title, hour));
}

// The calendars' titles, then the day's events, as one list.
std::vector<std::string> everything(EKEventStore& store)
{
    std::vector<std::string> lines;
    for (const auto& calendar : store.calendars())
        lines.push_back("calendar " + calendar->title().value_or("(none)"));
    // Keeps only the title, which ends at the first blank: a title of several words would be cut
    // to its first.
    for (const std::string& line : listed(store, "2024-06-01 00:00:00", "2024-06-02 00:00:00"))
        lines.push_back(line.substr(0, line.find(' ')));
    return lines;
}

// Rewrites a file so that its size and modification time stay what they were.
void rewriteKeepingTimes(const fs::path& path, std::string_view content)
{
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // The new text must be as long as the old, as with TeamA and TeamX; otherwise the size alone
    // would show the change and the case would prove nothing. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(static_cast<std::size_t>(before.st_size), content.size());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    // Puts back both times to the nanosecond. The kernel still updates the change time (ctime),
    // which utimensat cannot restore.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A device with a synced folder and a calendar file, and a store that has
// read them.
class WatchedDevice {
public:
    WatchedDevice()
    {
        device_.write("Work.ics", oneEvent("Work"));
        device_.write("Team/a.ics", oneEvent("TeamA", 11));
        device_.write("Team/b.ics", oneEvent("TeamB", 12));
        device_.write("Team/displayname", "Team");
        store_ = device_.open();
        EXPECT_EQ(everything(*store_),
                  (std::vector<std::string>{"calendar Team", "calendar Work", "Work", "TeamA", "TeamB"}));
        // It watches from its second refresh on.
        store_->refreshSourcesIfNecessary();
        store_->refreshSourcesIfNecessary();
    }

    StoreFixture& device() { return device_; }
    fs::path folder() const { return device_.calendarsFolder(); }
    EKEventStore& store() { return *store_; }

private:
    // Declared before the store, so destroyed after it: the store does not outlive the files it
    // watches.
    StoreFixture device_;
    std::unique_ptr<EKEventStore> store_;
};

// One change to a new WatchedDevice and the list expected after it. The name becomes part of the
// test's name, so it must be unique and free of blanks and punctuation.
struct ChangeCase {
    const char* name;
    std::function<void(WatchedDevice&)> change;
    std::vector<std::string> expected;
};

class WatchCases : public ::testing::TestWithParam<ChangeCase> {};

// Whatever changed, a refresh gives what a new store reads, and so does the
// refresh after it, with nothing changed.
TEST_P(WatchCases, ARefreshSeesTheChange)
{
    WatchedDevice watched;
    GetParam().change(watched);
    watched.store().refreshSourcesIfNecessary();
    EXPECT_EQ(everything(watched.store()), GetParam().expected);
    watched.store().refreshSourcesIfNecessary();
    EXPECT_EQ(everything(watched.store()), GetParam().expected);
    // A store without history reads the standard folder from scratch; it shows that the expected
    // list is what the disk holds, not just what the watching store makes of it.
    EKEventStore fresh;
    EXPECT_EQ(everything(fresh), GetParam().expected);
}

const ChangeCase kChangeCases[] = {
    {"FileInAFolderEditedKeepingSizeAndTime",
     [](WatchedDevice& w) { rewriteKeepingTimes(w.folder() / "Team/a.ics", oneEvent("TeamX", 11)); },
     {"calendar Team", "calendar Work", "Work", "TeamX", "TeamB"}},
    {"CalendarFileEditedKeepingSizeAndTime",
     [](WatchedDevice& w) { rewriteKeepingTimes(w.folder() / "Work.ics", oneEvent("Home")); },
     {"calendar Team", "calendar Work", "Home", "TeamA", "TeamB"}},
    {"FileAddedByRename",
     [](WatchedDevice& w) {
         // Written under a hidden temporary name and then renamed: c.ics itself is not opened for
         // writing, so under that name only the rename announces it.
         w.device().write("Team/.c.ics.tmp", oneEvent("TeamC", 13));
         fs::rename(w.folder() / "Team/.c.ics.tmp", w.folder() / "Team/c.ics");
     },
     {"calendar Team", "calendar Work", "Work", "TeamA", "TeamB", "TeamC"}},
    {"FileReplacedByRename",
     [](WatchedDevice& w) {
         w.device().write("Team/.a.ics.tmp", oneEvent("TeamZ", 11));
         fs::rename(w.folder() / "Team/.a.ics.tmp", w.folder() / "Team/a.ics");
     },
     {"calendar Team", "calendar Work", "Work", "TeamZ", "TeamB"}},
    {"FilesOfAFolderAddedChangedAndRemovedAtOnce",
     [](WatchedDevice& w) {
         w.device().write("Team/a.ics", oneEvent("TeamY", 11));
         fs::remove(w.folder() / "Team/b.ics");
         w.device().write("Team/c.ics", oneEvent("TeamC", 13));
     },
     {"calendar Team", "calendar Work", "Work", "TeamY", "TeamC"}},
    {"FileRemoved",
     [](WatchedDevice& w) { fs::remove(w.folder() / "Team/b.ics"); },
     {"calendar Team", "calendar Work", "Work", "TeamA"}},
    {"FileTruncated",
     [](WatchedDevice& w) { fs::resize_file(w.folder() / "Team/b.ics", 0); },
     {"calendar Team", "calendar Work", "Work", "TeamA"}},
    {"NewFolder",
     [](WatchedDevice& w) { w.device().write("Home/x.ics", oneEvent("Home", 9)); },
     {"calendar Home", "calendar Team", "calendar Work", "Home", "Work", "TeamA", "TeamB"}},
    {"FolderRemoved", [](WatchedDevice& w) { fs::remove_all(w.folder() / "Team"); }, {"calendar Work", "Work"}},
    {"FolderReplacedByRename",
     [](WatchedDevice& w) {
         // The new folder is complete before it takes the name, and the old one stays on disk as
         // .old, which must not be listed. The new one has no displayname, so the title Team comes
         // from the folder's name, and TeamB is gone with the old files.
         w.device().write(".incoming/a.ics", oneEvent("TeamN", 11));
         fs::rename(w.folder() / "Team", w.folder() / ".old");
         fs::rename(w.folder() / ".incoming", w.folder() / "Team");
     },
     {"calendar Team", "calendar Work", "Work", "TeamN"}},
    {"FolderRenamed",
     [](WatchedDevice& w) { fs::rename(w.folder() / "Team", w.folder() / "Crew"); },
     {"calendar Team", "calendar Work", "Work", "TeamA", "TeamB"}},
    {"DisplayNameEditedKeepingSizeAndTime",
     [](WatchedDevice& w) { rewriteKeepingTimes(w.folder() / "Team/displayname", "Crew"); },
     {"calendar Crew", "calendar Work", "Work", "TeamA", "TeamB"}},
};

INSTANTIATE_TEST_SUITE_P(EKEventStoreWatchTest, WatchCases, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EKEventStoreWatchTest, ChangesLostByTheKernelAreFoundByCheckingEveryFileOnce)
{
    long limit = 16384;
    if (std::FILE* file = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (std::fscanf(file, "%ld", &limit) != 1)
            limit = 16384;
        std::fclose(file);
    }
    if (limit > 200000)
        GTEST_SKIP() << "the kernel queues " << limit << " events; too many to overflow in a test";
    WatchedDevice watched;
    // Two hidden files inside the watched folder: changing their permissions fills the queue
    // without touching a calendar. The loop makes limit + 1 changes, 16385 for a limit of 16384,
    // taking .b and .a in turn.
    const fs::path a = watched.device().write("Team/.a", "");
    const fs::path b = watched.device().write("Team/.b", "");
    // Alternating, so that the kernel cannot merge them.
    for (long change = 0; change <= limit; ++change)
        fs::permissions(change % 2 ? a : b, change % 4 < 2 ? fs::perms::owner_all : fs::perms::owner_read);
    // The queue is full: this one is not reported.
    watched.device().write("Team/b.ics", oneEvent("TeamLonger", 12));

    // Begins only after the flood, so the one line expected below is the refresh's own about the
    // lost changes.
    LogCapture log;
    watched.store().refreshSourcesIfNecessary();
    EXPECT_EQ(everything(watched.store()),
              (std::vector<std::string>{"calendar Team", "calendar Work", "Work", "TeamA", "TeamLonger"}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("every calendar is checked again"));

    // Watched again from then on.
    rewriteKeepingTimes(watched.folder() / "Team/a.ics", oneEvent("TeamQ", 11));
    watched.store().refreshSourcesIfNecessary();
    EXPECT_EQ(everything(watched.store()),
              (std::vector<std::string>{"calendar Team", "calendar Work", "Work", "TeamQ", "TeamLonger"}));
    // Still the same single line: the second refresh found its change without reporting another
    // loss.
    EXPECT_EQ(log.lines().size(), 1u);
}

// A folder behind a link is watched where it led when listed, and the link
// may lead elsewhere since: its files are looked at on every refresh.
TEST(EKEventStoreWatchTest, AFolderBehindALinkIsCheckedAtEveryRefresh)
{
    StoreFixture device;
    // The real folder's name starts with a dot, so it is not listed itself; its file is seen only
    // through Linked.
    const fs::path real = device.write(".real/a.ics", oneEvent("First")).parent_path();
    device.write("Other/a.ics", oneEvent("Second"));
    fs::create_directory_symlink(real, device.calendarsFolder() / "Linked");
    auto store = device.open();
    EXPECT_EQ(everything(*store), (std::vector<std::string>{"calendar Linked", "calendar Other", "First", "Second"}));

    device.write(".real/a.ics", oneEvent("Changed"));
    store->refreshSourcesIfNecessary();
    EXPECT_EQ(everything(*store), (std::vector<std::string>{"calendar Linked", "calendar Other", "Changed", "Second"}));
}

TEST(EKEventStoreWatchTest, ObserversAreToldOfChangesOnTheRunLoop)
{
    WatchedDevice watched;
    // Time is simulated from 10:00 UTC on 1 June 2024; runABit gives the loop one second of it.
    SimulatedClockGuard clock(NSDate::dateWithTimeIntervalSince1970(1717236000));
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    const auto runABit = [&] { loop.runUntilDate(loop.now().dateByAddingTimeInterval(1)); };
    int told = 0;
    std::vector<std::string> seen;
    // Being told and reading are separate steps: the observer refreshes the store itself before
    // listing it. One written file must lead to one call, and this refresh to no second one.
    const EKEventStore::ObserverID observer = watched.store().addCalendarsChangedObserver([&] {
        ++told;
        watched.store().refreshSourcesIfNecessary();
        seen = everything(watched.store());
    });

    runABit();
    EXPECT_EQ(told, 0);  // nothing changed

    watched.device().write("Team/c.ics", oneEvent("TeamC", 13));
    runABit();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"calendar Team", "calendar Work", "Work", "TeamA", "TeamB", "TeamC"}));

    watched.store().removeCalendarsChangedObserver(observer);
    fs::remove(watched.folder() / "Team/c.ics");
    runABit();
    EXPECT_EQ(told, 1);
    // The change the observer was not told of is still seen.
    watched.store().refreshSourcesIfNecessary();
    EXPECT_EQ(everything(watched.store()),
              (std::vector<std::string>{"calendar Team", "calendar Work", "Work", "TeamA", "TeamB"}));
}

// A first run over a folder of many files reads them side by side; what
// they hold, and what is wrong with them, comes as if read one by one.
TEST(EKEventStoreManyFilesTest, AFolderOfManyFilesReadsAsOneByOne)
{
    StoreFixture device;
    constexpr int kFiles = 1500;  // enough to be shared among threads
    const std::string padding = "DESCRIPTION:" + std::string(200, 'x') + "\r\n";
    for (int i = 0; i < kFiles; ++i) {
        // True for 7, 507 and 1007. These three lack their END:VEVENT, so each gives a logged line
        // instead of an event.
        const bool broken = i % 500 == 7;
        // The hours run from 1 to 23, so the events all start within the day asked for.
        const std::string body =
            fmt::format("BEGIN:VEVENT\r\nUID:e{}\r\nSUMMARY:E{}\r\nDTSTART:20240601T{:02}0000Z\r\n{}", i, i, 1 + i % 23,
                        padding) +
            (broken ? "" : "END:VEVENT\r\n");
        device.write(fmt::format("Many/e{:04}.ics", i), calendar(body));
    }
    LogCapture log;
    auto store = device.open();
    const auto events = eventsOf(*store, utcDate("2024-06-01 00:00:00"), utcDate("2024-06-02 00:00:00"));
    EXPECT_EQ(events.size(), static_cast<std::size_t>(kFiles - 3));
    std::set<std::string> titles;
    for (const auto& event : events)
        titles.insert(event->title());
    // As many titles as events: none came twice.
    EXPECT_EQ(titles.size(), events.size());
    EXPECT_FALSE(titles.count("E7"));
    const std::vector<std::string> lines = log.lines();
    // One line for each broken file, in the order of the files however the threads finish: e0007,
    // e0507, e1007.
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(fmt::format("/e{:04}.ics: the VEVENT", 500 * i + 7)), std::string::npos) << lines[i];
}

TEST(EKEventStoreWatchTest, EveryStoreObserversHearStoresMadeBeforeAndAfter)
{
    SimulatedClockGuard clock(NSDate::dateWithTimeIntervalSince1970(1717236000));
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    const auto runABit = [&] { loop.runUntilDate(loop.now().dateByAddingTimeInterval(1)); };
    // One store exists before the observer is added and one is made after it; changes to both must
    // reach it.
    WatchedDevice before;
    int told = 0;
    const EKEventStore::ObserverID observer = EKEventStore::addCalendarsChangedObserverOfEveryStore([&] { ++told; });
    WatchedDevice after;

    runABit();
    EXPECT_EQ(told, 0);
    for (WatchedDevice* device : {&before, &after}) {
        const int earlier = told;
        device->device().write("Team/c.ics", oneEvent("TeamC", 13));
        runABit();
        EXPECT_EQ(told, earlier + 1);
    }

    EKEventStore::removeCalendarsChangedObserverOfEveryStore(observer);
    fs::remove(before.folder() / "Team/c.ics");
    fs::remove(after.folder() / "Team/c.ics");
    runABit();
    // Both stores changed again, but the observer is gone: the count stays at one call for each of
    // the two writes.
    EXPECT_EQ(told, 2);
}

}  // namespace

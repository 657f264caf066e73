/*
 * Checks that a watcher on a folder or on a single file reports the paths that changed, each once,
 * and admits when it may have missed some. Changes wait behind a descriptor that can be polled,
 * and takeChanges hands them over and empties the queue. A table of cases drives one parameterised
 * test: set up files, add a watch, make one change, compare the sorted paths. Separate tests cover
 * bursts, overlapping watches, refused watches, a full kernel queue and a process with no
 * descriptor left.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <foundation/FileWatcher.h>
#include <foundation/NSLog.h>

#include "support/TemporaryDirectory.h"

namespace fs = std::filesystem;

namespace {

// Sorting makes the comparison independent of the order of events. Duplicates are kept on purpose,
// so a path reported twice fails a test.
std::vector<std::string> relativePaths(const FileWatcher::Changes& changes, const fs::path& base)
{
    std::vector<std::string> result;
    for (const fs::path& path : changes.paths)
        result.push_back(path.lexically_relative(base).string());
    std::sort(result.begin(), result.end());
    return result;
}

bool isReadable(int descriptor)
{
    // A timeout of 0 makes poll answer at once: 1 if something waits to be read, 0 if not.
    pollfd poller{descriptor, POLLIN, 0};
    return ::poll(&poller, 1, 0) == 1;
}

void replaceByRename(const fs::path& path, const std::string& content)
{
    // The stream is a temporary and closes at the end of this statement, so the content is
    // complete before the rename puts it in place.
    std::ofstream(path.string() + ".new") << content;
    fs::rename(path.string() + ".new", path);
}

struct WatchCase {
    const char* name;
    bool wholeFolder;  // else the single file watched/a.ics
    std::function<void(const fs::path& base)> change;
    // An empty list means that the change must not be reported at all.
    std::vector<std::string> expected;  // relative to the base, sorted
};

class FileWatcherCases : public ::testing::TestWithParam<WatchCase> {};

// Every change a calendar sync or an editor makes, seen once, and nothing
// else; for a single file, only what concerns its name.
TEST_P(FileWatcherCases, ReportsWhatChanged)
{
    const WatchCase& testCase = GetParam();
    TemporaryDirectory base;
    base.write("watched/a.ics", "a");
    base.write("watched/b.ics", "b");
    base.write("outside/c.ics", "c");
    FileWatcher watcher;
    ASSERT_TRUE(watcher.isActive());
    ASSERT_TRUE(testCase.wholeFolder ? watcher.watchFolder(base.path() / "watched")
                                     : watcher.watchFile(base.path() / "watched" / "a.ics"));
    // The files were written before the watch was added, so nothing may be waiting yet; otherwise
    // the setup could be mistaken for the change under test.
    ASSERT_TRUE(watcher.takeChanges().empty());

    testCase.change(base.path());
    FileWatcher::Changes changes = watcher.takeChanges();
    EXPECT_FALSE(changes.overflowed);
    // For a folder, a replacement by rename gives two paths, a.ics and a.ics.new, since both names
    // changed in it. For the single file a.ics the same change gives just that one.
    EXPECT_EQ(relativePaths(changes, base.path()), testCase.expected);
    EXPECT_TRUE(watcher.takeChanges().empty());  // taken once
}

const WatchCase kWatchCases[] = {
    {"FolderEntryCreated",
     true,
     [](const fs::path& b) { std::ofstream(b / "watched/new.ics") << "x"; },
     {"watched/new.ics"}},
    {"FolderEntryRemoved", true, [](const fs::path& b) { fs::remove(b / "watched/a.ics"); }, {"watched/a.ics"}},
    {"FolderEntryRenamedIn",
     true,
     [](const fs::path& b) { fs::rename(b / "outside/c.ics", b / "watched/c.ics"); },
     {"watched/c.ics"}},
    {"FolderEntryRenamedOut",
     true,
     [](const fs::path& b) { fs::rename(b / "watched/a.ics", b / "outside/a.ics"); },
     {"watched/a.ics"}},
    {"FolderEntryRewritten",
     true,
     [](const fs::path& b) { std::ofstream(b / "watched/a.ics") << "edited"; },
     {"watched/a.ics"}},
    {"FolderEntryTruncated",
     true,
     [](const fs::path& b) { fs::resize_file(b / "watched/a.ics", 0); },
     {"watched/a.ics"}},
    {"FolderEntryPermissionsChanged",
     true,
     [](const fs::path& b) { fs::permissions(b / "watched/b.ics", fs::perms::owner_read); },
     {"watched/b.ics"}},
    {"FolderEntryReplacedByRename",
     true,
     [](const fs::path& b) { replaceByRename(b / "watched/a.ics", "new"); },
     {"watched/a.ics", "watched/a.ics.new"}},
    {"SubFolderMadeButNotItsContent",
     true,
     [](const fs::path& b) {
         // A watch covers the direct entries of its folder. The new subfolder is reported, but the
         // file written into it is not, because no watch was added for the subfolder.
         fs::create_directory(b / "watched/vdir");
         std::ofstream(b / "watched/vdir/e.ics") << "e";
     },
     {"watched/vdir"}},
    {"FolderRemoved",
     true,
     [](const fs::path& b) { fs::remove_all(b / "watched"); },
     {"watched", "watched/a.ics", "watched/b.ics"}},
    {"FolderRenamedAway",
     true,
     [](const fs::path& b) {
         // An inotify watch belongs to the folder itself and not to its path, so it would go on
         // seeing files under the new name. Reporting later.ics as watched/later.ics would name a
         // path that does not exist; only the folder's disappearance is expected.
         fs::rename(b / "watched", b / "elsewhere");
         std::ofstream(b / "elsewhere/later.ics") << "not reported: the watch went with the rename";
     },
     {"watched"}},
    {"FileReplacedByRename",
     false,
     [](const fs::path& b) { replaceByRename(b / "watched/a.ics", "new"); },
     {"watched/a.ics"}},
    {"FileRewritten",
     false,
     [](const fs::path& b) { std::ofstream(b / "watched/a.ics") << "edited"; },
     {"watched/a.ics"}},
    {"FileRemoved", false, [](const fs::path& b) { fs::remove(b / "watched/a.ics"); }, {"watched/a.ics"}},
    {"FileLinkSwapped",
     false,
     [](const fs::path& b) {
         // Removing the file and making the link are two changes to one name, which must come out
         // as one path. The link counts as a change of a.ics although the file it points to was
         // never touched.
         fs::remove(b / "watched/a.ics");
         fs::create_symlink(b / "outside/c.ics", b / "watched/a.ics");
     },
     {"watched/a.ics"}},
    {"NeighbourOfFileChanged",
     false,
     [](const fs::path& b) {
         // One neighbour is edited and one is new. Both lie in the folder of the watched file, yet
         // neither concerns its name.
         std::ofstream(b / "watched/b.ics") << "edited";
         std::ofstream(b / "watched/d.ics") << "new";
     },
     {}},
    {"FileFolderRemoved", false, [](const fs::path& b) { fs::remove_all(b / "watched"); }, {"watched/a.ics"}},
};

// The case names become part of the test names, so they must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Changes, FileWatcherCases, ::testing::ValuesIn(kWatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileWatcherTest, DescriptorIsReadableWhileChangesWait)
{
    TemporaryDirectory base;
    base.write("watched/a.ics", "a");
    FileWatcher watcher;
    ASSERT_TRUE(watcher.watchFolder(base.path() / "watched"));
    EXPECT_FALSE(isReadable(watcher.fileDescriptor()));
    base.write("watched/a.ics", "edited");
    EXPECT_TRUE(isReadable(watcher.fileDescriptor()));
    EXPECT_FALSE(watcher.takeChanges().empty());
    // Taking the changes has to drain the descriptor too, or an event loop polling it would wake
    // again and again for nothing.
    EXPECT_FALSE(isReadable(watcher.fileDescriptor()));
}

TEST(FileWatcherTest, ABurstOfChangesGivesEachPathOnce)
{
    TemporaryDirectory base;
    fs::create_directory(base.path() / "watched");
    FileWatcher watcher;
    ASSERT_TRUE(watcher.watchFolder(base.path() / "watched"));
    for (int round = 0; round < 2; ++round) {
        for (int file = 0; file < 50; ++file)
            base.write("watched/event-" + std::to_string(file) + ".ics", "round " + std::to_string(round));
    }
    FileWatcher::Changes changes = watcher.takeChanges();
    // Two rounds over 50 files make 100 writes, each of which may raise several events, but only
    // 50 different paths.
    EXPECT_EQ(changes.paths.size(), 50u);
    EXPECT_FALSE(changes.overflowed);
}

TEST(FileWatcherTest, WatchingTwiceOrAFolderAndAFileInItReportsEachPathOnce)
{
    TemporaryDirectory base;
    base.write("watched/a.ics", "a");
    FileWatcher watcher;
    ASSERT_TRUE(watcher.watchFolder(base.path() / "watched"));
    ASSERT_TRUE(watcher.watchFolder(base.path() / "watched"));
    // The file now falls under the folder's watch, asked for twice, and under its own. One edit
    // must still give one path.
    ASSERT_TRUE(watcher.watchFile(base.path() / "watched" / "a.ics"));
    base.write("watched/a.ics", "edited");
    EXPECT_EQ(relativePaths(watcher.takeChanges(), base.path()), std::vector<std::string>{"watched/a.ics"});
}

TEST(FileWatcherTest, AWatchThatCannotBeAddedIsRefusedAndReportedAsLostChanges)
{
    TemporaryDirectory base;
    FileWatcher watcher;
    LogCapture log;
    EXPECT_FALSE(watcher.watchFolder(base.path() / "missing"));
    EXPECT_FALSE(watcher.watchFile(base.path() / "missing" / "file"));
    // ".." is no name that a folder could report an entry under, so there is nothing to watch for.
    EXPECT_FALSE(watcher.watchFile(base.path() / ".."));
    // Each of the three refused calls logs one line.
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("missing"));
    // No queue ran over here. The same flag tells the caller that changes may go unseen, so it
    // cannot take silence for "nothing happened".
    EXPECT_TRUE(watcher.takeChanges().overflowed);
    EXPECT_TRUE(watcher.takeChanges().empty());  // said once
}

TEST(FileWatcherTest, AnOverflowingQueueIsReported)
{
    // Used when the kernel's own limit cannot be read, and set again below if the file does not
    // hold a number.
    long limit = 16384;
    if (std::FILE* file = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (std::fscanf(file, "%ld", &limit) != 1)
            limit = 16384;
        std::fclose(file);
    }
    if (limit > 200000)
        GTEST_SKIP() << "the kernel queues " << limit << " events; too many to overflow in a test";
    TemporaryDirectory base;
    const fs::path a = base.write("watched/a", "a");
    const fs::path b = base.write("watched/b", "b");
    FileWatcher watcher;
    ASSERT_TRUE(watcher.watchFolder(base.path() / "watched"));
    // Alternating, so that the kernel cannot merge them.
    for (long change = 0; change <= limit; ++change)
        fs::permissions(change % 2 ? a : b, change % 4 < 2 ? fs::perms::owner_all : fs::perms::owner_read);
    // With a limit of 16384 the loop makes 16385 changes, one more than the queue holds. Files
    // alternate b, a, b, a, and modes go all, all, read, read, so each file gets a different mode
    // every time and no two neighbouring events are alike.
    EXPECT_TRUE(watcher.takeChanges().overflowed);
    EXPECT_FALSE(isReadable(watcher.fileDescriptor()));  // drained
}

// Without a free descriptor the system refuses the notification instance.
void watchWithoutDescriptors()
{
    NSLog("before the limit");  // what logging loads, loaded while it can be
    // dup returns the lowest free number. It is closed again at once, so that number is known and
    // free.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    // The limit is one above the highest number a new descriptor may get. If 5 is the lowest free
    // one, a limit of 5 allows 0 to 4, which are all taken, so the next open fails.
    rlimit none{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    setrlimit(RLIMIT_NOFILE, &none);
    FileWatcher watcher;
    // "/" surely exists, so a refusal here can only come from the watcher being inactive.
    bool refused = !watcher.isActive() && watcher.fileDescriptor() < 0 && !watcher.watchFolder("/") &&
                   watcher.takeChanges().overflowed;
    // Ends the process without destructors or exit handlers; the exit code alone carries the
    // verdict.
    std::_Exit(refused ? 0 : 1);
}

TEST(FileWatcherTest, RefusedNotificationsLeaveAnInactiveWatcher)
{
    // The function runs in a child process, so the lowered limit never reaches the other tests.
    // The text is matched against what the child wrote to standard error.
    EXPECT_EXIT(watchWithoutDescriptors(), ::testing::ExitedWithCode(0), "FileWatcher: file changes cannot be watched");
}

}  // namespace

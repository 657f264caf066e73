/*
 * Exercises the preferences file on a real file system below a temporary root, both for how keys
 * are merged and for what survives a failed write. Tests seed the file with store, change it
 * through updateKeys, then examine the contents, the raw bytes, the log or leftover files. The
 * failure tests share one rule: updateKeys returns false and the bytes already on disk stay as
 * they were. Competing writers and a cut-short write run in forked children, which leave through
 * _exit.
 */
#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>

#include "shared/PreferencesFile.h"
#include "support/TemporaryDirectory.h"

namespace {

using dayvane::PreferencesFile;
using WhenMissing = dayvane::PreferencesFile::WhenMissing;

class PreferencesFileTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(folder()); }

    std::filesystem::path folder() const { return root.path() / "User/Library/Preferences"; }
    std::filesystem::path realFile() const { return folder() / "com.brindlework.Dayvane.plist"; }
    std::optional<NSDictionary> onDisk() const { return PreferencesFile().read(); }

    void store(const NSDictionary& contents) const
    {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(PropertyListFile::writeToFile(contents, PreferencesFile::kPath, true));
    }

    // What the folder holds besides the file and its lock: leftovers.
    std::vector<std::string> strayFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            std::string name = entry.path().filename().string();
            if (name != "com.brindlework.Dayvane.plist" && name != "com.brindlework.Dayvane.plist.lock")
                names.push_back(name);
        }
        return names;
    }

    TemporaryDirectory root;
    // Member order matters: the guard is built from root's path, so root must come first, and the
    // guard is then destroyed before it.
    DeviceRootGuard rootGuard{root.path()};
};

TEST_F(PreferencesFileTest, ChangesOnlyTheGivenKeys)
{
    store({{"showDots", true}, {"welcomeShown", "3.0.2"}, {"someoneElses", NSArray{1, 2}}});
    // The three keys show the three outcomes: a value replaces the old one, a none value removes
    // the key, and an unknown key is added. The key that is not passed, someoneElses, must come
    // through the rewrite unchanged.
    ASSERT_TRUE(PreferencesFile().updateKeys({{"showDots", false}, {"welcomeShown", PlistValue()}, {"new", 5}},
                                             WhenMissing::WriteNothing));
    EXPECT_EQ(onDisk(), (NSDictionary{{"showDots", false}, {"someoneElses", NSArray{1, 2}}, {"new", 5}}));
    EXPECT_TRUE(readWholeFile(realFile()).starts_with("<?xml"));
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(PreferencesFileTest, AMissingFileIsMadeOnlyWhenAsked)
{
    // Covers both calls below: declining to create a missing file returns false but is not logged
    // as an error.
    LogCapture log;
    EXPECT_FALSE(PreferencesFile().updateKeys({{"showDots", true}}, WhenMissing::WriteNothing));
    EXPECT_FALSE(std::filesystem::exists(realFile()));
    ASSERT_TRUE(PreferencesFile().updateKeys({{"showDots", true}}, WhenMissing::Create));
    EXPECT_EQ(onDisk(), (NSDictionary{{"showDots", true}}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PreferencesFileTest, KeepsTheFilesMode)
{
    store({{"showDots", true}});
    // A mode unlike the usual 0644 of a new file, so a rewrite that falls back to the default
    // would show.
    std::filesystem::permissions(realFile(), std::filesystem::perms(0640));
    ASSERT_TRUE(PreferencesFile().updateKeys({{"showDots", false}}, WhenMissing::WriteNothing));
    EXPECT_EQ(std::filesystem::status(realFile()).permissions(), std::filesystem::perms(0640));
}

TEST_F(PreferencesFileTest, NeverReplacesAFileItCannotRead)
{
    // The dict and plist elements are never closed, so this does not parse.
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>showDots</key><true/>";
    root.write("User/Library/Preferences/com.brindlework.Dayvane.plist", damaged);
    LogCapture log;
    // Create applies to a missing file, not to one that exists but cannot be parsed. Treating both
    // alike would replace the user's damaged file with one holding a single key.
    EXPECT_FALSE(PreferencesFile().updateKeys({{"visibleCalendars", NSArray{}}}, WhenMissing::Create));
    EXPECT_EQ(readWholeFile(realFile()), damaged);
    EXPECT_TRUE(log.contains("Couldn't write"));
}

TEST_F(PreferencesFileTest, ContentThePropertyListCannotHoldKeepsTheOldFile)
{
    store({{"showDots", true}});
    const std::string before = readWholeFile(realFile());
    // Values that a PlistValue can hold but the written file cannot. The NUL text needs its
    // explicit length of 3, or the string would end after "a". A none inside a list is an error,
    // unlike a none given directly for a key, which removes that key.
    const struct {
        const char* name;
        PlistValue value;
    } cases[] = {
        {"text with a NUL", PlistValue(std::string("a\0b", 3))},
        {"none in a list", PlistValue(NSArray{PlistValue()})},
        {"date out of range", PlistValue(NSDate::distantFuture())},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that the count of one line belongs to this case alone.
        LogCapture log;
        EXPECT_FALSE(PreferencesFile().updateKeys({{"visibleCalendars", c.value}}, WhenMissing::WriteNothing))
            << c.name;
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        EXPECT_NE(log.lines()[0].find("the new content cannot be written as a property list"), std::string::npos)
            << log.lines()[0];
        EXPECT_EQ(readWholeFile(realFile()), before) << c.name;
        EXPECT_TRUE(strayFiles().empty()) << c.name;
    }
}

TEST_F(PreferencesFileTest, TwoWritersNeverLoseEachOthersKey)
{
    store({{"untouched", "kept"}});
    constexpr int kWrites = 1000;
    auto startWriter = [](const char* key) {
        // The child inherits copies of the fixture and its temporary directory object. Leaving
        // through _exit skips their destructors, so a finishing child does not clean up what the
        // parent and the other writer still use.
        pid_t pid = fork();
        if (pid == 0) {
            PreferencesFile file;
            for (int i = 1; i <= kWrites; ++i) {
                if (!file.updateKeys({{key, i}}, WhenMissing::WriteNothing))
                    _exit(1);
            }
            _exit(0);
        }
        return pid;
    };
    // Both children read, change and rewrite the same file, each under its own key. If one wrote
    // back a stale copy, the other's latest count would be undone.
    pid_t writers[] = {startWriter("plugin"), startWriter("settings")};
    ASSERT_GT(writers[0], 0);
    ASSERT_GT(writers[1], 0);

    // Meanwhile every read finds a whole file, and no count ever goes back.
    int running = 2, reads = 0, unreadable = 0, wentBack = 0;
    std::int64_t lastPlugin = 0, lastSettings = 0;
    LogCapture log;
    while (running > 0) {
        std::optional<NSDictionary> seen = PreferencesFile().read();
        ++reads;
        if (!seen || objectForKey(*seen, "untouched") != PlistValue("kept")) {
            ++unreadable;
        } else {
            std::int64_t plugin = objectForKey(*seen, "plugin").integerValue();
            std::int64_t settings = objectForKey(*seen, "settings").integerValue();
            // The final contents alone could miss a lost update, since a writer's next write puts
            // its count right again. A count that falls between two reads, say from 41 to 40,
            // reveals it; an unchanged count is fine.
            wentBack += plugin < lastPlugin || settings < lastSettings;
            lastPlugin = plugin;
            lastSettings = settings;
        }
        for (pid_t& writer : writers) {
            int status = 0;
            // WNOHANG makes waitpid return 0 while the child still runs, so reading goes on in
            // between. A finished writer is set to 0 and skipped from then on, as waitpid with 0
            // would wait for a whole process group.
            if (writer > 0 && waitpid(writer, &status, WNOHANG) == writer) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
                writer = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(unreadable, 0) << "of " << reads << " reads";
    EXPECT_EQ(wentBack, 0);
    EXPECT_EQ(onDisk(), (NSDictionary{{"untouched", "kept"}, {"plugin", kWrites}, {"settings", kWrites}}));
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(PreferencesFileTest, AWriteCutShortKeepsTheOldFile)
{
    store({{"showDots", true}});
    const std::string before = readWholeFile(realFile());
    // A full disk, played by a file-size limit in a child process.
    pid_t pid = fork();
    if (pid == 0) {
        // Going over the limit raises SIGXFSZ, which kills the process by default. With the signal
        // ignored, the write call returns an error that the code under test can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is 64 bytes, far below the 4096 characters stored. It also lowers the hard
        // limit, which an ordinary process cannot raise again, so it has to be set in the child.
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        LogCapture log;
        bool written = PreferencesFile().updateKeys({{"big", std::string(4096, 'x')}}, WhenMissing::WriteNothing);
        // Test failures recorded in the child would not reach the parent, so the exit status
        // carries the verdict: 0 only if the write failed with exactly one log line.
        _exit(!written && log.lines().size() == 1 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail with one log line";
    EXPECT_EQ(readWholeFile(realFile()), before);
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(PreferencesFileTest, AFolderThatCannotBeWrittenFailsCleanly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder; see AWriteCutShortKeepsTheOldFile and "
                        "AParentThatIsAFileFailsCleanly";
    store({{"showDots", true}});
    // With the lock already there, the next update gets as far as replacing the file instead of
    // failing to make the lock.
    ASSERT_TRUE(PreferencesFile().updateKeys({{"showDots", true}}, WhenMissing::WriteNothing));  // lock file made
    std::filesystem::permissions(folder(), std::filesystem::perms(0555));
    LogCapture log;
    bool written = PreferencesFile().updateKeys({{"showDots", false}}, WhenMissing::WriteNothing);
    // Restored before the checks, because entries cannot be deleted from a folder without write
    // permission.
    std::filesystem::permissions(folder(), std::filesystem::perms(0755));
    EXPECT_FALSE(written);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(PreferencesFile().read(), (NSDictionary{{"showDots", true}}));
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(PreferencesFileTest, AParentThatIsAFileFailsCleanly)
{
    // A plain file takes the folder's place, so no path below it can be opened or created. Unlike
    // permissions, this stops root too.
    std::filesystem::remove_all(folder());
    root.write("User/Library/Preferences", "not a folder");
    LogCapture log;
    EXPECT_FALSE(PreferencesFile().updateKeys({{"showDots", true}}, WhenMissing::Create));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(readWholeFile(root.path() / "User/Library/Preferences"), "not a folder");
}

}  // namespace

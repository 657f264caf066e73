#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <foundation/DeviceRoot.h>
#include <foundation/LockedDictionaryFile.h>
#include <foundation/PropertyListFile.h>

#include "support/TemporaryDirectory.h"

namespace fs = std::filesystem;

namespace {

using Outcome = LockedDictionaryFile::Result::Outcome;
using WhenMissing = LockedDictionaryFile::WhenMissing;

constexpr const char* kFile = "/Shared/settings.plist";

class LockedDictionaryFileTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder()); }

    fs::path folder() const { return root.path() / "Shared"; }
    std::optional<NSDictionary> onDisk() const { return PropertyListFile::dictionaryWithContentsOfFile(kFile); }
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder()))
            found.insert(entry.path().filename().string());
        return found;
    }
    // A temporary name as a writer with that process number makes it.
    fs::path writerFile(pid_t pid, const std::string& target = "settings.plist") const
    {
        return root.write("Shared/." + target + ".tmp-" + std::to_string(pid) + "-0-4711", "half a file");
    }

    TemporaryDirectory root;
    DeviceRootGuard rootGuard{root.path()};
};

pid_t deadProcess()
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(LockedDictionaryFileTest, ChangesTheGivenKeysBesideALockFile)
{
    EXPECT_EQ(LockedDictionaryFile::updateKeys(kFile, {{"a", 1}}, WhenMissing::WriteNothing).outcome, Outcome::Missing);
    EXPECT_FALSE(fs::exists(folder() / "settings.plist"));
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 1}, {"b", "two"}}, WhenMissing::Create));
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"b", PlistValue()}, {"c", true}}, WhenMissing::WriteNothing));
    EXPECT_EQ(onDisk(), (NSDictionary{{"a", 1}, {"c", true}}));
    EXPECT_EQ(names(), (std::set<std::string>{"settings.plist", "settings.plist.lock"}));
}

// An update that changes nothing leaves the very file in place (a rewrite
// puts a new file there); the same values written another way are rewritten.
TEST_F(LockedDictionaryFileTest, AnUpdateThatChangesNothingLeavesTheFile)
{
    const auto identity = [this] {
        struct stat status {};
        EXPECT_EQ(::stat((folder() / "settings.plist").c_str(), &status), 0);
        return status.st_ino;
    };
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 1}, {"b", "two"}}, WhenMissing::Create));
    const ino_t written = identity();
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 1}}, WhenMissing::WriteNothing));
    EXPECT_EQ(identity(), written);

    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 2}}, WhenMissing::WriteNothing));
    EXPECT_NE(identity(), written);
    EXPECT_EQ(onDisk(), (NSDictionary{{"a", 2}, {"b", "two"}}));

    root.write("Shared/settings.plist", "<plist version=\"1.0\"><dict><key>a</key><integer>2</integer></dict></plist>");
    const ino_t handWritten = identity();
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 2}}, WhenMissing::WriteNothing));
    EXPECT_NE(identity(), handWritten);
    EXPECT_EQ(onDisk(), (NSDictionary{{"a", 2}}));
}

TEST_F(LockedDictionaryFileTest, FailuresSayWhyAndChangeNothing)
{
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>a</key>";
    root.write("Shared/settings.plist", damaged);
    LockedDictionaryFile::Result result = LockedDictionaryFile::updateKeys(kFile, {{"a", 1}}, WhenMissing::Create);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.reason.find("does not read as a dictionary"), std::string::npos) << result.reason;
    EXPECT_EQ(readWholeFile(folder() / "settings.plist"), damaged);

    result = LockedDictionaryFile::updateKeys("/../outside.plist", {{"a", 1}}, WhenMissing::Create);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.reason.find("leaves the device root"), std::string::npos) << result.reason;
}

// The lock is the other writers' too: an update waits for it, then reads
// what the holder wrote meanwhile.
TEST_F(LockedDictionaryFileTest, WaitsForTheLockAndReadsAfresh)
{
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"first", 1}}, WhenMissing::Create));
    const int held = ::open((folder() / "settings.plist.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    pid_t writer = fork();
    if (writer == 0) {
        ::close(held);  // the lock belongs to the copy the parent keeps
        _exit(LockedDictionaryFile::updateKeys(kFile, {{"child", 2}}, WhenMissing::WriteNothing) ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    usleep(50 * 1000);  // room for a writer that ignored the lock to read too early
    ASSERT_TRUE(PropertyListFile::writeToFile(NSDictionary{{"first", 1}, {"holder", 3}}, kFile, true));
    ::close(held);

    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(onDisk(), (NSDictionary{{"first", 1}, {"holder", 3}, {"child", 2}}));
}

TEST_F(LockedDictionaryFileTest, RemovesWhatDeadWritersLeftAndNothingElse)
{
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 1}}, WhenMissing::Create));
    const pid_t dead = deadProcess();
    writerFile(dead);
    const fs::path running = writerFile(getpid());
    const fs::path otherTarget = writerFile(dead, "other.plist");
    const fs::path notAWriters = root.write("Shared/.settings.plist.tmp-notes", "mine");
    fs::create_directories(folder() / (".settings.plist.tmp-" + std::to_string(dead) + "-1-1"));

    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 2}}, WhenMissing::WriteNothing));
    EXPECT_EQ(names(), (std::set<std::string>{"settings.plist", "settings.plist.lock", running.filename(),
                                              otherTarget.filename(), notAWriters.filename(),
                                              ".settings.plist.tmp-" + std::to_string(dead) + "-1-1"}));
}

// Writers killed at any moment leave the file whole, and the next write
// takes away whatever they left.
TEST_F(LockedDictionaryFileTest, WritersKilledAtRandomLeaveNothingBehindTheNextWrite)
{
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"kept", "yes"}}, WhenMissing::Create));
    std::mt19937 random(20261218);
    for (int round = 0; round < 20; ++round) {
        pid_t writer = fork();
        if (writer == 0) {
            for (int i = 0;; ++i)
                LockedDictionaryFile::updateKeys(kFile, {{"count", i}, {"padding", std::string(20000, 'x')}},
                                                 WhenMissing::WriteNothing);
        }
        ASSERT_GT(writer, 0);
        usleep(std::uniform_int_distribution<unsigned>(0, 20000)(random));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        std::optional<NSDictionary> seen = onDisk();
        ASSERT_TRUE(seen) << "round " << round;
        EXPECT_EQ(objectForKey(*seen, "kept"), PlistValue("yes"));
    }
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"done", true}}, WhenMissing::WriteNothing));
    EXPECT_EQ(names(), (std::set<std::string>{"settings.plist", "settings.plist.lock"}));
}

}  // namespace

/*
 * Checks updates of a property list that several processes may write at once. An update takes a
 * lock file beside the target, reads the current content, changes the given keys and puts a new
 * file in place through a temporary one; it also removes temporary files that dead writers left.
 * The tests fork real processes to hold the lock, to wait for it or to be killed in the middle of
 * a write. They then look at the result, the file's inode and the names left in the folder.
 * Failures must carry a reason and leave the content as it was.
 */
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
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

#include "support/LockHolder.h"
#include "support/TemporaryDirectory.h"

namespace fs = std::filesystem;

namespace {

using Outcome = LockedDictionaryFile::Result::Outcome;
using WhenMissing = LockedDictionaryFile::WhenMissing;

// A device path; folder() below gives the real folder behind its /Shared.
constexpr const char* kFile = "/Shared/settings.plist";

class LockedDictionaryFileTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder()); }

    fs::path folder() const { return root.path() / "Shared"; }
    // Gives nullopt when the file is missing or does not read as a dictionary, so comparing with a
    // dictionary also checks that the file is whole.
    std::optional<NSDictionary> onDisk() const { return PropertyListFile::dictionaryWithContentsOfFile(kFile); }
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        // The iterator lists hidden names as well, so temporary files, whose names begin with a
        // dot, cannot escape the comparison.
        for (const auto& entry : fs::directory_iterator(folder()))
            found.insert(entry.path().filename().string());
        return found;
    }
    // A temporary name as a writer with that process number makes it.
    fs::path writerFile(pid_t pid, const std::string& target = "settings.plist") const
    {
        // For process 1234 this gives ".settings.plist.tmp-1234-0-4711": a dot, the target's name,
        // the writer's process number and two more numbers.
        return root.write("Shared/." + target + ".tmp-" + std::to_string(pid) + "-0-4711", "half a file");
    }

    TemporaryDirectory root;
    // Must follow root, whose path it takes and which has to outlive it.
    DeviceRootGuard rootGuard{root.path()};
};

pid_t deadProcess()
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    // Until it is waited for, an ended child still exists as a zombie and its number looks alive.
    // After this call the number belongs to no process.
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(LockedDictionaryFileTest, ChangesTheGivenKeysBesideALockFile)
{
    // A missing file is an outcome of its own here, not a failure, and no file is made.
    EXPECT_EQ(LockedDictionaryFile::updateKeys(kFile, {{"a", 1}}, WhenMissing::WriteNothing).outcome, Outcome::Missing);
    EXPECT_FALSE(fs::exists(folder() / "settings.plist"));
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 1}, {"b", "two"}}, WhenMissing::Create));
    // A null value removes its key: b goes, c is added, and a, which is not mentioned, stays.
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
    // Asking for a = 1 when a is already 1 changes nothing, so the inode must be the same.
    EXPECT_EQ(identity(), written);

    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 2}}, WhenMissing::WriteNothing));
    // The new file is written while the old one still exists, so the two cannot share an inode
    // number.
    EXPECT_NE(identity(), written);
    EXPECT_EQ(onDisk(), (NSDictionary{{"a", 2}, {"b", "two"}}));

    // Holds the very value asked for next, but not in the form the writer produces, so an equal
    // dictionary alone does not spare the file a rewrite.
    root.write("Shared/settings.plist", "<plist version=\"1.0\"><dict><key>a</key><integer>2</integer></dict></plist>");
    // Taken after the hand-written file is in place, so a different number later can only come
    // from the update.
    const ino_t handWritten = identity();
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 2}}, WhenMissing::WriteNothing));
    EXPECT_NE(identity(), handWritten);
    EXPECT_EQ(onDisk(), (NSDictionary{{"a", 2}}));
}

TEST_F(LockedDictionaryFileTest, FailuresSayWhyAndChangeNothing)
{
    // Cut off in the middle of a dictionary. WhenMissing::Create covers an absent file only; one
    // that cannot be read must stay byte for byte as it is, since overwriting it would destroy
    // what could still be recovered.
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
    // Opens the lock file which the update above left behind, so this test and the child contend
    // for the same lock.
    const int held = ::open((folder() / "settings.plist.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    pid_t writer = fork();
    if (writer == 0) {
        ::close(held);  // the lock belongs to the copy the parent keeps
        // _exit keeps the child from running the test program's own cleanup; the exit code tells
        // the parent whether the update succeeded.
        _exit(LockedDictionaryFile::updateKeys(kFile, {{"child", 2}}, WhenMissing::WriteNothing) ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    usleep(50 * 1000);  // room for a writer that ignored the lock to read too early
    // Written directly, without updateKeys, since this process already holds the lock and plays
    // the other writer.
    ASSERT_TRUE(PropertyListFile::writeToFile(NSDictionary{{"first", 1}, {"holder", 3}}, kFile, true));
    ::close(held);

    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Had the child read before it got the lock, it would have written back a dictionary without
    // "holder". All three keys show that it read afterwards.
    EXPECT_EQ(onDisk(), (NSDictionary{{"first", 1}, {"holder", 3}, {"child", 2}}));
}

// A process that holds the lock for ever costs a writer a bounded wait, and
// the failure names it; a pending stop ends the wait at once.
TEST_F(LockedDictionaryFileTest, AWaitForAHeldLockEndsAndNamesTheHolder)
{
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 1}}, WhenMissing::Create));
    // Kept in an optional so that the lock can be let go in the middle of the test.
    std::optional<LockHolder> holder(std::in_place, folder() / "settings.plist.lock");
    ASSERT_TRUE(holder->holds());

    const auto started = std::chrono::steady_clock::now();
    LockedDictionaryFile::Result result =
        LockedDictionaryFile::updateKeys(kFile, {{"a", 2}}, WhenMissing::Create, std::chrono::milliseconds(200));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.reason.find("held by process " + std::to_string(holder->pid())), std::string::npos)
        << result.reason;
    // Only the lower bound is checked; on a busy machine the wait may well take longer.
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_EQ(onDisk(), (NSDictionary{{"a", 1}}));

    // As a host that reads its stop signals between two pieces of work has them.
    sigset_t term, previous;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // While blocked, the signal stays pending instead of ending the test process.
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &term, &previous), 0);
    ::kill(getpid(), SIGTERM);
    // The limit is an hour, so the test finishes in reasonable time only if the pending signal
    // cuts the wait short.
    result = LockedDictionaryFile::updateKeys(kFile, {{"a", 3}}, WhenMissing::Create, std::chrono::hours(1));
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.reason.find("asked to stop"), std::string::npos) << result.reason;
    const timespec none{};
    // Finding SIGTERM still pending shows that the update looked at it without taking it, so the
    // host can still act on it. It must be taken here, before the old mask returns, or it would
    // end the test process.
    EXPECT_EQ(sigtimedwait(&term, nullptr, &none), SIGTERM);
    sigprocmask(SIG_SETMASK, &previous, nullptr);

    holder.reset();
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 4}}, WhenMissing::Create));
    EXPECT_EQ(onDisk(), (NSDictionary{{"a", 4}}));
}

// The lock is the owner's alone: no one else can open it, let alone hold
// it, and a lock file that is a link or not a file of the owner is refused
// without anything made through it.
TEST_F(LockedDictionaryFileTest, TheLockFileIsTheOwnersAlone)
{
    const fs::path lock = folder() / "settings.plist.lock";
    ::close(::open(lock.c_str(), O_RDWR | O_CREAT, 0644));  // as an older writer made it
    ::chmod(lock.c_str(), 0644);
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 1}}, WhenMissing::Create));
    // The file existed with mode 0644, so the update has to narrow the mode of a lock file it
    // finds, not just choose one when it makes the file.
    EXPECT_EQ(fs::status(lock).permissions(), fs::perms(0600));
    fs::remove(lock);
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 2}}, WhenMissing::Create));
    EXPECT_EQ(fs::status(lock).permissions(), fs::perms(0600));

    // Changing user and giving a file away need root, so this part is left out for anyone else.
    if (geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        // Opens the folder to other users, so that the child's EACCES does not come from a closed
        // root folder.
        fs::permissions(root.path(), fs::perms(0755));
        const pid_t other = fork();
        if (other == 0)
            _exit(::setuid(kNobody) == 0 && ::open(lock.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(other, &status, 0), other);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another user opened the lock file";
        // Root could open this file all the same, so the refusal has to come from comparing the
        // owner.
        ASSERT_EQ(::chown(lock.c_str(), kNobody, kNobody), 0);
        LockedDictionaryFile::Result result = LockedDictionaryFile::updateKeys(kFile, {{"a", 3}}, WhenMissing::Create);
        EXPECT_NE(result.reason.find("belongs to user 65534"), std::string::npos) << result.reason;
    }

    TemporaryDirectory outside;
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a link out of the device", [&] { fs::create_symlink(outside.path() / "nologin", lock); }, "is a link"},
        {"a link to a file of the device",
         [&] {
             // This link stays inside the device root, where path resolution allows links; a lock
             // file may not be one even so.
             root.write("Shared/mine", "");
             fs::create_symlink(folder() / "mine", lock);
         },
         "is a link"},
        {"a folder", [&] { fs::create_directory(lock); }, "Is a directory"},
        {"a named pipe", [&] { ::mkfifo(lock.c_str(), 0600); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the lock of the round before. remove takes the link itself and not its
        // target, and it also takes an empty folder.
        fs::remove(lock);
        c.make();
        LockedDictionaryFile::Result result = LockedDictionaryFile::updateKeys(kFile, {{"a", 9}}, WhenMissing::Create);
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        // 2 is the last value written successfully; neither the 3 nor any of the 9s may have got
        // through.
        EXPECT_EQ(objectForKey(*onDisk(), "a"), PlistValue(2));
    }
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST_F(LockedDictionaryFileTest, RemovesWhatDeadWritersLeftAndNothingElse)
{
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 1}}, WhenMissing::Create));
    const pid_t dead = deadProcess();
    writerFile(dead);
    // This process is alive, so a file bearing its number may be a write in progress and has to
    // stay.
    const fs::path running = writerFile(getpid());
    const fs::path otherTarget = writerFile(dead, "other.plist");
    // "notes" stands where the process number should be, so the file was not made by a writer.
    const fs::path notAWriters = root.write("Shared/.settings.plist.tmp-notes", "mine");
    // The name fits a dead writer's file exactly, but it is a folder and therefore stays.
    fs::create_directories(folder() / (".settings.plist.tmp-" + std::to_string(dead) + "-1-1"));

    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"a", 2}}, WhenMissing::WriteNothing));
    // Of everything laid out above, only the dead writer's file for settings.plist is gone.
    EXPECT_EQ(names(), (std::set<std::string>{"settings.plist", "settings.plist.lock", running.filename(),
                                              otherTarget.filename(), notAWriters.filename(),
                                              ".settings.plist.tmp-" + std::to_string(dead) + "-1-1"}));
}

// Writers killed at any moment leave the file whole, and the next write
// takes away whatever they left.
TEST_F(LockedDictionaryFileTest, WritersKilledAtRandomLeaveNothingBehindTheNextWrite)
{
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"kept", "yes"}}, WhenMissing::Create));
    // A fixed seed gives the same series of delays in every run.
    std::mt19937 random(20261218);
    for (int round = 0; round < 20; ++round) {
        pid_t writer = fork();
        if (writer == 0) {
            // Runs until it is killed. The count differs each time, so no update is skipped as
            // unchanged, and 20000 characters of padding make a write long enough to be hit
            // halfway.
            for (int i = 0;; ++i)
                LockedDictionaryFile::updateKeys(kFile, {{"count", i}, {"padding", std::string(20000, 'x')}},
                                                 WhenMissing::WriteNothing);
        }
        ASSERT_GT(writer, 0);
        usleep(std::uniform_int_distribution<unsigned>(0, 20000)(random));
        // SIGKILL cannot be caught, so the writer gets no chance to tidy up. The kernel drops its
        // lock when it dies, which keeps the next round from waiting.
        kill(writer, SIGKILL);
        // Also makes the process number count as dead, without which its temporary files would be
        // kept.
        waitpid(writer, nullptr, 0);
        std::optional<NSDictionary> seen = onDisk();
        ASSERT_TRUE(seen) << "round " << round;
        EXPECT_EQ(objectForKey(*seen, "kept"), PlistValue("yes"));
    }
    // One more successful write has to clear whatever the killed writers left behind.
    ASSERT_TRUE(LockedDictionaryFile::updateKeys(kFile, {{"done", true}}, WhenMissing::WriteNothing));
    EXPECT_EQ(names(), (std::set<std::string>{"settings.plist", "settings.plist.lock"}));
}

}  // namespace

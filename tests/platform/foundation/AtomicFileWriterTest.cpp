/*
 * Checks how a file is written so that readers find either the old or the new content, and what
 * the writer does where it cannot replace a file. Cases set up a folder, call
 * `AtomicFileWriter::write`, and then compare the bytes, the result with its reason and often the
 * names in the folder, which would show a temporary file left behind. Targets include regular
 * files, pipes, devices, links and folders, and the leftovers of dead processes are covered too.
 */
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <foundation/AtomicFileWriter.h>

#include "support/TemporaryDirectory.h"

namespace fs = std::filesystem;

namespace {

// Every name below the folder, so that a case sees what a write left behind.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    // Goes into subfolders and lists the folders themselves as well. The set makes the result
    // independent of the order in which the file system gives the entries.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// GoogleTest makes a new fixture object for each test, so no test sees the files of another.
class AtomicFileWriterTest : public testing::Test {
protected:
    TemporaryDirectory folder;
};

TEST_F(AtomicFileWriterTest, WritesANewFileAndReplacesAnOldOneWhole)
{
    const fs::path file = folder.path() / "out.json";
    // The length is given because the third byte is a zero, at which a string made from the
    // literal alone would end after two bytes.
    const std::string bytes("{\n\0\xFF}\n", 6);
    AtomicFileWriter::Result first = AtomicFileWriter::write(file, bytes);
    ASSERT_TRUE(first) << first.reason;
    EXPECT_TRUE(first.reason.empty());
    EXPECT_EQ(readWholeFile(file), bytes);

    ASSERT_TRUE(AtomicFileWriter::write(file, "shorter"));
    EXPECT_EQ(readWholeFile(file), "shorter");
    // Empty content is still content: the file must remain, with none of its earlier seven bytes.
    ASSERT_TRUE(AtomicFileWriter::write(file, ""));
    EXPECT_EQ(readWholeFile(file), "");
    // The exact set also proves that none of the three writes left a temporary file.
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"out.json"}));
}

TEST_F(AtomicFileWriterTest, ACacheIsWrittenWholeToo)
{
    const fs::path file = folder.path() / "calendar.index";
    // The long content comes first, so that a write over the old bytes would leave a tail behind
    // "short".
    for (const std::string& bytes : {std::string(100000, 'x'), std::string("short")}) {
        ASSERT_TRUE(AtomicFileWriter::write(file, bytes, AtomicFileWriter::ExistingPermissions::Replace,
                                            static_cast<fs::perms>(0600), AtomicFileWriter::Durability::Cache));
        EXPECT_EQ(readWholeFile(file), bytes);
    }
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"calendar.index"}));
    // A cache write gives weaker promises about durability, not about errors: a missing folder is
    // reported and not made.
    EXPECT_FALSE(AtomicFileWriter::write(folder.path() / "missing/calendar.index", "x",
                                         AtomicFileWriter::ExistingPermissions::Replace, static_cast<fs::perms>(0600),
                                         AtomicFileWriter::Durability::Cache));
}

TEST_F(AtomicFileWriterTest, KeepsOrReplacesThePermissionsOfTheFileItReplaces)
{
    const fs::path file = folder.write("prefs.plist", "old");
    // This is 0640, different from the 0644 passed below, so the check fails if `Keep` applies the
    // argument instead of the old file's mode.
    const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(file, kept);
    ASSERT_TRUE(AtomicFileWriter::write(file, "new", AtomicFileWriter::ExistingPermissions::Keep, fs::perms(0644)));
    EXPECT_EQ(fs::status(file).permissions(), kept);

    ASSERT_TRUE(
        AtomicFileWriter::write(file, "newer", AtomicFileWriter::ExistingPermissions::Replace, fs::perms(0600)));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
    EXPECT_EQ(readWholeFile(file), "newer");
}

// Only a regular file is replaced. A device or a pipe of the test's own (the
// machine's are never touched) takes the bytes where it stands, also behind
// a link; anything else stays as it was, refused with the reason.
TEST_F(AtomicFileWriterTest, WhatIsNoRegularFileIsWrittenInPlaceOrRefused)
{
    const fs::path null = folder.path() / "null";
    const fs::path full = folder.path() / "full";
    // Character devices 1,3 and 1,7 are Linux's null and full devices. Making them needs
    // privileges; where that fails, their cases are left out and the test ends as skipped.
    const bool devices = ::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                         ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    const fs::path target = folder.write("target.txt", "target");
    const fs::path pipe = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(folder.path() / "taken");
    fs::create_symlink(target, folder.path() / "to-file");
    fs::create_symlink(folder.path() / "nothing", folder.path() / "to-nothing");
    fs::create_symlink(folder.path() / "taken", folder.path() / "to-folder");
    fs::create_symlink(pipe, folder.path() / "to-pipe");
    if (devices)
        fs::create_symlink(null, folder.path() / "to-null");

    const std::string bytes(200000, 'p');  // more than a pipe holds at once
    // Read and write, so that no writer's close ends what is read.
    const int readEnd = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    std::string piped;
    // The pipe must be emptied while it is being written, or a write of 200000 bytes would block
    // for good once the pipe is full.
    std::thread reader([&] {
        char buffer[65536];
        ssize_t got = 0;
        // The size is tested before reading: this descriptor can also write, so the end of the
        // file never comes, and a read after the last of the 400000 bytes would wait forever.
        while (piped.size() < 2 * bytes.size() && (got = ::read(readEnd, buffer, sizeof buffer)) > 0)
            piped.append(buffer, static_cast<std::size_t>(got));
    });
    for (const char* name : {"pipe", "to-pipe"}) {
        AtomicFileWriter::Result result = AtomicFileWriter::write(folder.path() / name, bytes);
        EXPECT_TRUE(result) << name << ": " << result.reason;
    }
    // `piped` has no lock; only after the join may this thread read it, and the descriptor be
    // closed.
    reader.join();
    ::close(readEnd);
    // Once through the pipe's own name and once through the link, in that order.
    EXPECT_EQ(piped, bytes + bytes);

    struct Case {
        const char* name;
        const char* reason;  // none: written
    };
    std::vector<Case> cases = {
        {"taken", "it is a folder"},
        {"to-file", "it is a link, and no file is written through a link"},
        {"to-nothing", "it is a link that leads nowhere"},
        {"to-folder", "it is a link to a folder"},
    };
    if (devices)
        cases.insert(cases.end(), {{"null", nullptr}, {"to-null", nullptr}, {"full", "No space left on device"}});
    // Taken after the whole setup, so that any name added or removed by a case shows.
    const std::set<std::string> before = namesIn(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtomicFileWriter::Result result = AtomicFileWriter::write(folder.path() / c.name, "new");
        EXPECT_EQ(static_cast<bool>(result), c.reason == nullptr) << result.reason;
        if (c.reason) {
            EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        }
        EXPECT_EQ(namesIn(folder.path()), before);
    }
    // The refused link must not have let "new" through to its target.
    EXPECT_EQ(readWholeFile(target), "target");
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "to-file"));
    if (devices) {
        EXPECT_TRUE(fs::is_character_file(null));
        EXPECT_TRUE(fs::is_character_file(full));
    } else {
        // Skipping returns from the test, so it stands last, after all checks that need no device.
        GTEST_SKIP() << "no character devices can be made here";
    }
}

// Every writer takes away what killed writers of its target left, as the
// preferences writer does, and nothing else.
TEST_F(AtomicFileWriterTest, AWriteRemovesWhatKilledWritersOfItsTargetLeft)
{
    // Makes a process number that no longer belongs to a running process. The child leaves with
    // `_exit`, so it runs no exit handlers of the test program, and `waitpid` is needed because an
    // unreaped child would keep its number in use.
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string prefix = ".pic.png.tmp-";
    folder.write(prefix + std::to_string(dead) + "-3-141", "half a picture");
    // Two files that must survive: this one carries the number of the test itself, which is alive,
    // and the next one a dead number but another target's name.
    const fs::path running = folder.write(prefix + std::to_string(getpid()) + "-0-1", "being written");
    const fs::path other = folder.write(".other.png.tmp-" + std::to_string(dead) + "-0-1", "another's");
    ASSERT_TRUE(AtomicFileWriter::write(folder.path() / "pic.png", "picture"));
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"pic.png", running.filename(), other.filename()}));
}

// Tests run as the superuser, who may write into any folder: a parent that
// is a regular file, a missing folder and a folder in the file's place are
// what refuse the file here.
TEST_F(AtomicFileWriterTest, AFailureSaysWhyAndLeavesEverythingAsItWas)
{
    folder.write("plain", "plain file");
    folder.write("taken/inside", "x");
    // The last two paths have no final component: one ends in a slash, the other is empty. The
    // reasons are searched for as parts of the message, which may say more.
    const struct {
        const char* name;
        fs::path path;
        const char* reason;
    } cases[] = {
        {"parent is a file", folder.path() / "plain" / "out.txt", "cannot make a temporary file"},
        {"missing folder", folder.path() / "missing" / "out.txt", "cannot make a temporary file"},
        {"folder in its place", folder.path() / "taken", "it is a folder"},
        {"no file name", folder.path().string() + "/", "no file name"},
        {"empty path", fs::path(), "no file name"},
    };
    const std::set<std::string> before = namesIn(folder.path());
    for (const auto& c : cases) {
        AtomicFileWriter::Result result = AtomicFileWriter::write(c.path, "new");
        EXPECT_FALSE(result) << c.name;
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.name << ": " << result.reason;
        EXPECT_EQ(namesIn(folder.path()), before) << c.name;
    }
    // The file used as a parent and the content of the folder in the way must be untouched, which
    // the names alone would not show.
    EXPECT_EQ(readWholeFile(folder.path() / "plain"), "plain file");
    EXPECT_EQ(readWholeFile(folder.path() / "taken/inside"), "x");
}

}  // namespace

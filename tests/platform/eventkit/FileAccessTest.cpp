/*
 * Tests how files are read together with a signature of the version read, by which a later look
 * can tell that the file changed. Files are read by path, relative to an open folder, or with what
 * a folder listing saw of them. The main rule is that after a later change either signatureOf()
 * gives a different signature or the read does not call itself settled.
 */
#include <fstream>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>

#include <eventkit/private/FileAccess.h>

#include "support/TemporaryDirectory.h"

using eventkit_detail::FileRead;
using eventkit_detail::FolderListing;
using eventkit_detail::ListedFile;
using eventkit_detail::listFolder;
using eventkit_detail::readFile;
using eventkit_detail::readFileIn;
using eventkit_detail::readListedFileIn;
using eventkit_detail::signatureOf;

namespace {

// A change right after a read, however small, must not pass for the version
// read: either its look differs, or the read does not count as settled.
struct ChangeAfterRead {
    const char* what;
    std::string replacement;
    // True adds the replacement to the end; false makes it the whole content.
    bool append;
};

class FileReadTest : public ::testing::TestWithParam<ChangeAfterRead> {};

TEST_P(FileReadTest, AChangeJustAfterReadingShows)
{
    TemporaryDirectory folder;
    const std::string original = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    const std::filesystem::path path = folder.write("a.ics", original);
    const FileRead read = readFile(path, 1024 * 1024);
    ASSERT_TRUE(read.ok()) << read.problem;
    EXPECT_EQ(read.bytes, original);
    // With nothing changed in between, the file on disk must give the signature taken with the
    // read.
    ASSERT_EQ(signatureOf(path), read.signature);

    // The temporary stream is closed at the end of the statement, so the new bytes are in the file
    // before it is looked at again.
    std::ofstream(path, GetParam().append ? std::ios::app : std::ios::trunc) << GetParam().replacement;
    const auto now = signatureOf(path);
    ASSERT_TRUE(now);
    // A write so soon after the read may fall in the same tick of the file's timestamp. With the
    // length unchanged too, as in the second case, the signatures could be equal, and only
    // settled() being false then keeps the old bytes from passing as current.
    EXPECT_TRUE(!(*now == read.signature) || !read.settled()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Changes, FileReadTest,
                         ::testing::Values(ChangeAfterRead{"grown", "X", true},
                                           ChangeAfterRead{"same length", "BEGIN:VCALENDAR\r\nEND:VCALENDAX\r\n",
                                                           false},
                                           ChangeAfterRead{"emptied", "", false}));

TEST(FileReadInTest, ReadsRelativeToTheFolderAndRefusesWhatIsNoFile)
{
    TemporaryDirectory folder;
    folder.write("a.ics", "abc");
    std::filesystem::create_directory(folder.path() / "b.ics");
    // O_PATH gives a descriptor that serves to resolve names below the folder, not to read from
    // it.
    const int descriptor = ::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    const FileRead file = readFileIn(descriptor, "a.ics", 1024);
    // The two limits differ: the last argument cuts abc to its first 2 bytes, while a maximum of 2
    // refuses the file of 3 bytes as a whole.
    const FileRead prefix = readFileIn(descriptor, "a.ics", 1024, 2);
    const FileRead tooLarge = readFileIn(descriptor, "a.ics", 2);
    const FileRead notAFile = readFileIn(descriptor, "b.ics", 1024);
    const FileRead missing = readFileIn(descriptor, "c.ics", 1024);
    ::close(descriptor);
    EXPECT_EQ(file.bytes, "abc");
    EXPECT_EQ(file.signature.size, 3);
    EXPECT_EQ(prefix.bytes, "ab");
    EXPECT_FALSE(tooLarge.ok());
    EXPECT_EQ(notAFile.problem, "is not a regular file");
    EXPECT_FALSE(missing.ok());
}

// A file read as a listing saw it, after what happened to it since: the
// bytes are today's, and a change after the read shows as for any read.
struct SinceListing {
    const char* what;
    std::string now;  // the content now; "/" for a folder in its place, "" with `removed`
    bool removed;
    std::string problem;  // expected; empty when read
};

class ListedFileReadTest : public ::testing::TestWithParam<SinceListing> {};

TEST_P(ListedFileReadTest, ReadsWhatIsThereNowAndNeverPassesAChangeForTheListedVersion)
{
    const SinceListing& since = GetParam();
    TemporaryDirectory folder;
    const std::filesystem::path path = folder.write("a.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    const FolderListing listing = listFolder(folder.path());
    ASSERT_EQ(listing.entries.size(), 1u);
    ASSERT_TRUE(listing.entries[0].signature);
    // Taken before the change, so what the listing saw is out of date in each case but the
    // unchanged one.
    const ListedFile listed{*listing.entries[0].signature, listing.lookedSince};

    // The file must go first: a folder cannot be created under a name that is taken.
    if (since.removed || since.now == "/")
        std::filesystem::remove(path);
    if (since.now == "/")
        std::filesystem::create_directory(path);
    else if (!since.removed && since.now != "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n")
        std::ofstream(path, std::ios::trunc) << since.now;

    const FileRead read = readListedFileIn(AT_FDCWD, path.c_str(), 1024 * 1024, listed);
    if (!since.problem.empty()) {
        EXPECT_EQ(read.problem.substr(0, since.problem.size()), since.problem) << since.what;
        return;
    }
    ASSERT_TRUE(read.ok()) << since.what << ": " << read.problem;
    EXPECT_EQ(read.bytes, since.now) << since.what;
    // A second change, now after the read: it must show even if the file was unchanged since the
    // listing.
    std::ofstream(path, std::ios::app) << "X";
    const auto now = signatureOf(path);
    ASSERT_TRUE(now);
    EXPECT_TRUE(!(*now == read.signature) || !read.settled()) << since.what;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ListedFileReadTest,
    ::testing::Values(SinceListing{"unchanged", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", false, ""},
                      SinceListing{"grown", "BEGIN:VCALENDAR\r\nX-A:1\r\nEND:VCALENDAR\r\n", false, ""},
                      SinceListing{"shrunk", "BEGIN:VCALENDAR\r\n", false, ""},
                      SinceListing{"rewritten at the same length", "BEGIN:VCALENDAR\r\nEND:VCALENDAX\r\n", false, ""},
                      SinceListing{"replaced by a folder", "/", false, "is not a regular file"},
                      SinceListing{"removed", "", true, "cannot be read"}));

}  // namespace

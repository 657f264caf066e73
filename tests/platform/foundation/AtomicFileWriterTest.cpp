#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <foundation/AtomicFileWriter.h>

#include "support/TemporaryDirectory.h"

namespace fs = std::filesystem;

namespace {

// Every name below the folder, so that a case sees what a write left behind.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

class AtomicFileWriterTest : public testing::Test {
protected:
    TemporaryDirectory folder;
};

TEST_F(AtomicFileWriterTest, WritesANewFileAndReplacesAnOldOneWhole)
{
    const fs::path file = folder.path() / "out.json";
    const std::string bytes("{\n\0\xFF}\n", 6);
    AtomicFileWriter::Result first = AtomicFileWriter::write(file, bytes);
    ASSERT_TRUE(first) << first.reason;
    EXPECT_TRUE(first.reason.empty());
    EXPECT_EQ(readWholeFile(file), bytes);

    ASSERT_TRUE(AtomicFileWriter::write(file, "shorter"));
    EXPECT_EQ(readWholeFile(file), "shorter");
    ASSERT_TRUE(AtomicFileWriter::write(file, ""));
    EXPECT_EQ(readWholeFile(file), "");
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"out.json"}));
}

TEST_F(AtomicFileWriterTest, ACacheIsWrittenWholeToo)
{
    const fs::path file = folder.path() / "calendar.index";
    for (const std::string& bytes : {std::string(100000, 'x'), std::string("short")}) {
        ASSERT_TRUE(AtomicFileWriter::write(file, bytes, AtomicFileWriter::ExistingPermissions::Replace,
                                            static_cast<fs::perms>(0600), AtomicFileWriter::Durability::Cache));
        EXPECT_EQ(readWholeFile(file), bytes);
    }
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"calendar.index"}));
    EXPECT_FALSE(AtomicFileWriter::write(folder.path() / "missing/calendar.index", "x",
                                         AtomicFileWriter::ExistingPermissions::Replace, static_cast<fs::perms>(0600),
                                         AtomicFileWriter::Durability::Cache));
}

TEST_F(AtomicFileWriterTest, KeepsOrReplacesThePermissionsOfTheFileItReplaces)
{
    const fs::path file = folder.write("prefs.plist", "old");
    const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(file, kept);
    ASSERT_TRUE(AtomicFileWriter::write(file, "new", AtomicFileWriter::ExistingPermissions::Keep, fs::perms(0644)));
    EXPECT_EQ(fs::status(file).permissions(), kept);

    ASSERT_TRUE(
        AtomicFileWriter::write(file, "newer", AtomicFileWriter::ExistingPermissions::Replace, fs::perms(0600)));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
    EXPECT_EQ(readWholeFile(file), "newer");
}

TEST_F(AtomicFileWriterTest, ALinkAtThePathIsReplacedNotFollowed)
{
    const fs::path target = folder.write("target.txt", "target");
    const fs::path link = folder.path() / "link.txt";
    fs::create_symlink(target, link);
    ASSERT_TRUE(AtomicFileWriter::write(link, "new"));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readWholeFile(link), "new");
    EXPECT_EQ(readWholeFile(target), "target");
}

// Tests run as the superuser, who may write into any folder: a parent that
// is a regular file, a missing folder and a folder in the file's place are
// what refuse the file here.
TEST_F(AtomicFileWriterTest, AFailureSaysWhyAndLeavesEverythingAsItWas)
{
    folder.write("plain", "plain file");
    folder.write("taken/inside", "x");
    const struct {
        const char* name;
        fs::path path;
        const char* reason;
    } cases[] = {
        {"parent is a file", folder.path() / "plain" / "out.txt", "cannot make a temporary file"},
        {"missing folder", folder.path() / "missing" / "out.txt", "cannot make a temporary file"},
        {"folder in its place", folder.path() / "taken", "renaming failed"},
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
    EXPECT_EQ(readWholeFile(folder.path() / "plain"), "plain file");
    EXPECT_EQ(readWholeFile(folder.path() / "taken/inside"), "x");
}

}  // namespace

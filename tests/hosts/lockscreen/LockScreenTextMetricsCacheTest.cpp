// The text metrics cache end to end: a lock screen run with the cache that
// an earlier run left gives the very text, dump and picture of a run
// without it; a cache that is damaged, of another version, made under other
// surroundings or of files that changed since is not trusted.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <uikit/private/TextMetricsCacheFile.h>

#include "HostProgram.h"
#include "LockScreenDevice.h"

namespace {

constexpr const char* kMorning = "2026-03-11T08:00Z";

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a run shows: its text, its view dump and its picture, and its log.
struct Outputs {
    std::string text;
    std::string dump;
    std::string picture;
    std::vector<std::string> messages;
};

class LockScreenTextMetricsCacheTest : public testing::Test {
protected:
    LockScreenTextMetricsCacheTest()
    {
        device.writeCalendar(
            "Work.ics", "Work",
            {
                {"Stand-up", "20260311T090000Z", "20260311T093000Z", "Room 1"},
                {"Lunch with Sam \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "20260311T120000Z", "20260311T130000Z"},
                {"Holiday", "20260312", "20260313"},
                {"\xE6\x97\xA5\xE6\x9C\xAC Trip", "20260313T083000Z", "20260313T090000Z", "High Street 5"},
            });
    }

    std::filesystem::path cacheFile() const { return device.root() / "User/Library/Caches/UIKit/TextMetrics.cache"; }

    // One run each for the text, the dump and the picture (a run that draws
    // starts the text engine, so it comes last: the first two find the cache
    // as it was).
    Outputs run(const std::map<std::string, std::string>& environment = {})
    {
        Outputs outputs;
        auto arguments = [&](std::vector<std::string> more) {
            std::vector<std::string> all = device.arguments(kMorning);
            all.insert(all.end(), more.begin(), more.end());
            return all;
        };
        HostRun text = runLockScreen(arguments({"--text"}), environment);
        EXPECT_EQ(text.status, 0) << text.err;
        outputs.text = text.out;
        outputs.messages = text.messages();
        HostRun dump = runLockScreen(arguments({"--dump", "-"}), environment);
        EXPECT_EQ(dump.status, 0) << dump.err;
        outputs.dump = dump.out;
        const std::filesystem::path picture = device.root() / "screen.png";
        HostRun png = runLockScreen(arguments({"--png", picture.string(), "--scale", "2"}), environment);
        EXPECT_EQ(png.status, 0) << png.err;
        outputs.picture = readFile(picture);
        return outputs;
    }

    // Outputs of a run without any cache; the cache it leaves stays.
    Outputs coldRun()
    {
        std::filesystem::remove_all(cacheFile().parent_path());
        Outputs outputs = run();
        EXPECT_TRUE(std::filesystem::exists(cacheFile()));
        return outputs;
    }

    static void expectSame(const Outputs& actual, const Outputs& expected)
    {
        EXPECT_EQ(actual.text, expected.text);
        EXPECT_EQ(actual.dump, expected.dump);
        EXPECT_TRUE(actual.picture == expected.picture) << "the pictures differ";
        EXPECT_EQ(actual.messages, expected.messages);
    }

    std::optional<TextMetricsCacheFile::Contents> readCache() const
    {
        std::string problem;
        return TextMetricsCacheFile::decode(readFile(cacheFile()), problem);
    }

    LockScreenDevice device;
};

TEST_F(LockScreenTextMetricsCacheTest, AWarmRunShowsWhatAColdRunShows)
{
    const Outputs cold = coldRun();
    ASSERT_FALSE(cold.text.empty());
    ASSERT_FALSE(cold.picture.empty());
    std::optional<TextMetricsCacheFile::Contents> cache = readCache();
    ASSERT_TRUE(cache);
    EXPECT_FALSE(cache->fonts.empty());
    EXPECT_FALSE(cache->sizes.empty());
    expectSame(run(), cold);
    // Nothing new learnt by the text and dump runs: the cache holds what the cold runs made.
    EXPECT_TRUE(readCache());
}

TEST_F(LockScreenTextMetricsCacheTest, AWarmRunThatDrawsNothingLoadsNeitherTheTextEngineNorTheDrawingLibrary)
{
    // The dynamic loader names every library it opens.
    const std::map<std::string, std::string> tracing{{"LD_DEBUG", "files"}};
    auto loaded = [&](const std::vector<std::string>& more) {
        std::vector<std::string> all = device.arguments(kMorning);
        all.insert(all.end(), more.begin(), more.end());
        HostRun run = runLockScreen(all, tracing);
        EXPECT_EQ(run.status, 0);
        std::vector<std::string> found;
        for (const char* library : {"libuikit_drawing", "libpango", "libharfbuzz", "libglib", "libcairo"}) {
            if (run.err.find(library) != std::string::npos)
                found.emplace_back(library);
        }
        return found;
    };
    std::filesystem::remove_all(cacheFile().parent_path());
    EXPECT_FALSE(loaded({"--text"}).empty()) << "the loader's trace shows no library";
    for (const char* mode : {"--text", "--dump"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> more{mode};
        if (std::string(mode) == "--dump")
            more.emplace_back("-");
        EXPECT_EQ(loaded(more), std::vector<std::string>{});
    }
}

TEST_F(LockScreenTextMetricsCacheTest, TheCacheIsUsedOnlyWhileWhatItWasMadeOfIsUnchanged)
{
    const Outputs cold = coldRun();
    std::optional<TextMetricsCacheFile::Contents> cache = readCache();
    ASSERT_TRUE(cache);
    // A cache whose every text is wider than it is, made of one more file.
    const std::filesystem::path watched = device.root() / "watched.conf";
    writeFile(watched, "one");
    cache->files.push_back(TextMetricsCacheFile::identityOf(watched.string()));
    for (auto& [key, size] : cache->sizes)
        size.width += 40;
    const std::string planted = TextMetricsCacheFile::encode(*cache);

    writeFile(cacheFile(), planted);
    HostRun trusted = runLockScreen([&] {
        std::vector<std::string> all = device.arguments(kMorning);
        all.insert(all.end(), {"--dump", "-"});
        return all;
    }());
    ASSERT_EQ(trusted.status, 0) << trusted.err;
    EXPECT_NE(trusted.out, cold.dump) << "the cache was not used";

    struct Change {
        const char* what;
        std::map<std::string, std::string> environment;
        bool touchFile;
    };
    for (const Change& change : std::vector<Change>{
             {"a file it was made of changed", {}, true},
             {"other surroundings", {{"PANGO_LANGUAGE", "en"}}, false},
         }) {
        SCOPED_TRACE(change.what);
        writeFile(watched, "one");
        writeFile(cacheFile(), planted);
        if (change.touchFile)
            writeFile(watched, "two");
        Outputs outputs = run(change.environment);
        expectSame(outputs, cold);
    }
}

TEST_F(LockScreenTextMetricsCacheTest, ADamagedCacheIsIgnoredWithOneLineAndMadeAnew)
{
    const Outputs cold = coldRun();
    const std::string good = readFile(cacheFile());
    ASSERT_GT(good.size(), 64u);
    std::string otherVersion = good;
    otherVersion[8] = static_cast<char>(otherVersion[8] + 1);
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x20);
    std::string random;
    for (std::size_t i = 0; i < 4096; ++i)
        random += static_cast<char>((i * 2654435761u) >> 13);

    struct Case {
        const char* what;
        std::string bytes;
        const char* problem;
    };
    for (const Case& damaged : std::vector<Case>{
             {"empty", "", "it is no text metrics cache"},
             {"cut in the header", good.substr(0, 12), "it is no text metrics cache"},
             {"cut in the body", good.substr(0, good.size() - 7), "it is cut or damaged"},
             {"a byte changed", flipped, "it is cut or damaged"},
             {"random bytes", random, "it is no text metrics cache"},
             {"another version", otherVersion, "it is of another version"},
         }) {
        SCOPED_TRACE(damaged.what);
        writeFile(cacheFile(), damaged.bytes);
        Outputs outputs = run();
        EXPECT_EQ(outputs.text, cold.text);
        EXPECT_EQ(outputs.dump, cold.dump);
        EXPECT_TRUE(outputs.picture == cold.picture);
        const std::string line =
            "UIFont: the text metrics cache " + cacheFile().string() + " is ignored and made anew: " + damaged.problem;
        std::vector<std::string> others;
        std::vector<std::string> about;
        for (const std::string& message : outputs.messages)
            (message.find("text metrics cache") != std::string::npos ? about : others).push_back(message);
        EXPECT_EQ(about, std::vector<std::string>{line});
        EXPECT_EQ(others, cold.messages);
        EXPECT_TRUE(readCache()) << "not made anew";
    }
}

TEST_F(LockScreenTextMetricsCacheTest, ACacheFolderThatCannotBeWrittenStillGivesTheRightOutputs)
{
    const Outputs cold = coldRun();
    std::filesystem::remove_all(cacheFile().parent_path());
    writeFile(cacheFile().parent_path(), "not a folder");
    expectSame(run(), cold);
}

}  // namespace

/*
 * Checks the table that pairs display names with font names: exact lookups in both directions, the
 * order and uniqueness of its 52 rows, and the making of the one shared instance. The first
 * instance() call works under the lock of the Objective-C class. One test therefore checks that
 * the calling thread no longer holds that lock, and another lets eight threads race for the first
 * call in a process of its own.
 */
#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <runtime/LiveObjectCount.h>
#include <runtime/ObjcRuntime.h>
#include <runtime/ObjcSync.h>

#include "settings-bundle/FontNameConverter.h"

namespace {

using dayvane::FontNameConverter;

// FontNameOf goes from the display name to the font name, FormattedNameOf the other way. The two
// need separate cases because a text can stand in one column and be missing from the other, as
// "Arial" does.
enum class Direction { FontNameOf, FormattedNameOf };

struct Lookup {
    Direction direction;
    const char* argument;
    // nullopt means the column has no such entry, a regular answer and not an error.
    std::optional<std::string> expected;
};

TEST(FontNameConverter, LooksUpEachColumnExactly)
{
    const Lookup lookups[] = {
        // The one family without "MS", and its neighbour with it.
        {Direction::FontNameOf, "Trebuchet BoldItalic", "Trebuchet-BoldItalic"},
        {Direction::FormattedNameOf, "Trebuchet-BoldItalic", "Trebuchet BoldItalic"},
        {Direction::FormattedNameOf, "TrebuchetMS-BoldItalic", std::nullopt},
        {Direction::FormattedNameOf, "TrebuchetMS-Italic", "Trebuchet Italic"},
        // A display name is a font name only where the table says so.
        {Direction::FontNameOf, "Arial", "ArialMT"},
        {Direction::FormattedNameOf, "Arial", std::nullopt},
        {Direction::FontNameOf, "Zapfino", "Zapfino"},
        {Direction::FormattedNameOf, "Zapfino", "Zapfino"},
        {Direction::FormattedNameOf, "Helvetica Neue Bold", std::nullopt},
        {Direction::FontNameOf, "HelveticaNeue-Bold", std::nullopt},
        // Letter case counts.
        {Direction::FontNameOf, "zapfino", std::nullopt},
        {Direction::FontNameOf, "Helvetica neue Bold", std::nullopt},
        {Direction::FormattedNameOf, "helvetica-bold", std::nullopt},
        {Direction::FormattedNameOf, "HELVETICA", std::nullopt},
        // Nothing, or more than a name.
        {Direction::FontNameOf, "", std::nullopt},
        {Direction::FormattedNameOf, "", std::nullopt},
        {Direction::FontNameOf, "Georgia ", std::nullopt},
        {Direction::FormattedNameOf, "Georgia-Bold\n", std::nullopt},
    };
    const FontNameConverter& converter = FontNameConverter::instance();
    for (const Lookup& lookup : lookups) {
        bool fontNameOf = lookup.direction == Direction::FontNameOf;
        SCOPED_TRACE(std::string(fontNameOf ? "fontName: " : "formattedFontName: ") + lookup.argument);
        // Both lookups return an optional, so one comparison covers a hit with its text and a
        // miss.
        EXPECT_EQ(fontNameOf ? converter.fontName(lookup.argument) : converter.formattedFontName(lookup.argument),
                  lookup.expected);
    }
}

TEST(FontNameConverter, HoldsTheFiftyTwoPairsInDisplayNameOrder)
{
    const FontNameConverter& converter = FontNameConverter::instance();
    const std::vector<std::string>& formatted = converter.formattedFontNames();
    const std::vector<std::string>& fontNames = converter.fontNames();
    ASSERT_EQ(formatted.size(), 52U);
    ASSERT_EQ(fontNames.size(), 52U);
    EXPECT_EQ(formatted.front(), "American Typewriter");
    EXPECT_EQ(fontNames.front(), "AmericanTypewriter");
    EXPECT_EQ(formatted[9], "Courier");
    EXPECT_EQ(fontNames[26], "HelveticaNeue-Bold");
    EXPECT_EQ(formatted.back(), "Zapfino");
    // Compares as std::string does, byte by byte: capitals come before small letters, and a name
    // comes before longer names that begin with it. A new pair has to be put in at that place.
    EXPECT_TRUE(std::is_sorted(formatted.begin(), formatted.end()));
    // A set drops repeated names, so equal sizes mean that none occurs twice in the column. A
    // repeated name would make the lookup by that name ambiguous.
    EXPECT_EQ(std::set<std::string>(formatted.begin(), formatted.end()).size(), formatted.size());
    EXPECT_EQ(std::set<std::string>(fontNames.begin(), fontNames.end()).size(), fontNames.size());
    for (std::size_t row = 0; row < formatted.size(); ++row) {
        // Going there and back for each row shows that the two lists belong together by index and
        // that the lookups agree with them.
        EXPECT_EQ(converter.fontName(formatted[row]), fontNames[row]) << "row " << row;
        EXPECT_EQ(converter.formattedFontName(fontNames[row]), formatted[row]) << "row " << row;
    }
}

TEST(FontNameConverter, LeavesTheClassLockFree)
{
    // Makes the instance if this test runs alone; after other tests it takes the path where one
    // exists. The lock must be free after either.
    FontNameConverter::instance();
    // A hold left behind would be this thread's: leaving it would succeed.
    EXPECT_EQ(objc_sync_exit(objc_getClass(FontNameConverter::className)), OBJC_SYNC_NOT_OWNING_THREAD_ERROR);
}

// Needs a process in which no instance exists yet, so it runs in one of its
// own: the threads queue on the class lock and race for it once it is free.
TEST(FontNameConverterDeathTest, FirstCallsOnManyThreadsMakeOneInstance)
{
    // Starts the program anew for the child, so an instance made by earlier tests is not there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The main thread takes the class lock before it starts the others. The barrier counts 8 + 1,
    // so it opens once all eight threads run and the main thread has come too; only then is the
    // lock released. Exit code 0 needs both checks: equal addresses show that each caller got the
    // same object, and the live count shows that no second one was made and left over.
    EXPECT_EXIT(
        {
            constexpr int kThreads = 8;
            const void* classLock = objc_getClass(FontNameConverter::className);
            std::vector<const FontNameConverter*> seen(kThreads);
            std::barrier started(kThreads + 1);
            std::vector<std::thread> threads;
            objc_sync_enter(classLock);
            for (int index = 0; index < kThreads; ++index) {
                // Each thread writes its own element of a vector that already has its full size,
                // so the writes need no lock; join() makes them visible to the main thread.
                threads.emplace_back([&, index] {
                    started.arrive_and_wait();
                    seen[static_cast<std::size_t>(index)] = &FontNameConverter::instance();
                });
            }
            started.arrive_and_wait();
            objc_sync_exit(classLock);
            for (std::thread& thread : threads)
                thread.join();
            bool one = LiveObjectCount::count(FontNameConverter::className) == 1 &&
                       std::all_of(seen.begin(), seen.end(), [&](const auto* got) { return got == seen.front(); });
            std::exit(one ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace

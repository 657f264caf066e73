// The window's own options, and the device's options taken as dayvane-lockscreen takes them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/SimOptions.h"

namespace {

// Feeds argument lists straight to SimOptions::parse, with no window or display involved. The
// result carries either options or an error text, so the bad cases check that options are absent
// and the good case asserts them before reading through them.
TEST(SimOptionsTest, BadOptionsGiveOneLineNamingWhatIsWrong)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // Each error is only a fragment to be found in the full message. The cases cover an option
    // lacking its partner, values out of range or unreadable, a missing value, a value given to a
    // flag, and an unknown name.
    for (const Case& bad : std::vector<Case>{
             {{"--speed", "60"}, "--speed needs --at"},
             {{"--at", "2026-03-11T08:00Z", "--speed", "0"}, "--speed wants"},
             {{"--at", "2026-03-11T08:00Z", "--speed", "fast"}, "--speed wants"},
             {{"--scale", "4"}, "--scale wants 1, 2 or 3"},
             {{"--at", "yesterday"}, "--at wants an ISO 8601 time"},
             {{"--screen", "big"}, "--screen"},
             {{"--do"}, "--do needs a value"},
             {{"--side-by-side=yes"}, "takes no value"},
             {{"--png", "x.png"}, "unknown option --png"},
         }) {
        SCOPED_TRACE(bad.arguments.front());
        SimOptions::ParseResult parsed = SimOptions::parse(bad.arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_NE(parsed.error.find(bad.error), std::string::npos) << parsed.error;
    }
}

TEST(SimOptionsTest, TheDeviceOptionsReachTheLockScreen)
{
    // Values may follow as the next argument or after an equals sign, as in --scale=1. A repeated
    // --do adds a step, and the steps keep their order.
    SimOptions::ParseResult parsed =
        SimOptions::parse({"--root", "/tmp/device", "--screen", "320x568", "--at", "2026-03-11T08:00Z", "--speed", "60",
                           "--scale=1", "--do", "scroll 40", "--do", "keypad", "--side-by-side"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const SimOptions& options = *parsed.options;
    EXPECT_EQ(options.lockScreen().device().root(), std::filesystem::path("/tmp/device"));
    EXPECT_EQ(options.lockScreen().screenHeight(), 568);
    EXPECT_TRUE(options.lockScreen().at());
    EXPECT_EQ(options.speed(), 60);
    EXPECT_EQ(options.scale(), 1);
    EXPECT_EQ(options.steps(), (std::vector<std::string>{"scroll 40", "keypad"}));
    EXPECT_TRUE(options.sideBySide());
    // Steps alone do not make the window close after them.
    EXPECT_FALSE(options.closesAfterSteps());
}

}  // namespace

// Which window the saver takes, and what it refuses.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "saver/SaverOptions.h"

namespace {

// Covers the edges of a 32-bit id: 4294967295 is the largest accepted, and 4294967296 is refused
// rather than wrapped to 0. Zero is refused because X uses it for no window. The whole text must
// be the number, so "12ab" and a trailing space fail too.
TEST(SaverOptionsTest, AWindowIdIsHexOrDecimalAndNothingElse)
{
    struct Case {
        std::string text;
        std::optional<std::uint32_t> id;
    };
    for (const Case& test : std::vector<Case>{
             {"0x4a00003", 0x4a00003},
             {"0X4A00003", 0x4a00003},
             {"77594627", 77594627},
             {"4294967295", 4294967295U},
             {"4294967296", std::nullopt},
             {"0", std::nullopt},
             {"0x", std::nullopt},
             {"", std::nullopt},
             {"-5", std::nullopt},
             {"12ab", std::nullopt},
             {"0x4a00003 ", std::nullopt},
         }) {
        // Adds the text to a failure's message, since the cases share one check.
        SCOPED_TRACE(test.text);
        EXPECT_EQ(SaverOptions::parseWindowId(test.text), test.id);
    }
}

// With "-window-id 0x600008" and 4194305 in the environment the option wins; with "-root" and the
// same environment the environment wins. The "--root" spelling depends on what follows it: a
// folder makes it the device's root, while nothing or another option makes it the root window.
TEST(SaverOptionsTest, AGivenWindowComesBeforeTheEnvironmentsWhichComesBeforeTheRoot)
{
    using Target = SaverOptions::Target;
    struct Case {
        std::vector<std::string> arguments;
        // A null pointer stands for a variable that is not set.
        const char* environment;
        Target target;
        // Stays 0 for each target other than a given window.
        std::uint32_t window;
    };
    for (const Case& test : std::vector<Case>{
             {{}, nullptr, Target::OwnWindow, 0},
             {{}, "", Target::OwnWindow, 0},
             {{"-root"}, nullptr, Target::RootWindow, 0},
             // xscreensaver's way of passing -root; a folder after it is the device.
             {{"--root"}, nullptr, Target::RootWindow, 0},
             {{"--root", "/tmp/device"}, nullptr, Target::OwnWindow, 0},
             {{"--root", "--no-clock"}, nullptr, Target::RootWindow, 0},
             {{"-root"}, "4194305", Target::GivenWindow, 4194305},
             {{"-window-id", "0x600008"}, "4194305", Target::GivenWindow, 0x600008},
             {{"--window-id=12"}, nullptr, Target::GivenWindow, 12},
         }) {
        SaverOptions::ParseResult parsed = SaverOptions::parse(test.arguments, test.environment);
        // Stops here with the parser's message on failure, because the lines below dereference the
        // options.
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->target(), test.target);
        EXPECT_EQ(parsed.options->windowId(), test.window);
    }
}

TEST(SaverOptionsTest, TheLockScreensOptionsAreReadByItsParserAndTheScaleIsOneUnlessGiven)
{
    SaverOptions::ParseResult parsed =
        SaverOptions::parse({"--root", "/tmp/device", "--timezone", "Europe/Berlin", "--no-clock", "--transparent",
                             "--list-frame", "1480,96,400,888", "--calendars", "/tmp/a.ics"},
                            nullptr);
    ASSERT_TRUE(parsed.options) << parsed.error;
    const LockScreenOptions& lockScreen = parsed.options->lockScreen();
    // Here "--root" is followed by a folder, so it reaches the lock screen's options as the device
    // and does not choose a window.
    EXPECT_EQ(lockScreen.device().root(), std::filesystem::path("/tmp/device"));
    EXPECT_EQ(lockScreen.device().timeZone(), "Europe/Berlin");
    EXPECT_FALSE(lockScreen.showsClock());
    EXPECT_TRUE(lockScreen.isTransparent());
    // No scale was given above, so this is the default; the last line of the test shows a given
    // one replacing it.
    EXPECT_EQ(lockScreen.scale(), 1);
    ASSERT_TRUE(lockScreen.listFrame());
    // The first number of "1480,96,400,888" is the frame's left edge.
    EXPECT_EQ(lockScreen.listFrame()->origin.x, 1480);
    EXPECT_EQ(lockScreen.calendars().size(), 1u);
    EXPECT_EQ(SaverOptions::parse({"--scale", "2"}, nullptr).options->lockScreen().scale(), 2);
}

// Options such as "--png" and "--screen", which the lock screen program takes, are unknown to the
// saver. A bad value in the environment is named by its variable, so it can be told from a bad
// option.
TEST(SaverOptionsTest, WhatIsNotTheSaversIsOneLine)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* environment;
        // Compared as a whole, so rewording a message in the parser means changing it here.
        std::string error;
    };
    for (const Case& test : std::vector<Case>{
             {{"--png", "x.png"}, nullptr, "unknown option --png (see --help)"},
             {{"--follow"}, nullptr, "unknown option --follow (see --help)"},
             {{"--at", "2026-03-11"}, nullptr, "unknown option --at (see --help)"},
             {{"--screen", "800x600"}, nullptr, "unknown option --screen (see --help)"},
             {{"--window-id"}, nullptr, "--window-id needs a value (see --help)"},
             {{"--window-id", "root"},
              nullptr,
              "--window-id wants a window's id, in hex (0x4a00003) or decimal, not \"root\""},
             {{"-root=1"}, nullptr, "unknown option -root=1 (see --help)"},
             {{}, "window", "XSCREENSAVER_WINDOW names no window: \"window\""},
             {{"--scale", "9"}, nullptr, "--scale wants pixels a point from 0.5 to 4, such as 1 or 2, not \"9\""},
         }) {
        SaverOptions::ParseResult parsed = SaverOptions::parse(test.arguments, test.environment);
        // A refusal leaves the options empty, so a caller cannot go on with half-read ones.
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.error, test.error);
    }
}

}  // namespace

/*
 * Checks what the calendar settings answer for a given content of two property lists, and what
 * they write back. The first half hands dictionaries straight to the settings and compares one
 * accessor at a time, turned into text, with an expected string. The second half goes through real
 * files below a temporary device root, where values out of range are replaced by defaults and
 * logged, and where storing the calendar list must leave the other keys alone. In both halves the
 * device root has to be redirected before a settings object is built, because the constructor
 * without arguments reads the files.
 */
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <foundation/NSTimeZone.h>
#include <foundation/PropertyListFile.h>

#include "plugin/settings/CalendarSettings.h"
#include "support/TemporaryDirectory.h"

namespace {

using dayvane::CalendarSettings;

// An absolute path on the device. While a DeviceRootGuard is in place it leads to the same file
// that the tests reach as root.path() / "User/Library/Preferences/...", so both spellings must
// change together.
constexpr const char* kPreferences = "/User/Library/Preferences/com.brindlework.Dayvane.plist";

// Four decimals make the expected strings exact without comparing floats: a stored part of 128 is
// 128 / 255 = 0.50196 and prints as 0.5020. A null colour gives "none" instead of being
// dereferenced.
std::string describe(const std::shared_ptr<UIColor>& color)
{
    if (!color)
        return "none";
    char text[96];
    // snprintf cuts the text off at the buffer's size rather than writing past it, so an enormous
    // component would show up as a failed comparison.
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f alpha %.4f", color->red(), color->green(), color->blue(),
                  color->alpha());
    return text;
}

// A font may be null, as it is for a stored name the device lacks, and then reads "none".
std::string describe(const std::shared_ptr<UIFont>& font)
{
    if (!font)
        return "none";
    char size[32];
    // %g drops trailing zeros, so a size of 17 is expected as "17" and 11.5 as "11.5".
    std::snprintf(size, sizeof size, "%g", font->pointSize());
    return font->fontName() + " " + size;
}

// A string literal passed to describe would land in this overload, because a pointer converts to
// bool by itself and not to either shared_ptr. Text therefore has to be returned directly, as the
// readers do with "none".
std::string describe(bool value)
{
    return value ? "true" : "false";
}

using Accessor = std::function<std::string(const CalendarSettings&)>;

// Joins an accessor with its printed name. Since each reader returns a string, one parameterised
// test can cover numbers, flags, lists, colours, fonts and zones, and the name tells in the test's
// title which accessor failed.
struct Named {
    const char* name;
    Accessor read;
};

// clang-format off
const Named maxEntries {"maxEntriesDisplayed", [](const CalendarSettings& s) { return std::to_string(s.maxEntriesDisplayed()); }};
// std::to_string prints a double with six decimals, hence expected texts such as "604800.000000"
// and "-1.500000".
const Named maxInterval {"maxTimeInterval", [](const CalendarSettings& s) { return std::to_string(s.maxTimeInterval()); }};
const Named intervalStarts {"intervalStarts", [](const CalendarSettings& s) { return std::to_string(s.intervalStarts()); }};
const Named showCurrent {"showCurrentEvent", [](const CalendarSettings& s) { return describe(s.showCurrentEvent()); }};
const Named showSeparators {"showSeparators", [](const CalendarSettings& s) { return describe(s.showSeparators()); }};
const Named showLocations {"showLocations", [](const CalendarSettings& s) { return describe(s.showLocations()); }};
const Named showDots {"showDots", [](const CalendarSettings& s) { return describe(s.showDots()); }};
// The enumeration is compared by its number, so reordering its values breaks the cases: the three
// known texts give 1, 2 and 3, and anything else gives 0.
const Named details {"lockScreenDetails", [](const CalendarSettings& s) { return std::to_string(static_cast<int>(s.lockScreenDetails())); }};
const Named enabled {"calendarEnabled", [](const CalendarSettings& s) { return describe(s.calendarEnabled()); }};
// A missing list reads "none", which keeps it apart from a stored list that is empty, since that
// one would print its own description.
const Named visible {"visibleCalendars", [](const CalendarSettings& s) {
    auto list = s.visibleCalendars();
    return list ? PlistValue(*list).description() : std::string("none"); }};
const Named headerBackground {"headerBackgroundColor", [](const CalendarSettings& s) { return describe(s.headerBackgroundColor()); }};
const Named headerText {"headerTextColor", [](const CalendarSettings& s) { return describe(s.headerTextColor()); }};
const Named headerCurrent {"headerCurrentColor", [](const CalendarSettings& s) { return describe(s.headerCurrentColor()); }};
const Named entryBackground {"entryBackgroundColor", [](const CalendarSettings& s) { return describe(s.entryBackgroundColor()); }};
const Named titleText {"titleTextColor", [](const CalendarSettings& s) { return describe(s.titleTextColor()); }};
const Named titleCurrent {"titleCurrentColor", [](const CalendarSettings& s) { return describe(s.titleCurrentColor()); }};
const Named locationText {"locationTextColor", [](const CalendarSettings& s) { return describe(s.locationTextColor()); }};
const Named locationCurrent {"locationCurrentColor", [](const CalendarSettings& s) { return describe(s.locationCurrentColor()); }};
const Named timeText {"timeTextColor", [](const CalendarSettings& s) { return describe(s.timeTextColor()); }};
const Named timeCurrent {"timeCurrentColor", [](const CalendarSettings& s) { return describe(s.timeCurrentColor()); }};
const Named separator {"separatorColor", [](const CalendarSettings& s) { return describe(s.separatorColor()); }};
const Named headerFont {"headerFont", [](const CalendarSettings& s) { return describe(s.headerFont()); }};
const Named titleFont {"titleFont", [](const CalendarSettings& s) { return describe(s.titleFont()); }};
const Named locationFont {"locationFont", [](const CalendarSettings& s) { return describe(s.locationFont()); }};
const Named timeFont {"timeFont", [](const CalendarSettings& s) { return describe(s.timeFont()); }};
const Named viewedZone {"viewedTimeZone", [](const CalendarSettings& s) { auto zone = s.viewedTimeZone(); return zone ? zone->name() : std::string("none"); }};
// clang-format on

constexpr const char* kOpaqueBlack = "0.0000 0.0000 0.0000 alpha 1.0000";
constexpr const char* kOpaqueWhite = "1.0000 1.0000 1.0000 alpha 1.0000";
constexpr const char* kOpaqueBlue = "0.0000 0.0000 1.0000 alpha 1.0000";
// The default of both backgrounds. Its alpha comes from a separate transparency key, so a case
// that stores only a transparency of 0.2 keeps the black and changes the last number alone.
constexpr const char* kHalfBlack = "0.0000 0.0000 0.0000 alpha 0.5000";
// The device's zone in these cases; the Calendar app's is another.
constexpr const char* kLocalZone = "Asia/Tokyo";

// One row of the table: the two dictionaries go to the settings in this order, and one accessor is
// read. A row checks a single accessor, so a key that affects two of them needs two rows.
struct SettingsCase {
    const char* why;
    NSDictionary preferences;  // empty: no file at all
    NSDictionary mobilecal;  // empty: no file at all
    Named accessor;
    // Compared as a string, so it must have the printed form of the result: 7.9 stored as the
    // entry count is expected as "7", and "99999999999" as the largest 32-bit value, 2147483647.
    std::string expected;
};

// GoogleTest finds this operator by the argument's type and uses it to print the parameter.
// Without it a failing case would be shown as a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const SettingsCase& c)
{
    return out << c.accessor.name << " (" << c.why << ")";
}

class CalendarSettingsTest : public testing::TestWithParam<SettingsCase> {
protected:
    TemporaryDirectory root;
    // Declared after root because it takes root's path. Members are destroyed in reverse order, so
    // the redirection ends before the directory object goes.
    DeviceRootGuard rootGuard{root.path()};
    // Fixes the local zone, so that cases falling back to it have a known answer on a machine in
    // any zone, and one that differs from the "Europe/Paris" the Calendar app's dictionary names.
    LocalTimeZoneGuard zoneGuard{kLocalZone};
};

// The accessors' own reading, over the dictionaries as read: what a file
// edited by hand may hold beyond what the panes set is kept out before
// (CalendarSettingsFileTest).
TEST_P(CalendarSettingsTest, ReadsTheKeyOrItsDefault)
{
    const SettingsCase& c = GetParam();
    // Passing dictionaries skips the checks made when files are read, so odd values reach the
    // accessors as they are. "300 -20 255" becomes 300 / 255 = 1.1765, -20 / 255 = -0.0784 and
    // 1.0000 here, while a colour part of 300 read from a file gives way to the default.
    CalendarSettings settings(c.preferences, c.mobilecal);
    EXPECT_EQ(c.accessor.read(settings), c.expected);
}

const NSDictionary kNone;
// A list with a single calendar, shared by the stored-list case here and by the tests that write
// the list to disk, which compare it as a whole.
const NSArray kWork{NSDictionary{{"title", "Work"}, {"type", 1}}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Accessors, CalendarSettingsTest, testing::Values(
    // No files: every default.
    SettingsCase {"no file", kNone, kNone, maxEntries, "10"},
    SettingsCase {"no file", kNone, kNone, maxInterval, "604800.000000"},
    SettingsCase {"no file", kNone, kNone, intervalStarts, "16"},
    SettingsCase {"no file", kNone, kNone, showCurrent, "true"},
    SettingsCase {"no file", kNone, kNone, showSeparators, "true"},
    SettingsCase {"no file", kNone, kNone, showLocations, "true"},
    SettingsCase {"no file", kNone, kNone, showDots, "false"},
    SettingsCase {"no file", kNone, kNone, enabled, "true"},
    SettingsCase {"no file", kNone, kNone, details, "0"},
    SettingsCase {"no file", kNone, kNone, visible, "none"},
    SettingsCase {"no file", kNone, kNone, headerBackground, kHalfBlack},
    SettingsCase {"no file", kNone, kNone, entryBackground, kHalfBlack},
    SettingsCase {"no file", kNone, kNone, headerText, kOpaqueWhite},
    SettingsCase {"no file", kNone, kNone, titleText, kOpaqueWhite},
    SettingsCase {"no file", kNone, kNone, locationText, kOpaqueWhite},
    SettingsCase {"no file", kNone, kNone, timeText, kOpaqueWhite},
    SettingsCase {"no file", kNone, kNone, separator, kOpaqueWhite},
    SettingsCase {"no file", kNone, kNone, headerCurrent, kOpaqueBlue},
    SettingsCase {"no file", kNone, kNone, titleCurrent, kOpaqueBlue},
    SettingsCase {"no file", kNone, kNone, locationCurrent, kOpaqueBlue},
    SettingsCase {"no file", kNone, kNone, timeCurrent, kOpaqueBlue},
    SettingsCase {"no file", kNone, kNone, headerFont, "Helvetica-Bold 17"},
    SettingsCase {"no file", kNone, kNone, titleFont, "Helvetica-Bold 17"},
    SettingsCase {"no file", kNone, kNone, locationFont, "Helvetica 14"},
    SettingsCase {"no file", kNone, kNone, timeFont, "Helvetica-Bold 14"},
    SettingsCase {"no file", kNone, kNone, viewedZone, kLocalZone},

    // Colour strings: exactly three parts, else black (never the default).
    SettingsCase {"three parts", {{"headerTextColor", "255 0 0"}}, kNone, headerText, "1.0000 0.0000 0.0000 alpha 1.0000"},
    SettingsCase {"trailing blank", {{"headerTextColor", "255 0 0 "}}, kNone, headerText, kOpaqueBlack},
    SettingsCase {"two blanks", {{"headerTextColor", "255  0 0"}}, kNone, headerText, kOpaqueBlack},
    SettingsCase {"two parts", {{"headerTextColor", "255 0"}}, kNone, headerText, kOpaqueBlack},
    SettingsCase {"empty", {{"headerTextColor", ""}}, kNone, headerText, kOpaqueBlack},
    SettingsCase {"a word", {{"headerTextColor", "red"}}, kNone, headerText, kOpaqueBlack},
    SettingsCase {"a part without digits", {{"titleTextColor", "128 64 abc"}}, kNone, titleText, "0.5020 0.2510 0.0000 alpha 1.0000"},
    SettingsCase {"no clamping", {{"separatorColor", "300 -20 255"}}, kNone, separator, "1.1765 -0.0784 1.0000 alpha 1.0000"},
    SettingsCase {"a number is no colour string", {{"timeTextColor", 255}}, kNone, timeText, kOpaqueWhite},

    // Transparency is the alpha, as a number or a text, not clamped.
    SettingsCase {"transparency as a real", {{"headerBackgroundTransparency", 0.2}}, kNone, headerBackground, "0.0000 0.0000 0.0000 alpha 0.2000"},
    SettingsCase {"transparency as an integer", {{"entryBackgroundTransparency", 1}}, kNone, entryBackground, kOpaqueBlack},
    SettingsCase {"transparency as a text", {{"entryBackgroundTransparency", "0.75"}}, kNone, entryBackground, "0.0000 0.0000 0.0000 alpha 0.7500"},
    SettingsCase {"colour and transparency", {{"entryBackgroundColor", "0 255 0"}, {"entryBackgroundTransparency", 2.5}}, kNone, entryBackground, "0.0000 1.0000 0.0000 alpha 2.5000"},
    SettingsCase {"transparency of another kind", {{"headerBackgroundTransparency", NSArray {}}}, kNone, headerBackground, kHalfBlack},

    // Fonts.
    SettingsCase {"size as a text", {{"timeFontSize", "20"}}, kNone, timeFont, "Helvetica-Bold 20"},
    SettingsCase {"stored name and size", {{"locationFont", "Courier"}, {"locationFontSize", 11.5}}, kNone, locationFont, "Courier 11.5"},
    SettingsCase {"a font the device lacks", {{"titleFont", "NoSuchFont-Regular"}}, kNone, titleFont, "none"},

    // Conversions.
    SettingsCase {"leading number of a text", {{"maxEntriesDisplayed", "12 entries"}}, kNone, maxEntries, "12"},
    SettingsCase {"beyond 32 bits", {{"maxEntriesDisplayed", "99999999999"}}, kNone, maxEntries, "2147483647"},
    SettingsCase {"a real", {{"maxEntriesDisplayed", 7.9}}, kNone, maxEntries, "7"},
    SettingsCase {"interval as a text", {{"maxTimeInterval", " -1.5e0"}}, kNone, maxInterval, "-1.500000"},
    SettingsCase {"week unit", {{"intervalStarts", 256}}, kNone, intervalStarts, "256"},
    SettingsCase {"YES", {{"showDots", "YES"}}, kNone, showDots, "true"},
    SettingsCase {"number 1", {{"showDots", 1}}, kNone, showDots, "true"},
    SettingsCase {"boolean", {{"showDots", true}}, kNone, showDots, "true"},
    SettingsCase {"no", {{"showDots", "no"}}, kNone, showDots, "false"},
    SettingsCase {"number 0", {{"showDots", 0}}, kNone, showDots, "false"},
    SettingsCase {"off as a text", {{"showCurrentEvent", "0"}}, kNone, showCurrent, "false"},
    SettingsCase {"a list is no boolean", {{"showCurrentEvent", NSArray {}}}, kNone, showCurrent, "true"},
    SettingsCase {"private as busy", {{"lockScreenDetails", "privateBusy"}}, kNone, details, "1"},
    SettingsCase {"private hidden", {{"lockScreenDetails", "privateHidden"}}, kNone, details, "2"},
    SettingsCase {"all busy", {{"lockScreenDetails", "allBusy"}}, kNone, details, "3"},
    SettingsCase {"another case is unknown", {{"lockScreenDetails", "ALLBUSY"}}, kNone, details, "0"},
    SettingsCase {"a number is no choice", {{"lockScreenDetails", 3}}, kNone, details, "0"},
    SettingsCase {"stored list", {{"visibleCalendars", kWork}}, kNone, visible, PlistValue(kWork).description()},
    SettingsCase {"a dictionary is no list", {{"visibleCalendars", NSDictionary {{"title", "Work"}}}}, kNone, visible, "none"},

    // The Calendar app's zone.
    SettingsCase {"not automatic", {}, {{"ViewedTimeZoneAutomatic", false}, {"ViewedTimeZone", "Europe/Paris"}}, viewedZone, "Europe/Paris"},
    SettingsCase {"not automatic, as a text", {}, {{"ViewedTimeZoneAutomatic", "NO"}, {"ViewedTimeZone", "Europe/Paris"}}, viewedZone, "Europe/Paris"},
    SettingsCase {"automatic", {}, {{"ViewedTimeZoneAutomatic", true}, {"ViewedTimeZone", "Europe/Paris"}}, viewedZone, kLocalZone},
    SettingsCase {"unknown zone", {}, {{"ViewedTimeZoneAutomatic", false}, {"ViewedTimeZone", "Mars/Olympus_Mons"}}, viewedZone, kLocalZone},
    SettingsCase {"no zone named", {}, {{"ViewedTimeZoneAutomatic", false}}, viewedZone, kLocalZone},
    SettingsCase {"zone of another kind", {}, {{"ViewedTimeZoneAutomatic", false}, {"ViewedTimeZone", NSArray {"Europe/Paris"}}}, viewedZone, kLocalZone},
    SettingsCase {"automatic absent", {}, {{"ViewedTimeZone", "Europe/Paris"}}, viewedZone, kLocalZone}),
    [](const testing::TestParamInfo<SettingsCase>& info) {
        // The first case yields "maxEntriesDisplayed_no file", which becomes
        // "maxEntriesDisplayed_no_file_0" once the blank is replaced and the index added.
        std::string name = std::string(info.param.accessor.name) + "_" + info.param.why;
        // GoogleTest accepts only letters, digits and underscores in these names. The cast matters
        // because isalnum is undefined for negative values, which a plain char may hold.
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        // The index keeps names unique, which GoogleTest demands, even when two reasons differ
        // only in punctuation and so collapse to the same text.
        return name + "_" + std::to_string(info.index);
    });
// clang-format on

class CalendarSettingsFileTest : public testing::Test {
protected:
    // Runs after the members are built, so root already has its path. The tests start with the
    // folder but without either file in it.
    void SetUp() override { std::filesystem::create_directories(root.path() / "User/Library/Preferences"); }

    // Reads the file anew on each call and bypasses the settings object, so a test can tell what
    // was stored from what the object merely remembers.
    std::optional<NSDictionary> preferencesOnDisk() const
    {
        return PropertyListFile::dictionaryWithContentsOfFile(kPreferences);
    }

    TemporaryDirectory root;
    DeviceRootGuard rootGuard{root.path()};
};

TEST_F(CalendarSettingsFileTest, UnreadableFilesCountAsEmpty)
{
    // Two ways to be unusable: text that does not parse at all, and a well-formed property list
    // whose top level is an array where a dictionary is needed.
    for (const char* content :
         {"not a property list", "<?xml version=\"1.0\"?><plist><array><string>x</string></array></plist>"}) {
        root.write("User/Library/Preferences/com.brindlework.Dayvane.plist", content);
        root.write("User/Library/Preferences/com.apple.mobilecal.plist", content);
        // Started before the settings object, so that messages about the bad files are caught from
        // its construction on. The test does not count them.
        LogCapture quiet;
        CalendarSettings settings;
        EXPECT_EQ(settings.maxEntriesDisplayed(), 10) << content;
        EXPECT_FALSE(settings.visibleCalendars()) << content;
        // This fixture does not fix the zone, so the expectation asks for the local one instead of
        // naming it.
        EXPECT_EQ(settings.viewedTimeZone()->name(), NSTimeZone::localTimeZone()->name()) << content;
    }
}

TEST_F(CalendarSettingsFileTest, AValueNoPaneCouldStoreIsSaidOnceAndTheDefaultServes)
{
    // Most rows come in pairs around a limit: a title size of 500 gives the default 17 with a
    // message, while 20 is taken silently. An entry count of -3 is refused but 0 is kept, so zero
    // is a real choice and not a missing value.
    struct Case {
        std::string key;
        PlistValue value;
        std::function<std::string(const CalendarSettings&)> read;
        std::string expected;  // the default, or the value where the panes could have stored it
        bool said;
    };
    // Sizes print as "17.000000" here, so the expected texts are made with std::to_string too.
    auto size = [](const CalendarSettings& settings) { return std::to_string(settings.titleFontSize()); };
    auto entries = [](const CalendarSettings& settings) { return std::to_string(settings.maxEntriesDisplayed()); };
    auto colour = [](const CalendarSettings& settings) { return describe(settings.titleTextColor()); };
    // The transparency shows only as the alpha of the header's background, so it is read through
    // that colour: 2.5 is refused and the alpha is the default 0.5.
    auto opacity = [](const CalendarSettings& settings) { return describe(settings.headerBackgroundColor()); };
    const std::vector<Case> cases = {
        {"titleFontSize", 500, size, std::to_string(17.0f), true},
        {"titleFontSize", 20, size, std::to_string(20.0f), false},
        {"maxEntriesDisplayed", -3, entries, "10", true},
        {"maxEntriesDisplayed", 0, entries, "0", false},
        {"titleTextColor", "purple-ish", colour, "1.0000 1.0000 1.0000 alpha 1.0000", true},
        {"titleTextColor", "300 0 0", colour, "1.0000 1.0000 1.0000 alpha 1.0000", true},
        {"titleTextColor", "255 255 0", colour, "1.0000 1.0000 0.0000 alpha 1.0000", false},
        {"headerBackgroundTransparency", 2.5, opacity, "0.0000 0.0000 0.0000 alpha 0.5000", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.key + " " + test.value.description());
        // Each round replaces the whole file with one key, so a value from the round before cannot
        // add a second message.
        ASSERT_TRUE(PropertyListFile::writeToFile(NSDictionary{{test.key, test.value}}, kPreferences, true));
        // Kept to compare the bytes at the end of the round: reading must neither correct nor
        // rewrite a refused value on disk.
        const std::string before =
            readWholeFile(root.path() / "User/Library/Preferences/com.brindlework.Dayvane.plist");
        // Must come before the settings object, or a message logged while the constructor reads
        // the file would be missed.
        LogCapture log;
        CalendarSettings settings;
        EXPECT_EQ(test.read(settings), test.expected);
        std::vector<std::string> lines = log.lines();
        if (test.said) {
            // An ASSERT, because the next check indexes the first line and must not run when there
            // is none.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("Dayvane: the preferences hold " + test.key + " = "), std::string::npos)
                << lines[0];
        } else {
            // The streamed part is evaluated only if the check fails, so front() is never called
            // on an empty vector.
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
        EXPECT_EQ(readWholeFile(root.path() / "User/Library/Preferences/com.brindlework.Dayvane.plist"), before);
    }
}

TEST_F(CalendarSettingsFileTest, SetVisibleCalendarsCreatesTheFileWithOnlyThatKey)
{
    // No preferences file exists at this point, so the setter has to create one.
    CalendarSettings settings;
    settings.setVisibleCalendars(kWork);
    // The inner parentheses are needed: the preprocessor would otherwise take the commas between
    // the braces as separating macro arguments.
    EXPECT_EQ(preferencesOnDisk(), (NSDictionary{{"visibleCalendars", kWork}}));
    EXPECT_EQ(settings.visibleCalendars(), kWork);
}

TEST_F(CalendarSettingsFileTest, SetVisibleCalendarsKeepsWhatTheOtherSideWroteMeanwhile)
{
    // The state the settings object is about to read: dots on, and no entry count, so that value
    // stays at its default.
    ASSERT_TRUE(PropertyListFile::writeToFile(NSDictionary{{"showDots", true}, {"visibleCalendars", NSArray{}}},
                                              kPreferences, true));
    CalendarSettings settings;
    // The settings bundle changes the file after the plugin read it.
    ASSERT_TRUE(PropertyListFile::writeToFile(
        NSDictionary{{"showDots", false}, {"maxEntriesDisplayed", 4}, {"visibleCalendars", NSArray{}}}, kPreferences,
        true));
    // The stored result shows that the setter starts from the file as it is now: false and 4 come
    // from the second write, and only the list is replaced. Writing back the dictionary read at
    // construction would bring showDots back to true and lose the 4.
    settings.setVisibleCalendars(kWork);
    EXPECT_EQ(preferencesOnDisk(),
              (NSDictionary{{"showDots", false}, {"maxEntriesDisplayed", 4}, {"visibleCalendars", kWork}}));
    // The object itself still shows the file as it was read, plus the list.
    EXPECT_TRUE(settings.showDots());
    // The 4 is on disk but this object has not taken it over, so it still answers with the
    // default.
    EXPECT_EQ(settings.maxEntriesDisplayed(), 10);
}

TEST_F(CalendarSettingsFileTest, AFailedWriteKeepsTheListInMemory)
{
    std::filesystem::remove_all(root.path() / "User/Library/Preferences");
    // A plain file in the folder's place makes a write below it fail whatever the user's rights
    // are, which removing permissions would not do for an administrator.
    root.write("User/Library/Preferences", "a file where the folder should be");
    CalendarSettings settings;
    // Started after the settings object, so only what the setter logs is counted.
    LogCapture log;
    settings.setVisibleCalendars(kWork);
    EXPECT_EQ(settings.visibleCalendars(), kWork);
    // The setter returns nothing the test could check, so this single line is the sign that
    // storing failed.
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace

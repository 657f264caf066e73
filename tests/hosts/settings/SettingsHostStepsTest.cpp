// dayvane-settings end to end: steps on the real bundle's panes change the
// preferences file as the user's touches would, and the pane shows as text,
// JSON and a picture.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SettingsHostDevice.h"
#include "support/ICalendarText.h"

namespace {

bool contains(const std::string& text, const std::string& fragment)
{
    return text.find(fragment) != std::string::npos;
}

// Each case checks a choice in two places after one run: the value in the preferences file, and
// the line of the pane on which the run ended.
TEST(SettingsHostSteps, EachVerbStoresWhatTheUserChose)
{
    struct Case {
        std::string name;
        std::vector<std::string> steps;
        std::string key;
        PlistValue stored;
        std::string shownLine;  // a line of the pane shown after the steps
    };
    // Intervals are stored in seconds: 1 Day is 86400, and 1 Month counts as 30 days, 30 x 86400 =
    // 2592000. Where a case ends inside an opened list, the line to look for is the checked
    // choice; the font case goes back first, so it finds the row with its new value. Shown and
    // stored values may differ, as Arial and ArialMT do.
    const std::vector<Case> cases = {
        {"a switch by identifier",
         {"set DateSeparators off"},
         "showSeparators",
         PlistValue(false),
         "  Date Separators: off [DateSeparators]\n"},
        {"a switch by label",
         {"set 'Current Events' off"},
         "showCurrentEvent",
         PlistValue(false),
         "  Current Events: off [showCurrentEvent]\n"},
        {"a list by shown title",
         {"choose \"Max Interval\" \"1 Day\""},
         "maxTimeInterval",
         PlistValue(86400.0),
         "  Max Interval: 1 Day >\n"},
        {"a list by stored value",
         {"choose maxEntriesDisplayed 5"},
         "maxEntriesDisplayed",
         PlistValue(5),
         "  Max Entries: 5 > [maxEntriesDisplayed]\n"},
        {"a colour list by title",
         {"choose SeparatorColor 'Light Gray'"},
         "separatorColor",
         PlistValue(std::string("192 192 192")),
         "  Separator Color: Light Gray > [SeparatorColor]\n"},
        {"a list opened, a choice tapped",
         {"tap 'Max Interval'", "tap '1 Month'"},
         "maxTimeInterval",
         PlistValue(2592000.0),
         "  1 Month \u2713\n"},
        {"a slider of a sub-pane",
         {"tap Appearance", "set headerBackgroundTransparency 0.25"},
         "headerBackgroundTransparency",
         PlistValue(0.25),
         "  Background Opacity: 0.25 [headerBackgroundTransparency]\n"},
        {"a row of a pane's own table",
         {"tap Appearance", "tap titleFont", "tap Arial", "back"},
         "titleFont",
         PlistValue(std::string("ArialMT")),
         "  Font: Arial > [titleFont]\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SettingsHostDevice device;
        device.writeWelcomedPreferences();
        HostRun run = device.run(test.steps);
        ASSERT_EQ(run.status, 0) << run.err;
        // The value is read from the file by the test's own process, so it proves that the choice
        // was written and not merely shown.
        EXPECT_EQ(storedValue(device.preferences(), test.key), test.stored);
        EXPECT_TRUE(contains(run.out, test.shownLine)) << run.out;
    }
}

TEST(SettingsHostSteps, SwitchesOnARowOfAPanesOwnTable)
{
    SettingsHostDevice device;
    device.writeWelcomedPreferences();
    TemporaryDirectory files;
    // Two calendars are the fewest that let one be switched off while another stays on.
    for (const char* name : {"Home", "Work"})
        files.write(device.root() / "User/Library/Calendars" / (std::string(name) + ".ics"),
                    iCalendarText(name, {{"Call", "20260311T090000Z", "20260311T093000Z"}}));

    // With Work off, Home is the last calendar still on, and its row turns disabled so that the
    // choice cannot become empty.
    HostRun run = device.run({"tap Calendars", "switch Work off"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "  Home: on (disabled)\n  Work: off\n")) << run.out;
    // The key holds the calendars that are on, as a list of dictionaries with a title. The two
    // ASSERTs below guard the read of element 0.
    PlistValue visible = storedValue(device.preferences(), "visibleCalendars");
    ASSERT_TRUE(visible.array());
    ASSERT_EQ(visible.array()->size(), 1u);
    EXPECT_EQ(objectForKey(*(*visible.array())[0].dictionary(), "title"), PlistValue(std::string("Home")));

    // A new run has to find the choice in the file. Going back to the top pane shows it there as a
    // count, 1 for Home alone.
    HostRun back = device.run({"tap Calendars", "back"});
    EXPECT_TRUE(contains(back.out, "  Calendars: 1 >\n")) << back.out;

    // The bytes are taken after the run above, so whatever opening the Calendars pane stores is
    // already in them and the refused step is the only thing left to judge.
    std::string before = device.preferencesBytes();
    HostRun last = device.run({"tap Calendars", "switch Home off"});
    EXPECT_EQ(last.status, 2);
    EXPECT_EQ(last.messagesContaining("bad step \"switch Home off\": \"Home\" is disabled").size(), 1u) << last.err;
    EXPECT_EQ(device.preferencesBytes(), before);
}

TEST(SettingsHostSteps, ShowsTheTopPaneWithItsGroupsValuesAndFooter)
{
    SettingsHostDevice device;
    // 604800 seconds are 7 x 86400, which the pane has to show as 1 Week.
    device.writeWelcomedPreferences("<key>maxTimeInterval</key><real>604800</real>\n");
    HostRun run = device.run({"set DateSeparators off"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("Dayvane (back: Settings)\n\nUpcoming Events\n  Max Interval: 1 Week >\n"))
        << run.out;
    // The empty line at the end of the fragment is what proves the point: it has to follow Date
    // Separators directly, which leaves no place for a colour row.
    EXPECT_TRUE(contains(run.out, "\nSeparators\n  Date Separators: off [DateSeparators]\n\n"))
        << "the colour row is hidden";
    EXPECT_TRUE(contains(run.out, "  Donate\n  (Dayvane Version 3.0.2)\n")) << run.out;
    EXPECT_FALSE(contains(run.out, "Alert"));

    // This run begins from the stored off of the run before. Switching on brings the colour row
    // back within the same run.
    HostRun back = device.run({"set DateSeparators on"});
    EXPECT_TRUE(
        contains(back.out, "  Date Separators: on [DateSeparators]\n  Separator Color: White > [SeparatorColor]\n"))
        << back.out;
}

// The test rewrites the file without the welcome marker before each opening that should show the
// alert, and leaves the file alone before the last one, which should not.
TEST(SettingsHostSteps, TheWelcomeAlertIsModalUntilItsButtonIsTapped)
{
    SettingsHostDevice device;
    device.writePreferences("<key>showDots</key><true/>\n");

    HostRun first = device.run({});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(contains(first.out, "\nAlert: Welcome\n  Welcome to Dayvane 3.0.2.\n\n"
                                    "  Dayvane has now been integrated with  the Cydget framework.\n\n"
                                    "  To enable and disable Dayvane with the Cydget framework, use the Cydget "
                                    "configuration panel in the Settings app. \n  [OK]\n"))
        << first.out;
    // No step tapped OK, so the marker is stored when the alert appears and not when it is
    // dismissed.
    EXPECT_EQ(storedValue(device.preferences(), "welcomeShown"), PlistValue(std::string("3.0.2")));

    // Shown again on the next opening while the marker was not there yet
    // when this opening began, then never.
    device.writePreferences("<key>showDots</key><true/>\n");
    HostRun blocked = device.run({"set DateSeparators off"});
    EXPECT_EQ(blocked.status, 2);
    EXPECT_EQ(
        blocked.messagesContaining("bad step \"set DateSeparators off\": the alert \"Welcome\" is showing").size(), 1u)
        << blocked.err;
    // The refused step must leave no trace: the key is absent, not stored as its old value.
    EXPECT_TRUE(storedValue(device.preferences(), "showSeparators").isNone());

    device.writePreferences("<key>showDots</key><true/>\n");
    // Steps run in order, so the tap on OK clears the way for the switch that was refused above.
    HostRun dismissed = device.run({"tap OK", "set DateSeparators off"});
    ASSERT_EQ(dismissed.status, 0) << dismissed.err;
    EXPECT_FALSE(contains(dismissed.out, "Alert"));
    EXPECT_EQ(storedValue(device.preferences(), "showSeparators"), PlistValue(false));
    // No step touches showDots. Its survival shows that storing one key keeps the others in the
    // file.
    EXPECT_EQ(storedValue(device.preferences(), "showDots"), PlistValue(true));

    HostRun again = device.run({});
    EXPECT_FALSE(contains(again.out, "Alert")) << again.out;
}

TEST(SettingsHostSteps, WithoutAPreferencesFileTheFirstWelcomeMakesIt)
{
    // A missing file is no unreadable one: the marker starts it, so the
    // alert greets the first opening only.
    SettingsHostDevice device;
    HostRun first = device.run({});
    EXPECT_TRUE(contains(first.out, "Alert: Welcome")) << first.out;
    EXPECT_EQ(storedValue(device.preferences(), "welcomeShown"), PlistValue("3.0.2"));
    // The run had no steps, so this week of 7 x 86400 seconds is stored by the opening itself.
    EXPECT_EQ(storedValue(device.preferences(), "maxTimeInterval"), PlistValue(604800.0));

    HostRun second = device.run({});
    EXPECT_FALSE(contains(second.out, "Alert")) << second.out;
}

TEST(SettingsHostSteps, TracesEveryStepAndShowsAnOpenedAddress)
{
    SettingsHostDevice device;
    device.writeWelcomedPreferences();
    HostRun run = device.run({"tap Appearance", "back", "tap Donate"}, {"--trace"});
    ASSERT_EQ(run.status, 0) << run.err;
    // With the trace, each step prints its own line and then the pane it led to, so the output
    // begins with the first step and not with the pane the run started on.
    EXPECT_TRUE(run.out.starts_with("> tap Appearance\nAppearance (back: Dayvane)\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "\n> back\nDayvane (back: Settings)\n"));
    // Donate opens an address and no pane, so the top pane is printed again after it.
    EXPECT_TRUE(contains(run.out, "\n> tap Donate\nDayvane (back: Settings)\n"));
    EXPECT_TRUE(contains(run.out, "\nOpened: https://"));
    EXPECT_TRUE(contains(run.out, "/cgi-bin/webscr?cmd=_xclick&business="));
}

TEST(SettingsHostSteps, StartsAtTheSettingsListWhenAsked)
{
    SettingsHostDevice device;
    device.writeWelcomedPreferences();
    // With --list the run starts one level above the pane, so the steps further down have to tap
    // Dayvane before they can name its rows.
    HostRun list = device.run({}, {"--list"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "Settings\n\n  Dayvane >\n");

    HostRun opened = device.run({"tap Dayvane", "set DateSeparators off"}, {"--list"});
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(storedValue(device.preferences(), "showSeparators"), PlistValue(false));

    HostRun unknown = device.run({}, {"--open", "Foo"});
    EXPECT_EQ(unknown.status, 2);
    // The whole list of messages is compared, so the refusal has to be a single line with nothing
    // beside it.
    EXPECT_EQ(unknown.messages(),
              std::vector<std::string>{"dayvane-settings: --open: the device has no Settings entry \"Foo\" (it has "
                                       "\"Dayvane\")"});
}

TEST(SettingsHostSteps, TheDumpShowsSwitchesCheckMarksAndTheAlert)
{
    SettingsHostDevice device;
    // The file carries no welcome marker, which puts the alert into this dump. Separators are
    // stored as off so that the two switches differ and a mix-up of their order would show.
    device.writePreferences("<key>showSeparators</key><false/>\n");
    HostRun alerted = device.run({}, {"--json"});
    ASSERT_EQ(alerted.status, 0) << alerted.err;
    std::optional<JsonValue> dump = JsonValue::parse(alerted.out);
    ASSERT_TRUE(dump) << alerted.out;
    std::vector<const JsonValue*> alerts = viewsOfClass(*dump, "UIAlertView");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ((*alerts[0])["title"].text(), "Welcome");
    ASSERT_EQ((*alerts[0])["buttons"].array().size(), 1u);
    EXPECT_EQ((*alerts[0])["buttons"].array()[0].text(), "OK");
    std::vector<const JsonValue*> switches = viewsOfClass(*dump, "UISwitch");
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_TRUE((*switches[0])["on"].boolean()) << "Current Events";
    EXPECT_FALSE((*switches[1])["on"].boolean()) << "Date Separators";

    // The first run stored the marker, so this one opens without the alert and can tap a row at
    // once.
    HostRun choices = device.run({"tap IntervalStarts"}, {"--dump", "-"});
    ASSERT_EQ(choices.status, 0) << choices.err;
    // This replaces the tree in which alerts and switches were looked up, so neither is used from
    // here on.
    dump = JsonValue::parse(choices.out);
    ASSERT_TRUE(dump);
    EXPECT_TRUE(viewsOfClass(*dump, "UIAlertView").empty());
    int checked = 0;
    // An accessoryType of 3 is UIKit's check mark. Each comparison adds 0 or 1, and the sum has to
    // be 1 because a list has one choice in force.
    for (const JsonValue* cell : viewsOfClass(*dump, "PSTableCell"))
        checked += (*cell)["accessoryType"].number() == 3;
    EXPECT_EQ(checked, 1);
}

TEST(SettingsHostSteps, DrawsTheScreenAtScaleTwo)
{
    SettingsHostDevice device;
    TemporaryDirectory work;
    // The picture's name is relative and the host is given the work folder as its last argument,
    // which is where the file is read back from.
    HostRun run =
        runSettings({"--root", device.root().string(), "--png", "shot.png", "--screen", "320x568"}, {}, work.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::string png = readWholeFile(work.path() / "shot.png");
    // The height ends at byte 23, so this length keeps the reads below inside the string. The
    // check of the name starts at 1 because a PNG's first byte is no letter.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG stores its numbers with the highest byte first. The casts matter because char may be
    // signed: 640 is the bytes 0, 0, 2, 128, and 128 read as a signed char would be -128 and spoil
    // the sum 2 x 256 + 128.
    auto bigEndian = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    // The width follows the 8 bytes of signature and the 8 of the first chunk's length and type,
    // so it starts at 16, with the height at 20. At scale two, 320 x 568 points become 640 x 1136
    // pixels.
    EXPECT_EQ(bigEndian(16), 640u);
    EXPECT_EQ(bigEndian(20), 1136u);
}

}  // namespace

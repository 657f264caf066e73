// A step that cannot be done stops the run with one line naming it and exit
// status 2, and stores nothing: the preferences file is as the steps
// before it left it, which the line says.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SettingsHostDevice.h"

namespace {

// Takes the steps by value, so the caller's list stays as it was and can be used for the
// comparison run too.
std::vector<std::string> plus(std::vector<std::string> steps, const std::string& more)
{
    steps.push_back(more);
    return steps;
}

// Runs the good steps alone on one device, and the same steps followed by the bad one on another.
// Equal preferences files then show that the bad step added nothing and that the steps before it
// were kept.
TEST(SettingsHostBadSteps, ABadStepSaysWhyAndStoresNothing)
{
    struct Case {
        std::vector<std::string> before;  // good steps first
        std::string step;
        // A part of the message is enough, so a case can leave out the rest, such as the full list
        // of values on offer.
        std::string why;
        std::vector<std::string> options = {};
    };
    // The steps start on the pane "Dayvane", as the first message shows. One "back" from it leads
    // to "Settings", where a second has nowhere to go.
    const std::vector<Case> cases = {
        {{}, "tap Nowhere", "no row \"Nowhere\" on \"Dayvane\""},
        {{}, "tap DateSeparators", "\"DateSeparators\" is a control; use set"},
        {{}, "set 'Max Interval' on", "\"Max Interval\" has no switch, slider or text field"},
        {{}, "set DateSeparators maybe", "a switch is set on or off, not \"maybe\""},
        {{}, "switch 'Max Interval' on", "\"Max Interval\" has no switch"},
        {{}, "choose DateSeparators on", "\"DateSeparators\" is no list"},
        {{"set DateSeparators off"},
         "choose SeparatorColor White",
         "\"SeparatorColor\" is hidden on \"Dayvane\" while \"Date Separators\" is off; step 1 before it is done"},
        {{"choose 'Max Interval' '1 Day'"},
         "choose 'Max Interval' Fortnight",
         "\"Max Interval\" offers no \"Fortnight\" (it offers \"1 Day\", "},
        {{"tap Appearance"},
         "set headerBackgroundTransparency 2",
         "\"headerBackgroundTransparency\" takes a number from 0 to 1, not \"2\""},
        {{"tap Appearance"}, "set headerBackgroundTransparency half", "takes a number from 0 to 1"},
        {{"back"}, "back", "there is no pane below \"Settings\""},
        {{}, "tap OK", "no row \"OK\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.step);
        // Made anew for each case, so that nothing stored by one case reaches the next.
        SettingsHostDevice expected;
        expected.writeWelcomedPreferences();
        // Run even when there are no good steps, so that anything a plain run stores is in both
        // files.
        HostRun good = expected.run(test.before, test.options);
        ASSERT_EQ(good.status, 0) << good.err;

        SettingsHostDevice device;
        device.writeWelcomedPreferences();
        HostRun run = device.run(plus(test.before, test.step), test.options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "") << "nothing is shown after a bad step";
        std::vector<std::string> lines = run.messagesContaining("bad step");
        ASSERT_EQ(lines.size(), 1u) << run.err;
        // Found at position 0 means that the line begins with this text; the step is quoted in it
        // just as it was given.
        EXPECT_EQ(lines[0].rfind("dayvane-settings: bad step \"" + test.step + "\": ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(test.why), std::string::npos) << lines[0];
        // Compared byte by byte, so even a rewrite with the same values in another form would
        // show.
        EXPECT_EQ(device.preferencesBytes(), expected.preferencesBytes());
    }
}

// These steps fail on their form alone, before any pane is looked at. The good step in front of
// each would create the preferences file if it were carried out, so the missing file shows that
// the whole list is checked first.
TEST(SettingsHostBadSteps, AStepThatIsNoStepStopsTheRunBeforeTheDeviceIsTouched)
{
    struct Case {
        std::string step;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"", "it is empty"},
        {"jump Calendars", "unknown verb \"jump\""},
        {"tap", "it takes the form tap NAME"},
        {"tap Max Interval", "it takes the form tap NAME (quote a name that holds blanks)"},
        {"set DateSeparators", "it takes the form set NAME VALUE"},
        {"choose \"Max Interval", "a double quote is not closed"},
        {"switch Work maybe", "a switch is turned on or off, not \"maybe\""},
        {"back now", "it takes the form back"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.step);
        // No preferences are written here, unlike in the test above: the file must not exist
        // beforehand for the last check to mean anything.
        SettingsHostDevice device;
        HostRun run = device.run({"set DateSeparators off", test.step});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("dayvane-settings: bad step \"" + test.step + "\": ", 0), 0u) << run.err;
        // Nothing else is logged, neither about the good step nor about the device.
        EXPECT_EQ(run.messages().size(), 1u) << run.err;
        EXPECT_NE(run.err.find(test.why), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(device.preferencesFile()));
    }
}

TEST(SettingsHostBadSteps, QuotedNamesMayHoldBlanksAndQuotes)
{
    SettingsHostDevice device;
    device.writeWelcomedPreferences();
    // The second step puts its quotes around the blank alone, and the parts still join to the one
    // name Max Interval.
    HostRun run = device.run({"choose \"Max Interval\" '2 Days'", "choose Max\" \"Interval \"3 Days\""});
    ASSERT_EQ(run.status, 0) << run.err;
    // The second choice replaced the first: 3 days are 3 * 86400 = 259200 seconds, where 2 days
    // would be 172800.
    EXPECT_EQ(storedValue(device.preferences(), "maxTimeInterval"), PlistValue(259200.0));

    // Without the C++ escapes the step reads tap "Say \"hi\"": a backslash keeps a double quote
    // inside a quoted name.
    HostRun escaped = device.run({"tap \"Say \\\"hi\\\"\""});
    EXPECT_EQ(escaped.status, 2);
    EXPECT_NE(escaped.err.find("no row \"Say \"hi\"\""), std::string::npos) << escaped.err;

    // A line break in a step stays inside the one line that names it.
    HostRun broken = device.run({"tap \"two\nlines\""});
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(broken.messages(),
              std::vector<std::string>{"dayvane-settings: bad step \"tap \"two\\nlines\"\": no row \"two\\nlines\" on "
                                       "\"Dayvane\""});
    // The tab ends the verb as a blank would, so the verb named in the message is "jump" alone.
    // Both control characters are written out as escapes in the quoted step.
    HostRun unknown = device.run({"jump\tnow\x1b"});
    EXPECT_EQ(unknown.status, 2);
    // The whole error output is compared, which also fixes the list of verbs and the single line
    // break at the end.
    EXPECT_EQ(unknown.err, "dayvane-settings: bad step \"jump\\tnow\\x1b\": unknown verb \"jump\" (tap, set, choose, "
                           "back, switch or dismiss)\n");
}

}  // namespace

// dayvane-settings tells which rows a pane hides, in its text and its JSON:
// a hidden row has no cell, so the view tree alone cannot show it.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SettingsHostDevice.h"

namespace {

using Hidden = std::vector<std::pair<std::string, std::string>>;  // identifier, name

// Each case gets a device of its own and runs the same steps on it twice, first for the text and
// then for the JSON, so one expectation is held against both forms of the report.
TEST(SettingsHostHiddenRows, TextAndJsonNameTheRowsAPaneHides)
{
    struct Case {
        std::string name;
        std::string stored;  // the <dict> body besides the welcome
        std::vector<std::string> steps;
        Hidden hidden;
        std::string text;  // the text's part from "Hidden" on; empty: none
    };
    // The third case stores showCurrentEvent as true on purpose: locationCurrentColor is also
    // hidden by events in progress being off, as the fourth case shows, so here its absence comes
    // from the locations switch alone.
    const std::vector<Case> cases = {
        {"separators off",
         "<key>showSeparators</key><false/>",
         {},
         {{"SeparatorColor", "Separator Color"}},
         "\nHidden\n  Separator Color (SeparatorColor)\n"},
        {"the separators switched on again", "<key>showSeparators</key><false/>", {"set DateSeparators on"}, {}, ""},
        {"events in progress shown, locations off",
         "<key>showCurrentEvent</key><true/><key>showLocations</key><false/>",
         {"tap Appearance"},
         {{"locationTextColor", "Text Color"},
          {"locationCurrentColor", "Current Color"},
          {"locationFont", "Font"},
          {"locationFontSize", "Font Size"}},
         "\nHidden\n  Text Color (locationTextColor)\n  Current Color (locationCurrentColor)\n  Font (locationFont)\n"
         "  Font Size (locationFontSize)\n"},
        {"events in progress left out",
         "<key>showCurrentEvent</key><false/>",
         {"tap Appearance"},
         {{"titleCurrentColor", "Current Color"},
          {"timeCurrentColor", "Current Color"},
          {"locationCurrentColor", "Current Color"}},
         "\nHidden\n  Current Color (titleCurrentColor)\n  Current Color (timeCurrentColor)\n"
         "  Current Color (locationCurrentColor)\n"},
        {"a pane of its own table", "", {"tap Calendars"}, {}, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SettingsHostDevice device;
        device.writeWelcomedPreferences(test.stored);

        HostRun text = device.run(test.steps);
        ASSERT_EQ(text.status, 0) << text.err;
        // The part compared runs from the heading to the end of the output, so anything printed
        // after the hidden rows would fail the case too. The newlines around the word keep it from
        // matching inside a row's line.
        std::size_t at = text.out.find("\nHidden\n");
        EXPECT_EQ(at == std::string::npos ? std::string() : text.out.substr(at), test.text) << text.out;

        // The first run has already stored what its steps chose. Repeating them sets the same
        // values, so the second run ends on the same pane.
        HostRun json = device.run(test.steps, {"--json"});
        ASSERT_EQ(json.status, 0) << json.err;
        std::optional<JsonValue> dump = JsonValue::parse(json.out);
        ASSERT_TRUE(dump) << json.out;
        EXPECT_EQ((*dump)["class"].text(), "UIView") << "the screen's own keys stay";
        Hidden hidden;
        for (const JsonValue& row : (*dump)["hiddenRows"].array())
            hidden.emplace_back(row["identifier"].text(), row["name"].text());
        // Vectors compare in order, so the JSON has to list the rows in the order the case gives,
        // not just the same set.
        EXPECT_EQ(hidden, test.hidden);
    }
}

}  // namespace

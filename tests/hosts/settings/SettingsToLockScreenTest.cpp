// End to end: what the user changes in the Settings application is what
// the lock screen shows the next time it builds its list.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SettingsHostDevice.h"
#include "support/ICalendarText.h"

namespace {

std::vector<std::string> labelTexts(const JsonValue& dump)
{
    std::vector<std::string> texts;
    for (const JsonValue* label : viewsOfClass(dump, "UILabel"))
        texts.push_back((*label)["text"].text());
    return texts;
}

bool shows(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(SettingsToLockScreen, ARootPaneSettingChangesTheNextLockScreen)
{
    struct Case {
        std::string name;
        std::vector<std::string> steps;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    const std::vector<Case> cases = {
        {"as it was", {}, {"Stand-up", "Lunch", "Dentist"}, {}},
        {"one entry at most", {"choose 'Max Entries' 1"}, {"Stand-up"}, {"Lunch", "Dentist"}},
        {"one day ahead", {"choose 'Max Interval' '1 Day'"}, {"Stand-up", "Lunch"}, {"Dentist"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SettingsHostDevice device;
        device.writeWelcomedPreferences();
        TemporaryDirectory files;
        files.write(device.root() / "User/Library/Calendars/Work.ics",
                    iCalendarText("Work", {
                                              {"Stand-up", "20260311T090000Z", "20260311T093000Z"},
                                              {"Lunch", "20260311T120000Z", "20260311T130000Z"},
                                              {"Dentist", "20260312T083000Z", "20260312T090000Z"},
                                          }));
        HostRun settings = device.run(test.steps);
        ASSERT_EQ(settings.status, 0) << settings.err;

        HostRun lock = runLockScreen({"--root", device.root().string(), "--timezone", "UTC", "--locale", "en_US",
                                      "--at", "2026-03-11T08:00Z", "--dump", "-"});
        ASSERT_EQ(lock.status, 0) << lock.err;
        std::optional<JsonValue> dump = JsonValue::parse(lock.out);
        ASSERT_TRUE(dump);
        std::vector<std::string> texts = labelTexts(*dump);
        for (const std::string& title : test.shown)
            EXPECT_TRUE(shows(texts, title)) << title;
        for (const std::string& title : test.notShown)
            EXPECT_FALSE(shows(texts, title)) << title;
    }
}

}  // namespace

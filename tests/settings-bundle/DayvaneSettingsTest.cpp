// The root pane through the settings host framework, on a temporary device
// with the bundle's real resources.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/NSLocale.h>
#include <foundation/PlistValue.h>
#include <preferences/PSListController.h>
#include <preferences/PSRootController.h>
#include <preferences/PSSpecifier.h>
#include <preferences/PSTableCell.h>
#include <uikit/UIAlertView.h>

#include "SettingsPaneDevice.h"
#include "settings-bundle/DayvaneSettings.h"
#include "settings-bundle/DonationAddress.h"
#include "support/TemporaryDirectory.h"

namespace {

using dayvane::DayvaneSettings;

// Compared as a whole with the alert's message, so the double space after "with" and the space at
// the end count. The two literals join without a separator; the space after "and" keeps the words
// apart.
const std::string kWelcomeMessage =
    "Welcome to Dayvane 3.0.2.\n\nDayvane has now been integrated with  the Cydget framework.\n\nTo enable and "
    "disable Dayvane with the Cydget framework, use the Cydget configuration panel in the Settings app. ";

// GoogleTest builds a new fixture for each test, so no preferences file, alert or pane stack
// carries over from one test to the next. Within a test, the loops have to reset these themselves.
class DayvaneSettingsTest : public testing::Test {
protected:
    // Made as the host makes the bundle's principal pane; not yet shown.
    std::shared_ptr<PSListController> open() { return SettingsPaneDevice::makePane(DayvaneSettings::className); }

    // Made, then shown at the bottom of a pane stack, as the Dayvane entry opens it.
    std::shared_ptr<PSListController> openAndShow()
    {
        // Making the pane can already raise the welcome, so the alerts are dropped once it is
        // shown. Tests that count welcomes therefore call open() instead.
        std::shared_ptr<PSListController> pane = open();
        stack->pushController(pane);
        device.takeAlerts();
        return pane;
    }

    // Into a pane above and back, as a visit to a sub-pane goes.
    void visitSubPane()
    {
        // Popping shows the settings pane a second time, which is when it can refresh or wrongly
        // undo what it displays.
        stack->pushController(SettingsPaneDevice::makePane("CalendarController"));
        stack->popController();
    }

    // Reads the device's stored preferences and not the pane, so it proves that a change was
    // saved. A key that is not stored compares equal to an empty PlistValue.
    PlistValue stored(const char* key) const { return device.storedValue(key); }

    SettingsPaneDevice device;
    // Held by pointer so that a loop can swap in an empty stack and the next case's pane is again
    // the bottom one.
    std::shared_ptr<PSRootController> stack = std::make_shared<PSRootController>(CGSizeMake(320, 480));
};

// The welcome belongs to making the pane: none of the panes here is ever pushed on the stack.
TEST_F(DayvaneSettingsTest, WelcomesOncePerVersionAndKeepsTheOtherKeys)
{
    device.writePreferences({{"showDots", true}, {"someoneElses", NSArray{1, "two"}}});
    ASSERT_TRUE(open());

    // Taking the alerts also empties the device's list, so the later checks see only what was
    // raised since.
    std::vector<std::shared_ptr<UIAlertView>> alerts = device.takeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Welcome");
    EXPECT_EQ(alerts[0]->message(), kWelcomeMessage);
    ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "OK");
    EXPECT_EQ(alerts[0]->delegate(), nullptr);
    // Comparing the whole dictionary catches a lost foreign key as well as an unexpected extra
    // one; looking up welcomeShown alone would miss both.
    EXPECT_EQ(device.preferences(),
              (NSDictionary{{"showDots", true}, {"someoneElses", NSArray{1, "two"}}, {"welcomeShown", "3.0.2"}}));

    open();
    EXPECT_TRUE(device.takeAlerts().empty());
    // Made for a content size: the same check.
    PSListController::controllerOfClassNamed(DayvaneSettings::className)->initForContentSize(CGSizeMake(320, 416));
    EXPECT_TRUE(device.takeAlerts().empty());
}

// The marker counts only if it is exactly the text "3.0.2". An older version, a trailing space, a
// number, a boolean and an array holding the right text must each bring one welcome and then be
// replaced.
TEST_F(DayvaneSettingsTest, AnotherMarkerThanThisVersionsTextWelcomesAgain)
{
    for (const PlistValue& marker :
         {PlistValue("3.0.1"), PlistValue("3.0.2 "), PlistValue(302), PlistValue(true), PlistValue(NSArray{"3.0.2"})}) {
        SCOPED_TRACE(marker.description());
        // Written anew in each round, because the round before left the valid marker "3.0.2" in
        // the file, which would suppress the welcome.
        device.writePreferences({{"welcomeShown", marker}});
        std::shared_ptr<PSListController> pane = PSListController::controllerOfClassNamed(DayvaneSettings::className);
        pane->initForContentSize(CGSizeMake(320, 416));
        EXPECT_EQ(device.takeAlerts().size(), 1u);
        EXPECT_EQ(stored("welcomeShown"), PlistValue("3.0.2"));
    }
}

TEST_F(DayvaneSettingsTest, AMissingFileIsMadeByTheWelcomeAnUnreadableOneIsLeftAlone)
{
    open();
    EXPECT_EQ(device.takeAlerts().size(), 1u);
    // Only the marker may be in the new file: making the pane without showing it stores no
    // interval defaults.
    EXPECT_EQ(device.preferences(), (NSDictionary{{"welcomeShown", "3.0.2"}}));
    open();
    EXPECT_TRUE(device.takeAlerts().empty());
    // copy_file without options fails if the target exists, so the file the welcome made has to go
    // first.
    std::filesystem::remove(device.preferencesFile());

    // A file that reads as no dictionary is left as it is, and welcomes each time.
    TemporaryDirectory scratch;
    std::filesystem::copy_file(scratch.write("broken", "<plist><dict><key>a</key>"), device.preferencesFile());
    // The second opening shows that no marker was saved: the alert comes again, and the file still
    // holds the same truncated text.
    for (int opening = 0; opening < 2; ++opening) {
        open();
        EXPECT_EQ(device.takeAlerts().size(), 1u);
        EXPECT_EQ(readWholeFile(device.preferencesFile()), "<plist><dict><key>a</key>");
    }
}

// One row of the interval table: what the file holds before the pane is shown, then what the row
// offers and what the file holds afterwards.
struct IntervalCase {
    std::string name;
    PlistValue maxTimeInterval;  // none: not stored
    PlistValue intervalStarts;  // none: not stored
    NSArray offered;
    std::vector<std::string> titles;
    // The expected intervalStarts once the pane is shown; none means the key must still be
    // missing.
    PlistValue storedAfter;
};

// 16 is offered for any interval here, 256 from 604800 seconds (7 × 86400) and 8 from 2592000 (30
// × 86400). A stored start that is not offered gives way to the last one in the list.
TEST_F(DayvaneSettingsTest, OffersTheIntervalStartsTheIntervalReachesAndForcesTheLastOffered)
{
    // With 604799, one second short of a week, only 16 is offered and the stored 256 becomes 16.
    // With a week, 8 is not offered and becomes 256. The list runs 16, 256, 8, so "last" means its
    // position and not the largest number. Unlimited, stored as -1, offers no more than a day
    // does.
    const std::vector<IntervalCase> cases = {
        {"a day", 86400.0, 256, {16}, {"Today"}, 16},
        {"a week", 604800.0, 8, {16, 256}, {"Today", "This Week"}, 256},
        {"a week, kept", 604800.0, 256, {16, 256}, {"Today", "This Week"}, 256},
        {"just under a week", 604799.0, 256, {16}, {"Today"}, 16},
        {"30 days", 2592000.0, 256, {16, 256, 8}, {"Today", "This Week", "This Month"}, 256},
        {"a year", 31536000.0, 8, {16, 256, 8}, {"Today", "This Week", "This Month"}, 8},
        {"unlimited", -1.0, 8, {16}, {"Today"}, 16},
        {"a text", "2592000 seconds", 16, {16, 256, 8}, {"Today", "This Week", "This Month"}, 16},
        // The interval's default, one week, then stands in the file; the
        // start's default is offered, so it is not stored.
        {"nothing stored", PlistValue(), PlistValue(), {16, 256}, {"Today", "This Week"}, PlistValue()},
        {"a stored start that is no unit", 604800.0, 3, {16, 256}, {"Today", "This Week"}, 256},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.name);
        NSDictionary contents{{"welcomeShown", "3.0.2"}};
        // An empty value leaves the key out of the file altogether, which is what the "nothing
        // stored" case depends on.
        if (!c.maxTimeInterval.isNone())
            contents["maxTimeInterval"] = c.maxTimeInterval;
        if (!c.intervalStarts.isNone())
            contents["intervalStarts"] = c.intervalStarts;
        device.writePreferences(contents);

        std::shared_ptr<PSListController> pane = openAndShow();
        std::shared_ptr<PSSpecifier> starts = pane->specifierForID("IntervalStarts");
        ASSERT_TRUE(starts);
        EXPECT_EQ(starts->values(), c.offered);
        ASSERT_TRUE(starts->titleDictionary());
        std::vector<std::string> titles;
        // The entries are collected in the dictionary's own order, so the comparison also fails if
        // the titles are right but listed in the wrong sequence.
        for (const auto& [value, title] : starts->titleDictionary()->entries())
            titles.push_back(title);
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(stored("intervalStarts"), c.storedAfter);
        // A stored interval must come through unchanged, even the text "2592000 seconds", which is
        // read as a number but not rewritten as one.
        EXPECT_EQ(stored("maxTimeInterval"), c.maxTimeInterval.isNone() ? PlistValue(604800.0) : c.maxTimeInterval);
        stack->popController();
        stack = std::make_shared<PSRootController>(CGSizeMake(320, 480));
    }
}

TEST_F(DayvaneSettingsTest, ChoosingAShorterIntervalForcesTheStartAtOnce)
{
    device.writePreferences({{"welcomeShown", "3.0.2"}, {"maxTimeInterval", 2592000.0}, {"intervalStarts", 8}});
    std::shared_ptr<PSListController> pane = openAndShow();
    std::shared_ptr<PSSpecifier> maxInterval = pane->specifierForID("Max Interval");
    ASSERT_TRUE(maxInterval);

    // Sets the value through the row, as a choice by the user would, without showing the pane
    // again. The start goes from 8 to 256 for a week, then to 16 for a day.
    maxInterval->performSetterWithValue(604800.0);
    EXPECT_EQ(stored("maxTimeInterval"), PlistValue(604800.0));
    EXPECT_EQ(stored("intervalStarts"), PlistValue(256));
    maxInterval->performSetterWithValue(86400.0);
    EXPECT_EQ(stored("intervalStarts"), PlistValue(16));
    // The offered list has to shrink along with the stored value, or the row would still let the
    // user pick a start the interval does not reach.
    EXPECT_EQ(pane->specifierForID("IntervalStarts")->values(), (NSArray{16}));
}

TEST_F(DayvaneSettingsTest, TheSeparatorColourFollowsTheSeparatorSwitch)
{
    device.writePreferences({{"welcomeShown", "3.0.2"}, {"showSeparators", false}});
    std::shared_ptr<PSListController> pane = openAndShow();
    // Asks the pane again on each call, so later checks see rows that were inserted or removed in
    // between.
    auto shown = [&] { return shownIdentifiers(*pane); };
    auto has = [&](const std::string& identifier) {
        // Kept in a variable because begin and end must come from the same vector; two calls to
        // shown() would return two different ones.
        std::vector<std::string> identifiers = shown();
        return std::find(identifiers.begin(), identifiers.end(), identifier) != identifiers.end();
    };
    EXPECT_FALSE(has("SeparatorColor"));
    ASSERT_TRUE(pane->specifierForID("SeparatorColor"));  // hidden, still found

    // Showing the pane again must not bring the hidden row back.
    visitSubPane();
    EXPECT_FALSE(has("SeparatorColor"));

    std::shared_ptr<PSSpecifier> separators = pane->specifierForID("DateSeparators");
    separators->performSetterWithValue(true);
    EXPECT_EQ(stored("showSeparators"), PlistValue(true));
    std::vector<std::string> identifiers = shown();
    auto at = std::find(identifiers.begin(), identifiers.end(), "DateSeparators");
    // Both asserts come before the dereference: the switch must be among the shown rows, and a row
    // must follow it. The colour row belongs directly below its switch.
    ASSERT_NE(at, identifiers.end());
    ASSERT_NE(at + 1, identifiers.end());
    EXPECT_EQ(*(at + 1), "SeparatorColor");

    separators->performSetterWithValue(false);
    EXPECT_EQ(stored("showSeparators"), PlistValue(false));
    EXPECT_FALSE(has("SeparatorColor"));
}

// An empty list shows "0", while a missing list, a value that is no array or a missing file shows
// an empty text. Entries are counted as they stand, so the same calendar twice and one without a
// title make "3".
TEST_F(DayvaneSettingsTest, TheCalendarsRowCountsTheStoredCalendars)
{
    const NSDictionary work{{"title", "Work"}, {"type", 1}};
    const struct {
        std::string name;
        std::optional<NSDictionary> file;
        std::string shown;
    } cases[] = {
        {"three", NSDictionary{{"visibleCalendars", NSArray{work, work, NSDictionary{{"type", 0}}}}}, "3"},
        {"an empty list", NSDictionary{{"visibleCalendars", NSArray{}}}, "0"},
        {"no list", NSDictionary{{"showDots", true}}, ""},
        {"no list but something else", NSDictionary{{"visibleCalendars", "Work"}}, ""},
        {"no file", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed even when no case has written it, because opening the pane creates the file for
        // its welcome marker. Removing a file that does not exist is no error.
        std::filesystem::remove(device.preferencesFile());
        if (c.file)
            device.writePreferences(*c.file);
        std::shared_ptr<PSListController> pane = open();
        // None of these files holds a welcome marker, so each opening raises an alert that is of
        // no interest here.
        device.takeAlerts();
        std::shared_ptr<PSSpecifier> calendars = pane->specifierForID("Calendars");
        ASSERT_TRUE(calendars);
        EXPECT_EQ(calendars->performGetter(), PlistValue(c.shown));
    }
}

TEST_F(DayvaneSettingsTest, ComingBackFromASubPaneShowsTheNewCount)
{
    const NSDictionary home{{"title", "Home"}, {"type", 0}};
    device.writePreferences({{"welcomeShown", "3.0.2"}, {"visibleCalendars", NSArray{home}}});
    std::shared_ptr<PSListController> pane = openAndShow();
    // The same cell is kept across the visit, so the last check proves that the row already on
    // screen is updated, not merely that a new cell would be right.
    std::shared_ptr<PSTableCell> cell = pane->cellForSpecifier(pane->specifierForID("Calendars"));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->value(), PlistValue("1"));

    stack->pushController(SettingsPaneDevice::makePane("CalendarController"));
    // Written while the other pane is on top, in place of the change a user would make there; the
    // pop then has to read the file again.
    device.writePreferences({{"welcomeShown", "3.0.2"}, {"visibleCalendars", NSArray{home, home, home}}});
    stack->popController();
    EXPECT_EQ(cell->value(), PlistValue("3"));
}

TEST_F(DayvaneSettingsTest, ShowsItsRowsInTheUsersLanguage)
{
    // Set before the pane is made, and named so that it lasts until the end of the test.
    CurrentLocaleGuard german("de_DE");
    // Thirty days are needed for the start 8 to be offered; with the default week there would be
    // no "Dieser Monat" to look up.
    device.writePreferences({{"welcomeShown", "3.0.2"}, {"maxTimeInterval", 2592000.0}});
    std::shared_ptr<PSListController> pane = openAndShow();
    EXPECT_EQ(pane->title(), "Dayvane");
    EXPECT_EQ(pane->specifierForID("Calendars")->name(), "Kalender");
    EXPECT_EQ(pane->specifierForID("Max Interval")->titleDictionary()->titleForValue(604800.0), "1 Woche");
    std::shared_ptr<PSSpecifier> starts = pane->specifierForID("IntervalStarts");
    EXPECT_EQ(starts->titleDictionary()->titleForValue(16), "Heute");
    EXPECT_EQ(starts->titleDictionary()->titleForValue(8), "Dieser Monat");
    EXPECT_EQ(pane->specifierForID("version")->propertyForKey("footerText"), PlistValue("Dayvane Version 3.0.2"));
}

TEST_F(DayvaneSettingsTest, OffersTheLockScreensDetailsUnderPrivacyInTheUsersLanguage)
{
    const struct {
        const char* locale;
        const char* group;
        const char* name;
        std::vector<std::string> titles;
    } cases[] = {
        {"en_US",
         "Privacy",
         "Details on Lock Screen",
         {"Everything", "Private Events as Busy", "Hide Private Events", "Only Times"}},
        {"de_DE",
         "Datenschutz",
         "Details im Sperrbildschirm",
         {"Alles", "Private Termine als beschäftigt", "Private Termine ausblenden", "Nur Uhrzeiten"}},
    };
    // The stored values are the same in both languages; only the titles change. Each position here
    // matches the same position in a case's titles.
    const NSArray values{"all", "privateBusy", "privateHidden", "allBusy"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        CurrentLocaleGuard locale(c.locale);
        // lockScreenDetails is left out on purpose, so that reading the row below yields its
        // default.
        device.writePreferences({{"welcomeShown", "3.0.2"}});
        std::shared_ptr<PSListController> pane = openAndShow();
        std::shared_ptr<PSSpecifier> row = pane->specifierForID("lockScreenDetails");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->cellType(), PSLinkListCell);
        EXPECT_EQ(row->name(), c.name);
        EXPECT_EQ(row->values(), values);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(row->titleDictionary()->titleForValue(values[i]), c.titles[i]);
        // Nothing stored yet: the list as it always was.
        EXPECT_EQ(pane->readPreferenceValue(row), PlistValue("all"));
        // The row opens its own group.
        int group = -1, at = -1;
        // Fills in the group's index and the row's place within it. The group's own specifier
        // comes first and carries the heading, so a group of two has the row at place 1.
        ASSERT_TRUE(pane->getGroup(group, at, "lockScreenDetails"));
        PSSpecifierArray rows = pane->specifiersInGroup(group);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows.front()->name(), c.group);
        EXPECT_EQ(at, 1);
        stack = std::make_shared<PSRootController>(CGSizeMake(320, 480));
    }
}

TEST_F(DayvaneSettingsTest, DonatingOpensThePaymentPage)
{
    device.writePreferences({{"welcomeShown", "3.0.2"}});
    std::shared_ptr<PSListController> pane = openAndShow();
    std::shared_ptr<PSSpecifier> donate = pane->specifierForID("Donate");
    ASSERT_TRUE(donate);
    pane->didSelectSpecifier(donate);
    // Comparing the whole list means that exactly one page was opened. The expected address comes
    // from DonationAddress, so the test follows it if it changes.
    EXPECT_EQ(device.openedURLs(), std::vector<std::string>{dayvane::DonationAddress::url()});
}

}  // namespace

// The appearance pane through the settings host framework, opened from the
// root pane on a temporary device with the bundle's real resources.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/PlistValue.h>
#include <preferences/PSRootController.h>
#include <preferences/PSSpecifier.h>

#include "AppearancePanes.h"
#include "SettingsPaneDevice.h"
#include "settings-bundle/AppearanceController.h"

namespace {

using dayvane::AppearanceController;

using Identifiers = std::vector<std::string>;

// In the order in which the pane shows them below the switch. locationCurrentColor is also in the
// next list: it needs both the locations and the current events to be on.
const Identifiers kLocationRows = {"locationTextColor", "locationCurrentColor", "locationFont", "locationFontSize"};
const Identifiers kCurrentColorRows = {"titleCurrentColor", "timeCurrentColor", "locationCurrentColor"};

class AppearanceControllerTest : public testing::Test {
protected:
    // The locale goes into the device's constructor, so a subclass has to hand it over here; once
    // the fixture stands it is too late.
    explicit AppearanceControllerTest(const char* locale = "en_US") : device(locale) {}

    void store(NSDictionary contents) const { device.writeWelcomedPreferences(std::move(contents)); }

    PlistValue stored(const std::string& key) const { return device.storedValue(key); }

    // Starts afresh with a new stack and a new pane, so a test may call it again after changing
    // the preferences. The result is null when the pane did not open, and the helpers below read
    // through `pane`, so check it first.
    std::shared_ptr<AppearanceController> open()
    {
        stack = std::make_shared<PSRootController>(CGSizeMake(320, 480));
        pane = openAppearancePane(*stack, device);
        return pane;
    }

    Identifiers shown() const { return shownIdentifiers(*pane); }

    // Tells whether the row is in the visible list. A hidden row is missing there although
    // specifierForID() still finds it.
    bool isShown(const std::string& identifier) const
    {
        Identifiers identifiers = shown();
        return std::find(identifiers.begin(), identifiers.end(), identifier) != identifiers.end();
    }

    // The shown rows that follow the "Locations" switch in its group.
    Identifiers shownBelowTheSwitch() const
    {
        Identifiers identifiers = shown();
        auto at = std::find(identifiers.begin(), identifiers.end(), "Locations");
        // A missing switch gives a marker that matches no expected list. An empty result would
        // look like a switch with its rows hidden.
        if (at == identifiers.end())
            return {"(no switch)"};
        return {at + 1, identifiers.end()};
    }

    // Goes through the row's own setter, as the switch does, so the value is stored and the pane
    // reacts. The assertion leaves this helper only and not the calling test.
    void turnLocations(bool on) const
    {
        std::shared_ptr<PSSpecifier> locations = pane->specifierForID("Locations");
        ASSERT_TRUE(locations);
        locations->performSetterWithValue(on);
    }

    // Into the font list of the title font and back.
    void visitFontList() const
    {
        // Coming back to the pane must not bring hidden rows back or lose shown ones, which is
        // what the callers check after this trip.
        ASSERT_TRUE(openFontList(*stack, "titleFont"));
        stack->popController();
        ASSERT_EQ(stack->topController(), pane);
    }

    SettingsPaneDevice device;
    std::shared_ptr<PSRootController> stack;
    std::shared_ptr<AppearanceController> pane;
};

// Starts with the rows hidden, then switches them on and off again. The rows are checked in each
// state twice, right after the change and after a trip to a font list.
TEST_F(AppearanceControllerTest, TheLocationRowsFollowTheLocationsSwitch)
{
    store({{"showLocations", false}, {"showCurrentEvent", true}});
    ASSERT_TRUE(open());
    EXPECT_EQ(shownBelowTheSwitch(), Identifiers{});
    visitFontList();
    EXPECT_EQ(shownBelowTheSwitch(), Identifiers{});

    turnLocations(true);
    EXPECT_EQ(stored("showLocations"), PlistValue(true));
    EXPECT_EQ(shownBelowTheSwitch(), kLocationRows);
    visitFontList();
    EXPECT_EQ(shownBelowTheSwitch(), kLocationRows);

    turnLocations(false);
    EXPECT_EQ(stored("showLocations"), PlistValue(false));
    EXPECT_EQ(shownBelowTheSwitch(), Identifiers{});
    visitFontList();
    EXPECT_EQ(shownBelowTheSwitch(), Identifiers{});
    // The pane keeps all four location rows aside while they are hidden, so that it can put them
    // back.
    EXPECT_EQ(pane->locationSpecifiers().size(), kLocationRows.size());
    // The switch's setter reaches the pane: it is its target.
    EXPECT_EQ(pane->specifierForID("Locations")->target(), pane);
}

TEST_F(AppearanceControllerTest, WithoutAStoredValueTheLocationsShow)
{
    store({{"showCurrentEvent", true}});
    ASSERT_TRUE(open());
    EXPECT_EQ(shownBelowTheSwitch(), kLocationRows);
}

// The three rows show only when showCurrentEvent is stored as true or as a text such as "YES". A
// missing key and a missing file both count as off.
TEST_F(AppearanceControllerTest, CurrentColourRowsHideWhileEventsInProgressAreNotListed)
{
    const struct {
        std::string name;
        std::optional<NSDictionary> file;  // none: no preferences file
        bool currentColorsShown;
    } cases[] = {
        {"listed", NSDictionary{{"showCurrentEvent", true}}, true},
        {"listed, as text", NSDictionary{{"showCurrentEvent", "YES"}}, true},
        {"not listed", NSDictionary{{"showCurrentEvent", false}}, false},
        {"no key", NSDictionary{{"welcomeShown", "3.0.2"}}, false},
        {"no file", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the previous case would otherwise still be there in the case that wants
        // none.
        std::filesystem::remove(device.preferencesFile());
        if (c.file)
            device.writePreferences(*c.file);
        ASSERT_TRUE(open());
        for (const std::string& identifier : kCurrentColorRows)
            EXPECT_EQ(isShown(identifier), c.currentColorsShown) << identifier;
        // headerCurrentColor stays in spite of its similar identifier, since it colours today's
        // header and not a running event.
        for (const char* identifier : {"headerCurrentColor", "titleTextColor", "titleFont", "Locations"})
            EXPECT_TRUE(isShown(identifier)) << identifier;
        // Hidden rows are still the pane's.
        EXPECT_TRUE(pane->specifierForID("timeCurrentColor"));
    }
}

// Two rules meet here. Switching the locations on brings back their rows, but locationCurrentColor
// has to stay out because current events are off, which leaves three of the four.
TEST_F(AppearanceControllerTest, ACurrentColourRowHiddenStaysHiddenWhenTheLocationsComeBack)
{
    store({{"showLocations", false}, {"showCurrentEvent", false}});
    ASSERT_TRUE(open());
    turnLocations(true);
    EXPECT_EQ(shownBelowTheSwitch(), (Identifiers{"locationTextColor", "locationFont", "locationFontSize"}));
    visitFontList();
    EXPECT_EQ(shownBelowTheSwitch(), (Identifiers{"locationTextColor", "locationFont", "locationFontSize"}));
}

TEST_F(AppearanceControllerTest, FontRowsShowTheStoredFontsDisplayName)
{
    store({{"titleFont", "Helvetica-Bold"},
           {"timeFont", "HelveticaNeue-Bold"},
           {"headerFont", "ComicSansMS"},
           {"showCurrentEvent", true}});
    ASSERT_TRUE(open());
    // The file holds font names such as "Helvetica-Bold", and the rows show their display names.
    // An unknown font gives no value, while a font that is not stored falls back to the row's
    // default.
    const struct {
        const char* row;
        PlistValue shown;
    } rows[] = {
        {"titleFont", "Helvetica Bold"},
        {"timeFont", "Helvetica Neue Bold"},
        {"headerFont", PlistValue()},  // not in the table
        {"locationFont", "Helvetica"},  // nothing stored: the row's default
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        std::shared_ptr<PSSpecifier> specifier = pane->specifierForID(row.row);
        ASSERT_TRUE(specifier);
        EXPECT_EQ(specifier->performGetter(), row.shown);
    }
    // The pane is not opened again, so the getter has to read the file anew. A number in place of
    // a font name gives no value.
    store({{"titleFont", 23}});
    EXPECT_EQ(pane->specifierForID("titleFont")->performGetter(), PlistValue());
}

// Exists to get the German locale into the device before the pane's resources are loaded.
class GermanAppearanceControllerTest : public AppearanceControllerTest {
protected:
    GermanAppearanceControllerTest() : AppearanceControllerTest("de_DE") {}
};

// The pane recognises the rows by the beginning of their label and not by their identifier. The
// German label does not begin that way, so the same stored value that hides the three rows in
// English leaves them shown.
TEST_F(GermanAppearanceControllerTest, ATranslationWithoutTheCurrentColourPrefixStaysShown)
{
    store({{"showCurrentEvent", false}});
    ASSERT_TRUE(open());
    // Makes sure that the German texts are in use; with English labels the check below would be
    // about something else.
    ASSERT_EQ(pane->specifierForID("titleCurrentColor")->name(), "Farbe laufender Termine");
    for (const std::string& identifier : kCurrentColorRows)
        EXPECT_TRUE(isShown(identifier)) << identifier;
}

}  // namespace

// The bundle's specifier resources against the preferences file's keys: each
// control stores its key with the type and scale the lock screen reads, and
// stands where the panes look for it.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/NSString.h>
#include <foundation/PlistValue.h>
#include <foundation/PropertyListFile.h>
#include <preferences/PSListController.h>
#include <preferences/PSSpecifier.h>
#include <preferences/PSSpecifierResource.h>
#include <runtime/ObjcRuntime.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>

#include "SettingsPaneDevice.h"
#include "plugin/settings/CalendarSettings.h"
#include "shared/PreferenceKeys.h"

namespace {

using dayvane::CalendarSettings;
using Kind = PlistValue::Kind;
using ReadBack = std::function<void(const CalendarSettings&, const PlistValue& chosen)>;

// What a preferences key demands of the control bound to it. The two parts go together: a value
// can be read back correctly by conversion and still have been stored as the wrong kind.
struct KeyRule {
    Kind kind;  // what the control must store
    // Gets settings that hold the chosen value and compares one getter with it. It returns
    // nothing; a mismatch is reported through gtest.
    ReadBack readsBack;  // what the lock screen then sees
};

// Turns a getter of CalendarSettings into a check. The member pointer is captured by value, so the
// check can live in the static table and be used with whichever settings object the test has at
// hand. The other makers below work alike for their types.
ReadBack integer(int (CalendarSettings::*read)() const)
{
    return [read](const CalendarSettings& settings, const PlistValue& chosen) {
        EXPECT_EQ((settings.*read)(), chosen.intValue());
    };
}

ReadBack unsignedInteger(unsigned (CalendarSettings::*read)() const)
{
    return [read](const CalendarSettings& settings, const PlistValue& chosen) {
        // Cast so that both sides are signed; choices such as 256 are far below the limit of int
        // and keep their value.
        EXPECT_EQ(static_cast<int>((settings.*read)()), chosen.intValue());
    };
}

ReadBack real(double (CalendarSettings::*read)() const)
{
    return [read](const CalendarSettings& settings, const PlistValue& chosen) {
        // Compares exactly, without a tolerance: the number is only stored and read, not computed,
        // so 86400.0 has to come back as 86400.0.
        EXPECT_EQ((settings.*read)(), chosen.doubleValue());
    };
}

ReadBack boolean(bool (CalendarSettings::*read)() const)
{
    return [read](const CalendarSettings& settings, const PlistValue& chosen) {
        EXPECT_EQ((settings.*read)(), chosen.boolValue());
    };
}

// Three whole numbers 0 to 255 with single blanks, drawn opaque unless the
// colour has a transparency of its own.
ReadBack colour(std::shared_ptr<UIColor> (CalendarSettings::*read)() const, float alpha = 1)
{
    return [read, alpha](const CalendarSettings& settings, const PlistValue& chosen) {
        // A failed ASSERT in here leaves this check alone; the test goes on with the next choice.
        ASSERT_TRUE(chosen.text());
        std::smatch parts;
        // regex_match needs the whole text to fit, so a doubled blank, a missing number or a
        // fourth one fails. Three digits still admit 999, which the limit of 255 further down
        // rejects.
        ASSERT_TRUE(std::regex_match(*chosen.text(), parts, std::regex("(\\d{1,3}) (\\d{1,3}) (\\d{1,3})")));
        std::shared_ptr<UIColor> shown = (settings.*read)();
        ASSERT_TRUE(shown);
        const float components[] = {shown->red(), shown->green(), shown->blue()};
        for (int i = 0; i < 3; ++i) {
            // parts[0] is the whole match, so the three numbers are at 1 to 3. A value of 51 must
            // come out as the component 51 / 255 = 0.2.
            int value = std::stoi(parts[i + 1]);
            EXPECT_LE(value, 255);
            EXPECT_FLOAT_EQ(components[i], static_cast<float>(value / 255.0));
        }
        // Here alpha is what the lock screen draws when the colour is given without an opacity: 1
        // for the plain colours, 0.5 for the two backgrounds in keyRules().
        EXPECT_FLOAT_EQ(shown->alpha(), alpha);
    };
}

// An opacity from 0.0 (invisible) to 1.0 (opaque).
ReadBack transparency(std::shared_ptr<UIColor> (CalendarSettings::*read)() const)
{
    return [read](const CalendarSettings& settings, const PlistValue& chosen) {
        EXPECT_GE(chosen.doubleValue(), 0.0);
        EXPECT_LE(chosen.doubleValue(), 1.0);
        // The opacity has no getter of its own in these checks. It shows as the alpha of the
        // background colour, which is why the rule for a transparency key names a colour getter.
        EXPECT_FLOAT_EQ((settings.*read)()->alpha(), chosen.floatValue());
    };
}

ReadBack font(std::shared_ptr<UIFont> (CalendarSettings::*read)() const)
{
    return [read](const CalendarSettings& settings, const PlistValue& chosen) {
        std::shared_ptr<UIFont> shown = (settings.*read)();
        // A null font here means the chosen one could not be had; the message names it, and
        // stopping protects the dereference that follows.
        ASSERT_TRUE(shown) << chosen.description();
        EXPECT_EQ(shown->fontName(), *chosen.text());
    };
}

ReadBack fontSize(float (CalendarSettings::*read)() const)
{
    return [read](const CalendarSettings& settings, const PlistValue& chosen) {
        // A size of zero or less would be read back faithfully and still draw nothing useful, so
        // the value itself is checked as well.
        EXPECT_GT(chosen.floatValue(), 0);
        EXPECT_EQ((settings.*read)(), chosen.floatValue());
    };
}

// Each choice the lock screen knows, and none else.
ReadBack lockScreenDetails()
{
    return [](const CalendarSettings& settings, const PlistValue& chosen) {
        using Details = dayvane::LockScreenDetails;
        // Looked up with find(), so a text outside the four is noticed as such. The ASSERT on the
        // result stops before the end iterator is dereferenced.
        static const std::map<std::string, Details> known = {{"all", Details::All},
                                                             {"privateBusy", Details::PrivateBusy},
                                                             {"privateHidden", Details::PrivateHidden},
                                                             {"allBusy", Details::AllBusy}};
        ASSERT_TRUE(chosen.text());
        auto choice = known.find(*chosen.text());
        ASSERT_NE(choice, known.end());
        EXPECT_EQ(settings.lockScreenDetails(), choice->second);
    };
}

// Every key a control of the resources writes. The pane code writes the
// others ("showDots", "visibleCalendars", "welcomeShown").
const std::map<std::string, KeyRule>& keyRules()
{
    namespace Keys = dayvane::PreferenceKeys;
    using S = CalendarSettings;
    // Built on the first call and then kept, so iterators into it stay valid. The table works both
    // ways: a control whose key is missing here fails, and so does an entry no control uses. Each
    // background colour has two keys for one getter: the colour key gives red, green and blue, the
    // transparency key gives the alpha. The colour rules therefore expect 0.5, the alpha used when
    // no transparency is stored.
    static const std::map<std::string, KeyRule> rules = {
        {std::string(Keys::maxEntriesDisplayed), {Kind::Integer, integer(&S::maxEntriesDisplayed)}},
        {std::string(Keys::maxTimeInterval), {Kind::Real, real(&S::maxTimeInterval)}},
        {std::string(Keys::intervalStarts), {Kind::Integer, unsignedInteger(&S::intervalStarts)}},
        {std::string(Keys::showCurrentEvent), {Kind::Boolean, boolean(&S::showCurrentEvent)}},
        {std::string(Keys::showSeparators), {Kind::Boolean, boolean(&S::showSeparators)}},
        {std::string(Keys::showLocations), {Kind::Boolean, boolean(&S::showLocations)}},
        {std::string(Keys::lockScreenDetails), {Kind::Text, lockScreenDetails()}},
        {std::string(Keys::headerBackgroundColor), {Kind::Text, colour(&S::headerBackgroundColor, 0.5)}},
        {std::string(Keys::headerBackgroundTransparency), {Kind::Real, transparency(&S::headerBackgroundColor)}},
        {std::string(Keys::headerTextColor), {Kind::Text, colour(&S::headerTextColor)}},
        {std::string(Keys::headerCurrentColor), {Kind::Text, colour(&S::headerCurrentColor)}},
        {std::string(Keys::headerFont), {Kind::Text, font(&S::headerFont)}},
        {std::string(Keys::headerFontSize), {Kind::Real, fontSize(&S::headerFontSize)}},
        {std::string(Keys::entryBackgroundColor), {Kind::Text, colour(&S::entryBackgroundColor, 0.5)}},
        {std::string(Keys::entryBackgroundTransparency), {Kind::Real, transparency(&S::entryBackgroundColor)}},
        {std::string(Keys::titleTextColor), {Kind::Text, colour(&S::titleTextColor)}},
        {std::string(Keys::titleCurrentColor), {Kind::Text, colour(&S::titleCurrentColor)}},
        {std::string(Keys::titleFont), {Kind::Text, font(&S::titleFont)}},
        {std::string(Keys::titleFontSize), {Kind::Real, fontSize(&S::titleFontSize)}},
        {std::string(Keys::locationTextColor), {Kind::Text, colour(&S::locationTextColor)}},
        {std::string(Keys::locationCurrentColor), {Kind::Text, colour(&S::locationCurrentColor)}},
        {std::string(Keys::locationFont), {Kind::Text, font(&S::locationFont)}},
        {std::string(Keys::locationFontSize), {Kind::Real, fontSize(&S::locationFontSize)}},
        {std::string(Keys::timeTextColor), {Kind::Text, colour(&S::timeTextColor)}},
        {std::string(Keys::timeCurrentColor), {Kind::Text, colour(&S::timeCurrentColor)}},
        {std::string(Keys::timeFont), {Kind::Text, font(&S::timeFont)}},
        {std::string(Keys::timeFontSize), {Kind::Real, fontSize(&S::timeFontSize)}},
        {std::string(Keys::separatorColor), {Kind::Text, colour(&S::separatorColor)}},
    };
    return rules;
}

// Null when the property is missing or is no text. The pointer leads into the row's own property,
// so use it only while the row is alive and that property unchanged.
const std::string* textOf(const PSSpecifier& row, const char* property)
{
    return row.propertyForKey(property).text();
}

// Reads the resource files through the host's own reader without opening the panes on screen. A
// plain PSListController serves as the target of the rows and, in the first test, as the way into
// the preferences file.
class SpecifierResourcesTest : public testing::Test {
protected:
    // The resource's rows as the settings host reads them; each row the
    // file holds must come through.
    PSSpecifierArray load(const std::string& name, const char* paneClass)
    {
        std::string path = std::string(SettingsPaneDevice::kBundlePath) + "/" + name + ".plist";
        // The file is read a second time as a bare property list, because the loaded rows alone
        // cannot tell how many the file has. A row the reader drops makes the two counts differ.
        std::optional<PlistValue> file = PropertyListFile::propertyListWithContentsOfFile(path);
        EXPECT_TRUE(file);
        PSSpecifierResource::Loaded loaded = PSSpecifierResource::specifiersFromFile(
            path, name, paneClass ? objc_getClass(paneClass) : nullptr, std::weak_ptr<PSListController>(pane));
        // If the file cannot be read, items stays null and the count expected is 0; the failure
        // has then been reported by the check on file.
        const NSArray* items = file ? file->objectForKey("items").array() : nullptr;
        EXPECT_EQ(loaded.specifiers.size(), items ? items->size() : 0u) << name << ": rows were left out";
        return loaded.specifiers;
    }

    // What a user can pick on the row.
    static NSArray choicesOf(const PSSpecifier& row)
    {
        // Values given in the resource come first, whatever the cell type. The cases below are for
        // controls whose choices follow from their kind.
        if (!row.values().empty())
            return row.values();
        switch (row.cellType()) {
        case PSSwitchCell: return {true, false};
        case PSSliderCell: {
            const PlistValue& min = row.propertyForKey("min");
            const PlistValue& max = row.propertyForKey("max");
            // Both ends and the middle, so 0.0 and 1.0 give 0.5 as third choice. The middle is
            // computed as a double, while the ends keep the kind written in the file, which the
            // caller checks.
            return {min, max, (min.doubleValue() + max.doubleValue()) / 2};
        }
        case PSLinkCell: return {"Courier", row.propertyForKey("default")};  // what the font list stores
        // Other cells offer nothing to pick; a row of that sort with a key then fails the caller's
        // check for choices.
        default: return {};
        }
    }

    // Declared before the pane, which is made on the device that stands ready by then and is
    // destroyed before it.
    SettingsPaneDevice device;
    std::shared_ptr<PSListController> pane = SettingsPaneDevice::makePane(PSListController::className);
};

TEST_F(SpecifierResourcesTest, EveryControlStoresWhatTheLockScreenReadsAsChosen)
{
    // Collects keys over both resources, so a key bound once in each file is found as well as one
    // bound twice in the same file.
    std::set<std::string> bound;
    for (const auto& [resource, paneClass] :
         std::vector<std::pair<std::string, const char*>>{{"Dayvane", "DayvaneSettings"}, {"Appearance", nullptr}}) {
        for (const std::shared_ptr<PSSpecifier>& row : load(resource, paneClass)) {
            // Groups, buttons and other rows that bind no key have nothing to store and are passed
            // over.
            const std::string* key = textOf(*row, "key");
            if (!key)
                continue;
            SCOPED_TRACE(resource + ": " + *key);
            // A row without the property compares as empty text and fails here, where following
            // the null pointer would crash.
            EXPECT_EQ(textOf(*row, "defaults") ? *textOf(*row, "defaults") : "", "com.brindlework.Dayvane");
            auto rule = keyRules().find(*key);
            // The checks that follow all need the rule, so a key without one ends the test here.
            ASSERT_NE(rule, keyRules().end()) << "no control should write this key";
            EXPECT_TRUE(bound.insert(*key).second) << "two controls write the key";

            // The value shown before anything is stored is the lock screen's own default.
            const PlistValue& shownByDefault = row->propertyForKey("default");
            EXPECT_EQ(shownByDefault.kind(), rule->second.kind);
            // With two empty dictionaries nothing is stored, so the getter gives its built-in
            // default. A default changed in the resource alone, or in the code alone, fails at
            // this point, where the user would see one value and the lock screen use another.
            rule->second.readsBack(CalendarSettings(NSDictionary{}, NSDictionary{}), shownByDefault);

            // A list row may stand in the resource without values, and choicesOf() would then
            // return nothing and end the test below. The three integers take their place, so the
            // row's key is still tested.
            NSArray choices =
                row->cellType() == PSLinkListCell && row->values().empty() ? NSArray{16, 256, 8} : choicesOf(*row);
            // Also makes front() and back() further down valid.
            ASSERT_FALSE(choices.empty());
            for (const PlistValue& chosen : choices) {
                SCOPED_TRACE(chosen.description());
                EXPECT_EQ(chosen.kind(), rule->second.kind);
                // The settings hold this one key and nothing else, so no other stored value can
                // influence the result.
                rule->second.readsBack(CalendarSettings({{*key, chosen}}, {}), chosen);
            }
            // Through the host's binding into the file and back, for the
            // first and the last choice (each write waits for the disk).
            for (const PlistValue& chosen : {choices.front(), choices.back()}) {
                SCOPED_TRACE("stored: " + chosen.description());
                // The file is not cleared between rows, so each write adds to what earlier rows
                // stored and the last choice stays. For a slider that is its middle value. The
                // check afterwards therefore also sees the key among others.
                pane->setPreferenceValue(chosen, row);
                std::optional<NSDictionary> stored = device.preferences();
                ASSERT_TRUE(stored);
                EXPECT_EQ(objectForKey(*stored, *key), chosen);
                // Settings made without dictionaries read the preferences file of the device, so
                // this closes the circle from control to file to lock screen.
                rule->second.readsBack(CalendarSettings(), chosen);
            }
        }
    }
    // A key gets into bound only after its rule was found, so equal sizes mean that each rule has
    // met its control. An entry without a control makes bound the smaller one.
    EXPECT_EQ(bound.size(), keyRules().size()) << "a key has no control";
}

TEST_F(SpecifierResourcesTest, EachRowStandsWhereThePanesLookForIt)
{
    PSSpecifierArray root = load("Dayvane", "DayvaneSettings");
    PSSpecifierArray appearance = load("Appearance", nullptr);

    // Identifiers are compared exactly; null when no row has this one.
    auto find = [](const PSSpecifierArray& rows, const std::string& identifier) -> std::shared_ptr<PSSpecifier> {
        for (const auto& row : rows) {
            if (row->identifier() == identifier)
                return row;
        }
        return nullptr;
    };
    // Counts from 0. A row not in the list gives rows.size(), one past the last index, because
    // std::find then returns the end.
    auto position = [](const PSSpecifierArray& rows, const std::shared_ptr<PSSpecifier>& row) {
        return std::find(rows.begin(), rows.end(), row) - rows.begin();
    };
    // Every row names its identifier; a control is named after its key unless
    // a pane knows it by another name.
    const std::map<std::string, std::string> namedByPanes = {{"showSeparators", "DateSeparators"},
                                                             {"separatorColor", "SeparatorColor"},
                                                             {"maxTimeInterval", "Max Interval"},
                                                             {"intervalStarts", "IntervalStarts"},
                                                             {"showLocations", "Locations"}};
    for (const PSSpecifierArray* rows : {&root, &appearance}) {
        // Begins anew for each resource: an identifier must be unique within its own pane, but
        // both panes may use the same one.
        std::set<std::string> identifiers;
        for (const auto& row : *rows) {
            ASSERT_TRUE(textOf(*row, "id")) << row->name().value_or("(no name)");
            EXPECT_TRUE(identifiers.insert(row->identifier()).second) << row->identifier();
            if (const std::string* key = textOf(*row, "key")) {
                auto named = namedByPanes.find(*key);
                // So the row with key "separatorColor" must be called "SeparatorColor", while the
                // one with key "titleFont", absent from the map, must be called "titleFont". A
                // renamed row shows up here before a pane looks for it in vain.
                EXPECT_EQ(row->identifier(), named == namedByPanes.end() ? *key : named->second);
            }
        }
    }

    // The root pane's rows and the operations bound to them.
    const struct {
        std::string identifier;
        PSCellType cell;
        // Method names as Objective-C writes them, with a colon for each argument:
        // "showSeparators:specifier:" takes two. Empty text means the row must bind nothing there,
        // so a binding added by mistake fails too.
        std::string setter, getter, action, detail;
    } rootRows[] = {
        {"DateSeparators", PSSwitchCell, "showSeparators:specifier:", "", "", ""},
        {"SeparatorColor", PSLinkListCell, "", "", "", ""},
        {"Max Interval", PSLinkListCell, "setMaxInterval:specifier:", "", "", ""},
        {"IntervalStarts", PSLinkListCell, "", "", "", ""},
        {"Calendars", PSLinkCell, "", "calendarsValue:", "", "CalendarController"},
        {"Appearance", PSLinkCell, "", "", "", "AppearanceController"},
        {"Donate", PSButtonCell, "", "", "donateClicked:", ""},
        {"version", PSGroupCell, "", "", "", ""},
    };
    // The table lists the rows that matter by name; further rows in the resource and their order
    // are not checked by this loop.
    for (const auto& expected : rootRows) {
        SCOPED_TRACE(expected.identifier);
        std::shared_ptr<PSSpecifier> row = find(root, expected.identifier);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->cellType(), expected.cell);
        EXPECT_EQ(row->setter(), expected.setter);
        EXPECT_EQ(row->getter(), expected.getter);
        EXPECT_EQ(row->action(), expected.action);
        EXPECT_EQ(row->detailControllerClass(), expected.detail);
    }
    // The colour has to follow its switch directly: with the switch at 3 it must be at 4. A row
    // put between them fails here.
    EXPECT_EQ(position(root, find(root, "SeparatorColor")), position(root, find(root, "DateSeparators")) + 1);
    EXPECT_EQ(find(root, "DateSeparators")->propertyForKey("default"), PlistValue(true));
    // From a day to a year, and no limit.
    NSArray intervals = find(root, "Max Interval")->values();
    ASSERT_FALSE(intervals.empty());
    // In seconds: 86400 is 24 * 3600, a day, and 31536000 is 365 * 86400, a year. The year is
    // second to last because -1, which stands for no limit, closes the list.
    EXPECT_EQ(intervals.front(), PlistValue(86400.0));
    EXPECT_EQ(intervals[intervals.size() - 2], PlistValue(31536000.0));
    EXPECT_EQ(intervals.back(), PlistValue(-1.0));
    EXPECT_EQ(find(root, "Max Interval")->titleDictionary()->titleForValue(-1), "Unlimited");

    // The appearance pane: its location group starts with the switch, then
    // the location rows; only the colours of events in progress are named
    // "Current Color"; fonts open the font list.
    std::shared_ptr<PSSpecifier> group = find(appearance, "Location Appearance");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->cellType(), PSGroupCell);
    std::ptrdiff_t at = position(appearance, group);
    // The group must not be the last row, as the next line reads the one behind it.
    ASSERT_LT(at + 1, static_cast<std::ptrdiff_t>(appearance.size()));
    std::shared_ptr<PSSpecifier> locations = appearance[static_cast<std::size_t>(at + 1)];
    EXPECT_EQ(locations->identifier(), "Locations");
    EXPECT_EQ(locations->cellType(), PSSwitchCell);
    EXPECT_EQ(locations->setter(), "showLocations:specifier:");
    EXPECT_EQ(locations->propertyForKey("default"), PlistValue(true));
    std::set<std::string> locationRows;
    // Skips the group and its switch, then collects rows up to the next group or the end of the
    // list. With the group at 4, it begins at 6.
    for (auto row = appearance.begin() + at + 2; row != appearance.end() && (*row)->cellType() != PSGroupCell; ++row)
        locationRows.insert((*row)->identifier());
    // Compared as sets, so the order of the four rows is free, but a missing or an additional one
    // fails.
    EXPECT_EQ(locationRows,
              (std::set<std::string>{"locationTextColor", "locationCurrentColor", "locationFont", "locationFontSize"}));

    std::set<std::string> currentColours;
    for (const auto& row : appearance) {
        // A row without a label has no name, so that is tested before it is followed. Matching the
        // beginning alone allows further text behind "Current Color".
        if (row->name() && NSString::hasPrefix(*row->name(), "Current Color"))
            currentColours.insert(row->identifier());
        if (row->detailControllerClass() == "FontListController") {
            SCOPED_TRACE(row->identifier());
            EXPECT_EQ(row->cellType(), PSLinkCell);
            EXPECT_EQ(row->getter(), "fontName:");
        }
    }
    // headerCurrentColor is absent on purpose of the comparison: its label must not begin with
    // these words, although its key speaks of a current colour too.
    EXPECT_EQ(currentColours, (std::set<std::string>{"titleCurrentColor", "locationCurrentColor", "timeCurrentColor"}));
    // The loop above checks rows that open the font list but would pass if there were none. This
    // one makes sure that the four font rows are among them.
    for (const char* fontKey : {"headerFont", "titleFont", "locationFont", "timeFont"})
        EXPECT_EQ(find(appearance, fontKey)->detailControllerClass(), "FontListController") << fontKey;
}

}  // namespace

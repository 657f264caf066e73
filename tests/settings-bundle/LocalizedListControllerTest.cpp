/*
 * Runs a LocalizedListController over a small bundle written for the test, in a German locale. The
 * fixture mounts the bundle in a temporary device root and binds a class registered here to it;
 * openPanel() then makes a pane whose specifiers() loads Panel.plist and translates the rows
 * through Localizable.strings. The tests follow names, list titles and the version footer through
 * that path, and check that loading happens once per pane and that translation changes the given
 * array itself.
 */
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSBundle.h>
#include <foundation/NSLocale.h>
#include <foundation/PlistValue.h>
#include <preferences/PSListController.h>
#include <preferences/PSSpecifier.h>
#include <runtime/ObjcClassRegistrar.h>

#include "settings-bundle/LocalizedListController.h"
#include "support/TemporaryDirectory.h"

namespace {

using dayvane::LocalizedListController;

// A class name of its own lets the fixture bind a test bundle to it without changing the bundle of
// LocalizedListController.
constexpr const char* kPaneClass = "TranslatedTestPane";

// At namespace scope, so the class is registered before main() and can be found by name in each
// test. The factory makes plain LocalizedListController objects: the new class adds a name, no
// behaviour.
const ObjcClassRegistrar paneRegistrar(kPaneClass, LocalizedListController::className, [](ObjcClass& cls) {
    PSListController::addFactory<LocalizedListController>(cls);
});

// Holds one row for each case: "version" and "Version" differ in the first letter alone,
// "Untranslated" and "Not Here" have no German entry, and the list pairs validValues with
// validTitles by position, so 256 belongs to "This Week".
constexpr const char* kResource = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>title</key><string>Panel Title</string>
  <key>items</key><array>
    <dict><key>cell</key><string>PSGroupCell</string><key>id</key><string>version</string></dict>
    <dict><key>cell</key><string>PSLinkCell</string><key>id</key><string>Calendars</string><key>label</key><string>Calendars</string></dict>
    <dict><key>cell</key><string>PSStaticTextCell</string><key>id</key><string>Untranslated</string><key>label</key><string>Untranslated</string></dict>
    <dict><key>cell</key><string>PSStaticTextCell</string><key>id</key><string>Twice</string><key>label</key><string>Twice</string></dict>
    <dict><key>cell</key><string>PSLinkListCell</string><key>id</key><string>Starts</string>
      <key>key</key><string>intervalStarts</string><key>defaults</key><string>com.brindlework.Dayvane</string>
      <key>validValues</key><array><integer>16</integer><integer>256</integer><integer>8</integer></array>
      <key>validTitles</key><array><string>Today</string><string>This Week</string><string>Not Here</string></array>
    </dict>
    <dict><key>cell</key><string>PSGroupCell</string><key>id</key><string>Version</string></dict>
  </array>
</dict></plist>
)";

// "Twice" leads to "Once", which has an entry too. A row translated two times would therefore read
// "Twice, so translated again", while one pass leaves "Once".
constexpr const char* kGermanStrings = R"("Calendars" = "Kalender";
"Today" = "Heute";
"This Week" = "Diese Woche";
"Panel Title" = "Tafel";
"Twice" = "Once";
"Once" = "Twice, so translated again";
)";

// A bundle of its own for each test: bundles are kept per path.
class LocalizedListControllerTest : public testing::Test {
protected:
    LocalizedListControllerTest()
    {
        // Static because gtest builds a new fixture object for each test: the count goes on across
        // them and gives Translated0, Translated1 and so on.
        static std::atomic<int> made{0};
        bundlePath = "/Library/PreferenceBundles/Translated" + std::to_string(made++) + ".bundle";
        bundleFolder.write("Panel.plist", kResource);
        bundleFolder.write("de.lproj/Localizable.strings", kGermanStrings);
        // Must come before bundleWithPath(): the path is one on the device and leads to the
        // temporary folder only once that is mounted there.
        DeviceRoot::mount(bundlePath, bundleFolder.path());
        NSBundle::setBundleForClass(kPaneClass, NSBundle::bundleWithPath(bundlePath));
    }

    // Follows the host's order: make the pane by class name, init it, then hand it the specifier
    // that would have opened it. The specifier's name "Panel" matches Panel.plist. No rows are
    // asked for yet; the first specifiers() call does that.
    std::shared_ptr<PSListController> openPanel() const
    {
        std::shared_ptr<PSListController> pane = PSListController::controllerOfClassNamed(kPaneClass);
        pane->init();
        pane->setSpecifier(PSSpecifier::preferenceSpecifierNamed("Panel", {}, "", "", kPaneClass, PSLinkCell));
        return pane;
    }

    // First row with exactly this identifier, letter case included, or null. Since it asks for
    // specifiers(), it also loads and translates the rows of a pane not used before.
    static std::shared_ptr<PSSpecifier> row(PSListController& pane, const std::string& identifier)
    {
        for (const std::shared_ptr<PSSpecifier>& specifier : pane.specifiers()) {
            if (specifier->identifier() == identifier)
                return specifier;
        }
        return nullptr;
    }

    // The order of the members matters: the guard needs the path of root, and as destruction runs
    // backwards it gives the device root back before the folder is deleted.
    TemporaryDirectory root;
    DeviceRootGuard rootGuard{root.path()};
    TemporaryDirectory bundleFolder;
    std::string bundlePath;
    CurrentLocaleGuard german{"de_DE"};
};

TEST_F(LocalizedListControllerTest, NamesAndListTitlesShowTheirTranslationsAndListsKeepTheirValues)
{
    std::shared_ptr<PSListController> pane = openPanel();
    ASSERT_EQ(pane->specifiers().size(), 6u);
    EXPECT_EQ(row(*pane, "Calendars")->name(), "Kalender");
    EXPECT_EQ(row(*pane, "Untranslated")->name(), "Untranslated");
    // A group without a label has no name at all, nullopt and not an empty text, and translating
    // must leave it so.
    EXPECT_EQ(row(*pane, "version")->name(), std::nullopt);

    std::shared_ptr<PSSpecifier> starts = row(*pane, "Starts");
    // Titles change with the language but the values are what gets stored, so they must stay 16,
    // 256 and 8 in this order. Value 16 then shows "Heute".
    EXPECT_EQ(starts->values(), (NSArray{16, 256, 8}));
    ASSERT_TRUE(starts->titleDictionary());
    EXPECT_EQ(starts->titleDictionary()->titleForValue(16), "Heute");
    EXPECT_EQ(starts->titleDictionary()->titleForValue(256), "Diese Woche");
    EXPECT_EQ(starts->titleDictionary()->titleForValue(8), "Not Here");
    // The title without a translation keeps its entry as well: three values, three titles.
    EXPECT_EQ(starts->titleDictionary()->entries().size(), 3u);

    EXPECT_EQ(pane->title(), "Tafel");
    EXPECT_FALSE(pane->canBeShownFromSuspendedState());
}

TEST_F(LocalizedListControllerTest, OnlyTheRowVersionGetsTheFooterAndInEveryLanguage)
{
    for (const char* locale : {"de_DE", "en_US", "fr_FR"}) {
        SCOPED_TRACE(locale);
        // Takes the place of the fixture's German until the end of the round. The bundle has
        // strings for German alone, so the other two rounds show that the footer does not depend
        // on a translation. Each round opens a new pane because rows are translated when they are
        // loaded.
        CurrentLocaleGuard language(locale);
        std::shared_ptr<PSListController> pane = openPanel();
        EXPECT_EQ(row(*pane, "version")->propertyForKey("footerText"), PlistValue("Dayvane Version 3.0.2"));
        EXPECT_TRUE(row(*pane, "Version")->propertyForKey("footerText").isNone());
    }
}

TEST_F(LocalizedListControllerTest, TheRowsAreLoadedAndTranslatedOncePerPane)
{
    std::shared_ptr<PSListController> pane = openPanel();
    // Keeps the address of the pane's own array, and the next line copies the row pointers. The
    // address alone would not show a reload into the same array; the copied pointers do, because a
    // reload makes new rows.
    const PSSpecifierArray* first = &pane->specifiers();
    std::vector<std::shared_ptr<PSSpecifier>> rows = *first;
    EXPECT_EQ(&pane->specifiers(), first);
    EXPECT_EQ(pane->specifiers(), rows);
    EXPECT_EQ(row(*pane, "Twice")->name(), "Once");

    // A new pane loads afresh.
    EXPECT_NE(openPanel()->specifiers().front(), rows.front());
}

TEST_F(LocalizedListControllerTest, TranslatingHandsBackTheSameArrayChangedInPlace)
{
    std::shared_ptr<PSListController> pane = openPanel();
    auto* localized = dynamic_cast<LocalizedListController*>(pane.get());
    ASSERT_TRUE(localized);
    // Rows made by hand, with no resource behind them, so the method is tested apart from loading.
    // The second becomes the version row by its identifier alone.
    PSSpecifierArray rows = {PSSpecifier::groupSpecifierWithName("Today"), PSSpecifier::emptyGroupSpecifier()};
    rows[1]->setIdentifier("version");
    PSSpecifierArray& result = localized->localizedSpecifiersForSpecifiers(rows);
    // Compares addresses: the result must be the caller's array and no copy, so the checks on rows
    // below see the changes.
    EXPECT_EQ(&result, &rows);
    EXPECT_EQ(rows[0]->name(), "Heute");
    EXPECT_EQ(rows[1]->propertyForKey("footerText"), PlistValue("Dayvane Version 3.0.2"));
}

}  // namespace

/*
 * Checks bundles: folders on the device that offer a manifest, resources and localised strings.
 * The fixture writes one bundle with a manifest and one framework folder without, under a
 * temporary device root. Lookups go through the language folders of the current locale, then
 * English, then the bundle's top level, and a string that is found nowhere falls back to the
 * caller's value or to the key. Bundles are shared per path and string tables are read once, so
 * the tests also check that a new device root does not get the old bundles.
 */
#include <string>

#include <gtest/gtest.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSBundle.h>
#include <foundation/NSLocale.h>
#include <foundation/NSLog.h>

#include "support/TemporaryDirectory.h"

namespace {

const std::string kBundle = "/System/Library/SpringBoard/Dayvane.bundle";

const char* const kInfoPlist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\"><dict>\n"
                               "<key>CFBundleExecutable</key><string>Dayvane</string>\n"
                               "<key>NSPrincipalClass</key><string>DayvaneController</string>\n"
                               "</dict></plist>\n";

class NSBundleTest : public testing::Test {
protected:
    void SetUp() override
    {
        device.write("System/Library/SpringBoard/Dayvane.bundle/Info.plist", kInfoPlist);
        device.write("System/Library/SpringBoard/Dayvane.bundle/dot.png", "png");
        // Which dot.png a lookup returns shows the language chosen: only German has a version of
        // its own.
        device.write("System/Library/SpringBoard/Dayvane.bundle/de.lproj/dot.png", "german png");
        device.write("System/Library/SpringBoard/Dayvane.bundle/English.lproj/Only.txt", "english");
        // "Top" stands in this table alone and "English only" just in the one for en, so each step
        // of the search has a key that only it can answer.
        device.write("System/Library/SpringBoard/Dayvane.bundle/Localizable.strings",
                     "\"No Calendar Entries\" = \"No Calendar Entries\";\n\"Top\" = \"top folder\";\n");
        device.write("System/Library/SpringBoard/Dayvane.bundle/de.lproj/Localizable.strings",
                     "\"No Calendar Entries\" = \"Keine Kalendereinträge\";\n");
        device.write("System/Library/SpringBoard/Dayvane.bundle/en.lproj/Localizable.strings",
                     "\"No Calendar Entries\" = \"No calendar entries\";\n\"English only\" = \"in English\";\n");
        device.write("System/Library/Frameworks/EventKitUI.framework/en.lproj/General.strings",
                     "\"ALL_DAY\" = \"all-day\";\n");
        // The second line is malformed on purpose, between two good ones.
        device.write("System/Library/Frameworks/EventKitUI.framework/de.lproj/General.strings",
                     "\"ALL_DAY\" = \"ganztägig\";\nbroken line\n\"Other\" = \"x\";\n");
    }

    TemporaryDirectory device;
    // Built after device, whose path it needs, and destroyed before it.
    DeviceRootGuard guard{device.path()};
};

TEST_F(NSBundleTest, ABundleIsAFolderWithItsManifest)
{
    // The trailing slash is dropped, so both spellings give the same path and the same shared
    // bundle.
    const auto bundle = NSBundle::bundleWithPath(kBundle + "/");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundlePath(), kBundle);
    EXPECT_EQ(bundle->principalClassName(), "DayvaneController");
    // A device path joined from the bundle's path and CFBundleExecutable. No such file was
    // written, so the answer does not depend on its existence.
    EXPECT_EQ(bundle->executablePath(), kBundle + "/Dayvane");
    EXPECT_EQ(NSBundle::bundleWithPath(kBundle), bundle);  // shared per path

    EXPECT_EQ(NSBundle::bundleWithPath("/System/Library/Missing.bundle"), nullptr);
    EXPECT_EQ(NSBundle::bundleWithPath(kBundle + "/Info.plist"), nullptr);  // a file is no bundle

    // A folder without a manifest is still a bundle of resources.
    const auto framework = NSBundle::bundleWithPath("/System/Library/Frameworks/EventKitUI.framework");
    ASSERT_TRUE(framework);
    EXPECT_EQ(framework->principalClassName(), std::nullopt);
    EXPECT_EQ(framework->executablePath(), std::nullopt);
}

TEST_F(NSBundleTest, ResourcesOfTheDeviceLanguageComeFirst)
{
    const auto bundle = NSBundle::bundleWithPath(kBundle);
    ASSERT_TRUE(bundle);
    {
        // The block ends this guard before the next one is made, so each locale stands alone.
        CurrentLocaleGuard locale("de_DE");
        EXPECT_EQ(bundle->pathForResource("dot", "png"), kBundle + "/de.lproj/dot.png");
        EXPECT_EQ(bundle->pathForResource("Only", "txt"), kBundle + "/English.lproj/Only.txt");  // then English
    }
    CurrentLocaleGuard locale("en_US");
    // English has no dot.png of its own, so the one at the top level is used and not the German
    // one.
    EXPECT_EQ(bundle->pathForResource("dot", "png"), kBundle + "/dot.png");
    EXPECT_EQ(bundle->pathForResource("dot.png", ""), kBundle + "/dot.png");
    EXPECT_EQ(bundle->pathForResource("missing", "png"), std::nullopt);
    // The path would lead back to a dot.png that exists, so it is the ".." that is refused and not
    // a missing file.
    EXPECT_EQ(bundle->pathForResource("../Dayvane.bundle/dot", "png"), std::nullopt);
    EXPECT_EQ(bundle->pathForResource("", ""), std::nullopt);
}

TEST_F(NSBundleTest, LocalizedStringsFollowTheLanguagesAndFallBack)
{
    const auto bundle = NSBundle::bundleWithPath(kBundle);
    ASSERT_TRUE(bundle);
    {
        CurrentLocaleGuard locale("de_DE");
        // An empty table name means Localizable, and an empty value means that the caller has no
        // fallback text.
        EXPECT_EQ(bundle->localizedStringForKey("No Calendar Entries", "", ""), "Keine Kalendereinträge");
        EXPECT_EQ(bundle->localizedStringForKey("English only", "", "Localizable"), "in English");  // next language
        // Neither the German nor the English table has this key, so the search ends at the top
        // level.
        EXPECT_EQ(bundle->localizedStringForKey("Top", "", ""), "top folder");
    }
    CurrentLocaleGuard locale("en_GB");
    // en_GB is served by en.lproj, whose "No calendar entries" is found before the differently
    // capitalised text at the top level.
    EXPECT_EQ(bundle->localizedStringForKey("No Calendar Entries", "", ""), "No calendar entries");
    EXPECT_EQ(bundle->localizedStringForKey("Untranslated", "Fallback", ""), "Fallback");
    EXPECT_EQ(bundle->localizedStringForKey("Untranslated", "", ""), "Untranslated");
    // The key does exist in Localizable, but a missing table does not send the search to another
    // one.
    EXPECT_EQ(bundle->localizedStringForKey("No Calendar Entries", "x", "NoSuchTable"), "x");
}

TEST_F(NSBundleTest, AMalformedTableIsPassedOverWithOneLogLine)
{
    const auto framework = NSBundle::bundleWithPath("/System/Library/Frameworks/EventKitUI.framework");
    ASSERT_TRUE(framework);
    CurrentLocaleGuard locale("de_DE");
    LogCapture log;
    EXPECT_EQ(framework->localizedStringForKey("ALL_DAY", "all-day", "General"), "ganztägig");
    EXPECT_EQ(framework->localizedStringForKey("Other", "fallback", "General"), "x");  // the line after still loads
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("de.lproj/General.strings: line 2"));
    // Tables are read once.
    EXPECT_EQ(framework->localizedStringForKey("ALL_DAY", "all-day", "General"), "ganztägig");
    // Still one line: reading the table again would have logged the broken line a second time.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(NSBundleTest, MainBundleAndBundlesOfClasses)
{
    NSBundle::setMainBundlePath("/System/Library/Frameworks/EventKitUI.framework");
    EXPECT_EQ(NSBundle::mainBundle()->bundlePath(), "/System/Library/Frameworks/EventKitUI.framework");
    const auto bundle = NSBundle::bundleWithPath(kBundle);
    NSBundle::setBundleForClass("DayvaneController", bundle);
    EXPECT_EQ(NSBundle::bundleForClass("DayvaneController"), bundle);
    // A class that was never registered belongs to the main bundle.
    EXPECT_EQ(NSBundle::bundleForClass("SBAwayView"), NSBundle::mainBundle());
    // These settings were made through static functions and not through the fixture's objects, so
    // they are put back by hand for the tests that follow.
    NSBundle::setBundleForClass("DayvaneController", nullptr);
    NSBundle::setMainBundlePath("");
    EXPECT_EQ(NSBundle::mainBundle()->bundlePath(), "/");
}

TEST_F(NSBundleTest, ANewDeviceRootGivesNewBundles)
{
    const auto first = NSBundle::bundleWithPath(kBundle);
    TemporaryDirectory other;
    DeviceRootGuard otherRoot(other.path());
    // The same path had a bundle a moment ago, but under the old root, so that bundle must not be
    // handed out here.
    EXPECT_EQ(NSBundle::bundleWithPath(kBundle), nullptr);
    other.write("System/Library/SpringBoard/Dayvane.bundle/Info.plist", "<plist><dict/></plist>");
    // The failed lookup just before must not be remembered, or the bundle written since would
    // never be found.
    const auto second = NSBundle::bundleWithPath(kBundle);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The new manifest is an empty dictionary; DayvaneController here would mean that the old one
    // was still in use.
    EXPECT_EQ(second->principalClassName(), std::nullopt);
}

}  // namespace

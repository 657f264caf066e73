/*
 * Checks how manifests in the loader's folder become entries and how the settings list presents
 * them. Each test gets a temporary device root, writes manifests into it and reads them back
 * through the loader. Captured log lines are part of the expected result: usable and unrelated
 * files stay silent, while a rejected manifest must be explained.
 */
#include <gtest/gtest.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>
#include <preferences/PSRootController.h>
#include <preferences/PSSettingsListController.h>
#include <preferences/PreferenceLoaderEntry.h>

#include "support/TemporaryDirectory.h"

namespace {

class PreferenceLoaderEntryTest : public testing::Test {
protected:
    void manifest(const std::string& file, const PlistValue& content) const
    {
        // An existing folder is no error here, so a test can call this once per manifest.
        std::filesystem::create_directories(device.path() / "Library/PreferenceLoader/Preferences");
        ASSERT_TRUE(PropertyListFile::writeToFile(
            content, std::string(PreferenceLoaderEntry::manifestFolder) + "/" + file, true));
    }
    static NSDictionary entry(NSDictionary fields) { return {{"entry", std::move(fields)}}; }

    TemporaryDirectory device;
    // Declared after the directory because its initializer reads device.path(); members are
    // destroyed in reverse, so the guard also goes first.
    DeviceRootGuard rootGuard{device.path()};
};

TEST_F(PreferenceLoaderEntryTest, ListsTheUsableManifestsInTheOrderOfTheirNames)
{
    // Written in reverse, so that the order of creation cannot pass for the order of names.
    manifest("b.plist", entry({{"bundle", "Second"}, {"label", "Second"}}));
    manifest("a.plist", entry({{"bundle", "First"},
                               {"label", "First Label"},
                               {"icon", "icon.png"},
                               {"cell", "PSLinkCell"},
                               {"isController", true}}));
    // The content is valid and only the extension differs, so it must be the file name that
    // excludes it, without a log line.
    manifest("notes.txt", entry({{"bundle", "Ignored"}, {"label", "Ignored"}}));
    LogCapture log;
    std::vector<PreferenceLoaderEntry> entries = PreferenceLoaderEntry::entriesOnDevice();
    // Fatal, since the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].bundleName, "First");
    EXPECT_EQ(entries[0].label, "First Label");
    EXPECT_EQ(entries[0].icon, "icon.png");
    EXPECT_EQ(entries[0].bundlePath(), "/Library/PreferenceBundles/First.bundle");
    EXPECT_EQ(entries[1].label, "Second");
    EXPECT_EQ(entries[1].icon, std::nullopt);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PreferenceLoaderEntryTest, AManifestThatCannotBeUsedIsPassedOverWithOneLine)
{
    // Each row breaks one rule and gives a fragment of the message expected for it. The last has
    // an array as its root and shares the message of a dictionary without "entry".
    const struct {
        const char* what;
        PlistValue manifest;
        const char* logged;
    } cases[] = {
        {"no entry", NSDictionary{{"bundle", "X"}}, "has no \"entry\""},
        {"no label", entry({{"bundle", "X"}}), "names no \"bundle\" and \"label\""},
        {"bundle of another kind", entry({{"bundle", 5}, {"label", "X"}}), "names no \"bundle\""},
        {"bundle outside", entry({{"bundle", "../../evil"}, {"label", "X"}}), "is not a plain name"},
        {"icon outside", entry({{"bundle", "X"}, {"label", "X"}, {"icon", "../secret.png"}}), "names an icon"},
        {"another cell", entry({{"bundle", "X"}, {"label", "X"}, {"cell", "PSSwitchCell"}}), "a cell other than"},
        {"no pane", entry({{"bundle", "X"}, {"label", "X"}, {"isController", false}}), "holds no pane"},
        {"root of another kind", NSArray{1}, "has no \"entry\""},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so the count of one covers that case alone.
        LogCapture log;
        EXPECT_FALSE(PreferenceLoaderEntry::entryFromManifest(c.manifest, "m.plist")) << c.what;
        ASSERT_EQ(log.lines().size(), 1u) << c.what;
        EXPECT_NE(log.lines()[0].find(c.logged), std::string::npos) << c.what << ": " << log.lines()[0];
        EXPECT_NE(log.lines()[0].find("m.plist"), std::string::npos) << log.lines()[0];
    }

    // Written as raw text because the property list writer used by manifest() would not produce an
    // unclosed document.
    device.write("Library/PreferenceLoader/Preferences/broken.plist", "<plist><dict>");
    LogCapture log;
    EXPECT_TRUE(PreferenceLoaderEntry::entriesOnDevice().empty());
    EXPECT_EQ(log.lines().size(), 2u) << "the reader's line and the passing over";
}

TEST_F(PreferenceLoaderEntryTest, TheSettingsListShowsEachEntryAndSaysWhyOneCannotOpen)
{
    // No bundle folder is made for this entry, so it can be listed but not opened.
    manifest("a.plist", entry({{"bundle", "Missing"}, {"label", "Missing"}}));
    auto root = std::make_shared<PSRootController>(CGSizeMake(320, 480));
    auto list = std::dynamic_pointer_cast<PSSettingsListController>(
        PSListController::controllerOfClassNamed(PSSettingsListController::className)->init());
    ASSERT_TRUE(list);
    root->pushController(list);
    EXPECT_EQ(list->title(), "Settings");
    std::shared_ptr<PSSpecifier> row = list->specifierForID("Missing");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->cellType(), PSLinkCell);

    // Failure comes back as a null pane with a text naming the bundle path, and nothing is pushed:
    // the stack still holds just the list.
    PSSettingsListController::Opened opened = list->openEntry(row);
    EXPECT_EQ(opened.pane, nullptr);
    EXPECT_NE(opened.error.find("/Library/PreferenceBundles/Missing.bundle"), std::string::npos) << opened.error;
    EXPECT_EQ(root->controllers().size(), 1u);
}

}  // namespace

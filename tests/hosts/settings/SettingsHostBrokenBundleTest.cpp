// A settings bundle with resources that cannot all be used: the Settings
// application logs each problem in one line and goes on, and the rows that
// can be used work.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SettingsHostDevice.h"

namespace {

void replaceFirst(std::string& text, const std::string& from, const std::string& to)
{
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The built bundle copied to the device as BrokenSettings.bundle, listed as
// the entry "Broken", its root resource with a row of an unknown kind and a
// row bound to a setter the pane lacks, its appearance resource no
// property list at all.
class SettingsHostBrokenBundleTest : public testing::Test {
protected:
    SettingsHostBrokenBundleTest()
    {
        std::filesystem::path bundle = device.root() / "Library/PreferenceBundles/BrokenSettings.bundle";
        std::filesystem::create_directories(bundle.parent_path());
        std::filesystem::copy(std::filesystem::path(DAYVANE_BINARY_DIR) / "bundles/DayvaneSettings.bundle", bundle,
                              std::filesystem::copy_options::recursive);
        std::string rows = readWholeFile(bundle / "Dayvane.plist");
        replaceFirst(rows, "<string>PSSwitchCell</string>", "<string>PSBogusCell</string>");
        replaceFirst(rows, "<string>showSeparators:specifier:</string>", "<string>noSuchSetter:specifier:</string>");
        files.write(bundle / "Dayvane.plist", rows);
        files.write(bundle / "Appearance.plist", "<plist><dict><key>items</key><array><dict>");
        files.write(device.root() / "Library/PreferenceLoader/Preferences/Broken.plist",
                    "<plist><dict><key>entry</key><dict><key>bundle</key><string>BrokenSettings</string>"
                    "<key>label</key><string>Broken</string></dict></dict></plist>");
        device.writeWelcomedPreferences();
    }

    SettingsHostDevice device;
    TemporaryDirectory files;  // writes at absolute paths only
};

TEST_F(SettingsHostBrokenBundleTest, LogsEachRowItCannotUseAndTheOtherRowsWork)
{
    HostRun run = device.run({"choose 'Max Interval' '1 Day'", "choose SeparatorColor Gray"}, {"--open", "Broken"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> bogus = run.messagesContaining("PSBogusCell");
    ASSERT_EQ(bogus.size(), 1u) << run.err;
    EXPECT_NE(bogus[0].find("\"Dayvane\" row 5 (\"showCurrentEvent\")"), std::string::npos) << bogus[0];
    std::vector<std::string> setter = run.messagesContaining("noSuchSetter:specifier:");
    ASSERT_EQ(setter.size(), 1u) << run.err;
    EXPECT_NE(setter[0].find("(\"DateSeparators\")"), std::string::npos) << setter[0];

    EXPECT_EQ(run.out.find("Current Events"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Date Separators"), std::string::npos) << run.out;
    EXPECT_EQ(storedValue(device.preferences(), "maxTimeInterval"), PlistValue(86400.0));
    EXPECT_EQ(storedValue(device.preferences(), "separatorColor"), PlistValue(std::string("128 128 128")));
}

TEST_F(SettingsHostBrokenBundleTest, APaneWhoseResourceIsNoPropertyListShowsNoRows)
{
    HostRun run = device.run({"tap Appearance"}, {"--open", "Broken"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.messagesContaining("Appearance").size(), 1u) << run.err;
    EXPECT_EQ(run.out, "Appearance (back: Dayvane)\n");

    HostRun back = device.run({"tap Appearance", "back", "set 'Current Events' off"});
    EXPECT_EQ(back.status, 0) << "the bundle's own entry is untouched: " << back.err;
}

}  // namespace

/*
 * Sets up a device folder for one test and runs the Settings application on it. Tests write a
 * preferences file if they need one, run steps, and then read the file back as a dictionary or as
 * raw bytes. The path of that file is kept in one place, relative to the device's root, so that
 * writing and reading meet at the same file.
 */
#include "SettingsHostDevice.h"

#include <foundation/PropertyListFile.h>

namespace {

constexpr const char* kPreferences = "User/Library/Preferences/com.brindlework.Dayvane.plist";

}  // namespace

SettingsHostDevice::SettingsHostDevice()
{
    // Makes the folder but not the file: until something writes it, the device has no preferences.
    std::filesystem::create_directories(root() / "User/Library/Preferences");
}

std::filesystem::path SettingsHostDevice::preferencesFile() const
{
    return root() / kPreferences;
}

void SettingsHostDevice::writePreferences(const std::string& dictionaryBody) const
{
    // The body goes in as it is, so it has to be complete key and value elements.
    folder_.write(kPreferences, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
                                    dictionaryBody + "</dict>\n</plist>\n");
}

void SettingsHostDevice::writeWelcomedPreferences(const std::string& moreBody) const
{
    // The extra entries follow the first one and must not repeat its key.
    writePreferences("<key>welcomeShown</key><string>3.0.2</string>\n" + moreBody);
}

std::optional<NSDictionary> SettingsHostDevice::preferences() const
{
    // From the bytes, so that it reads the same whatever device root this
    // process has set.
    std::string bytes = preferencesBytes();
    std::optional<PlistValue> value =
        bytes.empty() ? std::nullopt : PropertyListFile::propertyListFromBytes(bytes, preferencesFile().string());
    // A file that does not parse and one whose top value is no dictionary both give no
    // preferences.
    if (!value || !value->dictionary())
        return std::nullopt;
    return *value->dictionary();
}

std::string SettingsHostDevice::preferencesBytes() const
{
    // A missing file and an empty one look the same here; a test that must tell them apart checks
    // that the file exists.
    return std::filesystem::exists(preferencesFile()) ? readWholeFile(preferencesFile()) : std::string();
}

std::vector<std::string> SettingsHostDevice::arguments(const std::vector<std::string>& steps) const
{
    std::vector<std::string> arguments = {"--root", root().string(), "--timezone", "UTC", "--locale", "en_US"};
    // One --do for each step, in the order given, since later steps depend on the pane that
    // earlier ones opened.
    for (const std::string& step : steps) {
        arguments.push_back("--do");
        arguments.push_back(step);
    }
    return arguments;
}

HostRun SettingsHostDevice::run(const std::vector<std::string>& steps, const std::vector<std::string>& more) const
{
    std::vector<std::string> all = arguments(steps);
    // Extra options come after the steps on the command line.
    all.insert(all.end(), more.begin(), more.end());
    return runSettings(all);
}

PlistValue storedValue(const std::optional<NSDictionary>& preferences, const std::string& key)
{
    // No preferences at all gives an empty value, so a test's comparison fails instead of reading
    // through an empty optional.
    if (!preferences)
        return {};
    return objectForKey(*preferences, key);
}

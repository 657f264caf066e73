/*
 * Lays out a device root in a temporary folder: the constructor copies the sample's EventKitUI
 * bundle and makes the folders the writers fill later. The writers work below that same root,
 * which arguments() hands to the host.
 */
#include "LockScreenDevice.h"

namespace {

constexpr const char* kEventKitUI = "System/Library/Frameworks/EventKitUI.framework";

}  // namespace

LockScreenDevice::LockScreenDevice()
{
    std::filesystem::path sample = std::filesystem::path(DAYVANE_SOURCE_DIR) / "examples/device" / kEventKitUI;
    std::filesystem::create_directories(root() / kEventKitUI);
    // The folder exists by now, so the recursive copy puts the sample's contents straight into it.
    std::filesystem::copy(sample, root() / kEventKitUI, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root() / "User/Library/Calendars");
    std::filesystem::create_directories(root() / "User/Library/Preferences");
}

std::string LockScreenDevice::calendarText(const std::string& name, const std::vector<Event>& events)
{
    return iCalendarText(name, events, "#3A7BD5");
}

void LockScreenDevice::writeCalendar(const std::string& file, const std::string& name,
                                     const std::vector<Event>& events) const
{
    folder_.write("User/Library/Calendars/" + file, calendarText(name, events));
}

void LockScreenDevice::writePreferences(const std::string& dictionaryBody) const
{
    // The body goes in unescaped, so it must be well-formed <key> and value pairs that end with a
    // newline.
    folder_.write("User/Library/Preferences/com.brindlework.Dayvane.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + dictionaryBody +
                      "</dict>\n</plist>\n");
}

std::vector<std::string> LockScreenDevice::arguments(const std::string& at) const
{
    return {"--root", root().string(), "--timezone", "UTC", "--locale", "en_US", "--at", at};
}

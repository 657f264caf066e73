#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <foundation/PlistValue.h>

// A bundle: a folder (at a device path) with an Info.plist naming its
// principal class (NSPrincipalClass) and executable (CFBundleExecutable), and
// its resources, optionally in localized folders "xx.lproj". Bundles are
// shared and cached per path. Main thread only, but for the class map.
class NSBundle {
public:
    // None when the folder does not exist. A folder without Info.plist is
    // still a bundle of resources (as the platform's framework bundles are).
    static std::shared_ptr<NSBundle> bundleWithPath(std::string_view devicePath);
    // The host's own bundle; set by the host, else the device's "/".
    static std::shared_ptr<NSBundle> mainBundle();
    static void setMainBundlePath(std::string_view devicePath);

    // The bundle whose code defines the class; the main bundle for classes
    // of the host itself. The bundle loader records the classes it loads.
    static std::shared_ptr<NSBundle> bundleForClass(std::string_view className);
    static void setBundleForClass(std::string_view className, std::shared_ptr<NSBundle> bundle);

    const std::string& bundlePath() const { return path_; }
    const NSDictionary& infoDictionary() const { return info_; }
    std::optional<std::string> principalClassName() const;
    // The executable's device path, or none when Info.plist names none.
    std::optional<std::string> executablePath() const;

    // The device path of a resource, looking in the device's languages'
    // "xx.lproj" folders first, then the bundle's top folder; none when absent.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;

    // The text for `key` in the table (none or empty: "Localizable") of the
    // device's languages; `value` (or the key itself when `value` is empty)
    // when no table has it. Tables are read once and kept.
    std::string localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const;

    explicit NSBundle(const std::string& devicePath);

private:
    const std::map<std::string, std::string>& tableNamed(const std::string& table) const;

    std::string path_;
    NSDictionary info_;
    mutable std::mutex tablesMutex_;
    mutable std::map<std::string, std::map<std::string, std::string>> tables_;
};

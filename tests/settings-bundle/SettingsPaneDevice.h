#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLocale.h>
#include <foundation/PlistValue.h>

#include "support/PlistValuePrint.h"
#include "support/TemporaryDirectory.h"

class PSListController;
class PSSpecifier;
class UIAlertView;

// A device for the settings bundle's panes in this process: a temporary root
// with its preferences folder, the bundle's resources at their device path
// with the panes' classes found in them, one locale, and alerts and opened
// addresses kept for the test.
class SettingsPaneDevice {
public:
    static constexpr const char* kBundlePath = "/Library/PreferenceBundles/DayvaneSettings.bundle";

    explicit SettingsPaneDevice(std::string_view locale = "en_US");
    ~SettingsPaneDevice();
    SettingsPaneDevice(const SettingsPaneDevice&) = delete;
    SettingsPaneDevice& operator=(const SettingsPaneDevice&) = delete;

    const std::filesystem::path& root() const { return folder_.path(); }
    std::filesystem::path preferencesFile() const;
    void writePreferences(const NSDictionary& contents) const;
    // The file of a user who has already seen the welcome, holding `contents` besides.
    void writeWelcomedPreferences(NSDictionary contents) const;
    // None when there is no file or it is no dictionary.
    std::optional<NSDictionary> preferences() const;
    // The stored value of `key`; an empty value when it or the file is missing.
    PlistValue storedValue(const std::string& key) const;

    // A new pane of the class, made and init'ed as the host does.
    static std::shared_ptr<PSListController> makePane(std::string_view className);

    // The alerts shown since the last call, each taken away.
    std::vector<std::shared_ptr<UIAlertView>> takeAlerts();
    const std::vector<std::string>& openedURLs() const { return *opened_; }

private:
    TemporaryDirectory folder_;
    DeviceRootGuard rootGuard_;
    CurrentLocaleGuard localeGuard_;
    std::shared_ptr<std::vector<std::string>> opened_ = std::make_shared<std::vector<std::string>>();
};

// The identifiers of a pane's shown rows, in order.
std::vector<std::string> shownIdentifiers(PSListController& pane);

/*
 * Sets up a device for the settings panes inside the test process and takes it down again. The
 * constructor mounts the source tree's resources below a temporary root, binds the pane classes to
 * them and records opened addresses; the other methods read and write the preferences file under
 * that root. Alerts and the address handler belong to the whole process, so two devices alive at
 * once would disturb each other.
 */
#include "SettingsPaneDevice.h"

#include <foundation/NSBundle.h>
#include <foundation/PropertyListFile.h>
#include <preferences/PSListController.h>
#include <preferences/PSSpecifier.h>
#include <uikit/UIAlertView.h>
#include <uikit/UIApplication.h>

#include "shared/PreferencesFile.h"

namespace {

// A further pane class has to be named here too, or it is not bound to the mounted bundle.
constexpr const char* kPaneClasses[] = {"LocalizedListController", "DayvaneSettings", "CalendarController",
                                        "AppearanceController", "FontListController"};

void dismissAll()
{
    for (const std::shared_ptr<UIAlertView>& alert : UIAlertView::visibleAlerts())
        alert->tapButtonAtIndex(0);
}

}  // namespace

// folder_ is declared before both guards, so its path exists when rootGuard_ needs it.
SettingsPaneDevice::SettingsPaneDevice(std::string_view locale) : rootGuard_(folder_.path()), localeGuard_(locale)
{
    // Makes the folder but no file: until a test writes one, preferences() finds nothing.
    std::filesystem::create_directories(folder_.path() / "User/Library/Preferences");
    DeviceRoot::mount(kBundlePath, std::filesystem::path(DAYVANE_SOURCE_DIR) / "resources/DayvaneSettings");
    for (const char* name : kPaneClasses) {
        NSBundle::setBundleForClass(name, NSBundle::bundleWithPath(kBundlePath));
    }
    // Clears alerts an earlier test left open, which would otherwise turn up in the first
    // takeAlerts().
    dismissAll();
    // The handler shares ownership of the list, so it does not rely on this object. Returning true
    // reports the address as opened.
    UIApplication::sharedApplication().setURLHandler([opened = opened_](const std::string& url) {
        opened->push_back(url);
        return true;
    });
}

SettingsPaneDevice::~SettingsPaneDevice()
{
    dismissAll();
    UIApplication::sharedApplication().setURLHandler({});
}

std::filesystem::path SettingsPaneDevice::preferencesFile() const
{
    return folder_.path() / "User/Library/Preferences/com.brindlework.Dayvane.plist";
}

void SettingsPaneDevice::writePreferences(const NSDictionary& contents) const
{
    PropertyListFile::writeToFile(contents, dayvane::PreferencesFile::kPath, true);
}

void SettingsPaneDevice::writeWelcomedPreferences(NSDictionary contents) const
{
    // Set on the by-value copy, so the caller's dictionary stays as it was; a welcomeShown passed
    // in is overwritten.
    contents["welcomeShown"] = "3.0.2";
    writePreferences(contents);
}

std::optional<NSDictionary> SettingsPaneDevice::preferences() const
{
    return dayvane::PreferencesFile().read();
}

PlistValue SettingsPaneDevice::storedValue(const std::string& key) const
{
    std::optional<NSDictionary> contents = preferences();
    return contents ? objectForKey(*contents, key) : PlistValue();
}

std::shared_ptr<PSListController> SettingsPaneDevice::makePane(std::string_view className)
{
    std::shared_ptr<PSListController> pane = PSListController::controllerOfClassNamed(className);
    // An unknown class name gives null, which is passed on without init.
    return pane ? pane->init() : nullptr;
}

std::vector<std::shared_ptr<UIAlertView>> SettingsPaneDevice::takeAlerts()
{
    // Fetched before the dismissal ends their display; the shared pointers keep the alerts
    // readable afterwards.
    std::vector<std::shared_ptr<UIAlertView>> alerts = UIAlertView::visibleAlerts();
    dismissAll();
    return alerts;
}

std::vector<std::string> shownIdentifiers(PSListController& pane)
{
    std::vector<std::string> identifiers;
    for (const std::shared_ptr<PSSpecifier>& specifier : pane.specifiers())
        identifiers.push_back(specifier->identifier());
    return identifiers;
}

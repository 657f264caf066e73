#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SettingsOptions.h"

class PSRootController;
class UIAlertView;
class UIView;

// One run of the Settings application, as the device's settings host does
// it: sets up the device (root, zone, locale) with the settings bundle at
// its device path and its Settings entry installed, shows the Settings list
// of the entries it finds in the pane stack, opens the chosen entry (which
// loads its bundle and makes the principal class's pane with init), performs
// the steps, and shows the top pane as text, JSON or a picture. Alerts come
// in front of the screen; opened addresses are kept. A window host drives
// the same session through start() and perform(). Main thread only.
class SettingsSession {
public:
    explicit SettingsSession(SettingsOptions options);
    ~SettingsSession();
    SettingsSession(const SettingsSession&) = delete;
    SettingsSession& operator=(const SettingsSession&) = delete;

    // The process's exit status: 0; 2 for a device that cannot be set up as
    // asked, an entry the device does not have or a bad step (nothing is
    // printed); 1 for an entry that cannot
    // be opened, a step whose value could not be stored (the pane is
    // printed as stored) or an output that cannot be written. Each failure
    // writes one line to standard error. The steps before a failed one stay
    // done, and the line says so.
    int run();

    struct Failure {
        int status = 1;
        std::string message;
    };
    // The device, the pane stack and the opened entry; none when ready.
    std::optional<Failure> start();
    // One step; none when done, else status 2 for a step that cannot be
    // done or 1 for one whose value could not be stored, with the line
    // naming it.
    std::optional<Failure> perform(const SettingsStep& step);
    // Takes away the dimmed layers of alerts that a window host's touches dismissed.
    void dropDismissedAlertLayers();

    // The whole screen: the pane stack with the alerts in front.
    UIView& screen();
    PSRootController& rootController() { return *root_; }
    std::string text();
    const std::vector<std::string>& openedAddresses() const { return *opened_; }

    // Where the settings bundle and its Settings entry stand on the device.
    static constexpr const char* kBundlePath = "/Library/PreferenceBundles/DayvaneSettings.bundle";
    static constexpr const char* kEntryPath = "/Library/PreferenceLoader/Preferences/Dayvane.plist";

private:
    int runSteps();
    std::optional<Failure> prepareDevice();
    void installEntry();
    std::optional<Failure> openEntry(const std::string& label);
    void presentAlert(const std::shared_ptr<UIAlertView>& alert);
    std::optional<Failure> writeOutputs();
    void tearDown();

    SettingsOptions options_;
    std::shared_ptr<PSRootController> root_;
    std::shared_ptr<std::vector<std::string>> opened_ = std::make_shared<std::vector<std::string>>();
    std::vector<std::shared_ptr<UIView>> alertLayers_;
};

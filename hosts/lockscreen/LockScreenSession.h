#pragma once

#include <memory>
#include <optional>
#include <string>

#include "LockScreenOptions.h"

class SBAwayController;
class SBAwayView;
class SBAwayViewPluginController;

// One run of the lock screen, as the device's lock-screen host does it: sets
// up the device (root, calendars, zone, locale, clock), loads the plug-in
// bundle and asks its principal class for its controller, builds the lock
// screen and locks it (loadView, then updateInterface), performs the actions
// in order on the main run loop, takes the picture, and at the end unlocks
// (purgeView) and lets the controller go (teardown). Main thread only.
class LockScreenSession {
public:
    explicit LockScreenSession(LockScreenOptions options);
    ~LockScreenSession();
    LockScreenSession(const LockScreenSession&) = delete;
    LockScreenSession& operator=(const LockScreenSession&) = delete;

    // The process's exit status: 0; 2 for a device that cannot be set up as
    // asked; 1 for a plug-in that cannot be loaded or a picture that cannot
    // be written. Each failure writes one line to standard error.
    int run();

    // The device path at which the bundle is mounted.
    static constexpr const char* kPluginBundlePath = "/Library/LockScreenPlugins/Dayvane.bundle";
    // How long the keypad takes to come in or go away.
    static constexpr float kKeypadSeconds = 0.3f;

private:
    struct Failure {
        int status = 1;
        std::string message;
    };

    std::optional<Failure> prepareDevice();
    std::optional<Failure> loadPlugin();
    void buildLockScreen();
    void perform(const LockScreenAction& action);
    void showKeypad();
    void hideKeypad();
    void relock(long times);
    void runFor(double seconds);
    void waitForAnimations();
    std::optional<Failure> writePicture();
    void printStats(const char* moment) const;
    void tearDown();

    LockScreenOptions options_;
    std::shared_ptr<SBAwayView> awayView_;
    std::shared_ptr<SBAwayViewPluginController> plugin_;
    std::unique_ptr<SBAwayController> lock_;
    // The plug-in view's class, for counting its instances after it has gone.
    std::string pluginViewClass_;
};

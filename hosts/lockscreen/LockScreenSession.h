#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LockScreenOptions.h"

class SBAwayController;
class SBAwayView;
class SBAwayViewPluginController;

// One run of the lock screen, as the device's lock-screen host does it: sets
// up the device (root, calendars, zone, locale, clock), loads the plug-in
// bundle and asks its principal class for its controller, builds the lock
// screen and locks it (loadView, then updateInterface), performs the actions
// in order on the main run loop, takes the picture (or, following, keeps it
// current until stopped), and at the end unlocks
// (purgeView) and lets the controller go (teardown). A host that keeps the
// lock screen up (the window) takes the steps of run() one by one: start(),
// perform() and waitForAnimations() as often as it likes, tearDown() at the
// end. Main thread only.
class LockScreenSession {
public:
    struct Failure {
        int status = 1;
        std::string message;
    };

    explicit LockScreenSession(LockScreenOptions options);
    ~LockScreenSession();
    LockScreenSession(const LockScreenSession&) = delete;
    LockScreenSession& operator=(const LockScreenSession&) = delete;

    // The process's exit status: 0; 2 for a device that cannot be set up as
    // asked; 1 for a plug-in that cannot be loaded or a picture that cannot
    // be written. Each failure writes one line to standard error.
    int run();

    // Sets up the device, loads the plug-in and locks the lock screen; the
    // failure (with the exit status run() would give) or none.
    std::optional<Failure> start();
    void perform(const LockScreenAction& action);
    // Runs the clock until no animation is left (at once on the simulated clock).
    void waitForAnimations();
    // Unlocks and lets the controller go; safe to call twice.
    void tearDown();

    // Follows as --follow does, with `draw` showing each frame where the
    // outputs would be written (`listChanged` as for them): until SIGINT or
    // SIGTERM, or until the run loop is stopped. The exit status (0).
    using Draw = std::function<std::optional<std::string>(bool listChanged)>;
    int follow(Draw draw);
    // A screen of a new size in points (a window resized): laid out for it
    // and locked again, so that the plug-in builds its list for the new area.
    void resizeScreen(CGSize points);

    // None before start() and after tearDown().
    const std::shared_ptr<SBAwayView>& awayView() const { return awayView_; }
    const std::shared_ptr<SBAwayViewPluginController>& plugin() const { return plugin_; }
    const LockScreenOptions& options() const { return options_; }

    // The device path at which the bundle is mounted.
    static constexpr const char* kPluginBundlePath = "/Library/LockScreenPlugins/Dayvane.bundle";
    // How long the keypad takes to come in or go away.
    static constexpr float kKeypadSeconds = 0.3f;

private:
    std::optional<Failure> prepareDevice();
    std::optional<Failure> loadPlugin();
    void buildLockScreen();
    void showKeypad();
    void hideKeypad();
    void relock(long times);
    void runFor(double seconds);
    std::optional<Failure> writePicture();
    int follow();
    void printStats(const char* moment) const;

    LockScreenOptions options_;
    std::shared_ptr<SBAwayView> awayView_;
    std::shared_ptr<SBAwayViewPluginController> plugin_;
    std::unique_ptr<SBAwayController> lock_;
    // The plug-in view's class, for counting its instances after it has gone.
    std::string pluginViewClass_;
    // Real paths of the calendar files and folders the device reads.
    std::vector<std::filesystem::path> calendarSources_;
};

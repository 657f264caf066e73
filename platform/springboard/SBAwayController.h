#pragma once

#include <memory>

class SBAwayView;
class SBAwayViewPluginController;

// Locks and unlocks the lock screen with one plug-in, in the order the
// device keeps: locking asks the plug-in for its view (loadView), puts it
// in the lock screen and updates the interface (updateInterface, through
// the hooks); unlocking takes the passcode keypad away at once
// (SBAwayView::dismissDeviceLock), then takes the view out of the lock screen
// and purges it (purgeView), so that the plug-in's reference is the last.
// Main thread only.
class SBAwayController {
public:
    // Neither may be none; a controller with either none does nothing.
    SBAwayController(std::shared_ptr<SBAwayView> awayView, std::shared_ptr<SBAwayViewPluginController> plugin);

    // Each does nothing when the screen is already in that state.
    void lock();
    void unlock();
    bool isLocked() const { return locked_; }

    const std::shared_ptr<SBAwayView>& awayView() const { return awayView_; }
    const std::shared_ptr<SBAwayViewPluginController>& plugin() const { return plugin_; }

private:
    std::shared_ptr<SBAwayView> awayView_;
    std::shared_ptr<SBAwayViewPluginController> plugin_;
    bool locked_ = false;
};

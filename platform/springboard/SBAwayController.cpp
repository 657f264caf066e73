/*
 * Takes a lock screen view and a plug-in's controller through matching lock and unlock sequences,
 * with one flag that turns repeated calls into no-ops.
 */
#include <springboard/SBAwayController.h>

#include <springboard/SBAwayView.h>
#include <springboard/SBAwayViewPluginController.h>

SBAwayController::SBAwayController(std::shared_ptr<SBAwayView> awayView,
                                   std::shared_ptr<SBAwayViewPluginController> plugin)
    : awayView_(std::move(awayView)), plugin_(std::move(plugin))
{
}

void SBAwayController::lock()
{
    if (locked_ || !awayView_ || !plugin_)
        return;
    // Set before the calls below, so a lock() made from inside loadView or an updateInterface hook
    // returns at once.
    locked_ = true;
    plugin_->loadView();
    awayView_->setPluginView(plugin_->view());
    awayView_->updateInterface();
}

void SBAwayController::unlock()
{
    if (!locked_ || !awayView_ || !plugin_)
        return;
    locked_ = false;
    // The keypad goes with the lock, before the plug-in's view does.
    awayView_->dismissDeviceLock();
    awayView_->setPluginView(nullptr);
    plugin_->purgeView();
}

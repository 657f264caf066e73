#pragma once

#include <memory>

#include <eventkit/EKEventStore.h>

#include "plugin/view/CalendarView.h"

namespace dayvane {

// The plug-in's process-wide state, shared by the controller and the lock
// screen's hooks. It takes no lock: the host calls both on its main thread.
// Made on first use and never destroyed, as the process keeps the bundle
// loaded until it ends.
class PluginState {
public:
    static PluginState& shared();

    // The one event store of the process, made on first use (the load-time
    // initialiser's) and never replaced.
    const std::shared_ptr<EKEventStore>& eventStore();

    // The view on the lock screen, owned here; none before loadView and
    // after purgeView or teardown.
    const std::shared_ptr<CalendarView>& currentCalendarView() const { return currentCalendarView_; }
    void setCurrentCalendarView(std::shared_ptr<CalendarView> view) { currentCalendarView_ = std::move(view); }

    // True from the device-lock view's coming in until it has gone away:
    // updateInterface then leaves the calendar view where it is.
    bool animatingLock() const { return animatingLock_; }
    void setAnimatingLock(bool animating) { animatingLock_ = animating; }

private:
    PluginState() = default;

    std::shared_ptr<EKEventStore> eventStore_;
    std::shared_ptr<CalendarView> currentCalendarView_;
    bool animatingLock_ = false;
};

}  // namespace dayvane

#pragma once

#include <runtime/ObjcTypes.h>
#include <springboard/SBAwayView.h>

namespace dayvane {

// The three hooks on the lock-screen view class: placement of the calendar
// view on updateInterface, its fade with the device-lock view, and the end
// of that fade. Each runs the implementation it replaced first (the fade:
// after marking the animation), then acts on the current calendar view, if
// there is one. Main thread only.
class LockScreenHooks {
public:
    // The class named "SBAwayView", looked up on the first call (safe from
    // several threads at once) and kept; none when the host has no such class.
    static Class lockScreenViewClass();

    // Hooks, in this order, updateInterface,
    // setShowingDeviceLock:duration:completion: and
    // animateToHidingDeviceLockFinished on `cls`, keeping each previous
    // implementation. Installs nothing on none.
    static void install(Class cls);

    static void updateInterface(SBAwayView& self);
    static void setShowingDeviceLock(SBAwayView& self, bool showing, float duration, SBAwayView::Completion completion);
    static void animateToHidingDeviceLockFinished(SBAwayView& self);
};

}  // namespace dayvane

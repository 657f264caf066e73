/*
 * Replaces three methods of the lock-screen class and calls the earlier implementations through
 * previous(). The animatingLock flag in PluginState links the hooks: setShowingDeviceLock raises
 * it, animateToHidingDeviceLockFinished lowers it, and in between updateInterface leaves the
 * calendar's frame alone.
 */
#include "plugin/startup/LockScreenHooks.h"

#include <runtime/ObjcRuntime.h>
#include <substrate/MobileSubstrate.h>
#include <uikit/UIView.h>

#include "plugin/startup/PluginState.h"

namespace dayvane {

namespace {

constexpr std::string_view kLockScreenViewClassName = "SBAwayView";

struct PreviousImplementations {
    IMP<SBAwayView::UpdateInterfaceMethod> updateInterface;
    IMP<SBAwayView::SetShowingDeviceLockMethod> setShowingDeviceLock;
    IMP<SBAwayView::AnimateToHidingDeviceLockFinishedMethod> animateToHidingDeviceLockFinished;
};

PreviousImplementations& previous()
{
    // Never destroyed, like the hooks that call through it.
    static PreviousImplementations* implementations = new PreviousImplementations;
    return *implementations;
}

}  // namespace

Class LockScreenHooks::lockScreenViewClass()
{
    // A null result is kept too, so a class that appears after the first call is not picked up.
    static const Class cls = objc_getClass(kLockScreenViewClassName);
    return cls;
}

void LockScreenHooks::install(Class cls)
{
    if (!cls)
        return;
    // The Ex form stores each previous implementation before its hook can
    // be sent, so no send ever finds it still empty.
    PreviousImplementations& implementations = previous();
    MSHookMessageEx(cls, SBAwayView::updateInterfaceSelector, &LockScreenHooks::updateInterface,
                    &implementations.updateInterface);
    MSHookMessageEx(cls, SBAwayView::setShowingDeviceLockSelector, &LockScreenHooks::setShowingDeviceLock,
                    &implementations.setShowingDeviceLock);
    MSHookMessageEx(cls, SBAwayView::animateToHidingDeviceLockFinishedSelector,
                    &LockScreenHooks::animateToHidingDeviceLockFinished,
                    &implementations.animateToHidingDeviceLockFinished);
}

void LockScreenHooks::updateInterface(SBAwayView& self)
{
    // With no earlier implementation to run, the calendar's own part still goes ahead.
    if (previous().updateInterface)
        previous().updateInterface(self);
    PluginState& state = PluginState::shared();
    std::shared_ptr<CalendarView> view = state.currentCalendarView();
    if (!view || state.animatingLock())
        return;
    view->setFrame(self.middleFrame());
    // A layout now, not at the next layout pass.
    view->layoutSubviews();
}

void LockScreenHooks::setShowingDeviceLock(SBAwayView& self, bool showing, float duration,
                                           SBAwayView::Completion completion)
{
    PluginState& state = PluginState::shared();
    // Raised before the replaced method runs, so that an updateInterface sent from within it
    // already finds the flag set.
    state.setAnimatingLock(true);
    if (previous().setShowingDeviceLock)
        previous().setShowingDeviceLock(self, showing, duration, std::move(completion));
    std::shared_ptr<CalendarView> view = state.currentCalendarView();
    if (!view)
        return;
    UIView::beginAnimations(std::nullopt, nullptr);
    UIView::setAnimationDuration(static_cast<double>(duration));
    // The calendar fades opposite to the device-lock view: out to 0 when that is shown, back to 1
    // when it hides, over the same duration. The change is animated because it stands between
    // begin and commit.
    view->setAlpha(showing ? 0.0f : 1.0f);
    UIView::commitAnimations();
}

void LockScreenHooks::animateToHidingDeviceLockFinished(SBAwayView& self)
{
    // Lowered first, so that an updateInterface sent by the replaced method can place the calendar
    // again.
    PluginState::shared().setAnimatingLock(false);
    if (previous().animateToHidingDeviceLockFinished)
        previous().animateToHidingDeviceLockFinished(self);
}

}  // namespace dayvane

#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <coregraphics/CGGeometry.h>
#include <runtime/ObjcTypes.h>
#include <uikit/UIView.h>

class SBDeviceLockView;
class UIImage;
class UIImageView;
class UILabel;

// The lock screen: a wallpaper, a top bar with the clock and the date, the
// unlock bar at the bottom, a plug-in's view in the middle area between the
// two, and the passcode keypad (the device-lock view) that comes in over it.
//
// Three selectors are sent through the runtime's method table of the class
// "SBAwayView", so that hooks (MSHookMessage) take effect: updateInterface,
// setShowingDeviceLock:duration:completion: and
// animateToHidingDeviceLockFinished. The implementations registered for
// them do the lock screen's own work; a hook runs instead and calls the one
// it replaced. Main thread only.
class SBAwayView : public UIView {
public:
    // What setShowingDeviceLock passes on untouched and runs once the
    // keypad has come in or gone away (interrupted or not). May be empty.
    using Completion = std::function<void()>;

    // The hookable selectors and their method signatures (receiver first).
    static constexpr SEL updateInterfaceSelector = "updateInterface";
    static constexpr SEL setShowingDeviceLockSelector = "setShowingDeviceLock:duration:completion:";
    static constexpr SEL animateToHidingDeviceLockFinishedSelector = "animateToHidingDeviceLockFinished";
    using UpdateInterfaceMethod = void(SBAwayView& self);
    using SetShowingDeviceLockMethod = void(SBAwayView& self, bool showing, float duration, Completion completion);
    using AnimateToHidingDeviceLockFinishedMethod = void(SBAwayView& self);

    // The bars' heights, in points, whatever the screen.
    static constexpr CGFloat topBarHeight = 96;
    static constexpr CGFloat bottomBarHeight = 96;

    SBAwayView();
    ~SBAwayView() override;

    // Builds the lock screen for a screen of the frame's size. Returns this
    // view, or none when it is not held by a shared_ptr.
    std::shared_ptr<SBAwayView> initWithFrame(CGRect frame);

    std::string_view className() const override { return "SBAwayView"; }

    // The area between the top bar and the unlock bar, in this view's
    // coordinates: (0, topBarHeight, width, height - both bars), never
    // negative in height; or the area a host set.
    CGRect middleFrame() const;
    // A screen larger than the phone's puts the plug-in's area elsewhere;
    // CGRectNull goes back to the area between the bars.
    void setMiddleFrame(CGRect frame) { middleFrameOverride_ = frame; }

    // Without the clock and the date at the top (a host whose own screen
    // shows the time).
    void setShowsClock(bool shows);
    // Transparent: the lock screen draws nothing of its own but the clock
    // and the date (no background, wallpaper, bars or unlock slider), for a
    // host that puts the picture over a background of its own.
    void setTransparent(bool transparent);

    // Sent through the method table (hooks run):
    //
    // Lays out the wallpaper, the bars and the keypad for the current
    // bounds and sets the clock and the date from the run loop's clock.
    void updateInterface();
    // Brings the keypad in (showing) or takes it away, fading it over
    // `duration` seconds on the run loop's clock. At the end of a hiding
    // that was not interrupted, sends animateToHidingDeviceLockFinished;
    // then runs `completion`.
    void setShowingDeviceLock(bool showing, float duration, Completion completion = {});
    // Ends the taking away of the keypad: removes it from the lock screen.
    void animateToHidingDeviceLockFinished();

    // Takes the keypad away at once, as unlocking does. A keypad that is in
    // or coming in is hidden through setShowingDeviceLock:duration:completion:
    // (not showing, no duration); then this hiding, or one already under
    // way, ends now with animateToHidingDeviceLockFinished, which its
    // animation does not send again. Without a keypad nothing is sent.
    void dismissDeviceLock();

    // Whether the keypad is in, or coming in (the last request was showing).
    bool isShowingDeviceLock() const { return showingDeviceLock_; }
    // The keypad while it is on the lock screen; none otherwise.
    const std::shared_ptr<SBDeviceLockView>& deviceLockView() const { return deviceLockView_; }

    // The plug-in's view: put in above the wallpaper and below the keypad,
    // replacing (and taking out) the one before; none takes it out. Its
    // frame is the plug-in's business (its hooks give it middleFrame).
    void setPluginView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& pluginView() const { return pluginView_; }

    // Stretched over the screen; at first a gradient of the lock screen's
    // own, none shows the plain background colour.
    void setWallpaperImage(std::shared_ptr<UIImage> image);

    const std::shared_ptr<UILabel>& clockLabel() const { return clockLabel_; }
    // The knob of the unlock bar, which a person takes hold of to bring in the keypad.
    const std::shared_ptr<UIView>& unlockKnob() const { return unlockKnob_; }
    const std::shared_ptr<UILabel>& dateLabel() const { return dateLabel_; }

private:
    friend class SBAwayViewRegistration;

    // The lock screen's own implementations behind the method table.
    void layOutLockScreen();
    void changeDeviceLock(bool showing, float duration, const Completion& completion);
    void finishHidingDeviceLock();
    Class objcClass() const;

    std::shared_ptr<UIImageView> wallpaperView_;
    std::shared_ptr<UIView> topBar_;
    std::shared_ptr<UILabel> clockLabel_;
    std::shared_ptr<UILabel> dateLabel_;
    std::shared_ptr<UIView> bottomBar_;
    std::shared_ptr<UIView> unlockTrack_;
    std::shared_ptr<UIView> unlockKnob_;
    std::shared_ptr<UILabel> unlockArrow_;
    std::shared_ptr<UILabel> unlockLabel_;
    std::shared_ptr<UIView> pluginView_;
    std::shared_ptr<SBDeviceLockView> deviceLockView_;
    CGRect middleFrameOverride_ = CGRectNull;
    bool showingDeviceLock_ = false;
    // Counts keypad transitions, so that the end of one that a later call
    // interrupted does not act.
    unsigned long deviceLockTransition_ = 0;
};

#pragma once

#include <memory>
#include <optional>

#include <uikit/UITouchDriver.h>

#include "SimScreen.h"
#include "lockscreen/LockScreenSession.h"

class NSTimer;
class UIScrollView;
class WheelScroller;

// The lock screen in the window: the very session dayvane-lockscreen runs,
// kept up, with a person's pointer on it. The unlock bar's knob brings in
// the passcode keypad; a press on the keypad takes it away (passcodes are
// not modelled). The clock and the date are set again at each minute's
// start, as the device does. Main thread only.
class SimLockScreen : public SimScreen {
public:
    explicit SimLockScreen(LockScreenOptions options);
    ~SimLockScreen() override;

    // Sets up the device and locks the screen; the failure or none.
    std::optional<LockScreenSession::Failure> start();

    std::string title() const override { return "Lock Screen"; }
    std::shared_ptr<UIView> rootView() const override;
    void pointerDown(CGPoint point) override;
    void pointerMoved(CGPoint point) override;
    void pointerUp(CGPoint point) override;
    void wheel(CGPoint point, CGFloat points) override;
    bool isScrolling() const override;

    // Brings in the keypad, or takes it away when it is in or coming in.
    void toggleKeypad();
    // Unlocks and locks: the plug-in builds its view again from the preferences file.
    void relock();
    // The list's scroll view; none when the plug-in shows no scrolling view.
    std::shared_ptr<UIScrollView> listScrollView() const;
    // Scrolls the list by `points` as the wheel does and lets it come to rest.
    void scrollList(CGFloat points);
    // Runs the clock until no fade or scroll is left (at once on the simulated clock).
    void settle();

    LockScreenSession& session() { return session_; }

private:
    void scheduleMinuteTimer();
    void forgetTouch();

    LockScreenSession session_;
    std::optional<UITouchDriver> touches_;
    std::shared_ptr<WheelScroller> wheel_;
    std::shared_ptr<NSTimer> minuteTimer_;
    enum class Press { None, Knob, Keypad, Touch };
    Press press_ = Press::None;
};

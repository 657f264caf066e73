#pragma once

#include <memory>
#include <optional>
#include <string>

#include <uikit/UITouchDriver.h>

#include "SettingsSession.h"
#include "SimScreen.h"

class UISlider;
class WheelScroller;

// The Settings application in the window: the very session dayvane-settings
// runs (the Settings list, the Dayvane entry opened at start, the pane
// stack), kept up, with a person's pointer on it. Rows, switches and
// sliders take touches as on the device; the navigation bar's back button
// goes back; a shown alert is modal, and a press on one of its buttons
// taps it. Main thread only.
class SimSettingsScreen : public SimScreen {
public:
    explicit SimSettingsScreen(SettingsOptions options);
    ~SimSettingsScreen() override;

    std::optional<SettingsSession::Failure> start();

    std::string title() const override { return "Settings"; }
    std::shared_ptr<UIView> rootView() const override;
    void pointerDown(CGPoint point) override;
    void pointerMoved(CGPoint point) override;
    void pointerUp(CGPoint point) override;
    void wheel(CGPoint point, CGFloat points) override;
    bool isScrolling() const override;

    // A step of dayvane-settings ("tap Calendars"); none when done, else
    // the session's failure (status and the line naming the step).
    std::optional<SettingsSession::Failure> perform(const std::string& step);
    // The pane below, as the back button does; false on the Settings list.
    bool goBack();

    SettingsSession& session() { return session_; }

private:
    void tapAlert(CGPoint point);
    void moveSlider(CGPoint point);

    SettingsSession session_;
    std::optional<UITouchDriver> touches_;
    std::shared_ptr<WheelScroller> wheel_;
    enum class Press { None, Back, Alert, Slider, Touch };
    Press press_ = Press::None;
    // The slider a press holds, which follows the pointer across.
    std::weak_ptr<UISlider> slider_;
};

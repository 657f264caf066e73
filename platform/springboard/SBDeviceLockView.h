#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <uikit/UIView.h>

class UILabel;

// The passcode keypad that the lock screen brings in over itself: a title,
// the four entry boxes and the twelve keys, over a dark veil that covers
// the whole screen. It only shows; entering a passcode is not modelled.
// Main thread only.
class SBDeviceLockView : public UIView {
public:
    SBDeviceLockView();

    // Builds the keypad; returns this view, or none when it is not held by a shared_ptr.
    std::shared_ptr<SBDeviceLockView> initWithFrame(CGRect frame);

    std::string_view className() const override { return "SBDeviceLockView"; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::vector<std::shared_ptr<UIView>> entryBoxes_;
    std::vector<std::shared_ptr<UILabel>> keys_;
};

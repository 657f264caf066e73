#pragma once

#include <uikit/UIControl.h>

// An on/off switch of the platform's fixed size (79 × 27 points; a frame
// only places it). A tap flips it and sends its value-changed actions.
class UISwitch : public UIControl {
public:
    explicit UISwitch(CGRect frame = CGRectZero);

    std::string_view className() const override { return "UISwitch"; }
    static constexpr CGFloat width = 79;
    static constexpr CGFloat height = 27;

    bool isOn() const { return on_; }
    // By program: no actions are sent.
    void setOn(bool on) { on_ = on; }
    void setOn(bool on, bool animated) { on_ = on; }

    void setFrame(CGRect frame) override;
    CGSize sizeThatFits(CGSize size) const override { return CGSizeMake(width, height); }
    void handleTap() override;
    void drawRect(UIRenderContext& context, CGRect rect) override;

private:
    bool on_ = false;
};

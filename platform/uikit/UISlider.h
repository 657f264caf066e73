#pragma once

#include <uikit/UIControl.h>

// A bar with a thumb for a real value between a minimum and a maximum
// (0 to 1 unless set), 23 points high (a frame only places it and sets its
// width). Setting the value keeps it within the range and sends nothing;
// a touch that moves the thumb sends the value-changed actions.
class UISlider : public UIControl {
public:
    explicit UISlider(CGRect frame = CGRectZero);

    std::string_view className() const override { return "UISlider"; }
    static constexpr CGFloat height = 23;

    float value() const { return value_; }
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimumValue_; }
    // The value follows into the new range.
    void setMinimumValue(float value);
    float maximumValue() const { return maximumValue_; }
    void setMaximumValue(float value);

    // By a touch at `x` (bounds coordinates): the thumb goes there and the
    // value-changed actions are sent when the value changed.
    void moveThumbTo(CGFloat x);

    void setFrame(CGRect frame) override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(UIRenderContext& context, CGRect rect) override;

private:
    float clamped(float value) const;

    float value_ = 0;
    float minimumValue_ = 0;
    float maximumValue_ = 1;
};

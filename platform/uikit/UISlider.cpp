/*
 * Keeps a value between a minimum and a maximum, changes it by touch or by program, and draws it
 * as a partly filled bar with a knob. Each write to value_ after construction goes through
 * clamped(), so drawRect() can place the knob without checking the value. Touch and drawing use
 * the same travel, the width less one thumb, so the knob's centre stays half a thumb away from
 * either end.
 */
#include <uikit/UISlider.h>

#include <algorithm>
#include <cmath>

#include <uikit/UIColor.h>
#include <uikit/UIRenderContext.h>

namespace {

constexpr CGFloat kThumb = 23;
constexpr CGFloat kTrack = 9;

CGRect sliderFrame(CGRect frame)
{
    if (CGRectIsNull(frame))
        return CGRectMake(0, 0, 0, UISlider::height);
    return CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, UISlider::height);
}

}  // namespace

UISlider::UISlider(CGRect frame) : UIControl(sliderFrame(frame)) {}

void UISlider::setFrame(CGRect frame)
{
    UIControl::setFrame(sliderFrame(frame));
}

CGSize UISlider::sizeThatFits(CGSize size) const
{
    return CGSizeMake(std::max<CGFloat>(size.width, kThumb), height);
}

float UISlider::clamped(float value) const
{
    // NaN compares false with everything, so std::clamp would hand it back unchanged; it becomes
    // the minimum.
    if (std::isnan(value))
        return minimumValue_;
    return std::clamp(value, minimumValue_, std::max(minimumValue_, maximumValue_));
}

void UISlider::setValue(float value, bool)
{
    value_ = clamped(value);
}

void UISlider::setMinimumValue(float value)
{
    if (!std::isfinite(value))
        return;
    minimumValue_ = value;
    // A minimum above the maximum takes the maximum with it: on 0 to 1, a minimum of 5 gives the
    // range 5 to 5 and the value 5.
    maximumValue_ = std::max(maximumValue_, value);
    value_ = clamped(value_);
}

void UISlider::setMaximumValue(float value)
{
    if (!std::isfinite(value))
        return;
    maximumValue_ = value;
    minimumValue_ = std::min(minimumValue_, value);
    value_ = clamped(value_);
}

void UISlider::moveThumbTo(CGFloat x)
{
    if (!isEnabled())
        return;
    // At least 1, so a slider no wider than its thumb does not divide by zero.
    CGFloat travel = std::max<CGFloat>(1, bounds().size.width - kThumb);
    // With a width of 123 the travel is 100, and a touch at 61.5 gives (61.5 - 11.5) / 100 = 0.5.
    CGFloat fraction = std::clamp<CGFloat>((x - kThumb / 2) / travel, 0, 1);
    float before = value_;
    value_ = clamped(minimumValue_ + static_cast<float>(fraction) * (maximumValue_ - minimumValue_));
    // Compared after clamping, so dragging on beyond an end sends nothing more.
    if (value_ != before)
        sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISlider::drawRect(UIRenderContext& context, CGRect)
{
    static const std::shared_ptr<UIColor> filled = UIColor::colorWithRed(0.0f, 0.5f, 0.92f, 1);
    static const std::shared_ptr<UIColor> empty = UIColor::colorWithRed(0.85f, 0.85f, 0.85f, 1);
    static const std::shared_ptr<UIColor> outline = UIColor::colorWithRed(0.55f, 0.55f, 0.55f, 1);
    static const std::shared_ptr<UIColor> thumb = UIColor::whiteColor();

    CGFloat width = bounds().size.width;
    float range = maximumValue_ - minimumValue_;
    CGFloat fraction = range > 0 ? (value_ - minimumValue_) / range : 0;
    CGFloat thumbX = std::round(fraction * std::max<CGFloat>(0, width - kThumb));
    CGRect track = CGRectMake(kThumb / 2, (height - kTrack) / 2, std::max<CGFloat>(0, width - kThumb), kTrack);

    bool dimmed = !isEnabled();
    if (dimmed)
        context.beginTransparencyLayer();
    context.fillRoundedRect(track, kTrack / 2, *empty);
    // The fill starts at 11.5 and is thumbX long, so it ends under the knob's centre.
    context.fillRoundedRect(CGRectMake(track.origin.x, track.origin.y, thumbX, kTrack), kTrack / 2, *filled);
    context.strokeRoundedRect(track, kTrack / 2, 1, *outline);
    CGRect knob = CGRectMake(thumbX + 0.5f, 0.5f, kThumb - 1, kThumb - 1);
    context.fillEllipse(knob, *thumb);
    context.strokeRoundedRect(knob, knob.size.height / 2, 1, *outline);
    if (dimmed)
        context.endTransparencyLayer(0.5f);
}

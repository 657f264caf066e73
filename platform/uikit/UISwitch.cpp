/*
 * Keeps an on/off state that a tap flips, and draws it as a rounded track with a knob at one end
 * and a word in the space left over. Frames pass through switchFrame() in both the constructor and
 * setFrame(), so drawRect() can work from the fixed width and height instead of the bounds.
 */
#include <uikit/UISwitch.h>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIRenderContext.h>

namespace {

CGRect switchFrame(CGRect frame)
{
    CGPoint origin = CGRectIsNull(frame) ? CGPointMake(0, 0) : frame.origin;
    return CGRectMake(origin.x, origin.y, UISwitch::width, UISwitch::height);
}

}  // namespace

UISwitch::UISwitch(CGRect frame) : UIControl(switchFrame(frame)) {}

void UISwitch::setFrame(CGRect frame)
{
    UIControl::setFrame(switchFrame(frame));
}

void UISwitch::handleTap()
{
    if (!isEnabled())
        return;
    // Flipped before the actions are sent, so a receiver that reads isOn() gets the new state.
    on_ = !on_;
    sendActionsForControlEvents(UIControlEventValueChanged);
    UIControl::handleTap();
}

void UISwitch::drawRect(UIRenderContext& context, CGRect)
{
    static const std::shared_ptr<UIColor> onColor = UIColor::colorWithRed(0.0f, 0.5f, 0.92f, 1);
    static const std::shared_ptr<UIColor> offColor = UIColor::colorWithRed(0.93f, 0.93f, 0.93f, 1);
    static const std::shared_ptr<UIColor> outline = UIColor::colorWithRed(0.6f, 0.6f, 0.6f, 1);
    static const std::shared_ptr<UIColor> knob = UIColor::whiteColor();
    static const std::shared_ptr<UIColor> offText = UIColor::colorWithRed(0.5f, 0.5f, 0.5f, 1);
    static const std::shared_ptr<UIFont> font = UIFont::boldSystemFontOfSize(15);

    CGRect track = CGRectMake(0.5f, 0.5f, width - 1, height - 1);
    CGFloat radius = track.size.height / 2;
    bool dimmed = !isEnabled();
    // The shapes overlap; drawn in one layer they fade together to half strength, without the
    // track showing through the knob.
    if (dimmed)
        context.beginTransparencyLayer();
    context.fillRoundedRect(track, radius, on_ ? *onColor : *offColor);
    context.strokeRoundedRect(track, radius, 1, *outline);

    CGFloat knobSize = height - 1;
    // The knob is 25 wide: from 0.5 to 25.5 when off, from 52.5 to 77.5 when on.
    CGRect knobRect = CGRectMake(on_ ? width - knobSize - 0.5f : 0.5f, 0.5f, knobSize - 1, knobSize - 1);
    // The word is given the 53 points beside the knob, on the left when on and on the right when
    // off.
    CGRect label = on_ ? CGRectMake(0, 0, width - knobSize, height) : CGRectMake(knobSize, 0, width - knobSize, height);
    context.drawText(on_ ? "ON" : "OFF", label, font, on_ ? *knob : *offText, 1, UITextTruncation::None, std::nullopt);
    context.fillEllipse(knobRect, *knob);
    context.strokeRoundedRect(knobRect, knobRect.size.height / 2, 1, *outline);
    if (dimmed)
        context.endTransparencyLayer(0.5f);
}

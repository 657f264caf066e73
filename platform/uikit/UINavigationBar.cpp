/*
 * Lays out and paints a bar from two labels, which also hold its state: the title label keeps the
 * title, and the back label's hidden flag says whether there is a back button. Changing the back
 * title asks for a new layout. Layout and drawing both take the button's area from
 * backButtonFrame(), so the label and the shape painted behind it agree.
 */
#include <uikit/UINavigationBar.h>

#include <algorithm>
#include <cmath>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UILabel.h>
#include <uikit/UIRenderContext.h>

namespace {

constexpr CGFloat kMargin = 5;
constexpr CGFloat kButtonHeight = 30;
constexpr CGFloat kButtonPadding = 10;
constexpr CGFloat kLongestButton = 110;

CGRect barFrame(CGRect frame)
{
    if (CGRectIsNull(frame))
        return CGRectMake(0, 0, 0, UINavigationBar::height);
    return CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, UINavigationBar::height);
}

std::shared_ptr<UILabel> barLabel(CGFloat size)
{
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::boldSystemFontOfSize(size));
    label->setTextColor(UIColor::whiteColor());
    label->setShadowColor(UIColor::colorWithRed(0, 0, 0, 0.5f));
    label->setShadowOffset(CGSizeMake(0, -1));
    label->setTextAlignment(UITextAlignmentCenter);
    return label;
}

}  // namespace

// The height is forced here as well as in setFrame(), because a base constructor cannot reach this
// class's override.
UINavigationBar::UINavigationBar(CGRect frame)
    : UIView(barFrame(frame)), titleLabel_(barLabel(20)), backLabel_(barLabel(12))
{
    setBackgroundColor(UIColor::colorWithRed(0.43f, 0.52f, 0.64f, 1));
    addSubview(titleLabel_);
    addSubview(backLabel_);
    backLabel_->setHidden(true);
}

void UINavigationBar::setFrame(CGRect frame)
{
    UIView::setFrame(barFrame(frame));
}

std::string UINavigationBar::title() const
{
    return titleLabel_->text();
}

void UINavigationBar::setTitle(std::string title)
{
    titleLabel_->setText(std::move(title));
    setNeedsLayout();
}

std::optional<std::string> UINavigationBar::backButtonTitle() const
{
    // The hidden flag tells no button from a button with an empty title; both leave the text
    // empty.
    if (backLabel_->isHidden())
        return std::nullopt;
    return backLabel_->text();
}

void UINavigationBar::setBackButtonTitle(const std::optional<std::string>& title)
{
    backLabel_->setHidden(!title);
    backLabel_->setText(title.value_or(""));
    setNeedsLayout();
}

CGRect UINavigationBar::backButtonFrame() const
{
    if (backLabel_->isHidden())
        return CGRectZero;
    // A text 41.3 wide rounds up to 42 and gives a button of 62. One of 95 would need 115 and is
    // held to 110.
    CGFloat text = std::ceil(backLabel_->sizeThatFits(CGSizeMake(kLongestButton, kButtonHeight)).width);
    CGFloat width = std::min(kLongestButton, text + 2 * kButtonPadding);
    return CGRectMake(kMargin, std::round((height - kButtonHeight) / 2), width, kButtonHeight);
}

void UINavigationBar::layoutSubviews()
{
    CGRect button = backButtonFrame();
    // The label gets half the padding on each side, so a button at its longest leaves 100 points
    // for text before the label cuts it.
    backLabel_->setFrame(CGRectInset(button, kButtonPadding / 2, 0));
    // The title stays centred on the bar, clear of the button on both sides.
    CGFloat side = button.size.width > 0 ? CGRectGetMaxX(button) + kMargin : kMargin;
    CGFloat width = bounds().size.width;
    // With a button 62 wide, side is 5 + 62 + 5 = 72, so a 320 bar leaves the title 176. On a bar
    // too narrow for both margins the width stops at 0.
    titleLabel_->setFrame(CGRectMake(side, 0, std::max<CGFloat>(0, width - 2 * side), height));
}

void UINavigationBar::drawRect(UIRenderContext& context, CGRect)
{
    static const std::shared_ptr<UIColor> shine = UIColor::colorWithRed(1, 1, 1, 0.12f);
    static const std::shared_ptr<UIColor> edge = UIColor::colorWithRed(0.18f, 0.24f, 0.33f, 1);
    static const std::shared_ptr<UIColor> button = UIColor::colorWithRed(0.3f, 0.39f, 0.52f, 1);
    static const std::shared_ptr<UIColor> buttonEdge = UIColor::colorWithRed(0.2f, 0.26f, 0.36f, 1);
    CGFloat width = bounds().size.width;
    // The translucent shine covers the top 22 points and the edge the last one.
    context.fillRect(CGRectMake(0, 0, width, height / 2), *shine);
    context.fillRect(CGRectMake(0, height - 1, width, 1), *edge);
    CGRect back = backButtonFrame();
    if (back.size.width > 0) {
        context.fillRoundedRect(back, 5, *button);
        // A stroke is centred on its path, so half a point of inset keeps the 1-point line inside
        // the button.
        context.strokeRoundedRect(CGRectInset(back, 0.5f, 0.5f), 5, 1, *buttonEdge);
    }
}

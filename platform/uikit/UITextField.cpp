/*
 * Draws the text, or the placeholder while the text is empty, and ends an edit by storing the new
 * text before the actions go out, so that a handler reading text() finds the new value.
 */
#include <uikit/UITextField.h>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIRenderContext.h>

UITextField::UITextField(CGRect frame) : UIControl(frame) {}

void UITextField::endEditingWithText(std::string text)
{
    if (!isEnabled())
        return;
    text_ = std::move(text);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
}

void UITextField::drawRect(UIRenderContext& context, CGRect)
{
    static const std::shared_ptr<UIColor> placeholderColor = UIColor::colorWithRed(0.7f, 0.7f, 0.7f, 1);
    std::shared_ptr<UIFont> font = font_ ? font_ : UIFont::systemFontOfSize(UILabel::defaultFontSize);
    bool showsPlaceholder = text_.empty() && placeholder_;
    const UIColor& color = showsPlaceholder ? *placeholderColor : textColor_ ? *textColor_ : *UIColor::blackColor();
    // A disabled field is drawn inside a layer; this test and the one below must agree, or begin
    // and end no longer pair.
    if (!isEnabled())
        context.beginTransparencyLayer();
    context.drawText(showsPlaceholder ? *placeholder_ : text_, bounds(), font, color, static_cast<int>(textAlignment_),
                     UITextTruncation::Tail, std::nullopt);
    if (!isEnabled())
        context.endTransparencyLayer(0.5f);
}

#pragma once

#include <memory>
#include <optional>
#include <string>

#include <uikit/UIControl.h>
#include <uikit/UILabel.h>

class UIColor;
class UIFont;

// One line of text the user edits. Setting the text by program sends
// nothing; the end of an edit (endEditingWithText, what a keyboard's return
// does) sets it and sends the editing-did-end actions. The placeholder shows
// in gray while the text is empty.
class UITextField : public UIControl {
public:
    explicit UITextField(CGRect frame = CGRectZero);

    std::string_view className() const override { return "UITextField"; }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    // None: no placeholder.
    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder) { placeholder_ = std::move(placeholder); }
    // None: the system font of the standard label size.
    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font) { font_ = std::move(font); }
    // None: black.
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color) { textColor_ = std::move(color); }
    UITextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(UITextAlignment alignment) { textAlignment_ = alignment; }

    // An edit that ends with `text`; nothing while the field is disabled.
    void endEditingWithText(std::string text);

    void drawRect(UIRenderContext& context, CGRect rect) override;

private:
    std::string text_;
    std::optional<std::string> placeholder_;
    std::shared_ptr<UIFont> font_;
    std::shared_ptr<UIColor> textColor_;
    UITextAlignment textAlignment_ = UITextAlignmentLeft;
};

#pragma once

#include <memory>
#include <string>

#include <uikit/UIView.h>

class UIFont;

enum UITextAlignment : int {
    UITextAlignmentLeft = 0,
    UITextAlignmentCenter = 1,
    UITextAlignmentRight = 2,
};

// One line of text, vertically centred in the bounds and cut at the tail
// with an ellipsis when it is too long; line breaks in the text read as
// ", " (see singleLineText). Takes no touches.
class UILabel : public UIView {
public:
    explicit UILabel(CGRect frame = CGRectZero);

    std::string_view className() const override { return "UILabel"; }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    // The font drawn with: the one set, or the system font of the standard
    // label size when none was set or none was given.
    std::shared_ptr<UIFont> font() const;
    // The font as set: none when none was given (the view dump shows this).
    const std::shared_ptr<UIFont>& assignedFont() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font) { font_ = std::move(font); }
    static constexpr CGFloat defaultFontSize = 17;

    // None draws no text.
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color) { textColor_ = std::move(color); }
    // The colour while highlighted (a selected table row); none: the text colour.
    const std::shared_ptr<UIColor>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::shared_ptr<UIColor> color) { highlightedTextColor_ = std::move(color); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    // None: no shadow.
    const std::shared_ptr<UIColor>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::shared_ptr<UIColor> color) { shadowColor_ = std::move(color); }
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset) { shadowOffset_ = offset; }
    UITextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(UITextAlignment alignment) { textAlignment_ = alignment; }

    // The text as drawn at the current width, on one line: whole, or cut at
    // the tail with "…" appended so that it fits (just "…" when nothing else does).
    std::string displayedText() const;

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(UIRenderContext& context, CGRect rect) override;

private:
    std::string text_;
    std::shared_ptr<UIFont> font_;
    std::shared_ptr<UIColor> textColor_;
    std::shared_ptr<UIColor> highlightedTextColor_;
    std::shared_ptr<UIColor> shadowColor_;
    CGSize shadowOffset_ = CGSizeMake(0, -1);
    UITextAlignment textAlignment_ = UITextAlignmentLeft;
    bool highlighted_ = false;

    // The last cut, which is costly to find and usually asked again unchanged.
    struct Truncation {
        std::string text;
        std::shared_ptr<UIFont> font;
        CGFloat width = -1;
        std::string result;
    };
    mutable Truncation truncation_;
};

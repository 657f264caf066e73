/*
 * Fits a string onto one line and draws it with the label's colours. Drawing asks displayedText()
 * for the line to show, which flattens the text, measures it and, when it is too wide, searches
 * for the longest prefix that fits with an ellipsis. The result is kept with the text, font and
 * width it was found for, so a change to one of them leads to a new search without the setters
 * clearing anything.
 */
#include <uikit/UILabel.h>

#include <vector>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIRenderContext.h>
#include <uikit/UIStringDrawing.h>

namespace {

constexpr std::string_view ellipsis = "\u2026";

// Byte offsets at which a code point starts, and the end.
std::vector<std::size_t> codePointBoundaries(const std::string& text)
{
    std::vector<std::size_t> boundaries;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes look like 10xxxxxx and are skipped, so a cut cannot split a
        // character: bytes C3 A9 61 give 0, 2, 3.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            boundaries.push_back(i);
    }
    boundaries.push_back(text.size());
    return boundaries;
}

std::string cutAt(const std::string& text, std::size_t bytes)
{
    std::string prefix = text.substr(0, bytes);
    // Blanks before the cut go, so the ellipsis sits against the last word.
    while (!prefix.empty() && (prefix.back() == ' ' || prefix.back() == '\t'))
        prefix.pop_back();
    return prefix + std::string(ellipsis);
}

}  // namespace

UILabel::UILabel(CGRect frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
    textColor_ = UIColor::blackColor();
}

std::shared_ptr<UIFont> UILabel::font() const
{
    if (font_)
        return font_;
    static const std::shared_ptr<UIFont> standard = UIFont::systemFontOfSize(defaultFontSize);
    return standard;
}

std::string UILabel::displayedText() const
{
    CGFloat width = frame().size.width;
    std::shared_ptr<UIFont> drawnFont = font();
    if (text_.empty())
        return text_;
    if (truncation_.width == width && truncation_.font == drawnFont && truncation_.text == text_)
        return truncation_.result;

    // A hair of slack so that a text measured at exactly the width stays whole.
    constexpr CGFloat slack = 0.01f;
    const std::string line = singleLineText(text_);
    std::string result;
    if (line.empty() || sizeWithFont(line, drawnFont).width <= width + slack) {
        result = line;
    } else {
        std::vector<std::size_t> boundaries = codePointBoundaries(line);
        // The longest prefix that fits with the ellipsis: the measure grows with the prefix.
        std::size_t low = 0, high = boundaries.size() - 2;  // count of code points kept
        // Rounding the middle up makes the search end: with low 3 and high 4 it tries 4, where
        // rounding down would retry 3 forever.
        while (low < high) {
            std::size_t middle = (low + high + 1) / 2;
            if (sizeWithFont(cutAt(line, boundaries[middle]), drawnFont).width <= width + slack)
                low = middle;
            else
                high = middle - 1;
        }
        result = cutAt(line, boundaries[low]);
    }
    truncation_ = {text_, drawnFont, width, result};
    return result;
}

CGSize UILabel::sizeThatFits(CGSize) const
{
    CGSize size = sizeWithFont(singleLineText(text_), font());
    return size;
}

void UILabel::drawRect(UIRenderContext& context, CGRect rect)
{
    const std::shared_ptr<UIColor>& color = highlighted_ && highlightedTextColor_ ? highlightedTextColor_ : textColor_;
    if (!color || text_.empty())
        return;
    std::optional<UITextShadow> shadow;
    // Highlighted text is drawn without its shadow.
    if (shadowColor_ && !highlighted_)
        shadow = UITextShadow{shadowColor_, shadowOffset_};
    context.drawText(displayedText(), bounds(), font(), *color, textAlignment_, UITextTruncation::Tail, shadow);
}

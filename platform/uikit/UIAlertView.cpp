/*
 * Lays out, draws and dismisses an alert box, and keeps the process-wide list of alerts on show.
 * show() puts the alert in that list and then hands it to the presenter; a tap comes back through
 * tapButtonAtIndex, which checks the index and leaves the rest to dismissWithClickedButtonIndex.
 * Measuring, hit testing and drawing share the constants below and messageLines, so a change to
 * the layout in one of them must be made in the others too.
 */
#include <uikit/UIAlertView.h>

#include <algorithm>

#include <foundation/NSLog.h>
#include <foundation/NSString.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIRenderContext.h>
#include <uikit/UIStringDrawing.h>

namespace {

constexpr CGFloat boxWidth = 284;
constexpr CGFloat padding = 16;
constexpr CGFloat titleHeight = 24;
constexpr CGFloat lineHeight = 20;
constexpr CGFloat buttonHeight = 43;
constexpr CGFloat buttonGap = 8;

// The shared pointers in `visible` are what keeps a shown alert alive when its creator lets go of
// it.
struct Presentation {
    UIAlertView::Presenter presenter;
    std::vector<std::shared_ptr<UIAlertView>> visible;
};

Presentation& presentation()
{
    // Built on the first call, so a presenter can be set even while other static objects are still
    // being constructed.
    static Presentation state;
    return state;
}

std::shared_ptr<UIFont> messageFont()
{
    return UIFont::systemFontOfSize(16);
}

}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate))
{
    // The cancel button goes in first and so gets index 0. Without one the index stays -1 and the
    // first of the other buttons takes 0.
    if (cancelButtonTitle) {
        buttonTitles_.push_back(std::move(*cancelButtonTitle));
        cancelButtonIndex_ = 0;
    }
    for (auto& button : otherButtonTitles)
        buttonTitles_.push_back(std::move(button));
    setBackgroundColor(nullptr);
}

int UIAlertView::addButtonWithTitle(std::string title)
{
    buttonTitles_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

std::optional<std::string> UIAlertView::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons())
        return std::nullopt;
    return buttonTitles_[static_cast<std::size_t>(index)];
}

void UIAlertView::setPresenter(Presenter presenter)
{
    presentation().presenter = std::move(presenter);
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlerts()
{
    return presentation().visible;
}

void UIAlertView::show()
{
    // The lock yields a pointer to the base view, hence the cast. It is empty when no shared_ptr
    // owns the alert, and the list would then have nothing to hold on to.
    std::shared_ptr<UIAlertView> self = std::static_pointer_cast<UIAlertView>(weak_from_this().lock());
    if (!self) {
        NSLog("UIAlertView: an alert outside a shared_ptr cannot be shown: \"%s\"", title_);
        return;
    }
    if (visible_)
        return;
    // The flag and the list entry come before the presenter runs, so a presenter may tap or
    // dismiss the alert from within its own call.
    visible_ = true;
    presentation().visible.push_back(self);
    if (presentation().presenter)
        presentation().presenter(self);
}

// Does not check the index but passes it to the delegate as it is; tapButtonAtIndex is the entry
// that checks the range.
void UIAlertView::dismissWithClickedButtonIndex(int buttonIndex, bool)
{
    // The list may hold the last reference. Without this one, erasing the entry below could
    // destroy the alert while its own method still runs.
    std::shared_ptr<UIView> keep = weak_from_this().lock();
    if (auto listener = delegate())
        listener->clickedButtonAtIndex(*this, buttonIndex);
    // Read after the click callback on purpose: if the delegate dismissed the alert in there, that
    // inner call has already reported the dismissal, and this one stays silent.
    bool wasVisible = visible_;
    visible_ = false;
    auto& visible = presentation().visible;
    std::erase_if(visible, [this](const std::shared_ptr<UIAlertView>& alert) { return alert.get() == this; });
    removeFromSuperview();
    if (wasVisible) {
        // The delegate is locked afresh, since the first callback may have replaced it or let it
        // go.
        if (auto listener = delegate())
            listener->didDismissWithButtonIndex(*this, buttonIndex);
    }
}

bool UIAlertView::tapButtonAtIndex(int buttonIndex)
{
    if (!visible_ || buttonIndex < 0 || buttonIndex >= numberOfButtons())
        return false;
    dismissWithClickedButtonIndex(buttonIndex, true);
    return true;
}

// Fills each line greedily and measures with the font that drawRect uses. A single word wider than
// `width` is not split; it gets a line of its own and is cut off at the tail when drawn.
std::vector<std::string> UIAlertView::messageLines(CGFloat width) const
{
    // Line feeds break; long lines wrap between words.
    std::vector<std::string> lines;
    std::shared_ptr<UIFont> font = messageFont();
    for (const std::string& paragraph : NSString::componentsSeparatedByString(message_, "\n")) {
        std::string line;
        for (const std::string& word : NSString::componentsSeparatedByString(paragraph, " ")) {
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && sizeWithFont(candidate, font).width > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        // Also runs for an empty paragraph, so a blank line in the message keeps its height.
        lines.push_back(line);
    }
    return lines;
}

CGSize UIAlertView::sizeThatFits(CGSize) const
{
    // With a two-line message and two buttons: 16 + 24 for the title, 2 * 20 + 8 for the message,
    // 51 for the one button row and 16 at the end make 155.
    CGFloat height = padding + titleHeight;
    if (!message_.empty())
        height += lineHeight * static_cast<CGFloat>(messageLines(boxWidth - 2 * padding).size()) + buttonGap;
    // Two buttons stand side by side; more stand one above the other.
    int rows = numberOfButtons() == 2 ? 1 : numberOfButtons();
    height += static_cast<CGFloat>(rows) * (buttonHeight + buttonGap) + padding;
    return CGSizeMake(boxWidth, height);
}

CGRect UIAlertView::buttonFrame(int index) const
{
    if (index < 0 || index >= numberOfButtons())
        return CGRectNull;
    // Taken from the actual bounds, while sizeThatFits assumes boxWidth. Both wrap the message
    // alike when the alert is 284 wide.
    CGFloat width = bounds().size.width - 2 * padding;
    CGFloat y = padding + titleHeight;
    if (!message_.empty())
        y += lineHeight * static_cast<CGFloat>(messageLines(width).size()) + buttonGap;
    // Two buttons stand side by side; more stand one above the other.
    if (numberOfButtons() == 2) {
        // At 284 wide the inner width is 252, so each half is (252 - 8) / 2 = 122. The buttons
        // start at x = 16 and x = 146, and the second ends at 268, one padding from the edge.
        CGFloat half = (width - buttonGap) / 2;
        return CGRectMake(padding + static_cast<CGFloat>(index) * (half + buttonGap), y, half, buttonHeight);
    }
    return CGRectMake(padding, y + static_cast<CGFloat>(index) * (buttonHeight + buttonGap), width, buttonHeight);
}

std::optional<int> UIAlertView::buttonIndexAtPoint(CGPoint point) const
{
    for (int index = 0; index < numberOfButtons(); ++index) {
        CGRect rect = buttonFrame(index);
        // The right and bottom edges are excluded, and a point in the gap between buttons hits
        // none.
        if (point.x >= rect.origin.x && point.y >= rect.origin.y && point.x < rect.origin.x + rect.size.width &&
            point.y < rect.origin.y + rect.size.height)
            return index;
    }
    return std::nullopt;
}

void UIAlertView::drawRect(UIRenderContext& context, CGRect)
{
    static const std::shared_ptr<UIColor> box = UIColor::colorWithRed(0.05f, 0.12f, 0.33f, 0.9f);
    static const std::shared_ptr<UIColor> border = UIColor::colorWithRed(0.85f, 0.87f, 0.92f, 1);
    static const std::shared_ptr<UIColor> button = UIColor::colorWithRed(0.35f, 0.42f, 0.58f, 1);
    static const std::shared_ptr<UIColor> white = UIColor::whiteColor();
    CGRect area = bounds();
    // Drawing starts from a zero origin, as do the frames of buttonFrame, so a shifted bounds
    // origin does not move the box away from its buttons.
    area.origin = CGPointMake(0, 0);
    context.fillRoundedRect(area, 10, *box);
    context.strokeRoundedRect(area, 10, 2, *border);

    CGFloat width = area.size.width - 2 * padding;
    CGFloat y = padding;
    context.drawText(title_, CGRectMake(padding, y, width, titleHeight), UIFont::boldSystemFontOfSize(18), *white, 1,
                     UITextTruncation::Tail, std::nullopt);
    y += titleHeight;
    if (!message_.empty()) {
        std::shared_ptr<UIFont> font = messageFont();
        // `width` equals the one buttonFrame works out, so the text breaks into as many lines here
        // as the button positions allow for.
        for (const std::string& line : messageLines(width)) {
            context.drawText(line, CGRectMake(padding, y, width, lineHeight), font, *white, 1, UITextTruncation::Tail,
                             std::nullopt);
            y += lineHeight;
        }
    }
    std::shared_ptr<UIFont> buttonFont = UIFont::boldSystemFontOfSize(18);
    for (int index = 0; index < numberOfButtons(); ++index) {
        CGRect rect = buttonFrame(index);
        context.fillRoundedRect(rect, 6, *button);
        context.drawText(buttonTitles_[static_cast<std::size_t>(index)], rect, buttonFont, *white, 1,
                         UITextTruncation::Tail, std::nullopt);
    }
}

/*
 * Lays out and paints the window around the screens: a tab strip on top, the screens below it and
 * a status line at the bottom, measured in points. The frames are worked out anew from the
 * constructor's values, and painting and hit tests use the same ones, so a click lands on what is
 * drawn there.
 */
#include "SimChrome.h"

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIRenderContext.h>

namespace {

// The right and bottom edges are outside, so neighbouring tabs never both claim a point: with two
// tabs of 160, x = 160 belongs to the second.
bool contains(CGRect rect, CGPoint point)
{
    return point.x >= rect.origin.x && point.y >= rect.origin.y && point.x < rect.origin.x + rect.size.width &&
           point.y < rect.origin.y + rect.size.height;
}

}  // namespace

// A count below 1 becomes 1, since tabFrame() divides by it.
SimChrome::SimChrome(CGSize screenSize, int screenCount, bool sideBySide)
    : screenSize_(screenSize), screenCount_(screenCount < 1 ? 1 : screenCount), sideBySide_(sideBySide)
{
}

CGSize SimChrome::windowSize() const
{
    int across = sideBySide_ ? screenCount_ : 1;
    // Gaps lie only between screens: two of 320 take 640 and one gap.
    return CGSizeMake(screenSize_.width * across + gap * (across - 1),
                      tabStripHeight + screenSize_.height + statusLineHeight);
}

CGRect SimChrome::screenFrame(int index) const
{
    // Shown one at a time, the screens share one frame at x = 0.
    CGFloat x = sideBySide_ ? index * (screenSize_.width + gap) : 0;
    return CGRectMake(x, tabStripHeight, screenSize_.width, screenSize_.height);
}

CGRect SimChrome::tabFrame(int index) const
{
    if (sideBySide_) {
        CGRect screen = screenFrame(index);
        return CGRectMake(screen.origin.x, 0, screen.size.width, tabStripHeight);
    }
    CGFloat width = screenSize_.width / screenCount_;
    return CGRectMake(index * width, 0, width, tabStripHeight);
}

std::optional<int> SimChrome::tabAt(CGPoint point) const
{
    for (int index = 0; index < screenCount_; ++index) {
        if (contains(tabFrame(index), point))
            return index;
    }
    return std::nullopt;
}

std::optional<int> SimChrome::screenAt(CGPoint point, int current) const
{
    for (int index = 0; index < screenCount_; ++index) {
        // Frames coincide when one screen shows at a time, so without the showsScreen() test the
        // first would win every hit.
        if (showsScreen(index, current) && contains(screenFrame(index), point))
            return index;
    }
    return std::nullopt;
}

void SimChrome::draw(UIRenderContext& context, const std::vector<std::string>& titles, int current,
                     const std::string& status) const
{
    CGSize window = windowSize();
    auto background = UIColor::colorWithRed(0.16f, 0.17f, 0.19f, 1);
    auto chosenTab = UIColor::colorWithRed(0.30f, 0.32f, 0.36f, 1);
    auto bright = UIColor::colorWithRed(0.95f, 0.95f, 0.96f, 1);
    auto dim = UIColor::colorWithRed(0.62f, 0.64f, 0.68f, 1);
    context.fillRect(CGRectMake(0, 0, window.width, window.height), *background);

    auto tabFont = UIFont::boldSystemFontOfSize(13);
    // Stops at the shorter of the two counts, so a missing title leaves its tab blank.
    for (int index = 0; index < screenCount_ && index < static_cast<int>(titles.size()); ++index) {
        CGRect tab = tabFrame(index);
        bool chosen = index == current;
        if (chosen)
            context.fillRoundedRect(CGRectMake(tab.origin.x + 3, 3, tab.size.width - 6, tab.size.height - 6), 6,
                                    *chosenTab);
        context.drawText(titles[static_cast<std::size_t>(index)], tab, tabFont, chosen ? *bright : *dim, 1,
                         UITextTruncation::Tail, std::nullopt);
    }
    CGRect line = CGRectMake(6, window.height - statusLineHeight, window.width - 12, statusLineHeight);
    context.drawText(status, line, UIFont::systemFontOfSize(11), *dim, 0, UITextTruncation::Tail, std::nullopt);
}

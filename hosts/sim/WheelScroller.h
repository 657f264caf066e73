#pragma once

#include <memory>

#include <coregraphics/CGGeometry.h>

class NSTimer;
class UIScrollView;
class UIView;

// Scrolls with the mouse wheel as a finger would: the wheel's steps drag
// the scroll view under the pointer (its delegate hears of each move, so
// the list's fillers follow), past an end half as far and only so far,
// and a moment after the last step the drag ends, so that the list springs
// back from an end. Main thread only.
class WheelScroller : public std::enable_shared_from_this<WheelScroller> {
public:
    // The nearest scroll view that scrolls at or around `point` of `root`; none when there is none.
    static std::shared_ptr<UIScrollView> scrollViewAt(UIView& root, CGPoint point);

    // Drags by `points` (positive: the content moves up, as a wheel turned
    // towards the person). A drag of another view ends first.
    void scroll(const std::shared_ptr<UIScrollView>& scrollView, CGFloat points);
    // Ends the drag now.
    void release();
    bool isScrolling() const { return static_cast<bool>(scrollView_.lock()); }

    // How long the wheel may rest before the drag ends, in seconds.
    static constexpr double restSeconds = 0.15;
    // How far past an end the wheel may ask for, in points.
    static constexpr CGFloat farthestPastEnd = 120;

private:
    std::weak_ptr<UIScrollView> scrollView_;
    CGFloat requestedY_ = 0;
    std::shared_ptr<NSTimer> restTimer_;
};

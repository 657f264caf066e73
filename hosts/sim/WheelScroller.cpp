/*
 * Makes one drag out of separate wheel turns. The first turn on a scroll view begins the drag,
 * later ones move it, and each restarts a timer that ends it once the wheel rests. Turning to
 * another view, or calling release(), ends it sooner.
 */
#include "WheelScroller.h"

#include <algorithm>

#include <foundation/NSTimer.h>
#include <uikit/UIScrollView.h>
#include <uikit/UIView.h>

std::shared_ptr<UIScrollView> WheelScroller::scrollViewAt(UIView& root, CGPoint point)
{
    std::shared_ptr<UIView> hit = root.hitTest(point);
    for (UIView* view = hit.get(); view; view = view->superview()) {
        auto* scrollView = dynamic_cast<UIScrollView*>(view);
        // A view with scrolling off is passed over in favour of one around it.
        if (scrollView && scrollView->isScrollEnabled())
            return std::static_pointer_cast<UIScrollView>(scrollView->shared_from_this());
    }
    return nullptr;
}

void WheelScroller::scroll(const std::shared_ptr<UIScrollView>& scrollView, CGFloat points)
{
    if (!scrollView)
        return;
    if (scrollView_.lock() != scrollView) {
        release();
        scrollView_ = scrollView;
        // Read from the view only here; later turns add to the requested offset, not to where the
        // view stands.
        requestedY_ = scrollView->contentOffset().y;
        scrollView->beginDragging();
    }
    CGFloat farthest = scrollView->maximumContentOffset().y + farthestPastEnd;
    // Past either end the sum stops growing, so turning back takes effect without first undoing a
    // long overshoot.
    requestedY_ = std::clamp<CGFloat>(requestedY_ + points, -farthestPastEnd, farthest);
    scrollView->dragToOffset(CGPointMake(scrollView->contentOffset().x, requestedY_));

    if (restTimer_)
        restTimer_->invalidate();
    // Weak, so that the timer does not keep the scroller alive. This needs a scroller owned by a
    // shared_ptr; otherwise the block finds nothing to release.
    std::weak_ptr<WheelScroller> self = weak_from_this();
    restTimer_ = NSTimer::scheduledTimerWithTimeInterval(
        restSeconds, std::make_shared<int>(0),
        [self](NSTimer&) {
            if (auto scroller = self.lock())
                scroller->release();
        },
        PlistValue(), false);
}

// May be called at any time: with no drag held it does nothing.
void WheelScroller::release()
{
    if (restTimer_) {
        restTimer_->invalidate();
        restTimer_.reset();
    }
    if (std::shared_ptr<UIScrollView> scrollView = scrollView_.lock())
        scrollView->endDragging();
    scrollView_.reset();
}

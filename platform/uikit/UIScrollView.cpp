/*
 * Scrolls by moving the bounds origin, at once, by a timed animation or under a finger. All three
 * end in moveTo(), which alone changes the offset and tells the delegate. At most one animation
 * exists at a time; scrollAnimation_ is null when none runs, and a direct move or a new drag stops
 * it first. A drag may leave the offset past an end, and endDragging() then animates it back.
 */
#include <uikit/UIScrollView.h>

#include <algorithm>

#include <foundation/NSTimer.h>
#include <uikit/UIViewAnimationTiming.h>

namespace {

constexpr double scrollAnimationDuration = 0.3;
constexpr double scrollAnimationStep = 1.0 / 60;

// How far content follows a finger that pulls it past an end.
CGFloat rubberBand(CGFloat offset, CGFloat maximum)
{
    // With a maximum of 200, an offset of -40 gives -20 and 260 gives 230.
    if (offset < 0)
        return offset / 2;
    if (offset > maximum)
        return maximum + (offset - maximum) / 2;
    return offset;
}

}  // namespace

struct UIScrollView::ScrollAnimation {
    CGPoint from;
    CGPoint to;
    UIViewAnimationTiming timing;
    std::shared_ptr<NSTimer> timer;
};

UIScrollView::UIScrollView(CGRect frame) : UIView(frame)
{
    setClipsToBounds(true);
}

UIScrollView::~UIScrollView()
{
    if (scrollAnimation_ && scrollAnimation_->timer)
        scrollAnimation_->timer->invalidate();
}

CGPoint UIScrollView::maximumContentOffset() const
{
    // Content 1000 high in bounds of 460 can scroll to 540.
    CGSize size = bounds().size;
    return CGPointMake(std::max<CGFloat>(0, contentSize_.width - size.width),
                       std::max<CGFloat>(0, contentSize_.height - size.height));
}

CGPoint UIScrollView::clampedOffset(CGPoint offset) const
{
    CGPoint maximum = maximumContentOffset();
    return CGPointMake(std::clamp<CGFloat>(offset.x, 0, maximum.x), std::clamp<CGFloat>(offset.y, 0, maximum.y));
}

void UIScrollView::moveTo(CGPoint offset)
{
    // An unchanged offset is not reported to the delegate.
    if (offset == contentOffset())
        return;
    setBoundsOrigin(offset);
    if (auto listener = delegate())
        listener->scrollViewDidScroll(*this);
}

void UIScrollView::setContentOffset(CGPoint offset)
{
    // Stopped first, or the next timer step would overwrite this offset. The offset is not clamped
    // here.
    stopScrollAnimation();
    moveTo(offset);
}

void UIScrollView::stopScrollAnimation()
{
    if (!scrollAnimation_)
        return;
    if (scrollAnimation_->timer)
        scrollAnimation_->timer->invalidate();
    scrollAnimation_.reset();
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated)
{
    std::weak_ptr<UIView> weak = weak_from_this();
    // The timer needs a weak pointer to the view, so a view not owned by a shared_ptr moves at
    // once. These moves send no end-of-animation call.
    if (!animated || weak.expired() || offset == contentOffset()) {
        setContentOffset(offset);
        return;
    }
    stopScrollAnimation();
    auto animation = std::make_unique<ScrollAnimation>();
    animation->from = contentOffset();
    animation->to = offset;
    animation->timing.begin = NSDate::date();
    animation->timing.duration = scrollAnimationDuration;
    animation->timing.curve = UIViewAnimationCurveEaseInOut;
    // The closure holds the view weakly; a strong pointer would form a cycle through the animation
    // and its timer.
    animation->timer = NSTimer::scheduledTimerWithTimeInterval(
        scrollAnimationStep, std::make_shared<int>(0),
        [weak](NSTimer& timer) {
            // The lock keeps the view alive for the whole step, even if its delegate lets go of
            // it.
            auto view = std::static_pointer_cast<UIScrollView>(weak.lock());
            if (!view || !view->scrollAnimation_) {
                timer.invalidate();
                return;
            }
            view->stepScrollAnimation();
        },
        PlistValue(), true);
    scrollAnimation_ = std::move(animation);
}

void UIScrollView::stepScrollAnimation()
{
    const ScrollAnimation& animation = *scrollAnimation_;
    // Progress follows the clock, not a count of steps, so a late timer skips ahead instead of
    // lengthening the scroll.
    double progress = animation.timing.progressAt(NSDate::date());
    CGPoint offset =
        CGPointMake(static_cast<CGFloat>(animation.from.x + (animation.to.x - animation.from.x) * progress),
                    static_cast<CGFloat>(animation.from.y + (animation.to.y - animation.from.y) * progress));
    bool finished = progress >= 1;
    if (finished) {
        // Landing on the exact target avoids rounding error. The animation is dropped before the
        // delegate is told, so a scroll the delegate starts is not stopped here; the reference
        // above is dead from then on.
        offset = animation.to;
        stopScrollAnimation();
    }
    moveTo(offset);
    if (finished) {
        if (auto listener = delegate())
            listener->scrollViewDidEndScrollingAnimation(*this);
    }
}

void UIScrollView::beginDragging()
{
    stopScrollAnimation();
    dragging_ = true;
    if (auto listener = delegate())
        listener->scrollViewWillBeginDragging(*this);
}

void UIScrollView::dragToOffset(CGPoint offset)
{
    if (!scrollEnabled_)
        return;
    CGSize size = bounds().size;
    CGPoint maximum = maximumContentOffset();
    CGPoint current = contentOffset();
    bool horizontal = contentSize_.width > size.width;
    bool vertical = contentSize_.height > size.height || alwaysBounceVertical_;
    // An axis that cannot scroll keeps its current offset.
    CGPoint target = current;
    if (horizontal)
        target.x = bounces_ ? rubberBand(offset.x, maximum.x) : std::clamp<CGFloat>(offset.x, 0, maximum.x);
    // When content fits but may bounce, the maximum is 0, so a pull to 30 moves it 15.
    if (vertical)
        target.y = bounces_ ? rubberBand(offset.y, maximum.y) : std::clamp<CGFloat>(offset.y, 0, maximum.y);
    moveTo(target);
}

void UIScrollView::endDragging()
{
    if (!dragging_)
        return;
    dragging_ = false;
    CGPoint inside = clampedOffset(contentOffset());
    bool springsBack = inside != contentOffset();
    // The delegate hears of the drag's end before the spring back starts.
    if (auto listener = delegate())
        listener->scrollViewDidEndDragging(*this, springsBack);
    if (springsBack)
        setContentOffset(inside, true);
}

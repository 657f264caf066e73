/*
 * Keeps the open animation blocks as a stack and writes the records from which views work out what
 * the screen shows. The setters and the animate calls act on the innermost block; commit gives its
 * records their real start time and sets one timer to end them. A record carries its block's id,
 * so a later block takes a property over by overwriting the record, and the earlier block sees
 * from the id that it is no longer its own.
 */
#include <uikit/UIViewAnimator.h>

#include <algorithm>

#include <foundation/NSLog.h>
#include <foundation/NSTimer.h>

UIViewAnimator& UIViewAnimator::shared()
{
    static UIViewAnimator animator;
    return animator;
}

void UIViewAnimator::begin(std::optional<std::string> animationID, void* context)
{
    OpenBlock block;
    block.id = nextBlock_++;
    block.animationID = std::move(animationID);
    block.context = context;
    open_.push_back(std::move(block));
}

void UIViewAnimator::setDuration(double seconds)
{
    // With no block open the setting is dropped; a negative time becomes 0.
    if (!open_.empty())
        open_.back().duration = std::max(0.0, seconds);
}

void UIViewAnimator::setDelay(double seconds)
{
    if (!open_.empty())
        open_.back().delay = std::max(0.0, seconds);
}

void UIViewAnimator::setCurve(UIViewAnimationCurve curve)
{
    if (!open_.empty())
        open_.back().curve = curve;
}

void UIViewAnimator::setBeginsFromCurrentState(bool fromCurrentState)
{
    if (!open_.empty())
        open_.back().fromCurrentState = fromCurrentState;
}

void UIViewAnimator::setDidStopHandler(UIView::AnimationDidStopHandler handler)
{
    if (!open_.empty())
        open_.back().didStop = std::move(handler);
}

bool UIViewAnimator::running() const
{
    return lastEnd_ && NSDate::date() < *lastEnd_;
}

UIViewAnimationTiming UIViewAnimator::provisionalTiming(const OpenBlock& block) const
{
    // Until the commit the value stands at its start: the clock starts then.
    UIViewAnimationTiming timing;
    timing.begin = NSDate::date();
    timing.delay = block.delay;
    timing.duration = block.duration;
    timing.curve = block.curve;
    // commit finds the block's records by this id, then replaces the whole timing.
    timing.block = block.id;
    return timing;
}

// Reads open_.back(), so a block must be open; both callers test that first.
bool UIViewAnimator::enlist(UIView& view)
{
    auto shared = view.weak_from_this();
    if (shared.expired())
        return false;  // a view outside a shared_ptr cannot be followed to the end
    auto& views = open_.back().views;
    bool known = std::any_of(views.begin(), views.end(), [&](const std::weak_ptr<UIView>& other) {
        // Weak pointers have no equality: neither ordered before the other means the same owner. A
        // view that changes both alpha and frame is thus listed once.
        return !other.owner_before(shared) && !shared.owner_before(other);
    });
    if (!known)
        views.push_back(shared);
    return true;
}

bool UIViewAnimator::animateAlpha(UIView& view, CGFloat oldAlpha, CGFloat newAlpha)
{
    if (open_.empty() || !enlist(view))
        return false;
    const OpenBlock& block = open_.back();
    // Read before the record is overwritten. Half way through a linear fade from 0 to 1, a new
    // change starts at 1 by default, but at 0.5 from the current state.
    CGFloat from = block.fromCurrentState ? view.presentationAlpha() : oldAlpha;
    view.alphaAnimation_ = UIViewPropertyAnimation<CGFloat>{from, provisionalTiming(block)};
    return true;
}

bool UIViewAnimator::animateFrame(UIView& view, CGRect oldFrame, CGRect newFrame)
{
    if (open_.empty() || !enlist(view))
        return false;
    const OpenBlock& block = open_.back();
    CGRect from = block.fromCurrentState ? view.presentationFrame() : oldFrame;
    view.frameAnimation_ = UIViewPropertyAnimation<CGRect>{from, provisionalTiming(block)};
    return true;
}

void UIViewAnimator::commit()
{
    if (open_.empty()) {
        NSLog("UIView: commitAnimations without beginAnimations");
        return;
    }
    OpenBlock block = std::move(open_.back());
    open_.pop_back();

    NSDate now = NSDate::date();
    UIViewAnimationTiming timing;
    timing.begin = now;
    timing.delay = block.delay;
    timing.duration = block.duration;
    timing.curve = block.curve;
    timing.block = block.id;
    std::vector<std::weak_ptr<UIView>> animated;
    for (const auto& weak : block.views) {
        auto view = weak.lock();
        if (!view)
            continue;
        bool mine = false;
        // Another id means that a different block has since taken the property over; its timing
        // must stay.
        if (view->alphaAnimation_ && view->alphaAnimation_->timing.block == block.id) {
            view->alphaAnimation_->timing = timing;
            mine = true;
        }
        if (view->frameAnimation_ && view->frameAnimation_->timing.block == block.id) {
            view->frameAnimation_->timing = timing;
            mine = true;
        }
        if (mine)
            animated.push_back(weak);
    }
    // A handler alone still gets a timer, so it is called after the delay and duration even when
    // nothing was animated.
    if (animated.empty() && !block.didStop)
        return;

    NSDate end = timing.end();
    // Moves only to a later time, so a short block committed after a long one does not make
    // running() false too early.
    if (!lastEnd_ || *lastEnd_ < end)
        lastEnd_ = end;

    // One timer ends the block: the values are computed when read, so this
    // only drops the finished records and tells whoever asked.
    std::uint64_t id = block.id;
    // The views are held weakly, so the pending timer keeps none of them alive.
    auto finish = [id, animated = std::move(animated), animationID = std::move(block.animationID),
                   context = block.context, didStop = std::move(block.didStop)](NSTimer&) {
        bool finished = true;
        for (const auto& weak : animated) {
            auto view = weak.lock();
            // A view that is gone does not count as replaced, so `finished` is left as it was.
            if (!view)
                continue;
            bool replaced = true;
            // Setting alpha outside a block removes the record too, so a missing record and a
            // foreign id are treated alike.
            if (view->alphaAnimation_ && view->alphaAnimation_->timing.block == id) {
                view->alphaAnimation_.reset();
                replaced = false;
            }
            if (view->frameAnimation_ && view->frameAnimation_->timing.block == id) {
                view->frameAnimation_.reset();
                replaced = false;
            }
            if (replaced)
                finished = false;
        }
        // Comes after the records are dropped, so a handler can start the next animation on the
        // same views without losing its new records.
        if (didStop)
            didStop(animationID, finished, context);
    };
    NSTimer::scheduledTimerWithTimeInterval(timing.delay + timing.duration, std::make_shared<int>(0), std::move(finish),
                                            PlistValue(), false);
}

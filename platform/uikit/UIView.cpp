/*
 * Keeps the view tree with its geometry, layout and hit testing, and passes animation on to the
 * shared UIViewAnimator. A parent owns its children while superview_ is a plain pointer, so code
 * that changes one side of the link must change the other. Setters store the new value at once;
 * the presentation getters blend from the animation's start towards it by the clock at the time of
 * the call. A new size, a new bounds origin or an added subview only marks layout as needed, and
 * layoutIfNeeded does the work later.
 */
#include <uikit/UIView.h>

#include <algorithm>

#include <foundation/NSLog.h>
#include <uikit/UIViewAnimator.h>

namespace {

// Progress 0 gives `from` and 1 gives `to`: from 10 to 30 at 0.25 gives 15.
CGFloat interpolate(CGFloat from, CGFloat to, double progress)
{
    return static_cast<CGFloat>(from + (to - from) * progress);
}

// A view always has a place: the null rectangle ("none yet") stands at the
// origin with no size, so drawing and conversions never meet infinity.
CGRect placeable(CGRect frame)
{
    return CGRectIsNull(frame) ? CGRectZero : frame;
}

}  // namespace

UIView::UIView(CGRect frame) : frame_(placeable(frame)) {}

UIView::~UIView()
{
    // Subviews that someone else still holds outlive this view and must not point to it.
    for (auto& subview : subviews_)
        subview->superview_ = nullptr;
}

std::shared_ptr<UIView> UIView::initWithFrame(CGRect frame)
{
    // setFrame is virtual, so a subclass's own version runs here, which it would not from the base
    // constructor.
    setFrame(frame);
    return weak_from_this().lock();
}

void UIView::setFrame(CGRect frame)
{
    frame = placeable(frame);
    // Setting the same frame again leaves an animation towards it running.
    if (frame == frame_)
        return;
    CGRect old = frame_;
    // Asked while frame_ still holds the old target, because the animator may read
    // presentationFrame, which blends towards frame_. When it takes no record, any earlier one is
    // dropped and the view stands at the new frame at once.
    if (!UIViewAnimator::shared().animateFrame(*this, old, frame))
        frameAnimation_.reset();
    frame_ = frame;
    // A mere move needs no layout: subviews are placed in this view's own coordinates.
    if (old.size != frame.size)
        setNeedsLayout();
}

// The frame (0, 0, 100, 40) has its centre at (50, 20), so bounds of 60 by 20 make it (20, 10, 60,
// 20).
void UIView::setBounds(CGRect bounds)
{
    CGPoint middle = center();
    boundsOrigin_ = bounds.origin;
    setFrame(CGRectMake(middle.x - bounds.size.width / 2, middle.y - bounds.size.height / 2, bounds.size.width,
                        bounds.size.height));
}

void UIView::setBoundsOrigin(CGPoint origin)
{
    if (origin == boundsOrigin_)
        return;
    boundsOrigin_ = origin;
    setNeedsLayout();
}

CGPoint UIView::center() const
{
    return CGPointMake(frame_.origin.x + frame_.size.width / 2, frame_.origin.y + frame_.size.height / 2);
}

void UIView::setCenter(CGPoint center)
{
    setFrame(CGRectMake(center.x - frame_.size.width / 2, center.y - frame_.size.height / 2, frame_.size.width,
                        frame_.size.height));
}

void UIView::setAlpha(CGFloat alpha)
{
    // Clamped before the comparison, so 1.5 on a view already at 1 is no change.
    alpha = std::clamp(alpha, CGFloat(0), CGFloat(1));
    if (alpha == alpha_)
        return;
    if (!UIViewAnimator::shared().animateAlpha(*this, alpha_, alpha))
        alphaAnimation_.reset();
    alpha_ = alpha;
}

CGFloat UIView::presentationAlpha() const
{
    if (!alphaAnimation_)
        return alpha_;
    double progress = alphaAnimation_->timing.progressAt(NSDate::date());
    return interpolate(alphaAnimation_->from, alpha_, progress);
}

CGRect UIView::presentationFrame() const
{
    if (!frameAnimation_)
        return frame_;
    double progress = frameAnimation_->timing.progressAt(NSDate::date());
    const CGRect& from = frameAnimation_->from;
    return CGRectMake(interpolate(from.origin.x, frame_.origin.x, progress),
                      interpolate(from.origin.y, frame_.origin.y, progress),
                      interpolate(from.size.width, frame_.size.width, progress),
                      interpolate(from.size.height, frame_.size.height, progress));
}

// A record can outlast its end until the animator's timer drops it, so the clock decides. An
// animation still waiting out its delay counts as running.
bool UIView::hasRunningAnimation() const
{
    NSDate now = NSDate::date();
    return (alphaAnimation_ && !alphaAnimation_->timing.isFinishedAt(now)) ||
           (frameAnimation_ && !frameAnimation_->timing.isFinishedAt(now));
}

std::shared_ptr<UIView> UIView::viewWithTag(int tag)
{
    // This view comes first, and tags start at 0, so looking for 0 from an untagged view returns
    // that view.
    if (tag_ == tag)
        return weak_from_this().lock();
    for (const auto& subview : subviews_) {
        if (auto found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

bool UIView::isDescendantOfView(const UIView& view) const
{
    for (const UIView* current = this; current; current = current->superview_) {
        if (current == &view)
            return true;
    }
    return false;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view)
{
    insertSubviewAtIndex(view, subviews_.size());
}

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, std::size_t index)
{
    if (!view)
        return;
    // A view counts as its own descendant, so one test covers both cases. A cycle in the tree
    // would make the walks up and down it endless.
    if (isDescendantOfView(*view)) {
        NSLog("UIView: refusing to add a view to itself or to one of its descendants");
        return;
    }
    // `view` may be the old superview's own entry, which detaching releases.
    std::shared_ptr<UIView> keep = view;  // NOLINT(performance-unnecessary-copy-initialization)
    // A view that is already a subview here only changes its place and gets neither move call.
    bool moving = view->superview_ != this;
    if (moving)
        view->willMoveToSuperview(this);
    if (view->superview_)
        view->detachFromSuperview();
    // Limited after the detaching, which may have shortened this very list: adding the first of
    // three subviews again asks for index 3, but the list now ends at 2.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = this;
    view->setNeedsLayout();
    setNeedsLayout();
    if (moving)
        view->didMoveToSuperview();
}

void UIView::bringSubviewToFront(const UIView& view)
{
    auto found = std::find_if(subviews_.begin(), subviews_.end(),
                              [&](const std::shared_ptr<UIView>& subview) { return subview.get() == &view; });
    if (found == subviews_.end())
        return;
    // Keeps the view alive between the erase and the push, as the list may be its only owner.
    std::shared_ptr<UIView> keep = *found;
    subviews_.erase(found);
    subviews_.push_back(std::move(keep));
}

// Cuts the link on both sides but makes no move calls and asks for no layout; that is left to the
// callers.
void UIView::detachFromSuperview()
{
    UIView* parent = superview_;
    if (!parent)
        return;
    superview_ = nullptr;
    auto found = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                              [&](const std::shared_ptr<UIView>& subview) { return subview.get() == this; });
    if (found != parent->subviews_.end())
        parent->subviews_.erase(found);  // may be the last owner: nothing of this view is used after
}

void UIView::removeFromSuperview()
{
    if (!superview_)
        return;
    // The superview may hold the last reference.
    std::shared_ptr<UIView> keep = weak_from_this().lock();
    willMoveToSuperview(nullptr);
    // Has to come before the detaching, which clears superview_.
    superview_->setNeedsLayout();
    detachFromSuperview();
    didMoveToSuperview();
}

// Each step adds the frame's origin and takes off the bounds origin: y 120 in a view at y 50
// scrolled by 100 is 70 in its superview. The walk stops at the root, whose own frame is never
// counted, so results are in the root's bounds.
CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const
{
    // Up to the root, then down into `view`.
    for (const UIView* current = this; current->superview_; current = current->superview_) {
        point.x += current->frame_.origin.x - current->boundsOrigin_.x;
        point.y += current->frame_.origin.y - current->boundsOrigin_.y;
    }
    if (!view)
        return point;
    return view->convertPointFromView(point, nullptr);
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const
{
    if (view)
        point = view->convertPointToView(point, nullptr);
    // The steps are plain subtractions, so going upwards gives the same sum as going down from the
    // root.
    for (const UIView* current = this; current->superview_; current = current->superview_) {
        point.x -= current->frame_.origin.x - current->boundsOrigin_.x;
        point.y -= current->frame_.origin.y - current->boundsOrigin_.y;
    }
    return point;
}

void UIView::layoutIfNeeded()
{
    if (needsLayout_) {
        // Cleared before the call, so a setNeedsLayout made during layoutSubviews is kept for a
        // later pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // A layout may add or drop subviews: walk a copy.
    auto children = subviews_;
    for (const auto& subview : children)
        subview->layoutIfNeeded();
}

void UIView::sizeToFit()
{
    // The base sizeThatFits returns the current size, so this changes nothing unless a subclass
    // overrides it.
    CGSize size = sizeThatFits(frame_.size);
    setFrame(CGRectMake(frame_.origin.x, frame_.origin.y, size.width, size.height));
}

bool UIView::pointInside(CGPoint point) const
{
    return CGRectContainsPoint(bounds(), point);
}

// The test uses alpha_, not what the screen shows, so a view fading in from 0 takes touches at
// once. A point outside this view ends the search, even where a subview reaches beyond its edge.
std::shared_ptr<UIView> UIView::hitTest(CGPoint point)
{
    // As the platform: hidden, nearly transparent or non-interactive views take no touches.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01f || !pointInside(point))
        return nullptr;
    // The last subview is drawn on top, so it is asked first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {  // NOLINT(modernize-loop-convert): front first
        const auto& subview = *it;
        CGPoint local = CGPointMake(point.x - subview->frame_.origin.x + subview->boundsOrigin_.x,
                                    point.y - subview->frame_.origin.y + subview->boundsOrigin_.y);
        if (auto hit = subview->hitTest(local))
            return hit;
    }
    return weak_from_this().lock();
}

void UIView::beginAnimations(std::optional<std::string> animationID, void* context)
{
    UIViewAnimator::shared().begin(std::move(animationID), context);
}

void UIView::setAnimationDuration(double seconds)
{
    UIViewAnimator::shared().setDuration(seconds);
}
void UIView::setAnimationDelay(double seconds)
{
    UIViewAnimator::shared().setDelay(seconds);
}
void UIView::setAnimationCurve(UIViewAnimationCurve curve)
{
    UIViewAnimator::shared().setCurve(curve);
}
void UIView::setAnimationBeginsFromCurrentState(bool fromCurrentState)
{
    UIViewAnimator::shared().setBeginsFromCurrentState(fromCurrentState);
}
void UIView::setAnimationDidStopHandler(AnimationDidStopHandler handler)
{
    UIViewAnimator::shared().setDidStopHandler(std::move(handler));
}
void UIView::commitAnimations()
{
    UIViewAnimator::shared().commit();
}
bool UIView::animationsRunning()
{
    return UIViewAnimator::shared().running();
}

void UIView::animateWithDuration(double seconds, const std::function<void()>& animations,
                                 std::function<void(bool finished)> completion)
{
    beginAnimations(std::nullopt, nullptr);
    setAnimationDuration(seconds);
    if (completion) {
        // The caller's completion wants only the outcome, so the wrapper drops the ID and the
        // context.
        setAnimationDidStopHandler([completion = std::move(completion)](const std::optional<std::string>&,
                                                                        bool finished,
                                                                        void*) { completion(finished); });
    }
    if (animations)
        animations();
    // Runs even without `animations`, or the block would stay open and catch later property
    // changes.
    commitAnimations();
}

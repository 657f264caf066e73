#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <coregraphics/CGGeometry.h>
#include <runtime/NSObject.h>
#include <uikit/UIViewAnimationTiming.h>

class UIColor;
class UIRenderContext;

// A rectangle of the screen that draws itself and holds subviews, back to
// front. A view owns its subviews; its superview is only referred to (it is
// cleared when the superview lets the view go or is destroyed). Views live in
// shared_ptrs; a subclass that hands itself out while being set up is made in
// two steps: std::make_shared, then its init... operation. Main thread only.
// A view is a runtime object: what is associated with it goes with it.
class UIView : public NSObject, public std::enable_shared_from_this<UIView> {
public:
    explicit UIView(CGRect frame = CGRectZero);
    ~UIView() override;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // Sets the frame; returns this view, or none when it is not held by a shared_ptr.
    std::shared_ptr<UIView> initWithFrame(CGRect frame);

    // The class name that the view dump shows; product subclasses give theirs.
    virtual std::string_view className() const { return "UIView"; }

    // Geometry, in the superview's coordinates (frame) and the view's own (bounds).
    // The null rectangle (CGRectNull) is taken as the zero rectangle.
    CGRect frame() const { return frame_; }
    virtual void setFrame(CGRect frame);
    CGRect bounds() const { return {boundsOrigin_, frame_.size}; }
    void setBounds(CGRect bounds);  // keeps the centre
    CGPoint center() const;
    void setCenter(CGPoint center);

    // Alpha is kept in 0 to 1. Inside an animation block, alpha and frame
    // take their new value at once and the screen follows over time.
    CGFloat alpha() const { return alpha_; }
    void setAlpha(CGFloat alpha);
    // What the screen shows at this moment: the values an animation has reached.
    CGFloat presentationAlpha() const;
    CGRect presentationFrame() const;
    bool hasRunningAnimation() const;

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    // None: nothing is drawn behind the content.
    const std::shared_ptr<UIColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::shared_ptr<UIColor> color) { backgroundColor_ = std::move(color); }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // This view or the first of its descendants (depth first, back to front) with the tag; none when there is none.
    std::shared_ptr<UIView> viewWithTag(int tag);

    // The hierarchy. Adding a view that has a superview moves it (to the
    // front); adding a view to itself or to one of its descendants is refused.
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    UIView* superview() const { return superview_; }
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubviewAtIndex(const std::shared_ptr<UIView>& view, std::size_t index);
    void bringSubviewToFront(const UIView& view);
    void removeFromSuperview();
    bool isDescendantOfView(const UIView& view) const;
    // Told before and after this view changes superview (none: it is taken off).
    virtual void willMoveToSuperview(UIView* newSuperview) {}
    virtual void didMoveToSuperview() {}

    // Converts between this view's bounds and another view's bounds in the
    // same tree; none as the other view means the root of this view's tree.
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;

    // Layout: setNeedsLayout asks for a layoutSubviews at the next layout
    // pass (layoutIfNeeded, which the renderer and the view dump run first).
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual CGSize sizeThatFits(CGSize size) const { return frame_.size; }
    void sizeToFit();

    // Drawing: the background is drawn by the renderer, then this, in bounds
    // coordinates, then the subviews.
    virtual void drawRect(UIRenderContext& context, CGRect rect) {}

    // The deepest visible, interactive view under `point` (bounds coordinates), or none.
    virtual std::shared_ptr<UIView> hitTest(CGPoint point);
    virtual bool pointInside(CGPoint point) const;

    // The class-level animation block. Blocks nest; properties set inside a
    // block animate with that block's settings from the moment of the commit.
    static void beginAnimations(std::optional<std::string> animationID, void* context);
    static void setAnimationDuration(double seconds);  // 0.2 unless set
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(UIViewAnimationCurve curve);  // ease in and out unless set
    // Off (the default): a new animation starts from the value the running one was heading for.
    static void setAnimationBeginsFromCurrentState(bool fromCurrentState);
    // Called once the block's animations end (finished false when one was replaced).
    using AnimationDidStopHandler =
        std::function<void(const std::optional<std::string>& animationID, bool finished, void* context)>;
    static void setAnimationDidStopHandler(AnimationDidStopHandler handler);
    static void commitAnimations();
    static void animateWithDuration(double seconds, const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});
    // Whether any committed animation is still moving (hosts redraw meanwhile).
    static bool animationsRunning();

protected:
    // For subclasses that scroll: the origin of the bounds is the content offset.
    void setBoundsOrigin(CGPoint origin);

private:
    friend class UIViewAnimator;
    void detachFromSuperview();

    CGRect frame_;
    CGPoint boundsOrigin_;
    CGFloat alpha_ = 1;
    bool hidden_ = false;
    bool opaque_ = true;
    bool clipsToBounds_ = false;
    bool userInteractionEnabled_ = true;
    bool needsLayout_ = true;
    int tag_ = 0;
    std::shared_ptr<UIColor> backgroundColor_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    UIView* superview_ = nullptr;
    std::optional<UIViewPropertyAnimation<CGFloat>> alphaAnimation_;
    std::optional<UIViewPropertyAnimation<CGRect>> frameAnimation_;
};

#pragma once

#include <memory>

#include <uikit/UIScrollViewDelegate.h>
#include <uikit/UIView.h>

class NSTimer;

// A view whose bounds origin is the content offset: it shows a window onto
// content of contentSize. Clips to its bounds. Its delegate is held weakly.
class UIScrollView : public UIView {
public:
    explicit UIScrollView(CGRect frame = CGRectZero);
    ~UIScrollView() override;

    std::string_view className() const override { return "UIScrollView"; }

    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size) { contentSize_ = size; }
    CGPoint contentOffset() const { return bounds().origin; }
    // Moves at once (stopping an animated scroll); the delegate hears of a change.
    void setContentOffset(CGPoint offset);
    // Animated: the offset moves over a third of a second on the run loop's
    // clock, ~60 steps a second, the delegate hearing of each step.
    void setContentOffset(CGPoint offset, bool animated);
    bool isScrollAnimating() const { return scrollAnimation_ != nullptr; }

    // The largest offset at which the content's far edge meets the bounds (never below 0).
    CGPoint maximumContentOffset() const;

    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    // Whether a drag may move the content also when it fits in the bounds.
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return scrollDelegate_.lock(); }
    void setDelegate(std::weak_ptr<UIScrollViewDelegate> delegate) { scrollDelegate_ = std::move(delegate); }

    // For the touch driver: a drag in progress and its end.
    bool isDragging() const { return dragging_; }
    void beginDragging();
    // The offset the finger asks for; past an end it moves half as far (or not at all without bounces).
    void dragToOffset(CGPoint offset);
    // Springs back inside the content when the drag left it past an end.
    void endDragging();

protected:
    CGPoint clampedOffset(CGPoint offset) const;

private:
    struct ScrollAnimation;
    void moveTo(CGPoint offset);
    void stopScrollAnimation();
    void stepScrollAnimation();

    CGSize contentSize_;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool scrollEnabled_ = true;
    bool dragging_ = false;
    std::weak_ptr<UIScrollViewDelegate> scrollDelegate_;
    std::unique_ptr<ScrollAnimation> scrollAnimation_;
};

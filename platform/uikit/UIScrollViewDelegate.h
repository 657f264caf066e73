#pragma once

class UIScrollView;

// What a scroll view tells its delegate. Every call has a default that does
// nothing. The scroll view holds its delegate weakly.
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;

    // After every movement of the content offset: drags, animations, and
    // setContentOffset with a new value.
    virtual void scrollViewDidScroll(UIScrollView& scrollView) {}
    virtual void scrollViewWillBeginDragging(UIScrollView& scrollView) {}
    virtual void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) {}
};

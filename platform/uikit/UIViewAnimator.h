#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <coregraphics/CGGeometry.h>
#include <foundation/NSDate.h>
#include <uikit/UIView.h>

// The state behind UIView's class-level animation block: the open blocks,
// and the one timer per committed block that ends its animations on the
// main run loop. Internal to the view classes; main thread only.
class UIViewAnimator {
public:
    static UIViewAnimator& shared();

    void begin(std::optional<std::string> animationID, void* context);
    void commit();
    void setDuration(double seconds);
    void setDelay(double seconds);
    void setCurve(UIViewAnimationCurve curve);
    void setBeginsFromCurrentState(bool fromCurrentState);
    void setDidStopHandler(UIView::AnimationDidStopHandler handler);
    bool isInsideBlock() const { return !open_.empty(); }
    bool running() const;

    // Called by the view setters with the old and new model values. True
    // when the change was taken into the open block (the view then animates).
    bool animateAlpha(UIView& view, CGFloat oldAlpha, CGFloat newAlpha);
    bool animateFrame(UIView& view, CGRect oldFrame, CGRect newFrame);

private:
    struct OpenBlock {
        std::uint64_t id = 0;
        std::optional<std::string> animationID;
        void* context = nullptr;
        double duration = 0.2;
        double delay = 0;
        UIViewAnimationCurve curve = UIViewAnimationCurveEaseInOut;
        bool fromCurrentState = false;
        UIView::AnimationDidStopHandler didStop;
        std::vector<std::weak_ptr<UIView>> views;
    };
    UIViewAnimationTiming provisionalTiming(const OpenBlock& block) const;
    bool enlist(UIView& view);

    std::vector<OpenBlock> open_;
    std::uint64_t nextBlock_ = 1;
    std::optional<NSDate> lastEnd_;
};

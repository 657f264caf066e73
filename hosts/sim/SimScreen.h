#pragma once

#include <memory>
#include <string>

#include <coregraphics/CGGeometry.h>

class UIRenderContext;
class UIView;

// One screen of the device in the window (the lock screen, the Settings
// application): its view tree, and what a person's pointer does on it.
// Points are in the screen's own coordinates. Main thread only.
class SimScreen {
public:
    virtual ~SimScreen() = default;

    // The name on its tab.
    virtual std::string title() const = 0;
    // What the window draws and dumps; never none once the screen is up.
    virtual std::shared_ptr<UIView> rootView() const = 0;

    virtual void pointerDown(CGPoint point) = 0;
    virtual void pointerMoved(CGPoint point) = 0;
    virtual void pointerUp(CGPoint point) = 0;
    // Positive points move the content up.
    virtual void wheel(CGPoint point, CGFloat points) = 0;
    // Whether a drag, a wheel's scroll or a scroll's spring-back is under way.
    virtual bool isScrolling() const = 0;
};

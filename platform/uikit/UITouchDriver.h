#pragma once

#include <memory>
#include <optional>

#include <coregraphics/CGGeometry.h>

class UIControl;
class UIScrollView;
class UITableView;
class UITableViewCell;
class UIView;

// Plays one finger on a view tree for hosts and tests, as the platform's
// touch handling does: a touch goes to the deepest interactive view under
// it; lifting it where it went down is a tap (a control reacts, or a table
// selects the row), moving it further than a few points drags the nearest
// scroll view around it, which hears of every movement and springs back
// when released past an end. Points are in the root view's bounds.
class UITouchDriver {
public:
    explicit UITouchDriver(std::shared_ptr<UIView> root);

    std::shared_ptr<UIView> hitTest(CGPoint point) const;

    // A whole tap. True when a control or a table row took it.
    bool tap(CGPoint point);
    // Down at `from`, `steps` moves to `to`, up there. True when it scrolled.
    bool drag(CGPoint from, CGPoint to, int steps = 10);

    // The single phases, for a window host.
    void touchBegan(CGPoint point);
    void touchMoved(CGPoint point);
    // True when it ended as a tap that a control or a row took, or a drag that scrolled.
    bool touchEnded(CGPoint point);
    void touchCancelled();

    // Movement under this many points still counts as a tap.
    static constexpr float tapSlop = 10;

private:
    struct Touch {
        CGPoint start;
        std::shared_ptr<UIView> hit;
        std::shared_ptr<UIControl> control;
        std::shared_ptr<UIScrollView> scrollView;
        CGPoint startOffset;
        std::shared_ptr<UITableView> table;
        std::shared_ptr<UITableViewCell> cell;
        bool dragging = false;
        bool scrolled = false;
    };
    void unhighlight();

    std::shared_ptr<UIView> root_;
    std::optional<Touch> touch_;
};

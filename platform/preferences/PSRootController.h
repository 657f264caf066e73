#pragma once

#include <memory>
#include <vector>

#include <coregraphics/CGGeometry.h>

class PSListController;
class UINavigationBar;
class UIView;

// The settings host's pane stack: a navigation bar with the top pane's
// title and a back button naming the pane below, and the top pane's view
// under it, filling the rest of the screen.
//
// Pushing a pane: the pane below hears viewWillDisappear and
// viewDidDisappear; the new pane gets this stack and its parent, loads its
// view, and hears viewWillBecomeVisible (with the row that opened it), then
// viewWillAppear and viewDidAppear. Popping: the top pane hears
// viewWillDisappear and viewDidDisappear and is let go (its teardown runs
// unless something else holds it); the pane below hears viewWillAppear and
// viewDidAppear again. Animations are accepted and not played. Main thread only.
class PSRootController : public std::enable_shared_from_this<PSRootController> {
public:
    static constexpr CGFloat navigationBarHeight = 44;

    explicit PSRootController(CGSize screenSize);
    ~PSRootController();
    PSRootController(const PSRootController&) = delete;
    PSRootController& operator=(const PSRootController&) = delete;

    // The whole screen.
    const std::shared_ptr<UIView>& view() const { return view_; }
    const std::shared_ptr<UINavigationBar>& navigationBar() const { return navigationBar_; }
    // The area a pane's view fills.
    CGSize contentSize() const;

    // Bottom first.
    const std::vector<std::shared_ptr<PSListController>>& controllers() const { return controllers_; }
    std::shared_ptr<PSListController> topController() const;

    // Does nothing for none or a pane that is already in the stack.
    void pushController(const std::shared_ptr<PSListController>& controller, bool animated = false);
    // False when only one pane (or none) is left: the bottom pane stays.
    bool popController(bool animated = false);
    // Sets the bar's title and back button again (after a pane's title changed).
    void updateNavigationBar();

private:
    void showTopView();

    std::shared_ptr<UIView> view_;
    std::shared_ptr<UINavigationBar> navigationBar_;
    std::shared_ptr<UIView> contentView_;
    std::vector<std::shared_ptr<PSListController>> controllers_;
};

/*
 * Keeps the panes in a vector whose last element is the one on screen. A push or pop changes the
 * vector first and only then calls showTopView and updateNavigationBar, because both work out what
 * to show from the vector alone. The appearance calls are placed around that change, so a pane
 * hears that it will appear once its view is in place.
 */
#include <preferences/PSRootController.h>

#include <algorithm>

#include <preferences/PSListController.h>
#include <uikit/UIColor.h>
#include <uikit/UINavigationBar.h>
#include <uikit/UIView.h>

// A 320 by 480 screen gives a content area of 320 by 436 starting at y 44. A screen lower than the
// bar gives a height of 0 instead of a negative one.
PSRootController::PSRootController(CGSize screenSize)
    : view_(std::make_shared<UIView>(CGRectMake(0, 0, screenSize.width, screenSize.height))),
      navigationBar_(std::make_shared<UINavigationBar>(CGRectMake(0, 0, screenSize.width, navigationBarHeight))),
      contentView_(std::make_shared<UIView>(CGRectMake(0, navigationBarHeight, screenSize.width,
                                                       std::max<CGFloat>(0, screenSize.height - navigationBarHeight))))
{
    view_->setBackgroundColor(UIColor::colorWithRed(0.77f, 0.8f, 0.83f, 1));
    contentView_->setClipsToBounds(true);
    view_->addSubview(contentView_);
    // Added after the content view, so the bar lies in front of it.
    view_->addSubview(navigationBar_);
}

PSRootController::~PSRootController() = default;

CGSize PSRootController::contentSize() const
{
    return contentView_->frame().size;
}

std::shared_ptr<PSListController> PSRootController::topController() const
{
    return controllers_.empty() ? nullptr : controllers_.back();
}

void PSRootController::pushController(const std::shared_ptr<PSListController>& controller, bool animated)
{
    if (!controller || std::find(controllers_.begin(), controllers_.end(), controller) != controllers_.end())
        return;
    // Read before the push, since afterwards topController would return the new pane itself.
    std::shared_ptr<PSListController> below = topController();
    if (below)
        below->viewWillDisappear(animated);
    // The stack and the parent are set before showTopView asks for the view, so code that runs
    // while the view loads can already reach them. weak_from_this is empty unless a shared_ptr
    // owns this object.
    controller->setRootController(weak_from_this());
    controller->setParentController(below);
    controllers_.push_back(controller);
    controller->viewWillBecomeVisible(controller->specifier());
    showTopView();
    controller->viewWillAppear(animated);
    updateNavigationBar();
    if (below)
        below->viewDidDisappear(animated);
    controller->viewDidAppear(animated);
}

bool PSRootController::popController(bool animated)
{
    if (controllers_.size() < 2)
        return false;
    // This reference keeps the pane alive after pop_back, so that viewDidDisappear can still be
    // called on it.
    std::shared_ptr<PSListController> top = controllers_.back();
    std::shared_ptr<PSListController> below = controllers_[controllers_.size() - 2];
    top->viewWillDisappear(animated);
    controllers_.pop_back();
    showTopView();
    below->viewWillAppear(animated);
    updateNavigationBar();
    top->viewDidDisappear(animated);
    below->viewDidAppear(animated);
    return true;
}

void PSRootController::showTopView()
{
    // Walks a copy, because removing a view changes the list of subviews.
    for (const auto& shown : std::vector<std::shared_ptr<UIView>>(contentView_->subviews()))
        shown->removeFromSuperview();
    std::shared_ptr<PSListController> top = topController();
    if (!top)
        return;
    std::shared_ptr<UIView> paneView = top->view();
    if (!paneView)
        return;
    CGSize size = contentSize();
    paneView->setFrame(CGRectMake(0, 0, size.width, size.height));
    contentView_->addSubview(paneView);
}

void PSRootController::updateNavigationBar()
{
    std::shared_ptr<PSListController> top = topController();
    navigationBar_->setTitle(top ? top->title() : std::string());
    // With panes A, B and C the title is C's and the back button names B. A lone pane has nothing
    // below it, so the back title is reset.
    if (controllers_.size() >= 2)
        navigationBar_->setBackButtonTitle(controllers_[controllers_.size() - 2]->title());
    else
        navigationBar_->setBackButtonTitle(std::nullopt);
}

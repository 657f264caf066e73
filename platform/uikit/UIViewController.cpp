/*
 * Creates a controller's view on the first request and hands back the stored one after that.
 */
#include <uikit/UIViewController.h>

#include <uikit/UIView.h>

std::shared_ptr<UIView> UIViewController::view()
{
    if (!view_) {
        loadView();
        if (!view_)
            view_ = std::make_shared<UIView>();
        // Runs once view_ is set, so a viewDidLoad that calls view() gets the stored view instead
        // of loading again.
        viewDidLoad();
    }
    return view_;
}

void UIViewController::loadView()
{
    view_ = std::make_shared<UIView>(CGRectMake(0, 0, 320, 460));
}

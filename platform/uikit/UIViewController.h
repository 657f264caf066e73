#pragma once

#include <memory>
#include <string>

class UIView;

// Manages one view, made on first use. Subclasses build their view in
// loadView (or give one with setView) and hear when it comes and goes.
class UIViewController : public std::enable_shared_from_this<UIViewController> {
public:
    UIViewController() = default;
    virtual ~UIViewController() = default;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // Loads the view when there is none yet (loadView, then viewDidLoad).
    virtual std::shared_ptr<UIView> view();
    void setView(std::shared_ptr<UIView> view) { view_ = std::move(view); }
    bool isViewLoaded() const { return view_ != nullptr; }

    // What a navigation bar shows for the controller; subclasses may work it out.
    virtual std::string title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    // Makes a plain, empty view; overrides give theirs with setView.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}

private:
    std::shared_ptr<UIView> view_;
    std::string title_;
};

#pragma once

#include <memory>

#include <runtime/LiveObjectCount.h>
#include <runtime/ObjcTypes.h>

class UIView;

// The base of a lock-screen plug-in's controller. The lock screen asks the
// plug-in bundle's principal class for its controller (the class method
// "rootViewController", sent through the runtime), then asks the
// controller for its view with loadView whenever it locks and lets it go
// with purgeView when it unlocks. Teardown is the destructor: a subclass's
// runs first, then this one, which lets go of the view.
//
// A plug-in's controller class derives from this one and registers itself
// with the runtime under its own name, "SBAwayViewPluginController" as its
// superclass, and its rootViewController as a class method:
//
//     cls.metaclass()->addMethod<SBAwayViewPluginController::RootViewControllerMethod>(
//         SBAwayViewPluginController::rootViewControllerSelector,
//         [](Class) { return MyController::rootViewController(); });
//
// Main thread only.
class SBAwayViewPluginController : public std::enable_shared_from_this<SBAwayViewPluginController> {
public:
    static constexpr SEL rootViewControllerSelector = "rootViewController";
    using RootViewControllerMethod = std::shared_ptr<SBAwayViewPluginController>(Class cls);

    SBAwayViewPluginController();
    virtual ~SBAwayViewPluginController();
    SBAwayViewPluginController(const SBAwayViewPluginController&) = delete;
    SBAwayViewPluginController& operator=(const SBAwayViewPluginController&) = delete;

    // Returns this controller, or none when it is not held by a shared_ptr.
    virtual std::shared_ptr<SBAwayViewPluginController> init();

    // The view that the lock screen shows for the plug-in; none until set.
    const std::shared_ptr<UIView>& view() const { return view_; }
    void setView(std::shared_ptr<UIView> view);

    // Makes the view (a subclass builds it and hands it to setView). The
    // base makes none.
    virtual void loadView();
    // Lets go of the view; a subclass drops its own references first.
    virtual void purgeView();

    // Sends rootViewController to a principal class. None when the class is
    // none, has no such class method (under RootViewControllerMethod) or
    // gives none.
    static std::shared_ptr<SBAwayViewPluginController> rootViewControllerOfClass(Class principalClass);

private:
    std::shared_ptr<UIView> view_;
    LiveObjectCount liveCount_{"SBAwayViewPluginController"};
};

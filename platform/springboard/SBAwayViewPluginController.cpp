/*
 * Holds a plug-in's view from loading to purging, and obtains a plug-in's controller by a
 * class-side send to its principal class. The base loadView is empty, so a subclass must supply
 * the view through setView.
 */
#include <springboard/SBAwayViewPluginController.h>

#include <runtime/ObjcClassRegistrar.h>
#include <runtime/ObjcRuntime.h>
#include <uikit/UIView.h>

namespace {
const ObjcClassRegistrar pluginControllerRegistrar("SBAwayViewPluginController", "");
}

SBAwayViewPluginController::SBAwayViewPluginController() = default;

SBAwayViewPluginController::~SBAwayViewPluginController() = default;

std::shared_ptr<SBAwayViewPluginController> SBAwayViewPluginController::init()
{
    // Gives none when no shared_ptr holds this object, where shared_from_this would throw.
    return weak_from_this().lock();
}

void SBAwayViewPluginController::setView(std::shared_ptr<UIView> view)
{
    view_ = std::move(view);
}

void SBAwayViewPluginController::loadView() {}

void SBAwayViewPluginController::purgeView()
{
    view_.reset();
}

std::shared_ptr<SBAwayViewPluginController> SBAwayViewPluginController::rootViewControllerOfClass(Class principalClass)
{
    // This checks the selector's name alone; the send below also needs the matching signature.
    if (!principalClass || !principalClass->metaclass() ||
        !principalClass->metaclass()->respondsToSelector(rootViewControllerSelector))
        return nullptr;
    return objc_msgSendClass<RootViewControllerMethod>(principalClass, rootViewControllerSelector);
}

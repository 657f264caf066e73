/*
 * Offers the host a class method that makes a controller, and builds and retires the calendar view
 * for it. loadView publishes the new view in PluginState, where purgeView and the destructor find
 * it again; that reference belongs to the process, not to one controller.
 */
#include "plugin/startup/DayvaneController.h"

#include <coregraphics/CGGeometry.h>
#include <runtime/ObjcClassRegistrar.h>

#include "plugin/data/CalendarDB.h"
#include "plugin/settings/CalendarSettings.h"
#include "plugin/startup/PluginState.h"
#include "plugin/view/CalendarView.h"

namespace dayvane {

namespace {

const ObjcClassRegistrar
    controllerRegistrar(DayvaneController::className, "SBAwayViewPluginController", [](ObjcClass& cls) {
        // Added to the metaclass because the message goes to the class itself, before an instance
        // exists.
        cls.metaclass()->addMethod<SBAwayViewPluginController::RootViewControllerMethod>(
            SBAwayViewPluginController::rootViewControllerSelector,
            [](Class) { return DayvaneController::rootViewController(); });
    });

}  // namespace

std::shared_ptr<SBAwayViewPluginController> DayvaneController::rootViewController()
{
    auto controller = std::make_shared<DayvaneController>();
    return controller->init();
}

DayvaneController::~DayvaneController()
{
    releaseCurrentView();
}

void DayvaneController::loadView()
{
    PluginState& state = PluginState::shared();
    auto settings = std::make_shared<CalendarSettings>();
    // Shared here and moved only into the view below, so both read one settings object.
    auto db = std::make_shared<CalendarDB>(settings, state.eventStore());
    auto view = std::make_shared<CalendarView>();
    view->initWithFrame(CGRectZero, std::move(db), std::move(settings));
    // A flag still set from an earlier fade would keep the updateInterface hook from placing the
    // new view.
    state.setAnimatingLock(false);

    std::shared_ptr<CalendarView> earlier = state.currentCalendarView();
    state.setCurrentCalendarView(view);
    if (earlier != view)
        retire(earlier);
    setView(view);
}

void DayvaneController::purgeView()
{
    releaseCurrentView();
    SBAwayViewPluginController::purgeView();
}

void DayvaneController::releaseCurrentView()
{
    PluginState& state = PluginState::shared();
    std::shared_ptr<CalendarView> view = state.currentCalendarView();
    // The local pointer keeps the view alive for retire. A repeated call finds null and does
    // nothing.
    state.setCurrentCalendarView(nullptr);
    retire(view);
}

void DayvaneController::retire(const std::shared_ptr<CalendarView>& view)
{
    if (view)
        view->stopRefreshing();
}

}  // namespace dayvane

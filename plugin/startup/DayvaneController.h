#pragma once

#include <memory>
#include <string_view>

#include <springboard/SBAwayViewPluginController.h>

namespace dayvane {

class CalendarView;

// The bundle's principal class: builds a fresh calendar view, with fresh
// settings and database, each time the lock screen asks for its view, and
// lets it go when the lock screen purges it. The view is held twice: by the
// base class (setView) and by the process-wide current-view reference, which
// the lock screen's hooks move and fade. Main thread only.
class DayvaneController : public SBAwayViewPluginController {
public:
    static constexpr std::string_view className = "DayvaneController";

    // A new controller, for the host.
    static std::shared_ptr<SBAwayViewPluginController> rootViewController();

    ~DayvaneController() override;

    void loadView() override;
    void purgeView() override;

private:
    // Releases the current view and clears the reference. A view taken off
    // the lock screen also stops refreshing, so that its pending timer lets
    // go of it and nothing keeps it, its database or its settings.
    static void releaseCurrentView();
    static void retire(const std::shared_ptr<CalendarView>& view);
};

}  // namespace dayvane

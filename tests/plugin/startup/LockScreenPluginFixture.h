#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSDate.h>
#include <foundation/NSLocale.h>
#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimeZone.h>
#include <springboard/SBAwayView.h>
#include <springboard/SBAwayViewPluginController.h>

#include "plugin/view/CalendarView.h"

// Readable rectangles in failures.
inline void PrintTo(const CGRect& rect, std::ostream* out)
{
    *out << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", " << rect.size.height << ")";
}
inline void PrintTo(const CGSize& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}

namespace startup_test {

// 2026-03-11 08:00:00 UTC, a Wednesday.
inline const NSDate kNow = NSDate::dateWithTimeIntervalSince1970(1773216000);

// The device of this whole test program: the initialiser runs once a
// process, and the one event store it makes reads this device's calendars
// (a stand-up at 09:00 and lunch at 12:00 on kNow's day).
const std::filesystem::path& deviceRoot();

// The initialiser, run on the first call; what it logged.
const std::vector<std::string>& initializerLog();

// The plug-in loaded in this process, a lock screen of 320 x 480 points and
// a controller from the principal class, on the simulated clock at kNow.
class LockScreenPluginFixture : public testing::Test {
protected:
    LockScreenPluginFixture();
    ~LockScreenPluginFixture() override;

    // The controller's view, as the calendar view it is (none before loadView).
    std::shared_ptr<dayvane::CalendarView> shownView() const;
    // loadView, then the lock screen puts the view in and updates itself.
    std::shared_ptr<dayvane::CalendarView> lockWithView();
    void runFor(double seconds);
    void writePreferences(const NSDictionary& preferences);

    DeviceRootGuard rootGuard{deviceRoot()};
    LocalTimeZoneGuard zoneGuard{"UTC"};
    CurrentLocaleGuard localeGuard{"en_US"};
    SimulatedClockGuard clock{kNow};
    LogCapture log;
    std::shared_ptr<SBAwayView> awayView;
    std::shared_ptr<SBAwayViewPluginController> controller;
};

}  // namespace startup_test

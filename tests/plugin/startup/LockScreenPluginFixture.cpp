/*
 * Sets up a lock screen and a plug-in controller for each start-up test, on top of state the whole
 * process shares. The device directory and the initialiser's log are function-local statics, made
 * on first use and then kept, so tests see the same calendars. The constructor body runs once the
 * guards declared in the class are in force. A test then loads the view, puts it on the lock
 * screen and lets simulated time pass.
 */
#include "LockScreenPluginFixture.h"

#include <foundation/PropertyListFile.h>
#include <runtime/ObjcRuntime.h>

#include "plugin/startup/DayvaneController.h"
#include "plugin/startup/DayvaneInitializer.h"
#include "support/TemporaryDirectory.h"

namespace startup_test {

namespace {

constexpr const char* kPreferences = "/User/Library/Preferences/com.brindlework.Dayvane.plist";

const char* kWorkCalendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane tests//EN\r\nX-WR-CALNAME:Work\r\n"
                            "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260311T090000Z\r\n"
                            "DTEND:20260311T093000Z\r\nSUMMARY:Stand-up\r\nLOCATION:Room 1\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:lunch\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260311T120000Z\r\n"
                            "DTEND:20260311T130000Z\r\nSUMMARY:Lunch\r\nEND:VEVENT\r\n"
                            "END:VCALENDAR\r\n";

}  // namespace

const std::filesystem::path& deviceRoot()
{
    static const TemporaryDirectory device;
    static const bool written = [] {
        device.write("User/Library/Calendars/Work.ics", kWorkCalendar);
        device.write("System/Library/Frameworks/EventKitUI.framework/en.lproj/General.strings",
                     "\"ALL_DAY\" = \"all-day\";\n");
        std::filesystem::create_directories(device.path() / "User/Library/Preferences");
        return true;
    }();
    (void)written;
    return device.path();
}

const std::vector<std::string>& initializerLog()
{
    static const std::vector<std::string> lines = [] {
        // The initialiser gets its own guard on the shared root, so this also works when called
        // before a fixture exists.
        DeviceRootGuard root(deviceRoot());
        LogCapture capture;
        dayvane::_MSInitialize();
        return capture.lines();
    }();
    return lines;
}

LockScreenPluginFixture::LockScreenPluginFixture()
{
    initializerLog();
    // Preferences outlive a test in the shared directory, so the last test's file goes first.
    // relative_path drops the leading slash; an absolute path would replace the root when joined
    // to it.
    std::filesystem::remove(deviceRoot() / std::filesystem::path(kPreferences).relative_path());
    awayView = std::make_shared<SBAwayView>();
    awayView->initWithFrame(CGRectMake(0, 0, 320, 480));
    controller =
        SBAwayViewPluginController::rootViewControllerOfClass(objc_getClass(dayvane::DayvaneController::className));
}

LockScreenPluginFixture::~LockScreenPluginFixture()
{
    // Takes the view out of the lock screen before the controller purges it. The guards and the
    // clock are destroyed after this body, so they still hold here.
    if (awayView)
        awayView->setPluginView(nullptr);
    if (controller)
        controller->purgeView();
    controller.reset();
}

std::shared_ptr<dayvane::CalendarView> LockScreenPluginFixture::shownView() const
{
    return controller ? std::dynamic_pointer_cast<dayvane::CalendarView>(controller->view()) : nullptr;
}

std::shared_ptr<dayvane::CalendarView> LockScreenPluginFixture::lockWithView()
{
    // Needs a controller. The view comes from loadView, so that call precedes handing it to the
    // lock screen.
    controller->loadView();
    awayView->setPluginView(controller->view());
    awayView->updateInterface();
    return shownView();
}

void LockScreenPluginFixture::runFor(double seconds)
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    loop.runUntilDate(loop.now().dateByAddingTimeInterval(seconds));
}

void LockScreenPluginFixture::writePreferences(const NSDictionary& preferences)
{
    ASSERT_TRUE(PropertyListFile::writeToFile(preferences, kPreferences, true));
}

}  // namespace startup_test

/*
 * Drives the lock screen controller and a plug-in controller together, first through the runtime
 * as a host finds a plug-in by class name, then through repeated locking and unlocking. Locking
 * has the plug-in load its view and puts that view in the away view; unlocking purges it. A log of
 * the plug-in's calls gives the order, and live object counts show that no view is left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <runtime/LiveObjectCount.h>
#include <runtime/ObjcClassRegistrar.h>
#include <runtime/ObjcRuntime.h>
#include <springboard/SBAwayController.h>
#include <springboard/SBAwayView.h>
#include <springboard/SBAwayViewPluginController.h>

namespace {

// Counted under a name used by this test alone, so the expected numbers are exact.
class CountedView : public UIView {
public:
    LiveObjectCount liveCount_{"SBAwayControllerTestView"};
};

// A plug-in controller as a bundle writes one: it keeps its own reference
// to the view too, and drops it before the base class does.
class RecordingController : public SBAwayViewPluginController {
public:
    // Keeps a reference to the log, which therefore has to outlive the controller: its destructor
    // still writes there.
    explicit RecordingController(std::vector<std::string>& log) : log_(log) {}
    ~RecordingController() override { log_.push_back("teardown"); }

    void loadView() override
    {
        log_.push_back("loadView");
        ownView_ = std::make_shared<CountedView>();
        setView(ownView_);
    }
    void purgeView() override
    {
        log_.push_back("purgeView");
        // The controller's own reference has to go as well, or the view would stay alive after the
        // base class drops its one.
        ownView_.reset();
        SBAwayViewPluginController::purgeView();
    }

private:
    std::vector<std::string>& log_;
    std::shared_ptr<UIView> ownView_;
};

std::vector<std::string> rootLog;

const ObjcClassRegistrar rootRegistrar("SBAwayControllerTestPlugin", "SBAwayViewPluginController", [](ObjcClass& cls) {
    // A class method, so the host can ask the principal class for its controller without having an
    // instance. The signature and selector are the ones the base class publishes.
    cls.metaclass()->addMethod<SBAwayViewPluginController::RootViewControllerMethod>(
        SBAwayViewPluginController::rootViewControllerSelector,
        [](Class) { return std::make_shared<RecordingController>(rootLog)->init(); });
});

// Adds no root view controller method, so asking this class for its controller gives null.
const ObjcClassRegistrar noRootRegistrar("SBAwayControllerTestNoRoot", "SBAwayViewPluginController");

}  // namespace

TEST(SBAwayViewPluginController, PrincipalClassHandsOutItsControllerThroughTheRuntime)
{
    Class principal = objc_getClass("SBAwayControllerTestPlugin");
    ASSERT_NE(principal, nullptr);
    EXPECT_TRUE(principal->isSubclassOfClass(objc_getClass("SBAwayViewPluginController")));
    std::shared_ptr<SBAwayViewPluginController> controller =
        SBAwayViewPluginController::rootViewControllerOfClass(principal);
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(dynamic_cast<RecordingController*>(controller.get()), nullptr);

    EXPECT_EQ(SBAwayViewPluginController::rootViewControllerOfClass(objc_getClass("SBAwayControllerTestNoRoot")),
              nullptr);
    EXPECT_EQ(SBAwayViewPluginController::rootViewControllerOfClass(nullptr), nullptr);
}

TEST(SBAwayViewPluginController, InitNeedsASharedOwner)
{
    // No shared_ptr owns this object, so init has no shared reference to itself to return and
    // gives null.
    SBAwayViewPluginController onStack;
    EXPECT_EQ(onStack.init(), nullptr);
    auto shared = std::make_shared<SBAwayViewPluginController>();
    EXPECT_EQ(shared->init(), shared);
}

TEST(SBAwayController, LockAndUnlockInTheDevicesOrderLeaveOneLiveView)
{
    std::vector<std::string> log;
    auto awayView = std::make_shared<SBAwayView>();
    awayView->initWithFrame(CGRectMake(0, 0, 320, 480));
    auto plugin = std::make_shared<RecordingController>(log);
    {
        SBAwayController lockScreen(awayView, plugin);
        lockScreen.lock();
        ASSERT_NE(awayView->pluginView(), nullptr);
        EXPECT_EQ(awayView->pluginView(), plugin->view());
        EXPECT_EQ(awayView->pluginView()->superview(), awayView.get());
        for (int relock = 0; relock < 100; ++relock) {
            lockScreen.unlock();
            // Checked on each turn, so a view that outlives its unlock is caught at once and not
            // only as a total at the end.
            EXPECT_EQ(LiveObjectCount::count("SBAwayControllerTestView"), 0u);
            lockScreen.lock();
        }
        EXPECT_EQ(LiveObjectCount::count("SBAwayControllerTestView"), 1u);
        lockScreen.lock();  // already locked: nothing
        // One loadView from the first lock, then a purgeView and a loadView for each of the 100
        // turns: 201 entries. The extra lock above added none.
        EXPECT_EQ(log.size(), 1u + 2 * 100);
        EXPECT_EQ(log.front(), "loadView");
        EXPECT_EQ(log[1], "purgeView");
        lockScreen.unlock();
        lockScreen.unlock();
    }
    EXPECT_EQ(awayView->pluginView(), nullptr);
    EXPECT_EQ(plugin->view(), nullptr);
    EXPECT_EQ(LiveObjectCount::count("SBAwayControllerTestView"), 0u);
    // Compared with a count taken just before, since other controllers of this class may be alive
    // in the process.
    std::size_t before = LiveObjectCount::count("SBAwayViewPluginController");
    // The lock screen is already gone, so this is the last owner and the destructor runs here,
    // while the log still exists.
    plugin.reset();
    EXPECT_EQ(log.back(), "teardown");
    EXPECT_EQ(LiveObjectCount::count("SBAwayViewPluginController"), before - 1);
}

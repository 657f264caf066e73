// The controller and the lock screen's hooks in this process: the plug-in's
// code linked directly, its initialiser run once, a real lock-screen view.

#include <runtime/LiveObjectCount.h>
#include <runtime/ObjcRuntime.h>
#include <springboard/SBAwayController.h>
#include <uikit/UILabel.h>
#include <uikit/UITableView.h>

#include "LockScreenPluginFixture.h"
#include "plugin/startup/DayvaneController.h"
#include "plugin/startup/DayvaneInitializer.h"

namespace startup_test {
namespace {

const CGRect kMiddleFrame = CGRectMake(0, 96, 320, 288);
// On a screen 568 points high this leaves 96 above and 96 below: 568 - 96 - 96 = 376. The tests
// tell whether a view was placed again by which of the two frames it has.
const CGRect kTallMiddleFrame = CGRectMake(0, 96, 320, 376);

using DayvaneControllerTest = LockScreenPluginFixture;

TEST_F(DayvaneControllerTest, InitialiserLogsTheVersionOnceAndRunsOnlyOnce)
{
    EXPECT_EQ(initializerLog(), std::vector<std::string>{"Initializing Dayvane 3.0.2"});
    dayvane::_MSInitialize();
    EXPECT_TRUE(log.lines().empty());
    // Hooks stacked twice would fade twice and place twice; once shows as
    // one animation of the view per keypad change.
    std::shared_ptr<dayvane::CalendarView> view = lockWithView();
    awayView->setShowingDeviceLock(true, 0.3f);
    runFor(0.15);
    // Half of the 0.3 seconds has passed, so one fade from 1 to 0 stands at 0.5. The tolerance is
    // there because the value is interpolated.
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 0.01);
}

TEST_F(DayvaneControllerTest, PrincipalClassGivesANewControllerEachTime)
{
    // The class is looked up by name, so this also shows that it was registered with the runtime.
    // Without that the pointer would be null and the calls below would have nothing to work on.
    Class principal = objc_getClass(dayvane::DayvaneController::className);
    ASSERT_NE(principal, nullptr);
    EXPECT_STREQ(class_getName(class_getSuperclass(principal)), "SBAwayViewPluginController");
    std::shared_ptr<SBAwayViewPluginController> first =
        SBAwayViewPluginController::rootViewControllerOfClass(principal);
    std::shared_ptr<SBAwayViewPluginController> second =
        SBAwayViewPluginController::rootViewControllerOfClass(principal);
    ASSERT_TRUE(std::dynamic_pointer_cast<dayvane::DayvaneController>(first));
    ASSERT_TRUE(std::dynamic_pointer_cast<dayvane::DayvaneController>(second));
    EXPECT_NE(first, second);
    // A new controller has no view until loadView is called, so creating one alone builds nothing.
    EXPECT_EQ(first->view(), nullptr);
}

TEST_F(DayvaneControllerTest, LoadViewBuildsAViewAtAZeroFrameThatUpdateInterfacePlacesAndLaysOut)
{
    controller->loadView();
    std::shared_ptr<dayvane::CalendarView> view = shownView();
    ASSERT_TRUE(view);
    // Refreshing has already begun and the events are there, although the view still has no size.
    // Placing it is left to the update of the lock screen below.
    EXPECT_EQ(view->frame(), CGRectZero);
    EXPECT_TRUE(view->isRefreshing());
    EXPECT_EQ(view->calendarDB()->events().size(), 1u);

    awayView->setPluginView(view);
    awayView->updateInterface();
    EXPECT_EQ(view->frame(), kMiddleFrame);
    // Laid out now, not at a later layout pass.
    EXPECT_EQ(view->tableView()->frame().size, kMiddleFrame.size);
}

TEST_F(DayvaneControllerTest, KeypadFadesTheViewAndUpdatesLeaveItUntilTheKeypadHasGone)
{
    std::shared_ptr<dayvane::CalendarView> view = lockWithView();

    awayView->setShowingDeviceLock(true, 0.3f);
    EXPECT_TRUE(awayView->deviceLockView());  // the lock screen's own work ran
    // alpha is the final value and is set at once, while presentationAlpha is what is drawn and
    // moves over the 0.3 seconds. Checking both tells a running fade from a sudden change.
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->presentationAlpha(), 1);
    runFor(0.15);
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 0.01);
    runFor(0.15);
    EXPECT_EQ(view->presentationAlpha(), 0);

    // The screen grows meanwhile: updates leave the view where it is.
    awayView->setFrame(CGRectMake(0, 0, 320, 568));
    awayView->updateInterface();
    EXPECT_EQ(view->frame(), kMiddleFrame);

    awayView->setShowingDeviceLock(false, 0.3f);
    EXPECT_EQ(view->alpha(), 1);
    runFor(0.15);
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 0.01);
    // The keypad is still fading out at this moment, so the update must leave the frame alone,
    // just as it did while the keypad was up.
    awayView->updateInterface();
    EXPECT_EQ(view->frame(), kMiddleFrame);

    runFor(0.15);  // the hiding ends: animateToHidingDeviceLockFinished
    EXPECT_FALSE(awayView->deviceLockView());
    EXPECT_EQ(view->presentationAlpha(), 1);
    // The first update after the hiding has finished catches up with the screen height changed
    // earlier.
    awayView->updateInterface();
    EXPECT_EQ(view->frame(), kTallMiddleFrame);
}

TEST_F(DayvaneControllerTest, WithoutAViewEveryHookRunsOnlyTheLockScreensOwn)
{
    // Before any loadView.
    NSRunLoop::mainRunLoop().useSimulatedClock(kNow.dateByAddingTimeInterval(3600));
    awayView->updateInterface();
    // The label proves that the lock screen's own update ran: kNow plus 3600 seconds reads 9:00,
    // and plus 7200 seconds reads 10:00 further down.
    EXPECT_EQ(awayView->clockLabel()->text(), "9:00");
    awayView->setShowingDeviceLock(true, 0);
    EXPECT_TRUE(awayView->deviceLockView());
    awayView->setShowingDeviceLock(false, 0);
    // Even with a duration of 0 the run loop gets some time before the keypad's view is expected
    // to be gone.
    runFor(0.1);
    EXPECT_FALSE(awayView->deviceLockView());

    // After purgeView: the view that went is not moved any more.
    std::shared_ptr<dayvane::CalendarView> view = lockWithView();
    awayView->setPluginView(nullptr);
    controller->purgeView();
    EXPECT_EQ(controller->view(), nullptr);
    awayView->setFrame(CGRectMake(0, 0, 320, 568));
    NSRunLoop::mainRunLoop().useSimulatedClock(kNow.dateByAddingTimeInterval(7200));
    awayView->updateInterface();
    EXPECT_EQ(awayView->clockLabel()->text(), "10:00");
    // The test's own pointer keeps the purged view alive, so it can be seen to have kept the old
    // frame although the screen is now 568 points high.
    EXPECT_EQ(view->frame(), kMiddleFrame);
    awayView->setShowingDeviceLock(true, 0.3f);
    EXPECT_EQ(view->alpha(), 1);
}

TEST_F(DayvaneControllerTest, LoadViewAfterAnInterruptedFadePlacesTheNewView)
{
    std::shared_ptr<dayvane::CalendarView> fading = lockWithView();
    awayView->setShowingDeviceLock(true, 0.3f);
    // Stops a third of the way into the fade, and the keypad is not hidden afterwards. The new
    // view must still be placed and fully visible, so the hold on placing cannot carry over from
    // the old one.
    runFor(0.1);

    awayView->setFrame(CGRectMake(0, 0, 320, 568));
    std::shared_ptr<dayvane::CalendarView> view = lockWithView();
    ASSERT_NE(view, fading);
    EXPECT_EQ(view->frame(), kTallMiddleFrame);
    EXPECT_EQ(view->alpha(), 1);
}

TEST_F(DayvaneControllerTest, PurgeThenTeardownReleasesTheViewOnce)
{
    // Later counts are compared with this one and not with zero, so views left alive elsewhere do
    // not matter.
    std::size_t before = LiveObjectCount::count("CalendarView");
    // Only a weak pointer is kept, so the test does not own the view and expiry shows that every
    // other owner let go.
    std::weak_ptr<dayvane::CalendarView> view = lockWithView();
    ASSERT_FALSE(view.expired());
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 1u);  // the stand-up's start

    // The lock screen holds the view as well. Unless it is told to drop it, the view would outlive
    // the purge and the check for expiry would fail.
    awayView->setPluginView(nullptr);
    controller->purgeView();
    // The refresh timer let go of it too.
    EXPECT_TRUE(view.expired());
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 0u);
    EXPECT_EQ(LiveObjectCount::count("CalendarView"), before);

    controller.reset();  // teardown finds no view
    EXPECT_EQ(LiveObjectCount::count("CalendarView"), before);

    // The store and the hooks stay for the next controller.
    controller = dayvane::DayvaneController::rootViewController();
    std::shared_ptr<dayvane::CalendarView> next = lockWithView();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->calendarDB()->events().size(), 1u);
    EXPECT_EQ(next->frame(), kMiddleFrame);
}

TEST_F(DayvaneControllerTest, TeardownWithoutPurgeReleasesTheView)
{
    std::weak_ptr<dayvane::CalendarView> view = lockWithView();
    awayView->setPluginView(nullptr);
    // Without a purge the destructor has to do the same work, including stopping the timer, which
    // the count below confirms.
    controller.reset();
    EXPECT_TRUE(view.expired());
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 0u);
    // The hooks find no view.
    awayView->updateInterface();
    // Nothing is checked afterwards: the hooks outlive the controller, and getting through both
    // calls without touching the destroyed view is the test.
    awayView->setShowingDeviceLock(true, 0.3f);
}

TEST_F(DayvaneControllerTest, ANewerLoadViewStopsTheViewItReplaces)
{
    std::weak_ptr<dayvane::CalendarView> first = lockWithView();
    std::shared_ptr<dayvane::CalendarView> second = lockWithView();
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second->isRefreshing());
    // Two views were started, but one timer is left, so the replaced view's timer went with it.
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 1u);
}

TEST_F(DayvaneControllerTest, AHundredRelocksLeaveOneViewAndOneTimer)
{
    std::size_t before = LiveObjectCount::count("CalendarView");
    SBAwayController lockScreen(awayView, controller);
    lockScreen.lock();
    for (int cycle = 0; cycle < 100; ++cycle) {
        lockScreen.unlock();
        lockScreen.lock();
    }
    // There were 101 locks in all, and one view more than at the start remains, so each relock
    // released the view before it.
    EXPECT_EQ(LiveObjectCount::count("CalendarView"), before + 1);
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 1u);
    ASSERT_TRUE(shownView());
    EXPECT_EQ(shownView()->frame(), kMiddleFrame);

    // The refresh that is left still happens, on the view on screen.
    runFor(3600);
    EXPECT_EQ(log.lines().back(), "CalendarView: Next refresh at 2026-03-11 09:30:01 +0000");
}

TEST_F(DayvaneControllerTest, APreferenceChangedBetweenTwoLocksShowsInTheNextView)
{
    SBAwayController lockScreen(awayView, controller);
    lockScreen.lock();
    EXPECT_EQ(shownView()->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_GT(shownView()->cellHeight(), shownView()->cellHeightNoLocation());

    // Written while a view is on screen, so the checks can tell settings read at the next lock
    // from settings followed live.
    writePreferences({{"maxEntriesDisplayed", 1}, {"titleFontSize", 28}});
    // The view on screen keeps what it was built with.
    EXPECT_EQ(shownView()->tableView()->numberOfRowsInSection(0), 2);

    lockScreen.unlock();
    lockScreen.lock();
    EXPECT_EQ(shownView()->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(shownView()->titleFont()->pointSize(), 28);
}

}  // namespace
}  // namespace startup_test

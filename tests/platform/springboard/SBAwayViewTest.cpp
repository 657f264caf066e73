/*
 * Checks the lock screen view: its layout, its clock, the keypad's fades, the plug-in view's place
 * and the order in which unlocking takes things down. Hooks put on the real SBAwayView class note
 * each hooked message in the current fixture's recorder and then run the implementation they
 * replaced. Time is simulated, so runFor moves the run loop and its animations on by an exact
 * amount. The hooks must be in place before a test sends anything, which SetUp sees to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <foundation/NSDate.h>
#include <foundation/NSRunLoop.h>
#include <runtime/ObjcRuntime.h>
#include <springboard/SBAwayController.h>
#include <springboard/SBAwayView.h>
#include <springboard/SBAwayViewPluginController.h>
#include <springboard/SBDeviceLockView.h>
#include <substrate/MobileSubstrate.h>
#include <uikit/UILabel.h>

namespace {

// Hooks on the real class stay for the whole test program, so they only
// record while a test has a recorder, and always run the previous one.
struct HookRecorder {
    std::vector<std::string> calls;
    bool lastShowing = false;
    float lastDuration = -1;
    bool completionPassed = false;
};
// Points at the running fixture's recorder and is null otherwise, when the hooks only pass the
// call on.
HookRecorder* recorder = nullptr;

// Filled in by installHooksOnce. Each hook ends by calling its own one, without which the view
// would not do its real work.
IMP<SBAwayView::UpdateInterfaceMethod> previousUpdate;
IMP<SBAwayView::SetShowingDeviceLockMethod> previousShowing;
IMP<SBAwayView::AnimateToHidingDeviceLockFinishedMethod> previousFinished;

void updateHook(SBAwayView& self)
{
    if (recorder)
        recorder->calls.push_back("updateInterface");
    previousUpdate(self);
}

void showingHook(SBAwayView& self, bool showing, float duration, SBAwayView::Completion completion)
{
    if (recorder) {
        recorder->calls.push_back(showing ? "show" : "hide");
        recorder->lastShowing = showing;
        recorder->lastDuration = duration;
        // Noted before the completion is moved into the previous implementation below; afterwards
        // its state could not be relied on.
        recorder->completionPassed = bool(completion);
    }
    previousShowing(self, showing, duration, std::move(completion));
}

void finishedHook(SBAwayView& self)
{
    if (recorder)
        recorder->calls.push_back("hidingFinished");
    previousFinished(self);
}

void installHooksOnce()
{
    // The static initialiser runs once per process. A second round of hooking would hand back
    // updateHook itself as the previous implementation, and the hook would then call itself
    // without end.
    static bool installed = [] {
        Class awayView = objc_getClass("SBAwayView");
        previousUpdate = MSHookMessage(awayView, SBAwayView::updateInterfaceSelector, &updateHook, nullptr);
        previousShowing = MSHookMessage(awayView, SBAwayView::setShowingDeviceLockSelector, &showingHook, nullptr);
        previousFinished =
            MSHookMessage(awayView, SBAwayView::animateToHidingDeviceLockFinishedSelector, &finishedHook, nullptr);
        return previousUpdate && previousShowing && previousFinished;
    }();
    ASSERT_TRUE(installed);
}

NSDate noonOfFirstOfJune2026()
{
    return NSDate::dateWithTimeIntervalSince1970(1780315200);  // 2026-06-01 12:00 UTC
}

class SBAwayViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installHooksOnce();
        recorder = &calls;
        awayView = std::make_shared<SBAwayView>();
        ASSERT_NE(awayView->initWithFrame(CGRectMake(0, 0, 320, 480)), nullptr);
    }
    // The recorder is a member of the fixture, so the pointer must be cleared before the fixture
    // is destroyed.
    void TearDown() override { recorder = nullptr; }

    void runFor(double seconds)
    {
        // The end is reckoned from the run loop's own clock, so successive runs add up exactly:
        // two of 0.15 reach the end of a 0.3 second fade.
        NSRunLoop::mainRunLoop().runUntilDate(NSRunLoop::mainRunLoop().now().dateByAddingTimeInterval(seconds));
    }

    // Declared before the view, so it is destroyed after it and the simulated clock outlasts the
    // view.
    SimulatedClockGuard clock{noonOfFirstOfJune2026()};
    HookRecorder calls;
    std::shared_ptr<SBAwayView> awayView;
};

}  // namespace

TEST(SBAwayViewGeometry, MiddleFrameLiesBetweenTheBarsForEachScreen)
{
    struct Case {
        CGSize screen;
        CGRect middle;
    };
    // The middle starts at 96 and leaves another 96 below it: 480 - 192 = 288, 568 - 192 = 376 and
    // 1024 - 192 = 832. A height of 150 would give -42, so it stops at 0.
    for (const Case& screen : {Case{{320, 480}, {{0, 96}, {320, 288}}}, Case{{320, 568}, {{0, 96}, {320, 376}}},
                               Case{{768, 1024}, {{0, 96}, {768, 832}}}, Case{{200, 150}, {{0, 96}, {200, 0}}}}) {
        auto awayView = std::make_shared<SBAwayView>();
        awayView->initWithFrame(CGRectMake(0, 0, screen.screen.width, screen.screen.height));
        EXPECT_EQ(awayView->middleFrame(), screen.middle) << screen.screen.width << "x" << screen.screen.height;
    }
}

TEST_F(SBAwayViewTest, UpdateInterfaceGoesThroughTheHooksAndLaysOutForTheNewSize)
{
    awayView->setFrame(CGRectMake(0, 0, 320, 568));
    awayView->updateInterface();
    // A plain C++ call reaches the hook too, so the method sends itself through the class's method
    // table.
    EXPECT_EQ(calls.calls, std::vector<std::string>{"updateInterface"});
    EXPECT_FALSE(awayView->clockLabel()->text().empty());
    EXPECT_FALSE(awayView->dateLabel()->text().empty());
    // The unlock bar follows the bottom of the screen.
    EXPECT_EQ(awayView->clockLabel()->superview()->frame(), CGRectMake(0, 0, 320, SBAwayView::topBarHeight));
    bool bottomBarFound = false;
    // The bottom bar is recognised by its frame, which must sit at the end of the new 568 point
    // height and not of the 480 the view was made with.
    for (const auto& subview : awayView->subviews())
        bottomBarFound |=
            subview->frame() == CGRectMake(0, 568 - SBAwayView::bottomBarHeight, 320, SBAwayView::bottomBarHeight);
    EXPECT_TRUE(bottomBarFound);
}

TEST_F(SBAwayViewTest, ClockFollowsTheRunLoopClock)
{
    awayView->updateInterface();
    std::string before = awayView->clockLabel()->text();
    // Ninety minutes change both the hour and the minutes shown, and the label is compared only
    // after another updateInterface.
    runFor(90 * 60);
    awayView->updateInterface();
    EXPECT_NE(awayView->clockLabel()->text(), before);
}

TEST_F(SBAwayViewTest, ShowingTheKeypadFadesItInOverItsDurationThenRunsTheCompletion)
{
    bool completed = false;
    awayView->setShowingDeviceLock(true, 0.3f, [&] { completed = true; });
    // The message is recorded at the call itself, before the run loop has moved.
    EXPECT_EQ(calls.calls, std::vector<std::string>{"show"});
    EXPECT_TRUE(calls.lastShowing);
    EXPECT_FLOAT_EQ(calls.lastDuration, 0.3f);
    EXPECT_TRUE(calls.completionPassed);
    ASSERT_NE(awayView->deviceLockView(), nullptr);
    EXPECT_TRUE(awayView->isShowingDeviceLock());
    // The last subview is the topmost, so the keypad covers everything else.
    EXPECT_EQ(awayView->subviews().back(), awayView->deviceLockView());
    EXPECT_EQ(awayView->deviceLockView()->frame(), awayView->bounds());

    runFor(0.15);
    // Halfway through the fade the presented alpha lies strictly between its ends, and the
    // completion has not run yet.
    EXPECT_GT(awayView->deviceLockView()->presentationAlpha(), 0.0f);
    EXPECT_LT(awayView->deviceLockView()->presentationAlpha(), 1.0f);
    EXPECT_FALSE(completed);
    runFor(0.15);
    EXPECT_FLOAT_EQ(awayView->deviceLockView()->presentationAlpha(), 1.0f);
    EXPECT_TRUE(completed);
}

// Hiding ends with animateToHidingDeviceLockFinished, sent through the
// method table, which takes the keypad away; then the completion runs.
TEST_F(SBAwayViewTest, HidingTheKeypadEndsWithTheFinishedMessageThroughTheHooks)
{
    awayView->setShowingDeviceLock(true, 0.3f);
    runFor(0.3);
    std::vector<std::string> order;
    // Copies the calls made so far when the completion runs, which shows that the finished message
    // came before it.
    awayView->setShowingDeviceLock(false, 0.5f, [&] { order = calls.calls; });
    runFor(0.25);
    // The keypad stays in place halfway through the fade; only the finished message removes it.
    EXPECT_NE(awayView->deviceLockView(), nullptr);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"show", "hide"}));
    runFor(0.25);
    EXPECT_EQ(order, (std::vector<std::string>{"show", "hide", "hidingFinished"}));
    EXPECT_EQ(awayView->deviceLockView(), nullptr);
    EXPECT_FALSE(awayView->isShowingDeviceLock());
}

TEST_F(SBAwayViewTest, HidingInterruptedByShowingSendsNoFinishedMessage)
{
    awayView->setShowingDeviceLock(true, 0);
    runFor(0.01);
    int completions = 0;
    awayView->setShowingDeviceLock(false, 0.3f, [&] { ++completions; });
    // Stops a third of the way into the hide, so the next call interrupts it.
    runFor(0.1);
    awayView->setShowingDeviceLock(true, 0.3f, [&] { ++completions; });
    runFor(1);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"show", "hide", "show"}));
    // The interrupted hide still runs its completion, so a caller waiting on it is not left
    // hanging; what it does not send is the finished message.
    EXPECT_EQ(completions, 2);
    ASSERT_NE(awayView->deviceLockView(), nullptr);
    EXPECT_FLOAT_EQ(awayView->deviceLockView()->presentationAlpha(), 1.0f);
}

TEST_F(SBAwayViewTest, FinishedMessageWhileShowingKeepsTheKeypad)
{
    awayView->setShowingDeviceLock(true, 0);
    // Sent by hand with the keypad showing, as a late message might come. The view goes by its
    // present state and keeps the keypad.
    awayView->animateToHidingDeviceLockFinished();
    EXPECT_NE(awayView->deviceLockView(), nullptr);
}

TEST_F(SBAwayViewTest, PluginViewStandsBelowTheKeypadAndIsReplacedWhole)
{
    awayView->setShowingDeviceLock(true, 0);
    auto first = std::make_shared<UIView>();
    awayView->setPluginView(first);
    EXPECT_EQ(first->superview(), awayView.get());
    // The plug-in view was added after the keypad and must still go beneath it, or it would cover
    // the keys.
    EXPECT_EQ(awayView->subviews().back(), awayView->deviceLockView());

    auto second = std::make_shared<UIView>();
    awayView->setPluginView(second);
    // Setting a new view takes the old one out of the hierarchy, and setting null does so with
    // nothing put in its place.
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), awayView.get());
    awayView->setPluginView(nullptr);
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(awayView->pluginView(), nullptr);
}

TEST_F(SBAwayViewTest, KeypadAnimationDoesNotKeepTheLockScreenAlive)
{
    std::weak_ptr<SBAwayView> watch = awayView;
    awayView->setShowingDeviceLock(true, 0.3f);
    awayView->setShowingDeviceLock(false, 0.3f);
    // Drops the test's only strong reference while fades are pending; if an animation or its
    // completion owned the view, watch would not expire.
    awayView.reset();
    EXPECT_TRUE(watch.expired());
    // Lets the time of the pending fades pass with the view gone, so a callback that still reached
    // for it would run here.
    runFor(1);
}

namespace {

// A plug-in whose view calls are recorded among the hooked ones.
class RecordedPlugin : public SBAwayViewPluginController {
public:
    void loadView() override
    {
        // Writes to the same recorder as the hooks, so plug-in calls and keypad messages form one
        // ordered list.
        if (recorder)
            recorder->calls.push_back("loadView");
        setView(std::make_shared<UIView>());
    }
    void purgeView() override
    {
        if (recorder)
            recorder->calls.push_back("purgeView");
        SBAwayViewPluginController::purgeView();
    }
};

}  // namespace

// Unlocking takes the keypad away at once, in whatever state it is, with
// each keypad message sent once, before the plug-in's view goes.
TEST_F(SBAwayViewTest, UnlockingTakesTheKeypadAwayBeforeThePluginsView)
{
    using Calls = std::vector<std::string>;
    // Keypad requests before the unlock, each followed by a run of the loop.
    struct Request {
        bool showing;
        float duration;
        // Seconds of simulated time after the request. Shorter than the duration, it leaves the
        // fade unfinished at the unlock: 0.1 of 0.3 in two of the cases.
        double thenRun;
    };
    const struct {
        const char* name;
        std::vector<Request> keypad;
        // The recorded calls expected from the unlock alone. A keypad already going away has had
        // its hide, so only the finished message is still to come.
        Calls atUnlock;
    } cases[] = {
        {"no keypad", {}, {"purgeView"}},
        {"keypad in", {{true, 0.3f, 0.3}}, {"hide", "hidingFinished", "purgeView"}},
        {"keypad coming in", {{true, 0.3f, 0.1}}, {"hide", "hidingFinished", "purgeView"}},
        {"keypad going away", {{true, 0, 0.01}, {false, 0.3f, 0.1}}, {"hidingFinished", "purgeView"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, so no keypad or running fade is carried over from the one
        // before.
        awayView = std::make_shared<SBAwayView>();
        ASSERT_NE(awayView->initWithFrame(CGRectMake(0, 0, 320, 480)), nullptr);
        auto plugin = std::make_shared<RecordedPlugin>();
        SBAwayController lockScreen(awayView, plugin);
        lockScreen.lock();
        for (const Request& request : c.keypad) {
            awayView->setShowingDeviceLock(request.showing, request.duration);
            runFor(request.thenRun);
        }
        // Forgets the lock and the keypad requests, so that what follows comes from the unlock.
        calls.calls.clear();

        lockScreen.unlock();
        EXPECT_EQ(calls.calls, c.atUnlock);
        if (calls.calls.front() == "hide") {
            EXPECT_FALSE(calls.lastShowing);
            // A duration of zero: the keypad goes within the unlock call, with no run of the loop
            // before the checks below.
            EXPECT_EQ(calls.lastDuration, 0.0f);
        }
        EXPECT_FALSE(awayView->isShowingDeviceLock());
        EXPECT_EQ(awayView->deviceLockView(), nullptr);
        EXPECT_EQ(awayView->pluginView(), nullptr);

        // Nothing of the keypad comes after; the next lock finds no keypad.
        runFor(1);
        lockScreen.lock();
        // Locking again records two calls, so the case without a keypad ends at 1 + 2 = 3 and the
        // one with the keypad in at 3 + 2 = 5. A late keypad message during the second that was
        // run would make it more.
        EXPECT_EQ(calls.calls.size(), c.atUnlock.size() + 2) << testing::PrintToString(calls.calls);
        EXPECT_EQ(awayView->deviceLockView(), nullptr);
    }
}

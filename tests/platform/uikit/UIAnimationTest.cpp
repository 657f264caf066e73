/*
 * Runs view animations on a simulated clock and checks the value a view holds against the value
 * shown on screen. A test opens a block, sets its duration and curve, changes a view and commits;
 * the view then has its new value at once while the presentation value moves as the main run loop
 * advances. The tests cover curves, defaults, end handlers, interrupted and nested blocks and
 * views that vanish midway. Most finish by running past the end, so that timers do not reach the
 * next test.
 */
#include <uikit/UIView.h>

#include <gtest/gtest.h>

#include <foundation/NSRunLoop.h>

namespace {

// A fixed start makes the elapsed time independent of the machine's clock.
const NSDate kStart = NSDate::dateWithTimeIntervalSinceReferenceDate(800000000);

// Counts from the current simulated time, so successive calls add up. Callers hold a
// SimulatedClockGuard; without one this would follow the real clock.
void runFor(double seconds)
{
    NSRunLoop::mainRunLoop().runUntilDate(NSDate::date().dateByAddingTimeInterval(seconds));
}

// As the lock screen fades its plug-in's view: no name, no context, a duration.
void fade(UIView& view, CGFloat alpha, double seconds)
{
    // The change has to lie between begin and commit: outside a block, setAlpha takes effect on
    // screen at once.
    UIView::beginAnimations(std::nullopt, nullptr);
    UIView::setAnimationDuration(seconds);
    view.setAlpha(alpha);
    UIView::commitAnimations();
}

TEST(UIViewAnimation, AlphaTakesItsNewValueAtOnceAndTheScreenFollowsOverTime)
{
    SimulatedClockGuard clock(kStart);
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    fade(*view, 0, 0.3);
    // alpha() is the target and presentationAlpha() what is on screen, which has not moved yet
    // because no time has passed.
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->presentationAlpha(), 1);
    EXPECT_TRUE(view->hasRunningAnimation());
    EXPECT_TRUE(UIView::animationsRunning());

    runFor(0.15);
    // The ease-in-ease-out curve is symmetric: half the time, half the way.
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-6);
    runFor(0.15);
    EXPECT_EQ(view->presentationAlpha(), 0);
    EXPECT_FALSE(view->hasRunningAnimation());
    EXPECT_FALSE(UIView::animationsRunning());
    // A finished animation must not leave its timer in the run loop.
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 0u);
}

TEST(UIViewAnimation, TheCurvesAtChosenMoments)
{
    struct Sample {
        UIViewAnimationCurve curve;
        double t;
        double value;
    };
    // Ease in and out is symmetric about the middle; linear is the time itself.
    const Sample samples[] = {
        {UIViewAnimationCurveLinear, 0.25, 0.25},  {UIViewAnimationCurveLinear, 0.6, 0.6},
        {UIViewAnimationCurveEaseInOut, 0.5, 0.5}, {UIViewAnimationCurveEaseInOut, 0, 0},
        {UIViewAnimationCurveEaseInOut, 1, 1},
    };
    for (const Sample& sample : samples)
        EXPECT_NEAR(UIViewAnimationCurveValue(sample.curve, sample.t), sample.value, 1e-9)
            << sample.curve << " " << sample.t;
    for (double t : {0.1, 0.25, 0.4}) {
        // Below the middle the curve lags behind the time, and values at t and 1 - t add up to 1:
        // what is missing at 0.25 is made up at 0.75.
        double early = UIViewAnimationCurveValue(UIViewAnimationCurveEaseInOut, t);
        EXPECT_LT(early, t);
        EXPECT_NEAR(early + UIViewAnimationCurveValue(UIViewAnimationCurveEaseInOut, 1 - t), 1, 1e-9);
        EXPECT_LT(UIViewAnimationCurveValue(UIViewAnimationCurveEaseIn, t), t);
        EXPECT_GT(UIViewAnimationCurveValue(UIViewAnimationCurveEaseOut, t), t);
    }
}

TEST(UIViewAnimation, ALinearFadeHasTheExactValueAtEveryMoment)
{
    SimulatedClockGuard clock(kStart);
    auto view = std::make_shared<UIView>();
    // Outside a block, so the view really is at 0 and the fade runs from 0 to 1.
    view->setAlpha(0);
    UIView::beginAnimations(std::string("in"), nullptr);
    UIView::setAnimationDuration(2);
    UIView::setAnimationCurve(UIViewAnimationCurveLinear);
    view->setAlpha(1);
    UIView::commitAnimations();
    // The steps add up to 0.5, 1, 1.25 and 1.75 seconds, which over a duration of 2 give 0.25,
    // 0.5, 0.625 and 0.875.
    for (double t : {0.5, 0.5, 0.25, 0.5}) {
        runFor(t);
        double elapsed = NSDate::date().timeIntervalSinceDate(kStart);
        EXPECT_FLOAT_EQ(view->presentationAlpha(), static_cast<float>(elapsed / 2)) << elapsed;
    }
}

TEST(UIViewAnimation, TheDurationIsTakenAtTheCommitAndDefaultsToAFifth)
{
    SimulatedClockGuard clock(kStart);
    auto view = std::make_shared<UIView>();
    UIView::beginAnimations(std::nullopt, nullptr);
    view->setAlpha(0);
    UIView::setAnimationCurve(UIViewAnimationCurveLinear);
    UIView::setAnimationDuration(1);  // after the change: still this block's
    UIView::commitAnimations();
    runFor(0.5);
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 0.5f);
    // Goes past the end of the first fade, so the next one starts from rest at 0.
    runFor(1);

    UIView::beginAnimations(std::nullopt, nullptr);
    UIView::setAnimationCurve(UIViewAnimationCurveLinear);
    view->setAlpha(1);
    UIView::commitAnimations();
    // No duration was set, so 0.1 is half of the default 0.2 seconds.
    runFor(0.1);
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 0.5f);
    runFor(0.1);
    EXPECT_EQ(view->presentationAlpha(), 1);
}

TEST(UIViewAnimation, TheEndIsToldOnceWithTheBlocksNameAndContext)
{
    SimulatedClockGuard clock(kStart);
    auto view = std::make_shared<UIView>();
    // Only its address matters: the handler must get the same pointer back.
    int context = 0;
    std::vector<std::pair<std::string, bool>> ends;
    NSDate endedAt;
    UIView::beginAnimations(std::string("fade"), &context);
    UIView::setAnimationDuration(0.3);
    // Set inside the block, since it belongs to this block. The call comes later, from within the
    // run loop.
    UIView::setAnimationDidStopHandler([&](const std::optional<std::string>& name, bool finished, void* given) {
        ends.emplace_back(name.value_or(""), finished);
        EXPECT_EQ(given, &context);
        endedAt = NSDate::date();
    });
    view->setAlpha(0);
    UIView::commitAnimations();
    // Runs well past 0.3 seconds, so a second call of the handler would be caught.
    runFor(1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], std::make_pair(std::string("fade"), true));
    // The handler ran at the animation's end and not when the run loop returned at 1 second.
    EXPECT_NEAR(endedAt.timeIntervalSinceDate(kStart), 0.3, 1e-6);
}

TEST(UIViewAnimation, ANewAnimationStartsFromWhereTheOldOneWasHeading)
{
    SimulatedClockGuard clock(kStart);
    auto view = std::make_shared<UIView>();
    // Starts as true, so the later check for false also proves that the completion was called.
    bool firstFinished = true;
    UIView::animateWithDuration(
        1, [&] { view->setAlpha(0); }, [&](bool finished) { firstFinished = finished; });
    runFor(0.5);
    // As the platform: by default from the old target (0), not from the value on screen.
    fade(*view, 1, 1);
    // The first fade was at 0.5 on screen; the new one jumps to its target of 0 and rises from
    // there, reaching 0.5 again half a second later.
    EXPECT_EQ(view->presentationAlpha(), 0);
    runFor(0.5);
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-6);
    EXPECT_FALSE(firstFinished);

    // From the current state when asked.
    runFor(1);
    // The view now rests at 1. This fade is at 0.5 after half its time, and the block after it
    // must pick up from that value.
    UIView::beginAnimations(std::nullopt, nullptr);
    UIView::setAnimationDuration(1);
    view->setAlpha(0);
    UIView::commitAnimations();
    runFor(0.5);
    UIView::beginAnimations(std::nullopt, nullptr);
    UIView::setAnimationBeginsFromCurrentState(true);
    view->setAlpha(1);
    UIView::commitAnimations();
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-6);
    runFor(2);
}

TEST(UIViewAnimation, AChangeOutsideABlockStopsTheAnimation)
{
    SimulatedClockGuard clock(kStart);
    auto view = std::make_shared<UIView>();
    fade(*view, 0, 1);
    runFor(0.5);
    // 0.75 is exact as a float, which is why the check below can ask for equality.
    view->setAlpha(0.75f);
    EXPECT_EQ(view->presentationAlpha(), 0.75f);
    EXPECT_FALSE(view->hasRunningAnimation());
    runFor(1);
}

TEST(UIViewAnimation, FramesAnimateToo)
{
    SimulatedClockGuard clock(kStart);
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    UIView::beginAnimations(std::nullopt, nullptr);
    UIView::setAnimationDuration(1);
    UIView::setAnimationCurve(UIViewAnimationCurveLinear);
    view->setFrame(CGRectMake(100, 50, 200, 100));
    UIView::commitAnimations();
    EXPECT_EQ(view->frame(), CGRectMake(100, 50, 200, 100));
    runFor(0.25);
    // A quarter of the way: x goes 0 to 25, y 0 to 12.5 and width 100 to 125, while the height
    // stays 100.
    EXPECT_EQ(view->presentationFrame(), CGRectMake(25, 12.5f, 125, 100));
    runFor(1);
    EXPECT_EQ(view->presentationFrame(), view->frame());
}

TEST(UIViewAnimation, NestedBlocksKeepTheirOwnSettings)
{
    SimulatedClockGuard clock(kStart);
    auto outer = std::make_shared<UIView>();
    auto inner = std::make_shared<UIView>();
    UIView::beginAnimations(std::nullopt, nullptr);
    UIView::setAnimationDuration(2);
    UIView::setAnimationCurve(UIViewAnimationCurveLinear);
    outer->setAlpha(0);
    UIView::beginAnimations(std::nullopt, nullptr);
    UIView::setAnimationDuration(1);
    UIView::setAnimationCurve(UIViewAnimationCurveLinear);
    inner->setAlpha(0);
    // The first commit closes the inner block and the second the outer one.
    UIView::commitAnimations();
    UIView::commitAnimations();
    runFor(0.5);
    // Half a second is a quarter of the outer 2 seconds and half of the inner 1, so the alphas
    // have fallen from 1 to 0.75 and 0.5.
    EXPECT_FLOAT_EQ(outer->presentationAlpha(), 0.75f);
    EXPECT_FLOAT_EQ(inner->presentationAlpha(), 0.5f);
    runFor(2);
}

TEST(UIViewAnimation, AZeroDurationOrAViewGoneMidwayEndsCleanly)
{
    SimulatedClockGuard clock(kStart);
    auto view = std::make_shared<UIView>();
    fade(*view, 0, 0);
    // No run loop in between: a zero duration has to reach its end at the commit.
    EXPECT_EQ(view->presentationAlpha(), 0);
    fade(*view, 1, 1);
    // The view goes while its fade is under way. The run loop below must get past the end without
    // it and leave no timer.
    view.reset();
    runFor(2);
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 0u);

    // A commit without a block is only logged; a view outside a shared_ptr does not animate.
    UIView::commitAnimations();
    UIView plain;
    fade(plain, 0, 1);
    // The screen value follows at once, just as for a change outside a block.
    EXPECT_EQ(plain.presentationAlpha(), 0);
    runFor(2);
}

}  // namespace

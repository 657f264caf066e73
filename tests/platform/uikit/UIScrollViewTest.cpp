/*
 * Exercises a UIScrollView's offset changes, timed scrolls and drags on a simulated clock. A
 * fixture joins a view 400 points high, with 1000 points of content, to a recorder; the tests move
 * the view and read from the recorder what the delegate was told. A scroll in progress advances
 * while the main run loop runs, so a test calls runFor before it looks at the result. The tests
 * share that run loop, and several check that no timer is left on it.
 */
#include <uikit/UIScrollView.h>

#include <gtest/gtest.h>

#include <foundation/NSRunLoop.h>

namespace {

const NSDate kStart = NSDate::dateWithTimeIntervalSinceReferenceDate(800000000);

class ScrollRecorder : public UIScrollViewDelegate {
public:
    void scrollViewDidScroll(UIScrollView& scrollView) override { offsets.push_back(scrollView.contentOffset().y); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { ++animationsEnded; }
    std::vector<CGFloat> offsets;
    int animationsEnded = 0;
};

struct ScrollFixture {
    ScrollFixture()
        : clock(kStart), view(std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 400))),
          recorder(std::make_shared<ScrollRecorder>())
    {
        view->setContentSize(CGSizeMake(320, 1000));
        view->setDelegate(recorder);
    }
    // The deadline counts from the current date, so calls add up: 0.15 and then 0.2 leave the
    // clock 0.35 seconds on.
    void runFor(double seconds)
    {
        NSRunLoop::mainRunLoop().runUntilDate(NSDate::date().dateByAddingTimeInterval(seconds));
    }
    // Declared first, so the clock guard is built before the view and destroyed after it.
    SimulatedClockGuard clock;
    std::shared_ptr<UIScrollView> view;
    std::shared_ptr<ScrollRecorder> recorder;
};

TEST(UIScrollViewOffset, TheDelegateHearsOfEveryChangeAndOnlyOfChanges)
{
    ScrollFixture fixture;
    fixture.view->setContentOffset(CGPointMake(0, 100));
    fixture.view->setContentOffset(CGPointMake(0, 100));
    // Set directly, an offset outside the content is kept as asked, without a drag's halving.
    fixture.view->setContentOffset(CGPointMake(0, -30));
    EXPECT_EQ(fixture.recorder->offsets, (std::vector<CGFloat>{100, -30}));
    EXPECT_EQ(fixture.view->bounds().origin, CGPointMake(0, -30));
    EXPECT_EQ(fixture.view->maximumContentOffset(), CGPointMake(0, 600));
    EXPECT_TRUE(fixture.view->clipsToBounds());
}

TEST(UIScrollViewOffset, AGoneDelegateIsNotCalled)
{
    ScrollFixture fixture;
    fixture.recorder.reset();
    fixture.view->setContentOffset(CGPointMake(0, 10));
    EXPECT_EQ(fixture.view->delegate(), nullptr);
    EXPECT_EQ(fixture.view->contentOffset(), CGPointMake(0, 10));
}

TEST(UIScrollViewOffset, AnAnimatedScrollMovesStepByStepOnTheRunLoopsClock)
{
    ScrollFixture fixture;
    fixture.view->setContentOffset(CGPointMake(0, 300), true);
    EXPECT_TRUE(fixture.recorder->offsets.empty());
    EXPECT_TRUE(fixture.view->isScrollAnimating());

    fixture.runFor(0.15);
    // Half way in time is half way on the symmetric ease-in-ease-out curve.
    EXPECT_NEAR(fixture.view->contentOffset().y, 150, 0.01);
    fixture.runFor(0.2);
    EXPECT_EQ(fixture.view->contentOffset(), CGPointMake(0, 300));
    EXPECT_FALSE(fixture.view->isScrollAnimating());
    EXPECT_EQ(fixture.recorder->animationsEnded, 1);
    // About 60 steps a second, each one told, steadily onwards.
    EXPECT_GE(fixture.recorder->offsets.size(), 17u);
    // 0.3 seconds at 60 steps a second is 18 steps; the range 17 to 20 allows for how the first
    // and last step fall.
    EXPECT_LE(fixture.recorder->offsets.size(), 20u);
    EXPECT_TRUE(std::is_sorted(fixture.recorder->offsets.begin(), fixture.recorder->offsets.end()));
    EXPECT_EQ(fixture.recorder->offsets.back(), 300);
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 0u);
}

TEST(UIScrollViewOffset, SettingTheOffsetStopsAnAnimatedScroll)
{
    ScrollFixture fixture;
    fixture.view->setContentOffset(CGPointMake(0, 300), true);
    fixture.runFor(0.1);
    fixture.view->setContentOffset(CGPointMake(0, 0));
    // Runs well past the time the scroll would have ended, so a step still pending would move the
    // offset away from 0.
    fixture.runFor(1);
    EXPECT_EQ(fixture.view->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(fixture.recorder->animationsEnded, 0);
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 0u);
}

TEST(UIScrollViewOffset, AScrollViewGoneWhileAnimatingLeavesNoTimerBehind)
{
    ScrollFixture fixture;
    fixture.view->setContentOffset(CGPointMake(0, 300), true);
    fixture.view.reset();
    fixture.runFor(1);
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 0u);
    // The recorder is still alive here, so an empty list means no step ran, not that nobody was
    // listening.
    EXPECT_TRUE(fixture.recorder->offsets.empty());
}

struct DragCase {
    const char* name;
    bool bounces;
    CGFloat contentHeight;
    CGFloat asked;
    // Past an end the drag moves half the excess: 640 is 40 beyond 600 and gives 620, and -60
    // gives -30. Without bounces it stops at the end, and content shorter than the view does not
    // move even with bounces.
    CGFloat expected;
};

class UIScrollViewDrag : public testing::TestWithParam<DragCase> {};

TEST_P(UIScrollViewDrag, TheContentFollowsTheFingerAndResistsPastAnEnd)
{
    const DragCase& c = GetParam();
    ScrollFixture fixture;
    fixture.view->setBounces(c.bounces);
    fixture.view->setContentSize(CGSizeMake(320, c.contentHeight));
    fixture.view->beginDragging();
    fixture.view->dragToOffset(CGPointMake(0, c.asked));
    EXPECT_EQ(fixture.view->contentOffset().y, c.expected);
    fixture.view->endDragging();
    fixture.runFor(1);
    // Released, it comes back inside the content.
    CGFloat inside = std::clamp<CGFloat>(c.expected, 0, fixture.view->maximumContentOffset().y);
    // 620 settles at 600 and -30 at 0; an offset already inside, such as 250, stays.
    EXPECT_EQ(fixture.view->contentOffset().y, inside);
}

INSTANTIATE_TEST_SUITE_P(Cases, UIScrollViewDrag,
                         testing::Values(DragCase{"inside", true, 1000, 250, 250},
                                         DragCase{"pulledDown", true, 1000, -60, -30},
                                         DragCase{"pushedPastTheEnd", true, 1000, 640, 620},
                                         DragCase{"pulledDownWithoutBounces", false, 1000, -60, 0},
                                         DragCase{"pastTheEndWithoutBounces", false, 1000, 700, 600},
                                         DragCase{"contentThatFits", true, 300, 50, 0}),
                         [](const testing::TestParamInfo<DragCase>& info) { return info.param.name; });

}  // namespace

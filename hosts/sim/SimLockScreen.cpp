/*
 * Turns pointer presses, wheel turns and a few commands into actions on a live lock screen
 * session, and renews its clock face each minute. A press is sorted once, on the way down, into
 * knob, keypad or plain touch, and press_ carries that choice to the moves and the release. Plain
 * touches go to the touch driver, which exists only once start() has succeeded. Wheel turns go
 * through a WheelScroller that holds a drag open between them, so a new press, a keypad change and
 * a relock first let go of it.
 */
#include "SimLockScreen.h"

#include <cmath>

#include <foundation/NSRunLoop.h>
#include <foundation/NSTimer.h>
#include <springboard/SBAwayView.h>
#include <uikit/UIScrollView.h>

#include "WheelScroller.h"

namespace {

// Enough for any fade and spring-back; a bound so that a fault cannot hang the window.
constexpr int kMostSettleSteps = 10000;

// Climbs the superviews, so a hit on a part of the ancestor counts as well. A null view or a null
// ancestor gives false.
bool isInside(const UIView* view, const UIView* ancestor)
{
    for (; view; view = view->superview()) {
        if (view == ancestor)
            return true;
    }
    return false;
}

}  // namespace

SimLockScreen::SimLockScreen(LockScreenOptions options)
    : session_(std::move(options)), wheel_(std::make_shared<WheelScroller>())
{
}

SimLockScreen::~SimLockScreen()
{
    // The one-shot's block holds a bare this, so the timer must not outlive the object. The wheel
    // and the touch driver then let go of the session's views before the session is torn down.
    if (minuteTimer_)
        minuteTimer_->invalidate();
    wheel_->release();
    touches_.reset();
    session_.tearDown();
}

std::optional<LockScreenSession::Failure> SimLockScreen::start()
{
    if (std::optional<LockScreenSession::Failure> failure = session_.start())
        return failure;
    touches_.emplace(session_.awayView());
    scheduleMinuteTimer();
    return std::nullopt;
}

std::shared_ptr<UIView> SimLockScreen::rootView() const
{
    return session_.awayView();
}

void SimLockScreen::scheduleMinuteTimer()
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    double sinceEpoch = loop.now().timeIntervalSince1970();
    // At 45 seconds past the minute this gives 15; exactly on the minute it gives 60, not 0.
    double toNextMinute = 60 - std::fmod(sinceEpoch, 60.0);
    // Held weakly, so that a waiting timer does not keep the view alive; once the view is gone the
    // tick does nothing.
    std::weak_ptr<SBAwayView> awayView = session_.awayView();
    auto tick = [awayView](NSTimer&) {
        if (auto view = awayView.lock())
            view->updateInterface();
    };
    // A one-shot to the minute's start, which then hands over to a minute's repetition.
    minuteTimer_ = NSTimer::scheduledTimerWithTimeInterval(
        toNextMinute, std::make_shared<int>(0),
        [this, tick](NSTimer& timer) {
            tick(timer);
            // Takes the one-shot's place in the same field, so the destructor stops whichever of
            // the two is current.
            minuteTimer_ =
                NSTimer::scheduledTimerWithTimeInterval(60, std::make_shared<int>(0), tick, PlistValue(), true);
        },
        PlistValue(), false);
}

void SimLockScreen::pointerDown(CGPoint point)
{
    const std::shared_ptr<SBAwayView>& awayView = session_.awayView();
    if (!awayView || !touches_)
        return;
    wheel_->release();
    // Asked before the hit test: while the keypad is in, a press anywhere is the keypad's.
    if (awayView->isShowingDeviceLock()) {
        press_ = Press::Keypad;
        return;
    }
    std::shared_ptr<UIView> hit = awayView->hitTest(point);
    if (isInside(hit.get(), awayView->unlockKnob().get())) {
        press_ = Press::Knob;
        return;
    }
    press_ = Press::Touch;
    touches_->touchBegan(point);
}

void SimLockScreen::pointerMoved(CGPoint point)
{
    if (press_ == Press::Touch && touches_)
        touches_->touchMoved(point);
}

void SimLockScreen::pointerUp(CGPoint point)
{
    Press press = press_;
    press_ = Press::None;
    switch (press) {
    case Press::Touch:
        if (touches_)
            touches_->touchEnded(point);
        break;
    case Press::Knob:
        // The keypad may have come or gone between press and release, through toggleKeypad().
        // Asking again keeps the knob to bringing it in and a keypad press to taking it away.
        if (!session_.awayView()->isShowingDeviceLock())
            toggleKeypad();
        break;
    case Press::Keypad:
        if (session_.awayView()->isShowingDeviceLock())
            toggleKeypad();
        break;
    case Press::None: break;
    }
}

void SimLockScreen::wheel(CGPoint point, CGFloat points)
{
    const std::shared_ptr<SBAwayView>& awayView = session_.awayView();
    // A held touch may be dragging the same list, so the wheel waits until it is lifted.
    if (!awayView || press_ == Press::Touch)
        return;
    wheel_->scroll(WheelScroller::scrollViewAt(*awayView, point), points);
}

bool SimLockScreen::isScrolling() const
{
    if (wheel_->isScrolling() || press_ == Press::Touch)
        return true;
    std::shared_ptr<UIScrollView> list = listScrollView();
    return list && (list->isDragging() || list->isScrollAnimating());
}

void SimLockScreen::toggleKeypad()
{
    const std::shared_ptr<SBAwayView>& awayView = session_.awayView();
    if (!awayView)
        return;
    wheel_->release();
    awayView->setShowingDeviceLock(!awayView->isShowingDeviceLock(), LockScreenSession::kKeypadSeconds);
}

void SimLockScreen::forgetTouch()
{
    // Cancelled rather than ended, so that the abandoned press does not count as a tap.
    if (press_ == Press::Touch && touches_)
        touches_->touchCancelled();
    press_ = Press::None;
    wheel_->release();
}

void SimLockScreen::relock()
{
    forgetTouch();
    session_.perform({LockScreenAction::Kind::Relock, 1, 0});
}

std::shared_ptr<UIScrollView> SimLockScreen::listScrollView() const
{
    const std::shared_ptr<SBAwayView>& awayView = session_.awayView();
    if (!awayView || !awayView->pluginView())
        return nullptr;
    UIView& list = *awayView->pluginView();
    CGRect frame = list.frame();
    // In the list's own coordinates, hence without the frame's origin: a list of 320 by 400 is
    // probed at 160, 200.
    CGPoint centre = CGPointMake(frame.size.width / 2, frame.size.height / 2);
    return WheelScroller::scrollViewAt(list, centre);
}

void SimLockScreen::scrollList(CGFloat points)
{
    wheel_->scroll(listScrollView(), points);
    // Ends the drag at once instead of waiting for the wheel's rest timer.
    wheel_->release();
    settle();
}

void SimLockScreen::settle()
{
    session_.waitForAnimations();
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // Goes from one timer to the next until the scroll rests. The minute timer keeps repeating, so
    // running out of timers cannot be relied on to end this; the step bound does.
    for (int step = 0; step < kMostSettleSteps && isScrolling(); ++step) {
        std::optional<NSDate> next = loop.nextFireDate();
        if (!next)
            break;
        loop.runUntilDate(*next);
    }
    session_.waitForAnimations();
}

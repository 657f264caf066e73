/*
 * Turns a person's pointer and wheel, and steps given as text, into actions on a live Settings
 * session. A press is sorted on the way down, in a fixed order: a shown alert, the back button, a
 * slider, and failing those a plain touch for the touch driver. press_ keeps that choice until the
 * release, where alerts and the back button act; a slider follows the pointer all along. The back
 * button and text steps both end in perform(), which drops an unfinished press and any wheel drag
 * before the session changes panes.
 */
#include "SimSettingsScreen.h"

#include <preferences/PSRootController.h>
#include <uikit/UIAlertView.h>
#include <uikit/UINavigationBar.h>
#include <uikit/UIScrollView.h>
#include <uikit/UISlider.h>
#include <uikit/UIView.h>

#include "SettingsStep.h"
#include "WheelScroller.h"

namespace {

// The right and bottom edges lie outside: a rectangle from 0 and 44 wide holds x = 43.9 but not
// 44.
bool contains(CGRect rect, CGPoint point)
{
    return point.x >= rect.origin.x && point.y >= rect.origin.y && point.x < rect.origin.x + rect.size.width &&
           point.y < rect.origin.y + rect.size.height;
}

}  // namespace

SimSettingsScreen::SimSettingsScreen(SettingsOptions options)
    : session_(std::move(options)), wheel_(std::make_shared<WheelScroller>())
{
}

SimSettingsScreen::~SimSettingsScreen()
{
    wheel_->release();
    touches_.reset();
}

std::optional<SettingsSession::Failure> SimSettingsScreen::start()
{
    // On failure touches_ stays empty, and pointerDown then ignores presses.
    if (std::optional<SettingsSession::Failure> failure = session_.start())
        return failure;
    touches_.emplace(session_.rootController().view());
    return std::nullopt;
}

std::shared_ptr<UIView> SimSettingsScreen::rootView() const
{
    return const_cast<SettingsSession&>(session_).rootController().view();
}

void SimSettingsScreen::pointerDown(CGPoint point)
{
    if (!touches_)
        return;
    wheel_->release();
    // An alert is modal, so it takes the press wherever it lands, before anything beneath is
    // tried.
    if (!UIAlertView::visibleAlerts().empty()) {
        press_ = Press::Alert;
        return;
    }
    const std::shared_ptr<UINavigationBar>& bar = session_.rootController().navigationBar();
    // The button's frame is in the bar's coordinates, so the point is converted from the root view
    // first.
    if (bar && contains(bar->backButtonFrame(), bar->convertPointFromView(point, rootView().get()))) {
        press_ = Press::Back;
        return;
    }
    std::shared_ptr<UIView> hit = rootView()->hitTest(point);
    // Climbs from the view hit, so that a press on a part of a slider finds the slider. A disabled
    // one is passed over, and the press ends up as a plain touch.
    for (UIView* view = hit.get(); view; view = view->superview()) {
        if (auto* slider = dynamic_cast<UISlider*>(view); slider && slider->isEnabled()) {
            slider_ = std::static_pointer_cast<UISlider>(slider->shared_from_this());
            press_ = Press::Slider;
            // The thumb jumps to the press at once, without waiting for a move.
            moveSlider(point);
            return;
        }
    }
    press_ = Press::Touch;
    touches_->touchBegan(point);
}

void SimSettingsScreen::moveSlider(CGPoint point)
{
    // Held weakly: if the slider goes away during the press, the moves do nothing. Only the
    // distance across counts, so the pointer may stray above or below.
    if (std::shared_ptr<UISlider> slider = slider_.lock())
        slider->moveThumbTo(slider->convertPointFromView(point, rootView().get()).x);
}

void SimSettingsScreen::pointerMoved(CGPoint point)
{
    if (press_ == Press::Touch && touches_)
        touches_->touchMoved(point);
    if (press_ == Press::Slider)
        moveSlider(point);
}

void SimSettingsScreen::pointerUp(CGPoint point)
{
    Press press = press_;
    press_ = Press::None;
    switch (press) {
    case Press::Touch:
        if (touches_)
            touches_->touchEnded(point);
        // A row's touch may have brought an alert up, or a button taken one away.
        session_.dropDismissedAlertLayers();
        break;
    case Press::Back: {
        const std::shared_ptr<UINavigationBar>& bar = session_.rootController().navigationBar();
        // The release must also fall on the button, so sliding off it before letting go calls the
        // press off.
        if (contains(bar->backButtonFrame(), bar->convertPointFromView(point, rootView().get())))
            goBack();
        break;
    }
    case Press::Alert: tapAlert(point); break;
    case Press::Slider:
        moveSlider(point);
        slider_.reset();
        break;
    case Press::None: break;
    }
}

void SimSettingsScreen::tapAlert(CGPoint point)
{
    std::vector<std::shared_ptr<UIAlertView>> alerts = UIAlertView::visibleAlerts();
    if (alerts.empty())
        return;
    // The one in front takes the press.
    const std::shared_ptr<UIAlertView>& alert = alerts.back();
    // A press beside the buttons gives none and leaves the alert up.
    std::optional<int> button = alert->buttonIndexAtPoint(alert->convertPointFromView(point, rootView().get()));
    if (button)
        alert->tapButtonAtIndex(*button);
    session_.dropDismissedAlertLayers();
}

void SimSettingsScreen::wheel(CGPoint point, CGFloat points)
{
    if (press_ == Press::Touch || !UIAlertView::visibleAlerts().empty())
        return;
    wheel_->scroll(WheelScroller::scrollViewAt(*rootView(), point), points);
}

bool SimSettingsScreen::isScrolling() const
{
    // A held slider does not count, as it moves no content.
    return wheel_->isScrolling() || press_ == Press::Touch;
}

std::optional<SettingsSession::Failure> SimSettingsScreen::perform(const std::string& step)
{
    SettingsStep::Parsed parsed = SettingsStep::parse(step);
    // Parsed before anything is touched, so a faulty step leaves a press or scroll under way as it
    // was. It fails with status 2.
    if (!parsed.step)
        return SettingsSession::Failure{2, parsed.error};
    wheel_->release();
    // The step may replace the view being touched, so the touch is cancelled and cannot end as a
    // tap on it.
    if (press_ == Press::Touch && touches_)
        touches_->touchCancelled();
    press_ = Press::None;
    return session_.perform(*parsed.step);
}

bool SimSettingsScreen::goBack()
{
    if (!UIAlertView::visibleAlerts().empty())
        return false;  // an alert is modal
    wheel_->release();
    // perform() returns a failure or none, so none means the pane was left and gives true.
    return !perform("back");
}

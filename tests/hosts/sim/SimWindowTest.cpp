// The window in-process on a virtual X server: a person's wheel, drags,
// taps and keys go in through SDL's own event queue; the tests read the
// view dump, the window's pixels and its screenshot.

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSRunLoop.h>
#include <preferences/PSRootController.h>
#include <springboard/SBAwayView.h>
#include <uikit/UIAlertView.h>
#include <uikit/UILabel.h>
#include <uikit/UINavigationBar.h>
#include <uikit/UIRenderContext.h>
#include <uikit/UIScrollView.h>
#include <uikit/UISlider.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableViewCell.h>
#include <uikit/UIViewDump.h>

#include "JsonValue.h"
#include "ViewDumpSearch.h"
#include "XvfbServer.h"
#include "lockscreen/LockScreenDevice.h"
#include "sim/SimApp.h"
#include "sim/SimLockScreen.h"
#include "sim/SimOptions.h"
#include "sim/SimSettingsScreen.h"
#include "support/UtcDate.h"

namespace {

constexpr const char* kMorning = "2026-03-11T08:00Z";
constexpr const char* kRoomForAll = "<key>maxEntriesDisplayed</key><integer>40</integer>\n";

// Two days of many short meetings: rows for several screens.
std::vector<ICalendarEvent> busyDay()
{
    std::vector<ICalendarEvent> events;
    for (const auto& [day, name] : {std::pair{"20260311T", "Meeting "}, std::pair{"20260312T", "Review "}}) {
        for (int hour = 9; hour < 21; ++hour) {
            std::string at = std::string(day) + (hour < 10 ? "0" : "") + std::to_string(hour);
            events.push_back({name + std::to_string(hour), at + "0000Z", at + "3000Z", "Room " + std::to_string(hour)});
        }
    }
    return events;
}

void pushMouse(Uint32 type, int x, int y)
{
    SDL_Event event{};
    if (type == SDL_MOUSEMOTION) {
        event.motion.type = type;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
    }
    SDL_PushEvent(&event);
}

void pushWheel(int x, int y, float notches)
{
    SDL_Event event{};
    event.wheel.type = SDL_MOUSEWHEEL;
    event.wheel.y = static_cast<Sint32>(notches);
    event.wheel.preciseY = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.mouseX = x;
    event.wheel.mouseY = y;
    SDL_PushEvent(&event);
}

void pushKey(SDL_Keycode key)
{
    SDL_Event event{};
    event.key.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

// Every label text under a view of the dump.
void collectTexts(const JsonValue& view, std::vector<std::string>& texts)
{
    if (view["class"].text() == "UILabel")
        texts.push_back(view["text"].text());
    for (const JsonValue& subview : view["subviews"].array())
        collectTexts(subview, texts);
}

bool hasText(const JsonValue& view, const std::string& text)
{
    std::vector<std::string> texts;
    collectTexts(view, texts);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The plug-in makes the process's one event store when it is first loaded,
// for the device of that moment; so each test runs in a process of its own
// (as ctest runs them), and a second one in the same process skips.
// The switch on the row of the table cell that shows `label`, under `root`.
UISwitch* switchOfRow(UIView& root, const std::string& label)
{
    for (const std::shared_ptr<UIView>& subview : root.subviews()) {
        if (dynamic_cast<UITableViewCell*>(subview.get())) {
            std::vector<std::string> texts;
            std::function<UISwitch*(UIView&)> findSwitch = [&](UIView& view) -> UISwitch* {
                if (auto* found = dynamic_cast<UISwitch*>(&view))
                    return found;
                if (auto* text = dynamic_cast<UILabel*>(&view))
                    texts.push_back(text->text());
                for (const std::shared_ptr<UIView>& child : view.subviews()) {
                    if (UISwitch* found = findSwitch(*child))
                        return found;
                }
                return nullptr;
            };
            UISwitch* found = findSwitch(*subview);
            if (found && std::find(texts.begin(), texts.end(), label) != texts.end())
                return found;
        }
        if (UISwitch* found = switchOfRow(*subview, label))
            return found;
    }
    return nullptr;
}

// The first slider under `view`, front to back as drawn.
UISlider* firstSlider(UIView& view)
{
    if (auto* slider = dynamic_cast<UISlider*>(&view))
        return slider;
    for (const std::shared_ptr<UIView>& subview : view.subviews()) {
        if (UISlider* found = firstSlider(*subview))
            return found;
    }
    return nullptr;
}

class SimWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::shared().isRunning())
            GTEST_SKIP() << "no virtual X server: " << XvfbServer::shared().whyNot();
        static int windowsInProcess = 0;
        if (++windowsInProcess > 1)
            GTEST_SKIP() << "one window a process: run this test by itself (as ctest does)";
        device.writeCalendar("Work.ics", "Work", busyDay());
        device.writePreferences(kRoomForAll);
    }

    void TearDown() override
    {
        app.reset();
        NSRunLoop::mainRunLoop().reset();
        DeviceRoot::unmountAll();
    }

    // Starts the window on the simulated clock at `at` (scale 1: a point a pixel).
    void startApp(std::vector<std::string> more = {}, const std::string& at = kMorning)
    {
        std::vector<std::string> arguments = device.arguments(at);
        arguments.insert(arguments.end(), {"--scale", "1"});
        arguments.insert(arguments.end(), more.begin(), more.end());
        SimOptions::ParseResult parsed = SimOptions::parse(arguments);
        ASSERT_TRUE(parsed.options) << parsed.error;
        app = std::make_unique<SimApp>(std::move(*parsed.options));
        std::optional<SimApp::Failure> failure = app->start();
        ASSERT_FALSE(failure) << failure->message;
    }

    // A press and a release at a point of the window.
    void click(CGPoint point)
    {
        pushMouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(point.x), static_cast<int>(point.y));
        pushMouse(SDL_MOUSEBUTTONUP, static_cast<int>(point.x), static_cast<int>(point.y));
        app->handlePendingEvents();
    }

    // The middle of a view of the Settings screen, in window pixels.
    CGPoint settingsPoint(const UIView& view)
    {
        UIView& root = *app->settingsScreen().rootView();
        CGRect bounds = view.bounds();
        CGPoint inRoot = view.convertPointToView(
            CGPointMake(bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2), &root);
        CGRect screen = app->chrome().screenFrame(SimApp::settingsScreenIndex);
        return CGPointMake(screen.origin.x + inRoot.x, screen.origin.y + inRoot.y);
    }

    // A point of the lock screen in window pixels.
    static CGPoint inWindow(CGFloat x, CGFloat y) { return CGPointMake(x, SimChrome::tabStripHeight + y); }

    JsonValue lockScreenDump()
    {
        std::optional<JsonValue> dump = JsonValue::parse(UIViewDump::JSONForView(*app->lockScreen().rootView()));
        EXPECT_TRUE(dump);
        return dump.value_or(JsonValue());
    }

    const JsonValue& list(const JsonValue& dump)
    {
        std::vector<const JsonValue*> lists = viewsOfClass(dump, "CalendarView");
        EXPECT_EQ(lists.size(), 1u);
        static const JsonValue none;
        return lists.empty() ? none : *lists[0];
    }

    double listOffset()
    {
        JsonValue dump = lockScreenDump();
        std::vector<const JsonValue*> tables = viewsOfClass(list(dump), "UITableView");
        EXPECT_EQ(tables.size(), 1u);
        return tables.empty() ? -1 : (*tables[0])["contentOffset"].numbers().at(1);
    }

    // Lets the simulated clock run on by `seconds`, serving the window's events on the way.
    void runFor(double seconds)
    {
        NSRunLoop& loop = NSRunLoop::mainRunLoop();
        loop.runUntilDate(loop.now().dateByAddingTimeInterval(seconds));
        app->handlePendingEvents();
    }

    LockScreenDevice device;
    std::unique_ptr<SimApp> app;
};

TEST_F(SimWindowTest, TheWheelAndADragScrollTheListAndItSpringsBackFromItsEnds)
{
    struct Case {
        std::string name;
        std::function<void()> gesture;
        bool whileMoving;  // checked before the gesture comes to rest: past the top or not
        double atRest;
    };
    const CGPoint middle = inWindow(160, 240);
    const std::vector<Case> cases = {
        {"two notches towards the person", [&] { pushWheel(middle.x, middle.y, -2); }, false,
         2 * SimApp::pointsPerNotch},
        {"the wheel turned away at the top", [&] { pushWheel(middle.x, middle.y, 2); }, true, 0},
        {"a finger drawn up by 100 points",
         [&] {
             pushMouse(SDL_MOUSEBUTTONDOWN, middle.x, middle.y);
             for (int step = 1; step <= 10; ++step)
                 pushMouse(SDL_MOUSEMOTION, middle.x, middle.y - 10 * step);
             pushMouse(SDL_MOUSEBUTTONUP, middle.x, middle.y - 100);
         },
         false, 100},
        {"a finger pulling down at the top",
         [&] {
             pushMouse(SDL_MOUSEBUTTONDOWN, middle.x, middle.y);
             pushMouse(SDL_MOUSEMOTION, middle.x, middle.y + 30);
             pushMouse(SDL_MOUSEMOTION, middle.x, middle.y + 60);
         },
         true, 0},
    };
    startApp();
    for (const Case& gesture : cases) {
        SCOPED_TRACE(gesture.name);
        app->lockScreen().listScrollView()->setContentOffset(CGPointMake(0, 0));
        ASSERT_EQ(listOffset(), 0);
        gesture.gesture();
        app->handlePendingEvents();
        if (gesture.whileMoving) {
            EXPECT_LT(listOffset(), 0);
        }
        pushMouse(SDL_MOUSEBUTTONUP, middle.x, middle.y + 60);  // ends a drag still held
        app->handlePendingEvents();
        runFor(1);
        EXPECT_NEAR(listOffset(), gesture.atRest, 0.5);
    }
}

TEST_F(SimWindowTest, TheUnlockKnobBringsInTheKeypadTheListFadesWithItAndAPressTakesItAway)
{
    startApp();
    const SBAwayView& awayView = *app->lockScreen().session().awayView();
    const CGRect knob = awayView.unlockKnob()->frame();
    // The knob stands in the track of the unlock bar at the foot of the screen.
    CGPoint onKnob = inWindow(20 + knob.origin.x + knob.size.width / 2,
                              480 - SBAwayView::bottomBarHeight + 20 + knob.origin.y + knob.size.height / 2);
    pushMouse(SDL_MOUSEBUTTONDOWN, onKnob.x, onKnob.y);
    pushMouse(SDL_MOUSEBUTTONUP, onKnob.x, onKnob.y);
    app->handlePendingEvents();
    ASSERT_TRUE(awayView.isShowingDeviceLock());

    runFor(LockScreenSession::kKeypadSeconds / 2);
    double halfWay = list(lockScreenDump())["alpha"].number();
    EXPECT_GT(halfWay, 0.1);
    EXPECT_LT(halfWay, 0.9);
    runFor(LockScreenSession::kKeypadSeconds);
    EXPECT_EQ(list(lockScreenDump())["alpha"].number(), 0);
    // The keypad's keys cover the lower half; the list's dark background does not show there.
    UIRenderContext::Pixel key = app->surface()->pixelAtPoint(inWindow(160, 360));
    EXPECT_GT(key.red, 180);

    CGPoint anywhere = inWindow(160, 200);
    pushMouse(SDL_MOUSEBUTTONDOWN, anywhere.x, anywhere.y);
    pushMouse(SDL_MOUSEBUTTONUP, anywhere.x, anywhere.y);
    app->handlePendingEvents();
    EXPECT_FALSE(awayView.isShowingDeviceLock());
    runFor(1);
    EXPECT_EQ(list(lockScreenDump())["alpha"].number(), 1);

    // The key does what the knob does.
    pushKey(SDLK_k);
    app->handlePendingEvents();
    EXPECT_TRUE(awayView.isShowingDeviceLock());
}

TEST_F(SimWindowTest, TheListRefreshesItselfOnTheSimulatedClockAndTheStatusLineSaysWhen)
{
    startApp();
    EXPECT_NE(app->statusLine().find("Next refresh Wed 11 Mar 09:00:00"), std::string::npos) << app->statusLine();
    EXPECT_TRUE(hasText(lockScreenDump(), "Meeting 9"));

    // The meeting of nine is in progress from nine, and leaves the list a second after its end.
    runFor(3600);
    EXPECT_TRUE(hasText(lockScreenDump(), "Meeting 9"));
    EXPECT_NE(app->statusLine().find("Next refresh Wed 11 Mar 09:30:01"), std::string::npos) << app->statusLine();
    runFor(1801);
    EXPECT_FALSE(hasText(lockScreenDump(), "Meeting 9"));
    EXPECT_TRUE(hasText(lockScreenDump(), "Meeting 10"));
    // The lock screen's clock follows the minutes.
    EXPECT_EQ(app->lockScreen().session().awayView()->clockLabel()->text(), "9:30");
}

TEST_F(SimWindowTest, RelockingBuildsTheListAgainFromThePreferencesFile)
{
    startApp();
    // Without locations every row is shorter.
    auto listHeight = [this] {
        JsonValue dump = lockScreenDump();
        std::vector<const JsonValue*> tables = viewsOfClass(list(dump), "UITableView");
        return tables.empty() ? 0.0 : (*tables[0])["contentSize"].numbers().at(1);
    };
    double withLocations = listHeight();
    device.writePreferences(std::string(kRoomForAll) + "<key>showLocations</key><false/>\n");
    // A setting takes effect at the next lock, not before.
    app->handlePendingEvents();
    EXPECT_EQ(listHeight(), withLocations);
    pushKey(SDLK_l);
    app->handlePendingEvents();
    EXPECT_LT(listHeight(), withLocations);
    EXPECT_TRUE(hasText(lockScreenDump(), "Meeting 9"));
}

TEST_F(SimWindowTest, ASwitchTurnedOffInTheSettingsScreenShowsInTheLockScreenAtTheNextRelock)
{
    startApp({}, "2026-03-11T09:10Z");
    EXPECT_TRUE(hasText(lockScreenDump(), "Meeting 9"));  // in progress
    pushKey(SDLK_TAB);
    app->handlePendingEvents();
    ASSERT_EQ(app->currentScreen(), SimApp::settingsScreenIndex);

    // The welcome alert is a dialog in front of the pane: its button takes the press.
    std::vector<std::shared_ptr<UIAlertView>> alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    UIView& root = *app->settingsScreen().rootView();
    CGRect ok = alerts[0]->buttonFrame(0);
    CGPoint okInRoot = alerts[0]->convertPointToView(
        CGPointMake(ok.origin.x + ok.size.width / 2, ok.origin.y + ok.size.height / 2), &root);
    CGRect screen = app->chrome().screenFrame(SimApp::settingsScreenIndex);
    click(CGPointMake(screen.origin.x + okInRoot.x, screen.origin.y + okInRoot.y));
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());

    UISwitch* currentEvents = switchOfRow(root, "Current Events");
    ASSERT_NE(currentEvents, nullptr);
    ASSERT_TRUE(currentEvents->isOn());
    click(settingsPoint(*currentEvents));
    EXPECT_FALSE(currentEvents->isOn());

    // Shown on the lock screen only once it has been unlocked and locked.
    EXPECT_TRUE(hasText(lockScreenDump(), "Meeting 9"));
    pushKey(SDLK_l);
    app->handlePendingEvents();
    EXPECT_FALSE(hasText(lockScreenDump(), "Meeting 9"));
    EXPECT_TRUE(hasText(lockScreenDump(), "Meeting 10"));

    // The back button leads to the Settings list, the tab strip back to the lock screen.
    const UINavigationBar& bar = *app->settingsScreen().session().rootController().navigationBar();
    CGRect back = bar.backButtonFrame();
    click(CGPointMake(screen.origin.x + back.origin.x + back.size.width / 2,
                      screen.origin.y + back.origin.y + back.size.height / 2));
    EXPECT_EQ(app->settingsScreen().session().rootController().controllers().size(), 1u);
    click(CGPointMake(app->chrome().tabFrame(SimApp::lockScreenIndex).origin.x + 10, 10));
    EXPECT_EQ(app->currentScreen(), SimApp::lockScreenIndex);
}

TEST_F(SimWindowTest, ASlidersThumbFollowsAPressAcrossItsBarAndTheValueIsStored)
{
    startApp({"--do", "tap OK", "--do", "tap Appearance"});
    ASSERT_FALSE(app->takeSteps());
    app->draw();  // lays the pane's table out
    UISlider* opacity = firstSlider(*app->settingsScreen().rootView());
    ASSERT_NE(opacity, nullptr);
    ASSERT_EQ(opacity->value(), 0.5f);
    CGRect bar = opacity->bounds();
    auto along = [&](CGFloat share) {
        CGPoint middle = settingsPoint(*opacity);
        return CGPointMake(middle.x - bar.size.width / 2 + share * bar.size.width, middle.y);
    };
    // Down near the left, across to near the right, up there.
    CGPoint from = along(0.2f);
    CGPoint to = along(0.95f);
    pushMouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(from.x), static_cast<int>(from.y));
    app->handlePendingEvents();
    EXPECT_LT(opacity->value(), 0.3f);
    pushMouse(SDL_MOUSEMOTION, static_cast<int>(to.x), static_cast<int>(to.y));
    pushMouse(SDL_MOUSEBUTTONUP, static_cast<int>(to.x), static_cast<int>(to.y));
    app->handlePendingEvents();
    EXPECT_GT(opacity->value(), 0.9f);
    std::string stored = readWholeFile(device.root() / "User/Library/Preferences/com.brindlework.Dayvane.plist");
    EXPECT_NE(stored.find("Transparency"), std::string::npos) << stored;
}

TEST_F(SimWindowTest, AnEditedCalendarShowsAtOnce)
{
    startApp();
    std::vector<ICalendarEvent> events = busyDay();
    events.insert(events.begin(), {"Breakfast with Ana", "20260311T083000Z", "20260311T084500Z"});
    device.writeCalendar("Work.ics", "Work", events);

    // The watch wakes the window through SDL's queue; nothing else moves meanwhile.
    SDL_Event event;
    bool woken = false;
    for (int attempt = 0; attempt < 50 && !woken; ++attempt) {
        if (SDL_WaitEventTimeout(&event, 100)) {
            app->handle(event);
            // A burst of changes is let settle first.
            runFor(SimApp::calendarsSettleSeconds + 0.1);
            woken = hasText(lockScreenDump(), "Breakfast with Ana");
        }
    }
    EXPECT_TRUE(woken);
    EXPECT_NE(app->statusLine().find("changed: calendars"), std::string::npos) << app->statusLine();
}

TEST_F(SimWindowTest, TheScreenshotIsWhatTheWindowShows)
{
    TemporaryDirectory output;
    std::filesystem::path picture = output.path() / "window.png";
    startApp({"--do", "keypad", "--screenshot", picture.string()});
    ASSERT_FALSE(app->takeSteps());
    ASSERT_FALSE(app->writeOutputs());

    std::string bytes = readWholeFile(picture);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    auto bigEndian = [&](std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
    };
    CGSize window = app->chrome().windowSize();
    EXPECT_EQ(bigEndian(16), static_cast<std::uint32_t>(window.width));
    EXPECT_EQ(bigEndian(20), static_cast<std::uint32_t>(window.height));

    // The chosen tab, a keypad key, and the dark chrome under the screen.
    const UIRenderContext& surface = *app->surface();
    UIRenderContext::Pixel tab = surface.pixelAtPoint(CGPointMake(10, SimChrome::tabStripHeight / 2));
    UIRenderContext::Pixel key = surface.pixelAtPoint(inWindow(160, 360));
    UIRenderContext::Pixel status = surface.pixelAtPoint(CGPointMake(2, window.height - 2));
    EXPECT_GT(tab.red, status.red);
    EXPECT_GT(key.red, 180);
    EXPECT_LT(status.red, 60);
    EXPECT_EQ(list(lockScreenDump())["alpha"].number(), 0);
}

}  // namespace

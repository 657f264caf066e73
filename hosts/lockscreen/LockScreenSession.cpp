/*
 * Plays a lock screen from setup to teardown on the main run loop. start() prepares the device,
 * then loads the plug-in, then builds and locks the screen, and the first failure ends the chain.
 * After that run() either hands control to a follower or performs the actions and writes one
 * picture. awayView_, plugin_ and lock_ are the state the steps share: start() fills them and
 * tearDown() empties them, so actions, drawing and resizing belong between the two.
 */
#include "LockScreenSession.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include <eventkit/EKEventStore.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSDate.h>
#include <foundation/NSLocale.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimeZone.h>
#include <runtime/LiveObjectCount.h>
#include <springboard/SBAwayController.h>
#include <springboard/SBAwayView.h>
#include <springboard/SBAwayViewPluginController.h>
#include <springboard/SBPluginBundleLoader.h>
#include <uikit/UIView.h>

#include "ListFollower.h"
#include "LockScreenOutputs.h"
#include "common/CalendarSources.h"
#include "common/HostFiles.h"

namespace {

constexpr const char* kControllerClass = "SBAwayViewPluginController";
// Enough for any chain of animations the lock screen starts; a bound so a
// fault in one can never keep the host waiting for ever.
constexpr int kMostAnimationSteps = 10000;

// Under the name of the program that runs the session (the window runs one too).
void say(const std::string& line)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
}

}  // namespace

LockScreenSession::LockScreenSession(LockScreenOptions options) : options_(std::move(options)) {}

LockScreenSession::~LockScreenSession() = default;

int LockScreenSession::run()
{
    // A failure here comes before anything is locked, as buildLockScreen() runs last and reports
    // none, so there is nothing to unlock.
    if (std::optional<Failure> failure = start()) {
        say(failure->message);
        return failure->status;
    }
    if (options_.follows()) {
        int status = follow();
        // The two lines of counts stand around the teardown: an instance still counted in the
        // second one is held elsewhere.
        if (options_.printsStats())
            printStats("stats");
        tearDown();
        if (options_.printsStats())
            printStats("stats after teardown");
        return status;
    }
    // Only the last action decides: ShowKeypad and then Run for 0.15 s is drawn about half way
    // through the keypad's 0.3 s, while a Relock after that Run makes the picture wait.
    bool ranLast = false;
    for (const LockScreenAction& action : options_.actions()) {
        perform(action);
        ranLast = action.kind == LockScreenAction::Kind::Run;
    }
    // A picture caught on purpose half way through a fade comes from a
    // --run; otherwise the screen is shown once it is still.
    if (!ranLast)
        waitForAnimations();
    // The clock and the date show the moment of the picture.
    awayView_->updateInterface();

    std::optional<Failure> failure = writePicture();
    if (options_.printsStats())
        printStats("stats");
    tearDown();
    if (options_.printsStats())
        printStats("stats after teardown");
    // Reported only now, so that a run whose picture could not be written still gets its stats and
    // its teardown.
    if (failure) {
        say(failure->message);
        return failure->status;
    }
    return 0;
}

std::optional<LockScreenSession::Failure> LockScreenSession::start()
{
    if (std::optional<Failure> failure = prepareDevice())
        return failure;
    if (std::optional<Failure> failure = loadPlugin())
        return failure;
    buildLockScreen();
    return std::nullopt;
}

std::optional<LockScreenSession::Failure> LockScreenSession::prepareDevice()
{
    const DeviceOptions& device = options_.device();
    if (std::optional<std::string> error = device.prepareRoot(say))
        return Failure{2, *error};

    std::optional<std::filesystem::path> bundle = HostFiles::builtBundle("Dayvane.bundle");
    if (!bundle)
        return Failure{1, "Dayvane.bundle is not beside the program (build the dayvane_bundle target)"};
    // loadPlugin() opens the bundle by this device path, so the mount has to come first.
    DeviceRoot::mount(kPluginBundlePath, *bundle);

    if (std::optional<std::string> error = device.mountCalendars())
        return Failure{2, *error};
    // Taken after the mount and kept, since follow() later passes these paths to the follower.
    calendarSources_ = CalendarSources::watched();

    if (std::optional<std::string> failure = device.applyZoneAndLocale(say))
        return Failure{2, *failure};
    // After the zone: a time without an offset is the device's wall-clock time.
    if (options_.at())
        NSRunLoop::mainRunLoop().useSimulatedClock(options_.at()->date());
    return std::nullopt;
}

std::optional<LockScreenSession::Failure> LockScreenSession::loadPlugin()
{
    SBPluginBundleLoader::Result loaded = SBPluginBundleLoader::loadBundle(kPluginBundlePath);
    if (!loaded)
        return Failure{1, loaded.error};
    plugin_ = SBAwayViewPluginController::rootViewControllerOfClass(loaded.plugin->principalClass);
    if (!plugin_)
        return Failure{1, "the principal class of " + std::string(kPluginBundlePath) + " gives no controller"};
    return std::nullopt;
}

void LockScreenSession::buildLockScreen()
{
    awayView_ = std::make_shared<SBAwayView>();
    awayView_->initWithFrame(
        CGRectMake(0, 0, static_cast<CGFloat>(options_.screenWidth()), static_cast<CGFloat>(options_.screenHeight())));
    if (std::optional<CGRect> frame = options_.listFrame())
        awayView_->setMiddleFrame(*frame);
    awayView_->setShowsClock(options_.showsClock());
    awayView_->setTransparent(options_.isTransparent());
    // The lock screen lays itself out before any plug-in has a view.
    awayView_->updateInterface();
    lock_ = std::make_unique<SBAwayController>(awayView_, plugin_);
    lock_->lock();
    // Noted while the view exists: printStats() also runs after tearDown(), when plugin_ is null.
    // Without a view the name stays empty and UIView is counted instead.
    if (plugin_->view())
        pluginViewClass_ = std::string(plugin_->view()->className());
    // Timers already due after the lock run here, before the first action or picture.
    NSRunLoop::mainRunLoop().fireDueTimers();
}

void LockScreenSession::perform(const LockScreenAction& action)
{
    switch (action.kind) {
    case LockScreenAction::Kind::ShowKeypad: showKeypad(); break;
    case LockScreenAction::Kind::HideKeypad: hideKeypad(); break;
    case LockScreenAction::Kind::Relock: relock(action.count); break;
    case LockScreenAction::Kind::Run: runFor(action.seconds); break;
    }
}

// With the keypad up this does nothing, so a repeated action does not start the animation again.
void LockScreenSession::showKeypad()
{
    if (!awayView_->isShowingDeviceLock())
        awayView_->setShowingDeviceLock(true, kKeypadSeconds);
}

// On a screen without the keypad it is first brought in and waited for, so that there is one to
// send away. The removal is only started here: a Run can catch it part way, and run() waits for
// its end when no Run comes last.
void LockScreenSession::hideKeypad()
{
    if (!awayView_->isShowingDeviceLock()) {
        awayView_->setShowingDeviceLock(true, kKeypadSeconds);
        waitForAnimations();
    }
    awayView_->setShowingDeviceLock(false, kKeypadSeconds);
}

// Expects a locked screen and leaves it locked after each cycle; a count of zero or less does
// nothing.
void LockScreenSession::relock(long times)
{
    for (long cycle = 0; cycle < times; ++cycle) {
        lock_->unlock();
        // The lock screen goes on updating itself without the plug-in's view.
        awayView_->updateInterface();
        lock_->lock();
    }
}

void LockScreenSession::runFor(double seconds)
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // Counted from the loop's own clock, not the system's: at a simulated 09:00:00, 2.5 seconds
    // means running until 09:00:02.5.
    loop.runUntilDate(loop.now().dateByAddingTimeInterval(seconds));
}

// Goes from one timer's date to the next instead of sleeping for a guessed time, and asks after
// each whether an animation still runs. With no timer left there is no date to run to, so it stops
// then too.
void LockScreenSession::waitForAnimations()
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    for (int step = 0; step < kMostAnimationSteps && UIView::animationsRunning(); ++step) {
        std::optional<NSDate> next = loop.nextFireDate();
        if (!next)
            break;
        loop.runUntilDate(*next);
    }
}

std::optional<LockScreenSession::Failure> LockScreenSession::writePicture()
{
    // A plug-in without a view gives a null list, which leaves out the text but not the picture.
    const std::shared_ptr<UIView>& list = plugin_->view();
    if (std::optional<std::string> failure =
            LockScreenOutputs(options_).write(*awayView_, list.get(), true, LockScreenOutputs::Blocks::Plain))
        return Failure{1, *failure};
    return std::nullopt;
}

int LockScreenSession::follow()
{
    LockScreenOutputs outputs(options_);
    // Capturing outputs by reference holds because the inner follow() returns only after the
    // follower's run() has ended.
    return follow([this, &outputs](bool listChanged) {
        return outputs.write(*awayView_, plugin_->view().get(), listChanged,
                             LockScreenOutputs::Blocks::EndedByEmptyLine);
    });
}

// The follower reaches the lock screen through these three calls back into the session. They use
// awayView_ and lock_ unchecked, so start() must have succeeded and tearDown() must wait until
// this returns.
int LockScreenSession::follow(Draw draw)
{
    ListFollower::Screen screen;
    screen.relock = [this] { relock(1); };
    screen.redrawClock = [this] { awayView_->updateInterface(); };
    screen.write = std::move(draw);
    return ListFollower(options_, calendarSources_, std::move(screen)).run();
}

void LockScreenSession::resizeScreen(CGSize points)
{
    // The size goes into the options first, because listFrame() below depends on it.
    options_.setScreenSize(static_cast<double>(points.width), static_cast<double>(points.height));
    awayView_->setFrame(CGRectMake(0, 0, points.width, points.height));
    std::optional<CGRect> frame = options_.listFrame();
    // CGRectNull replaces a frame set for the earlier size; buildLockScreen() can leave the call
    // out because its view is new.
    awayView_->setMiddleFrame(frame ? *frame : CGRectNull);
    relock(1);
}

// Prints one line a call, such as "stats: UIView=3 SBAwayViewPluginController=1 pendingTimers=2"
// for a plug-in that gave no view.
void LockScreenSession::printStats(const char* moment) const
{
    std::string viewClass = pluginViewClass_.empty() ? std::string("UIView") : pluginViewClass_;
    std::printf("%s: %s=%zu %s=%zu pendingTimers=%zu\n", moment, viewClass.c_str(), LiveObjectCount::count(viewClass),
                kControllerClass, LiveObjectCount::count(kControllerClass),
                NSRunLoop::mainRunLoop().pendingTimerCount());
    std::fflush(stdout);
}

// All three pointers end up null, so a second call finds nothing to unlock or update. lock_ was
// built with the other two and goes before them, so that resetting plugin_ can let the controller
// go.
void LockScreenSession::tearDown()
{
    if (lock_)
        lock_->unlock();
    if (awayView_)
        awayView_->updateInterface();
    lock_.reset();
    // The last reference: the controller's teardown runs now.
    plugin_.reset();
    awayView_.reset();
}

/*
 * Runs the saver from opening the window to the end of the main run loop. run() opens the window
 * first, because the session's screen size comes from it, then starts the session and makes the
 * presenter on the window's connection. After that, frames asked for by the session, by SIGUSR1 or
 * by a change of size all go through draw(), while exposures only copy the last frame again.
 * ended_ marks that the window or the display went, and turns the exit status into 0.
 */
#include "SaverApp.h"

#include <csignal>
#include <cstdio>

#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>
#include <springboard/SBAwayView.h>

#include "FramePresenter.h"
#include "lockscreen/LockScreenSession.h"
#include "lockscreen/SignalSource.h"

namespace {

// Pixels to points: 2560 x 1440 at scale 2 gives 1280 x 720.
CGSize pointsOf(int width, int height, double scale)
{
    return CGSizeMake(static_cast<CGFloat>(width / scale), static_cast<CGFloat>(height / scale));
}

}  // namespace

SaverApp::SaverApp(SaverOptions options) : options_(std::move(options)) {}

// The loop's callbacks hold `this`, so they go first. The presenter goes here too, while window_
// still has the connection it was given.
SaverApp::~SaverApp()
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    if (queuedEventsObserver_)
        loop.removeBeforeWaitingObserver(queuedEventsObserver_);
    if (displaySource_)
        loop.removeReadSource(displaySource_);
    repaint_.reset();
    if (session_)
        session_->tearDown();
    presenter_.reset();
}

int SaverApp::run()
{
    // A locker may end the saver while it is still starting (a key pressed
    // at once): held from here, the signal is taken by the run loop once it
    // runs, and the saver ends as cleanly as later.
    sigset_t early;
    sigemptyset(&early);
    for (int signal : {SIGINT, SIGTERM, SIGUSR1})
        sigaddset(&early, signal);
    sigprocmask(SIG_BLOCK, &early, nullptr);

    if (std::optional<SaverWindow::Failure> failure = window_.open(options_)) {
        std::fprintf(stderr, "dayvane-saver: %s\n", failure->message.c_str());
        return failure->status;
    }
    LockScreenOptions lockScreen = options_.lockScreen();
    const CGSize screen = pointsOf(window_.width(), window_.height(), lockScreen.scale());
    lockScreen.setScreenSize(static_cast<double>(screen.width), static_cast<double>(screen.height));
    session_ = std::make_unique<LockScreenSession>(std::move(lockScreen));
    if (std::optional<LockScreenSession::Failure> failure = session_->start()) {
        std::fprintf(stderr, "dayvane-saver: %s\n", failure->message.c_str());
        return failure->status;
    }
    presenter_ = std::make_unique<FramePresenter>(window_.connection(), window_.window(), window_.depth());

    // Set only once presenter_ exists, since the handlers use it; the order is that of the Handler
    // fields: exposed, resized, ended.
    window_.setHandler({
        [this](int x, int y, int width, int height) { presenter_->repaint(x, y, width, height); },
        [this](int width, int height) { resized(width, height); },
        [this](const std::string& why) {
            NSLog("%s; ending", why);
            ended_ = true;
            NSRunLoop::mainRunLoop().stop();
        },
    });
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    displaySource_ = loop.addReadSource(window_.fileDescriptor(), [this] { window_.serve(true); });
    repaint_ = std::make_unique<SignalSource>(std::vector<int>{SIGUSR1}, "SIGUSR1", [this](int) { draw(); });

    const int status = session_->follow([this](bool) {
        draw();
        // Behind the follower's own, which draws: what the library read
        // while a frame went out is served before the loop sleeps.
        if (!queuedEventsObserver_)
            queuedEventsObserver_ = NSRunLoop::mainRunLoop().addBeforeWaitingObserver([this] { serveQueuedEvents(); });
        return std::optional<std::string>();
    });
    return ended_ ? 0 : status;
}

void SaverApp::draw()
{
    // A frame may still be asked for after the end: stop the loop again rather than draw.
    if (ended_) {
        NSRunLoop::mainRunLoop().stop();
        return;
    }
    presenter_->drawAndPresent(*session_->awayView(), window_.width(), window_.height(),
                               static_cast<CGFloat>(session_->options().scale()));
}

void SaverApp::resized(int width, int height)
{
    // The layout must have the new size before the frame is drawn; window_ already holds it when
    // this is called.
    session_->resizeScreen(pointsOf(width, height, session_->options().scale()));
    draw();
}

// Events already taken off the socket no longer make the descriptor readable, so displaySource_
// alone would leave them until more arrives.
void SaverApp::serveQueuedEvents()
{
    window_.serve(false);
}

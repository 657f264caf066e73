#pragma once

#include <memory>
#include <optional>
#include <string>

#include "SaverOptions.h"
#include "SaverWindow.h"

class FramePresenter;
class LockScreenSession;
class SignalSource;

// The saver: the lock-screen session that --follow drives, drawn into a
// window. The screen is the window's size (in points: its pixels over the
// scale), laid out again when the window changes size; each frame is drawn
// off-screen with the renderer of the pictures and put in one step. It
// draws whenever following would write the picture, again on SIGUSR1, and
// shows the last frame again where the window is exposed. It ends on
// SIGINT or SIGTERM, or when the window or the display goes. Main thread
// only.
class SaverApp {
public:
    explicit SaverApp(SaverOptions options);
    ~SaverApp();
    SaverApp(const SaverApp&) = delete;
    SaverApp& operator=(const SaverApp&) = delete;

    // The exit status: 0 when stopped or when the window went; 2 when there
    // is no display or no such window, 1 when the window cannot be drawn in
    // or the plug-in cannot be loaded. Each failure writes one line.
    int run();

private:
    void draw();
    void resized(int width, int height);
    void serveQueuedEvents();

    SaverOptions options_;
    SaverWindow window_;
    std::unique_ptr<LockScreenSession> session_;
    std::unique_ptr<FramePresenter> presenter_;
    // SIGUSR1: a locker's ask to start afresh, answered by drawing again.
    std::unique_ptr<SignalSource> repaint_;
    std::uint64_t displaySource_ = 0;
    std::uint64_t queuedEventsObserver_ = 0;
    bool ended_ = false;
};

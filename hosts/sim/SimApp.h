#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <coregraphics/CGGeometry.h>

#include "SimChrome.h"
#include "SimOptions.h"
#include "SimWindow.h"

union SDL_Event;
class FileWatchSource;
class NSTimer;
class ReadableWaker;
class SimLockScreen;
class SimScreen;
class SimSettingsScreen;
class UIRenderContext;

// dayvane-sim: the device's screens in a window, the lock screen and the
// Settings application, on the device and clock that dayvane-lockscreen
// and dayvane-settings would use. start() brings the display, the
// device and the window up; takeSteps() performs the --do steps;
// writeOutputs() takes the picture and the dump; run() hands the window to
// the person until it is closed. The window sleeps until an input event,
// the run loop's next timer or a watched file's change. Main thread only,
// one at a time in a process (the run loop and the device are the process's).
class SimApp {
public:
    struct Failure {
        int status = 1;
        std::string message;
    };

    explicit SimApp(SimOptions options);
    ~SimApp();
    SimApp(const SimApp&) = delete;
    SimApp& operator=(const SimApp&) = delete;

    // Exit status 2 without a display or for a device that cannot be set up
    // as asked; 1 when the plug-in cannot be loaded or the window opened.
    std::optional<Failure> start();
    // A bad step stops the steps with status 2.
    std::optional<Failure> takeSteps();
    // The screenshot and the dump asked for; status 1 when one cannot be written.
    std::optional<Failure> writeOutputs();
    // Until the window is closed.
    void run();

    // What the loop of run() does with one event from SDL's queue.
    void handle(const SDL_Event& event);
    // Handles every event waiting in SDL's queue without waiting, lets the
    // clock catch up, and draws when anything changed (tests, and run()).
    void handlePendingEvents();
    // Draws the window now.
    void draw();

    // The window's last picture; none before the first drawing.
    const UIRenderContext* surface() const { return surface_.get(); }
    const SimChrome& chrome() const { return chrome_; }
    SimLockScreen& lockScreen() { return *lockScreen_; }
    SimSettingsScreen& settingsScreen() { return *settingsScreen_; }
    // The screen in front (and, side by side, the one the keys go to).
    int currentScreen() const { return current_; }
    std::string statusLine() const;

    static constexpr int lockScreenIndex = 0;
    static constexpr int settingsScreenIndex = 1;
    // Points a wheel's notch or an arrow key scrolls.
    static constexpr CGFloat pointsPerNotch = 40;
    // How long a burst of calendar changes (a sync, an editor's save) is let
    // settle before the list is built again.
    static constexpr double calendarsSettleSeconds = 0.2;

private:
    // The reason when there is no display.
    std::optional<std::string> bringUpVideo();
    std::optional<Failure> takeStep(const std::string& step);
    void showScreen(int index);
    void handleKey(int key);
    std::optional<CGPoint> windowPoint(int x, int y) const;
    SimScreen* screen(int index) const;
    void heard(std::string_view message);
    void watchFiles();
    void calendarsChanged();
    void waitOnReadSources();
    bool needsDrawing() const;

    SimOptions options_;
    int scale_ = 2;  // pixels a point: --scale, or what fits the display
    SimChrome chrome_;
    std::unique_ptr<SimLockScreen> lockScreen_;
    std::unique_ptr<SimSettingsScreen> settingsScreen_;
    std::vector<SimScreen*> screens_;
    int current_ = lockScreenIndex;
    SimWindow window_;
    std::unique_ptr<UIRenderContext> surface_;
    std::unique_ptr<FileWatchSource> preferencesWatch_;
    std::uint64_t calendarsObserver_ = 0;
    std::shared_ptr<NSTimer> calendarsSettle_;
    std::unique_ptr<ReadableWaker> waker_;
    std::optional<int> pointerScreen_;
    bool quit_ = false;
    std::atomic<bool> dirty_ = true;
    std::uint64_t drawnAtTimers_ = 0;

    mutable std::mutex statusMutex_;
    std::string nextRefresh_;  // guarded by statusMutex_; as the plug-in said it
    std::string lastChange_;
};

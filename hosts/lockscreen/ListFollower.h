#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LockScreenOptions.h"

class CalendarSourceCheck;
class FileWatchSource;
class NSTimer;
class StopSignals;

// Keeps the lock screen's outputs current (--follow): writes them at start,
// after every refresh of the list, after every change of the calendars, the
// preferences, the clock or the zone (each answered as unlocking and
// locking would: the plug-in builds a new view from the files), and, when
// the picture shows the clock, at the start of every minute. Between those
// the process sleeps. Runs until SIGINT or SIGTERM, or for a given time
// (on the simulated clock, at once). Main thread only.
class ListFollower {
public:
    // What the follower asks of the lock screen.
    struct Screen {
        // Unlock and lock.
        std::function<void()> relock;
        // Set the clock and the date to now.
        std::function<void()> redrawClock;
        // Write the outputs; the list's text too when `listChanged`. The line
        // saying what could not be written, or none.
        std::function<std::optional<std::string>(bool listChanged)> write;
    };

    // `calendarSources`: real paths of the calendar files and folders.
    ListFollower(const LockScreenOptions& options, std::vector<std::filesystem::path> calendarSources, Screen screen);
    ~ListFollower();
    ListFollower(const ListFollower&) = delete;
    ListFollower& operator=(const ListFollower&) = delete;

    // Until stopped; the exit status (0).
    int run();

    // How long a burst of file changes (a sync, an editor's save) is let
    // settle before the list is built again.
    static constexpr double kSettleSeconds = 0.2;

private:
    void start();
    void stop();
    void scheduleMinute();
    void filesChanged();
    void timeChanged();
    void beforeWaiting();
    void write(bool listChanged);

    const LockScreenOptions& options_;
    std::vector<std::filesystem::path> calendarSources_;
    Screen screen_;
    // Held by the follower's timers as their target.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<StopSignals> signals_;
    std::unique_ptr<CalendarSourceCheck> sourceCheck_;
    std::uint64_t calendarsObserver_ = 0;
    std::unique_ptr<FileWatchSource> settings_;
    std::shared_ptr<NSTimer> minuteTimer_;
    std::shared_ptr<NSTimer> settleTimer_;
    std::uint64_t beforeWaitingObserver_ = 0;
    std::uint64_t clockObserver_ = 0;
    // What happened since the last write.
    std::uint64_t timersSeen_ = 0;
    std::uint64_t ownTimersFired_ = 0;
    bool relocked_ = false;
    bool minutePassed_ = false;
    std::optional<std::string> lastFailure_;
};

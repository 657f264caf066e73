/*
 * Keeps the lock screen's outputs current from inside the main run loop. start() registers the
 * observers and watches, then writes once. After that, file, clock and zone changes lead to one
 * delayed relock, and a timer marks each new minute when the clock is shown. These callbacks only
 * set flags and counters; beforeWaiting() reads them when the loop is about to sleep, and decides
 * whether to write and whether the list's text is part of it.
 */
#include "ListFollower.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <eventkit/EKEventStore.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimeZone.h>
#include <foundation/NSTimer.h>

#include "CalendarSourceCheck.h"
#include "FileWatchSource.h"
#include "StopSignals.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPreferencesPath = "/User/Library/Preferences/com.brindlework.Dayvane.plist";
constexpr const char* kCalendarAppPreferencesPath = "/User/Library/Preferences/com.apple.mobilecal.plist";
// Where the machine keeps its zone: the link the C library and ICU read,
// and the name Debian keeps beside it.
const std::vector<fs::path>& machineZoneFiles()
{
    static const std::vector<fs::path> files = {"/etc/localtime", "/etc/timezone"};
    return files;
}

// The interval from `now` whose end, added as the timer adds it, is not
// before `moment`: a clock drawn then must already show the new minute.
double intervalReaching(NSDate now, double moment)
{
    // The subtraction can round down, so that adding the result back lands just short of the
    // moment. The loop then raises the interval by one representable step at a time until the sum
    // reaches it.
    double interval = moment - now.timeIntervalSinceReferenceDate();
    while (now.dateByAddingTimeInterval(interval).timeIntervalSinceReferenceDate() < moment)
        interval = std::nextafter(interval, std::numeric_limits<double>::infinity());
    return interval;
}

}  // namespace

ListFollower::ListFollower(const LockScreenOptions& options, std::vector<fs::path> calendarSources, Screen screen)
    : options_(options), calendarSources_(std::move(calendarSources)), screen_(std::move(screen))
{
}

ListFollower::~ListFollower()
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // The callbacks hold a bare this, so they must be gone before the members are. A zero id or an
    // empty pointer means start() has not registered that one.
    if (beforeWaitingObserver_)
        loop.removeBeforeWaitingObserver(beforeWaitingObserver_);
    if (clockObserver_)
        loop.removeClockChangeObserver(clockObserver_);
    if (calendarsObserver_)
        EKEventStore::removeCalendarsChangedObserverOfEveryStore(calendarsObserver_);
    if (minuteTimer_)
        minuteTimer_->invalidate();
    if (settleTimer_)
        settleTimer_->invalidate();
}

int ListFollower::run()
{
    start();
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    const std::optional<double> seconds = options_.followSeconds();
    loop.runUntilDate(seconds ? loop.now().dateByAddingTimeInterval(*seconds) : NSDate::distantFuture());
    return 0;
}

void ListFollower::start()
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // Stopping the loop makes runUntilDate() in run() return, which is how a signal ends the
    // follower.
    signals_ = std::make_unique<StopSignals>([](int) { NSRunLoop::mainRunLoop().stop(); });

    // The plug-in's store learns from the kernel which of its files changed.
    sourceCheck_ = std::make_unique<CalendarSourceCheck>(calendarSources_);
    calendarsObserver_ = EKEventStore::addCalendarsChangedObserverOfEveryStore([this] {
        sourceCheck_->check();
        filesChanged();
    });

    // The machine's zone matters only when the device has no zone of its own.
    const bool zoneFromMachine = !options_.device().timeZone() && !std::getenv("TZ");
    settings_ = std::make_unique<FileWatchSource>([this, zoneFromMachine](const FileWatcher::Changes& changes) {
        // After an overflow the paths may be incomplete, so a change of zone is assumed if the
        // machine's zone counts at all.
        bool zone = changes.overflowed && zoneFromMachine;
        for (const fs::path& path : changes.paths) {
            for (const fs::path& file : machineZoneFiles())
                zone = zone || path == file;
        }
        if (zone)
            timeChanged();
        else
            filesChanged();
    });
    for (const char* devicePath : {kPreferencesPath, kCalendarAppPreferencesPath}) {
        if (std::optional<fs::path> file = DeviceRoot::resolve(devicePath))
            settings_->watcher().watchFile(*file);
    }
    if (zoneFromMachine) {
        for (const fs::path& file : machineZoneFiles())
            settings_->watcher().watchFile(file);
    }

    clockObserver_ = loop.addClockChangeObserver([this] { timeChanged(); });
    beforeWaitingObserver_ = loop.addBeforeWaitingObserver([this] { beforeWaiting(); });
    scheduleMinute();
    // Timers fired before this point must not look like a list refresh in the first
    // beforeWaiting().
    timersSeen_ = loop.firedTimerCount();
    write(true);
}

void ListFollower::scheduleMinute()
{
    if (!options_.showsClock())
        return;
    if (minuteTimer_)
        minuteTimer_->invalidate();
    // Minutes start at whole multiples of 60 s from the reference date (as
    // from 1970), whatever the zone.
    const NSDate now = NSRunLoop::mainRunLoop().now();
    // The next minute is strictly later than now: 125 s gives (2 + 1) * 60 = 180, and exactly 120
    // s gives 180 too, so a timer firing on the minute does not set itself to the same moment
    // again.
    const double next = (std::floor(now.timeIntervalSinceReferenceDate() / 60) + 1) * 60;
    // Fires once and sets its successor from the current time, so a late firing does not shift the
    // minutes after it.
    minuteTimer_ = NSTimer::scheduledTimerWithTimeInterval(
        intervalReaching(now, next), alive_,
        [this](NSTimer&) {
            ++ownTimersFired_;
            minutePassed_ = true;
            scheduleMinute();
        },
        PlistValue(), false);
}

void ListFollower::filesChanged()
{
    // One new view for a whole burst.
    if (settleTimer_ && settleTimer_->isValid())
        return;
    // The delay runs from the first change of a burst; later changes do not extend it, so steady
    // changes cannot put off the relock for ever.
    settleTimer_ = NSTimer::scheduledTimerWithTimeInterval(
        kSettleSeconds, alive_,
        [this](NSTimer&) {
            ++ownTimersFired_;
            // Cleared before the relock, so that a change reported during it starts a new timer.
            settleTimer_.reset();
            screen_.relock();
            relocked_ = true;
        },
        PlistValue(), false);
}

void ListFollower::timeChanged()
{
    // Drops the cached zone first, so that the relock that follows works with the new one.
    NSTimeZone::resetSystemTimeZone();
    scheduleMinute();
    filesChanged();
}

void ListFollower::beforeWaiting()
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // With three timers fired and one of them counted in ownTimersFired_, the other two are not
    // the follower's and the list counts as changed. Each timer handler here must therefore count
    // itself.
    const std::uint64_t fired = loop.firedTimerCount() - timersSeen_;
    timersSeen_ = loop.firedTimerCount();
    // Any other timer is the plug-in's: its list refreshed.
    const bool listChanged = relocked_ || fired > ownTimersFired_;
    const bool clockChanged = minutePassed_;
    ownTimersFired_ = 0;
    relocked_ = false;
    minutePassed_ = false;
    if (listChanged)
        sourceCheck_->check();
    if (listChanged || clockChanged)
        write(listChanged);
}

void ListFollower::write(bool listChanged)
{
    // The clock is set before the outputs are written, so that the picture carries the current
    // time.
    screen_.redrawClock();
    std::optional<std::string> failure = screen_.write(listChanged);
    // A failure that repeats with the same text is logged once; a different text is logged again.
    if (failure && failure != lastFailure_)
        NSLog("%s; trying again at the next change", *failure);
    else if (!failure && lastFailure_)
        NSLog("the outputs are written again");
    lastFailure_ = std::move(failure);
}

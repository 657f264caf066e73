#include <foundation/NSRunLoop.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>

#include <sys/timerfd.h>
#include <unistd.h>

#include <foundation/NSTimer.h>

namespace {

NSDate realNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9);
}

timespec unixTimespec(NSDate date)
{
    const double seconds = date.timeIntervalSince1970();
    timespec result{};
    // Far beyond any real wait (the far future), sleeping until then is the same.
    if (!(seconds < 1e15)) {
        result.tv_sec = static_cast<time_t>(1e15);
        return result;
    }
    if (seconds <= 0)
        return result;
    const double whole = std::floor(seconds);
    result.tv_sec = static_cast<time_t>(whole);
    result.tv_nsec = std::min(999999999L, static_cast<long>((seconds - whole) * 1e9));
    return result;
}

// One timer descriptor for the life of the process. An absolute timer on the
// real-time clock, cancelled when someone sets the clock, so that the wait
// ends both at the next timer and when wall-clock time jumps.
int clockTimerDescriptor()
{
    static const int descriptor = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    return descriptor;
}

}  // namespace

NSRunLoop& NSRunLoop::mainRunLoop()
{
    // Never destroyed: timers still pending at exit would otherwise release
    // their targets during static destruction, after what they use is gone.
    static NSRunLoop* loop = new NSRunLoop;
    return *loop;
}

NSDate NSRunLoop::now() const
{
    if (simulated_.load(std::memory_order_acquire))
        return NSDate::dateWithTimeIntervalSinceReferenceDate(simulatedNow_.load(std::memory_order_acquire));
    return realNow();
}

void NSRunLoop::useRealClock()
{
    simulated_ = false;
}

void NSRunLoop::useSimulatedClock(NSDate start)
{
    simulatedNow_ = start.timeIntervalSinceReferenceDate();
    simulated_ = true;
}

void NSRunLoop::runUntilDate(NSDate limit)
{
    stopRequested_ = false;
    if (simulated_) {
        while (!stopRequested_) {
            std::shared_ptr<NSTimer> timer = popDueTimer(limit);
            if (!timer)
                break;
            // A timer scheduled in the past fires now; the clock never runs back.
            if (timer->fireDate().timeIntervalSinceReferenceDate() > simulatedNow_)
                simulatedNow_ = timer->fireDate().timeIntervalSinceReferenceDate();
            timer->fire();
        }
        if (!stopRequested_ && limit.timeIntervalSinceReferenceDate() > simulatedNow_)
            simulatedNow_ = limit.timeIntervalSinceReferenceDate();
        return;
    }
    while (!stopRequested_) {
        fireDueTimers();
        if (stopRequested_ || now() >= limit || simulated_)
            break;
        NSDate wakeAt = limit;
        if (auto next = nextFireDate(); next && *next < wakeAt)
            wakeAt = *next;
        waitRealUntil(wakeAt);
    }
}

void NSRunLoop::fireDueTimers()
{
    // Only what is due now: a timer an action schedules for now waits for the
    // next call, so an action that keeps rescheduling itself cannot starve the caller.
    const NSDate due = now();
    const unsigned long long scheduledBefore = nextSequence_;
    while (!stopRequested_) {
        std::shared_ptr<NSTimer> timer = popDueTimer(due, scheduledBefore);
        if (!timer)
            break;
        timer->fire();
    }
}

std::optional<NSDate> NSRunLoop::nextFireDate() const
{
    std::optional<NSDate> earliest;
    for (const auto& timer : timers_) {
        if (!earliest || timer->fireDate() < *earliest)
            earliest = timer->fireDate();
    }
    return earliest;
}

std::size_t NSRunLoop::pendingTimerCount() const
{
    return timers_.size();
}

void NSRunLoop::reset()
{
    // Invalidating removes from timers_, so work on a copy.
    std::vector<std::shared_ptr<NSTimer>> dropped;
    dropped.swap(timers_);
    for (const auto& timer : dropped)
        timer->invalidate();
    dropped.clear();
    timers_.clear();
    stopRequested_ = false;
    useRealClock();
}

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer)
{
    if (!timer || !timer->isValid())
        return;
    if (std::find(timers_.begin(), timers_.end(), timer) != timers_.end())
        return;
    timer->sequence_ = nextSequence_++;
    timers_.push_back(timer);
}

void NSRunLoop::removeTimer(const NSTimer* timer)
{
    auto found =
        std::find_if(timers_.begin(), timers_.end(), [timer](const auto& each) { return each.get() == timer; });
    if (found != timers_.end())
        timers_.erase(found);
}

std::shared_ptr<NSTimer> NSRunLoop::popDueTimer(NSDate by, unsigned long long scheduledBefore)
{
    auto earliest = timers_.end();
    for (auto each = timers_.begin(); each != timers_.end(); ++each) {
        const NSTimer& timer = **each;
        if (timer.fireDate() > by || timer.sequence_ >= scheduledBefore)
            continue;
        if (earliest == timers_.end() || timer.fireDate() < (*earliest)->fireDate() ||
            (timer.fireDate() == (*earliest)->fireDate() && timer.sequence_ < (*earliest)->sequence_))
            earliest = each;
    }
    if (earliest == timers_.end())
        return nullptr;
    std::shared_ptr<NSTimer> timer = std::move(*earliest);
    timers_.erase(earliest);
    return timer;
}

void NSRunLoop::waitRealUntil(NSDate date)
{
    const timespec deadline = unixTimespec(date);
    const int descriptor = clockTimerDescriptor();
    if (descriptor >= 0) {
        itimerspec setting{};
        setting.it_value = deadline;
        if (deadline.tv_sec == 0 && deadline.tv_nsec == 0)
            setting.it_value.tv_nsec = 1;  // zero would disarm the timer
        if (timerfd_settime(descriptor, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting, nullptr) == 0) {
            std::uint64_t expirations = 0;
            // ECANCELED: the clock was set; EINTR: a signal. Either way the
            // caller looks at the clock again.
            [[maybe_unused]] ssize_t ignored = read(descriptor, &expirations, sizeof expirations);
            return;
        }
    }
    clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &deadline, nullptr);
}

SimulatedClockGuard::SimulatedClockGuard(NSDate start)
{
    NSRunLoop::mainRunLoop().reset();
    NSRunLoop::mainRunLoop().useSimulatedClock(start);
}

SimulatedClockGuard::~SimulatedClockGuard()
{
    NSRunLoop::mainRunLoop().reset();
}

/*
 * Runs timers, read sources and observers against either the real clock or a simulated one that
 * jumps from timer to timer. runUntilDate drives both: it fires due timers earliest first, tells
 * the before-waiting observers when nothing more is due, then sleeps in poll or moves the
 * simulated time on. Handlers may add or remove timers, sources and observers while they run, so
 * the loops work on copies or look entries up again by ID. The lists have no lock and belong to
 * the thread that runs the loop; now() reads atomics.
 */
#include <foundation/NSRunLoop.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <foundation/NSLog.h>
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
    // An instant at or before 1970 becomes zero, which waitRealUntil has to treat specially.
    if (seconds <= 0)
        return result;
    const double whole = std::floor(seconds);
    result.tv_sec = static_cast<time_t>(whole);
    // The nanoseconds must stay below one second or the kernel refuses the value. 1.25 seconds
    // becomes 1 s and 250000000 ns.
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
    // The time is stored before the flag, so a thread that sees simulated_ set in now() also sees
    // this start time.
    simulatedNow_ = start.timeIntervalSinceReferenceDate();
    simulated_ = true;
}

void NSRunLoop::runUntilDate(NSDate limit)
{
    // A stop requested before the run starts is forgotten; only one made during it ends the loop.
    stopRequested_ = false;
    if (simulated_) {
        // With timers at 3 s and 7 s and a limit of 10 s, the clock reads 3 in the first action, 7
        // in the second and 10 on return. Sources are polled without waiting before each timer.
        while (!stopRequested_) {
            serveReadySources();
            if (stopRequested_)
                break;
            std::shared_ptr<NSTimer> timer = popDueTimer(limit);
            if (!timer)
                break;
            // A timer scheduled in the past fires now; the clock never runs back.
            if (timer->fireDate().timeIntervalSinceReferenceDate() > simulatedNow_)
                simulatedNow_ = timer->fireDate().timeIntervalSinceReferenceDate();
            fire(*timer);
            std::optional<NSDate> next = nextFireDate();
            // Observers hear of a wait only when no other timer is due at the current instant, so
            // timers sharing a fire date are followed by one notification.
            if (!stopRequested_ && (!next || next->timeIntervalSinceReferenceDate() > simulatedNow_))
                notifyBeforeWaiting();
        }
        // A stopped run leaves the clock at the last timer fired instead of jumping to the limit.
        if (!stopRequested_ && limit.timeIntervalSinceReferenceDate() > simulatedNow_)
            simulatedNow_ = limit.timeIntervalSinceReferenceDate();
        return;
    }
    while (!stopRequested_) {
        fireDueTimers();
        // Checked after firing, so a limit already past still fires what is due but does not wait.
        // An action may also have switched to the simulated clock, for which a real wait would be
        // wrong.
        if (stopRequested_ || now() >= limit || simulated_)
            break;
        notifyBeforeWaiting();
        if (stopRequested_ || simulated_)
            break;
        NSDate wakeAt = limit;
        // Looked up after the observers have run, since they may have scheduled an earlier timer.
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
        fire(*timer);
    }
}

void NSRunLoop::fire(NSTimer& timer)
{
    ++firedTimers_;
    timer.fire();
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
    // Releasing the timers may run destructors of what they hold; clearing timers_ afterwards
    // drops anything those schedule.
    dropped.clear();
    timers_.clear();
    sources_.clear();
    observers_.clear();
    clockObservers_.clear();
    stopRequested_ = false;
    useRealClock();
}

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer)
{
    if (!timer || !timer->isValid())
        return;
    // Adding a pending timer again changes nothing, and it keeps its place among timers with the
    // same fire date.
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

// Takes out the timer with the earliest fire date not after `by`; equal dates go by sequence, so
// the one added first wins. The list is unsorted, hence the full scan. The timer has left timers_
// before it fires, and the returned pointer keeps it alive meanwhile.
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

NSRunLoop::SourceID NSRunLoop::addReadSource(int descriptor, std::function<void()> handler)
{
    // Sources and both kinds of observer draw from one counter, so an ID is not shared between
    // them.
    const SourceID id = nextID_++;
    sources_.push_back({id, descriptor, std::make_shared<std::function<void()>>(std::move(handler))});
    return id;
}

void NSRunLoop::removeReadSource(SourceID source)
{
    std::erase_if(sources_, [source](const ReadSource& each) { return each.id == source; });
}

void NSRunLoop::serveReadySources()
{
    if (sources_.empty())
        return;
    std::vector<pollfd> descriptors;
    descriptors.reserve(sources_.size());
    for (const ReadSource& source : sources_)
        descriptors.push_back({source.descriptor, POLLIN, 0});
    // A timeout of 0 only looks at the descriptors, so a simulated run does not sleep in real
    // time.
    if (::poll(descriptors.data(), descriptors.size(), 0) <= 0)
        return;
    std::vector<std::pair<SourceID, short>> ready;
    for (std::size_t index = 0; index < descriptors.size(); ++index) {
        // Any event counts, not just POLLIN: a hang-up or an error also reaches the handler, which
        // poll reports unasked.
        if (descriptors[index].revents != 0)
            ready.emplace_back(sources_[index].id, descriptors[index].revents);
    }
    serve(ready);
}

std::vector<int> NSRunLoop::readSourceDescriptors() const
{
    std::vector<int> descriptors;
    for (const ReadSource& source : sources_) {
        // Two sources may watch the same descriptor; it is listed once, in the order first added.
        if (std::find(descriptors.begin(), descriptors.end(), source.descriptor) == descriptors.end())
            descriptors.push_back(source.descriptor);
    }
    return descriptors;
}

void NSRunLoop::serve(const std::vector<std::pair<SourceID, short>>& ready)
{
    for (const auto& [readyID, events] : ready) {
        const SourceID id = readyID;  // a binding cannot be captured
        // A handler before this one may have removed it.
        auto source = std::find_if(sources_.begin(), sources_.end(), [id](const auto& each) { return each.id == id; });
        if (source == sources_.end())
            continue;
        if (events & POLLNVAL) {
            NSLog("NSRunLoop: read source %d dropped: its descriptor was closed", source->descriptor);
            sources_.erase(source);
            continue;
        }
        // Held here: the handler may remove its own source.
        const std::shared_ptr<std::function<void()>> handler = source->handler;
        (*handler)();
        // Sources not yet served lose nothing: poll reports their descriptors again as long as
        // there is something to read.
        if (stopRequested_)
            return;
    }
}

NSRunLoop::ObserverID NSRunLoop::addBeforeWaitingObserver(std::function<void()> observer)
{
    const ObserverID id = nextID_++;
    observers_.push_back({id, std::make_shared<std::function<void()>>(std::move(observer))});
    return id;
}

void NSRunLoop::removeBeforeWaitingObserver(ObserverID observer)
{
    std::erase_if(observers_, [observer](const Observer& each) { return each.id == observer; });
}

void NSRunLoop::notifyBeforeWaiting()
{
    notifyObservers(&NSRunLoop::observers_);
}

NSRunLoop::ObserverID NSRunLoop::addClockChangeObserver(std::function<void()> observer)
{
    const ObserverID id = nextID_++;
    clockObservers_.push_back({id, std::make_shared<std::function<void()>>(std::move(observer))});
    return id;
}

void NSRunLoop::removeClockChangeObserver(ObserverID observer)
{
    std::erase_if(clockObservers_, [observer](const Observer& each) { return each.id == observer; });
}

void NSRunLoop::notifyObservers(std::vector<Observer> NSRunLoop::*list)
{
    // A copy: an observer may add or remove observers.
    const std::vector<Observer> observers = this->*list;
    for (const Observer& each : observers) {
        // The live list is looked at before each call, so an observer removed by an earlier one is
        // not called. One added meanwhile waits for the next notification.
        const std::vector<Observer>& current = this->*list;
        bool stillThere =
            std::any_of(current.begin(), current.end(), [&each](const Observer& other) { return other.id == each.id; });
        if (stillThere)
            (*each.observer)();
    }
}

// Sleeps until the date, a ready source or a change of the clock, whichever comes first, then
// serves sources. It may return early and fires no timers itself, so the caller must loop and
// compare the time again.
void NSRunLoop::waitRealUntil(NSDate date)
{
    const timespec deadline = unixTimespec(date);
    std::vector<pollfd> descriptors;
    descriptors.reserve(sources_.size() + 1);
    const int clock = clockTimerDescriptor();
    // -1 waits without limit, which is right only while the armed descriptor is there to end the
    // wait.
    int timeout = -1;
    bool armed = false;
    if (clock >= 0) {
        itimerspec setting{};
        setting.it_value = deadline;
        if (deadline.tv_sec == 0 && deadline.tv_nsec == 0)
            setting.it_value.tv_nsec = 1;  // zero would disarm the timer
        armed = timerfd_settime(clock, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting, nullptr) == 0;
    }
    if (armed) {
        descriptors.push_back({clock, POLLIN, 0});
    } else {
        // Without the timer descriptor a clock change is noticed at the deadline only.
        const double seconds = std::max(0.0, date.timeIntervalSinceDate(realNow()));
        // Rounded up, so that 0.4 ms waits 1 ms; rounding down to 0 would make the caller spin
        // until the deadline.
        timeout = seconds * 1000 >= INT_MAX ? INT_MAX : static_cast<int>(std::ceil(seconds * 1000));
    }
    // This is 1 when the clock descriptor takes the first slot and 0 otherwise; subtracting it
    // below turns a slot back into an index in sources_.
    const std::size_t firstSource = descriptors.size();
    for (const ReadSource& source : sources_)
        descriptors.push_back({source.descriptor, POLLIN, 0});

    // EINTR (a signal) ends the wait too; the caller looks at the clock again.
    if (::poll(descriptors.data(), descriptors.size(), timeout) <= 0)
        return;
    bool clockJumped = false;
    if (armed && descriptors[0].revents != 0) {
        std::uint64_t expirations = 0;
        // ECANCELED: the clock was set, or the machine resumed; the caller
        // looks at the clock again.
        clockJumped = read(clock, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
    }
    // IDs are gathered before any handler runs, while the slots still match sources_; serve then
    // finds each source by ID.
    std::vector<std::pair<SourceID, short>> ready;
    for (std::size_t index = firstSource; index < descriptors.size(); ++index) {
        if (descriptors[index].revents != 0)
            ready.emplace_back(sources_[index - firstSource].id, descriptors[index].revents);
    }
    serve(ready);
    // Clock observers come after the sources, and not at all if a handler asked to stop.
    if (clockJumped && !stopRequested_)
        notifyObservers(&NSRunLoop::clockObservers_);
}

SimulatedClockGuard::SimulatedClockGuard(NSDate start)
{
    // The reset comes first because it also selects the real clock and would undo the simulated
    // one.
    NSRunLoop::mainRunLoop().reset();
    NSRunLoop::mainRunLoop().useSimulatedClock(start);
}

SimulatedClockGuard::~SimulatedClockGuard()
{
    // Drops what the scope left pending and returns to the real clock, whichever clock was in use
    // before the guard.
    NSRunLoop::mainRunLoop().reset();
}

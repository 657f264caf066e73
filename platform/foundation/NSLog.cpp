/*
 * Sends each log message either to the innermost LogCapture or to standard error and then the
 * listener. NSLogMessage checks for a capture first; otherwise it builds the prefix, writes the
 * line under logMutex and calls the listener after releasing it. Captures form a chain through
 * previous_, with innermostCapture as its head. The mutex guards that chain, the captured lines
 * and the listener.
 */
#include <foundation/NSLog.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unistd.h>

#include <foundation/NSRunLoop.h>
#include <foundation/NSTimeZone.h>

namespace {

std::mutex logMutex;
LogCapture* innermostCapture = nullptr;  // guarded by logMutex
std::shared_ptr<std::function<void(std::string_view)>> listener;  // guarded by logMutex

// Set while the prefix is being made, so that a log line written by the
// time-zone lookup itself does not ask for the zone again.
thread_local bool makingPrefix = false;

// "2026-12-18 09:00:00.123" in the device's zone, by the run loop's clock.
std::string timestamp()
{
    const NSDate now = NSRunLoop::mainRunLoop().now();
    int offset = 0;
    if (!makingPrefix) {
        makingPrefix = true;
        // A line logged from inside this look-up finds makingPrefix set and is stamped with offset
        // 0, that is in UTC, which ends the recursion.
        offset = NSTimeZone::localTimeZone()->secondsFromGMTForDate(now);
        makingPrefix = false;
    }
    const double local = now.timeIntervalSince1970() + offset;
    // A time that is not finite is taken as 0, since converting it to an integer would be
    // undefined. Floor keeps times before 1970 in the right millisecond.
    const auto milliseconds = static_cast<long long>(std::floor(std::isfinite(local) ? local * 1000 : 0));
    long long days = milliseconds / 86400000;
    long long rest = milliseconds % 86400000;
    // Division truncates toward zero, so -1 ms gives day 0 and rest -1; this turns it into day -1
    // and rest 86399999, which prints as 23:59:59.999 on 1969-12-31.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    // Days since 1970-01-01 to the civil date (proleptic Gregorian).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years are counted from March here, so the leap day comes last and month index 0 is March.
    // Day 0 (1970-01-01) has dayOfYear 306 and monthIndex 10, which gives day 1, month 1 and the
    // following year number.
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld", year, month, day,
                  rest / 3600000, rest / 60000 % 60, rest / 1000 % 60, rest % 1000);
    return buffer;
}

void writeToStandardError(std::string_view line)
{
    // write may take only part of the line, so the loop goes on with the rest. An interrupted call
    // is tried again; another error drops what remains, as there is nowhere left to report it.
    while (!line.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        line.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void NSLogMessage(std::string_view message)
{
    std::string_view body = message;
    // Only one trailing newline is removed, since one is added below; "a\n\n" still logs a blank
    // line.
    if (!body.empty() && body.back() == '\n')
        body.remove_suffix(1);
    {
        std::lock_guard lock(logMutex);
        // A captured message gets no prefix and does not reach the listener.
        if (innermostCapture) {
            innermostCapture->lines_.emplace_back(body);
            return;
        }
    }
    // Made outside the lock: the clock and the zone have locks of their own.
    std::string line = timestamp();
    line += ' ';
    line += program_invocation_short_name;
    line += '[' + std::to_string(::getpid()) + "] ";
    line += body;
    line += '\n';
    std::shared_ptr<std::function<void(std::string_view)>> hearing;
    {
        // Writing under the lock keeps lines of different threads apart even when one needs
        // several writes. The shared copy keeps the listener alive through its call if it is
        // replaced meanwhile.
        std::lock_guard lock(logMutex);
        writeToStandardError(line);
        hearing = listener;
    }
    if (hearing)
        (*hearing)(body);
}

void NSLogSetListener(std::function<void(std::string_view message)> newListener)
{
    std::lock_guard lock(logMutex);
    // An empty function is stored as null, so NSLogMessage needs to test only the pointer.
    listener = newListener ? std::make_shared<std::function<void(std::string_view)>>(std::move(newListener)) : nullptr;
}

LogCapture::LogCapture()
{
    std::lock_guard lock(logMutex);
    previous_ = innermostCapture;
    innermostCapture = this;
}

LogCapture::~LogCapture()
{
    std::lock_guard lock(logMutex);
    // A capture that is not the innermost leaves the head alone, so guards must be destroyed in
    // reverse order of creation.
    if (innermostCapture == this)
        innermostCapture = previous_;
}

std::vector<std::string> LogCapture::lines() const
{
    // Returns a copy taken under the lock, because other threads may still be adding lines.
    std::lock_guard lock(logMutex);
    return lines_;
}

bool LogCapture::contains(std::string_view fragment) const
{
    std::lock_guard lock(logMutex);
    for (const std::string& line : lines_) {
        if (line.find(fragment) != std::string::npos)
            return true;
    }
    return false;
}

#include "plugin/data/CalendarDB.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <foundation/NSLog.h>
#include <foundation/PlistValue.h>

#include "shared/CalendarIdentifier.h"

namespace dayvane {

// The day computations of one refresh, in the viewed time zone. Day starts
// are looked up from the days already met, since the store delivers events
// in order of start and most fall on a few days.
class CalendarDB::DayArithmetic {
public:
    explicit DayArithmetic(std::shared_ptr<const NSTimeZone> zone) : calendar_(NSCalendar::currentCalendar())
    {
        calendar_->setTimeZone(std::move(zone));
    }

    const NSCalendar& calendar() const { return *calendar_; }

    NSDate dayKey(NSDate instant)
    {
        auto after = dayEnds_.upper_bound(instant);
        if (after != dayEnds_.begin()) {
            auto day = std::prev(after);
            if (instant < day->second)
                return day->first;
        }
        NSDate start;
        double length = 0;
        calendar_->rangeOfUnit(NSDayCalendarUnit, &start, &length, instant);
        if (length > 0)
            dayEnds_.emplace(start, start.dateByAddingTimeInterval(length));
        return start;
    }

    // The start of the day after the one beginning at `dayKey`.
    NSDate nextDay(NSDate dayKey)
    {
        auto day = dayEnds_.find(dayKey);
        if (day != dayEnds_.end())
            return day->second;
        return this->dayKey(addingDays(1, dayKey));
    }

    // The days from the day beginning at `fromDay` to the one beginning at
    // `toDay` (both day keys), negative when `toDay` is earlier. The
    // calendar's count of whole days falls one short from a day that begins
    // after midnight (its clock jumped then) to the next one, less than a
    // day later: the count is set right by the day starts it reaches.
    int daysBetween(NSDate fromDay, NSDate toDay)
    {
        int days = calendar_->components(NSDayCalendarUnit, fromDay, toDay, 0).day().value_or(0);
        // One step mends a skipped midnight; a few more are only a bound.
        for (int step = 0; step < 4; ++step) {
            NSDate reached = dayKey(addingDays(days, fromDay));
            if (reached < toDay && days < std::numeric_limits<int>::max())
                ++days;
            else if (toDay < reached && days > std::numeric_limits<int>::min())
                --days;
            else
                break;
        }
        return days;
    }

    NSDate addingDays(int days, NSDate date) const
    {
        NSDateComponents components;
        components.setDay(days);
        return calendar_->dateByAddingComponents(components, date, 0);
    }

private:
    std::shared_ptr<NSCalendar> calendar_;
    std::map<NSDate, NSDate> dayEnds_;  // day start -> start of the next day
};

namespace {

constexpr int kSecondsPerMonth = 2592000;
constexpr int kSecondsPerWeek = 604800;
constexpr int kSecondsPerDay = 86400;

// The interval as whole seconds toward zero, saturated at the 32-bit limits
// (NaN counts as 0), so that no stored value is undefined to convert.
int wholeSeconds(double interval)
{
    if (std::isnan(interval))
        return 0;
    if (interval >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (interval <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(interval);
}

}  // namespace

CalendarDB::CalendarDB(std::shared_ptr<CalendarSettings> settings, std::shared_ptr<EKEventStore> eventStore)
    : _eventStore(std::move(eventStore)), _settings(std::move(settings))
{
    getTimeZones();
}

void CalendarDB::getTimeZones()
{
    _visibleTimeZone = _settings->viewedTimeZone();
}

void CalendarDB::checkVisibleCalendars()
{
    std::optional<NSArray> stored = _settings->visibleCalendars();
    _visibleCalendars.clear();
    std::vector<std::shared_ptr<EKCalendar>> calendars = _eventStore->calendars();
    for (const std::shared_ptr<EKCalendar>& calendar : calendars) {
        if (!stored) {
            _visibleCalendars.push_back(calendar);
            continue;
        }
        PlistValue identifier(CalendarIdentifier::calendarIdentifierWithCalendar(*calendar));
        if (std::find(stored->begin(), stored->end(), identifier) != stored->end())
            _visibleCalendars.push_back(calendar);
    }
    // The stored list is the person's choice, made in the pane: a moment
    // without its calendars (a sync, a share not mounted, a look at other
    // calendars) shows them all and leaves the choice as it is. The views
    // built one after the other on the process's store say so once for
    // each set of its calendars.
    static struct {
        std::weak_ptr<EKEventStore> store;
        NSArray calendars;
    } saidNone;
    if (!_visibleCalendars.empty()) {
        saidNone.store.reset();
        return;
    }
    NSArray identifiers;
    identifiers.reserve(calendars.size());
    for (const std::shared_ptr<EKCalendar>& calendar : calendars)
        identifiers.emplace_back(CalendarIdentifier::calendarIdentifierWithCalendar(*calendar));
    if (saidNone.store.lock() != _eventStore || saidNone.calendars != identifiers) {
        NSLog("CalendarDB - No visible calendars available in db - selecting all");
        saidNone.store = _eventStore;
        saidNone.calendars = std::move(identifiers);
    }
    _visibleCalendars = std::move(calendars);
}

DisplayRange CalendarDB::getDisplayRange() const
{
    std::shared_ptr<NSCalendar> calendar = NSCalendar::currentCalendar();
    calendar->setTimeZone(_visibleTimeZone);
    return displayRangeInCalendar(*calendar);
}

DisplayRange CalendarDB::displayRangeInCalendar(const NSCalendar& calendar) const
{
    NSDate now = NSDate::date();
    NSDate today;
    calendar.rangeOfUnit(NSDayCalendarUnit, &today, nullptr, now);

    DisplayRange range;
    range.setStart(now);
    int seconds = wholeSeconds(_settings->maxTimeInterval());
    if (seconds < 0) {
        range.setEnd(NSDate::distantFuture());
        return range;
    }
    NSDateComponents ahead;
    if (seconds >= kSecondsPerMonth)
        ahead.setMonth(seconds / kSecondsPerMonth);
    else if (seconds >= kSecondsPerWeek)
        ahead.setWeek(seconds / kSecondsPerWeek);
    else if (seconds >= kSecondsPerDay)
        ahead.setDay(seconds / kSecondsPerDay);
    else
        ahead.setDay(1);
    range.setEnd(calendar.dateByAddingComponents(ahead, today, 0));
    return range;
}

void CalendarDB::refresh()
{
    _eventStore->refreshSourcesIfNecessary();
    _events.clear();
    _eventKeys.clear();
    dotColors_.clear();
    checkVisibleCalendars();

    DayArithmetic days(_visibleTimeZone);
    DisplayRange range = displayRangeInCalendar(days.calendar());
    EKPredicate predicate = _eventStore->predicateForEventsWithStartDate(range.start(), range.end(), _visibleCalendars);
    NSDate firstDay = days.dayKey(range.start());
    NSDate lastDay = days.dayKey(range.end());
    bool showCurrentEvent = _settings->showCurrentEvent();
    LockScreenDetails details = _settings->lockScreenDetails();

    // The store calls back before it returns, so every event is filed below.
    _eventStore->enumerateEventsMatchingPredicate(predicate, [&](const std::shared_ptr<EKEvent>& event, bool*) {
        if (event)
            fileEvent(*event, days, firstDay, lastDay, showCurrentEvent, details);
    });

    for (auto& [dayKey, records] : _events) {
        std::stable_sort(records.begin(), records.end(),
                         [](const std::shared_ptr<CalendarEvent>& a, const std::shared_ptr<CalendarEvent>& b) {
                             return a->compare(*b) == NSOrderedAscending;
                         });
        _eventKeys.push_back(dayKey);  // the map keeps its keys earliest first
    }
    applyEntryCap();
    dotColors_.clear();
}

void CalendarDB::fileEvent(const EKEvent& event, DayArithmetic& days, NSDate firstDay, NSDate lastDay,
                           bool showCurrentEvent, LockScreenDetails details)
{
    bool isPrivate = event.privacy() == EKEventPrivacy::Private || event.privacy() == EKEventPrivacy::Confidential;
    if (isPrivate && details == LockScreenDetails::PrivateHidden)
        return;
    // The texts are not even kept, so that nothing drawn or dumped from the
    // list can give them away.
    bool busy = details == LockScreenDetails::AllBusy || (isPrivate && details == LockScreenDetails::PrivateBusy);
    auto record = std::make_shared<CalendarEvent>();
    record->setBusy(busy);
    if (!busy) {
        record->setSummary(event.title());
        record->setLocation(event.location());
    }
    record->setStartDate(event.startDate());
    record->setEndDate(event.endDate());
    record->setAllDay(event.isAllDay() ? 1 : 0);
    record->setDotColor(dotColorFor(event.calendar()));

    if (!showCurrentEvent && record->current())
        return;

    if (record->allDay() == 0) {
        // An event in progress since an earlier day stands under that day.
        fileUnderDay(days.dayKey(record->startDate()), record);
        return;
    }

    // All-day records are cut to the range: a day key before the first day
    // or after the last is never listed. The comparisons of day starts stand
    // for the day counts being negative or positive.
    NSDate startDay = days.dayKey(record->startDate());
    if (startDay < firstDay) {
        record->setStartDate(days.addingDays(days.daysBetween(startDay, firstDay), record->startDate()));
        startDay = days.dayKey(record->startDate());
    }
    NSDate endDay = days.dayKey(record->endDate());
    if (endDay > lastDay) {
        record->setEndDate(days.addingDays(-days.daysBetween(lastDay, endDay), record->endDate()));
        endDay = days.dayKey(record->endDate());
    }
    // Day by day from the first to the last: the same days as adding whole
    // days to the start, without calendar arithmetic for each.
    for (NSDate day = startDay; day <= endDay;) {
        fileUnderDay(day, record);
        NSDate next = days.nextDay(day);
        if (next <= day)
            break;
        day = next;
    }
}

void CalendarDB::fileUnderDay(NSDate dayKey, const std::shared_ptr<CalendarEvent>& record)
{
    _events[dayKey].push_back(record);
}

void CalendarDB::applyEntryCap()
{
    int cap = _settings->maxEntriesDisplayed();
    if (cap < 1)
        return;
    long long total = 0;
    for (NSDate dayKey : _eventKeys) {
        auto day = _events.find(dayKey);
        if (day == _events.end())
            continue;
        long long count = static_cast<long long>(day->second.size());
        total += count;
        if (total <= cap)
            continue;
        long long beyond = total - cap;
        if (beyond == count)
            _events.erase(day);
        else
            day->second.resize(static_cast<std::size_t>(count - beyond));
        total = cap;
    }
}

std::shared_ptr<UIColor> CalendarDB::dotColorFor(const std::shared_ptr<EKCalendar>& calendar)
{
    if (!calendar)
        return nullptr;
    for (const auto& [known, color] : dotColors_) {
        if (known == calendar.get())
            return color;
    }
    std::shared_ptr<UIColor> color = UIColor::colorWithCGColor(calendar->CGColor());
    dotColors_.emplace_back(calendar.get(), color);
    return color;
}

}  // namespace dayvane

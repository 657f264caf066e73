#include <foundation/NSCalendar.h>

#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <foundation/NSLocale.h>
#include <foundation/private/NSTimeZoneImpl.h>

namespace {

constexpr double kMillisPerSecond = 1000.0;

UDate toMillis(NSDate date)
{
    return date.timeIntervalSince1970() * kMillisPerSecond;
}

NSDate fromMillis(UDate millis)
{
    return NSDate::dateWithTimeIntervalSince1970(millis / kMillisPerSecond);
}

// Building a Gregorian calendar reads the locale's week rules from ICU's data;
// cloning a ready one is several times cheaper, so one is kept per locale.
std::unique_ptr<icu::Calendar> newCalendar(const std::string& localeIdentifier)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::Calendar>> prototypes;
    std::lock_guard lock(mutex);
    auto& prototype = prototypes[localeIdentifier];
    if (!prototype) {
        UErrorCode status = U_ZERO_ERROR;
        auto created = std::make_unique<icu::GregorianCalendar>(icu::Locale(localeIdentifier.c_str()), status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            created = std::make_unique<icu::GregorianCalendar>(icu::Locale("en_US"), status);
        }
        // A repeated wall-clock time means its first occurrence; a skipped
        // one is moved forward by the length of the gap (ICU's "last").
        created->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        created->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
        created->setLenient(true);
        prototype = std::move(created);
    }
    return std::unique_ptr<icu::Calendar>(prototype->clone());
}

struct UnitField {
    NSCalendarUnit unit;
    UCalendarDateFields field;
    double typicalMillis;  // for a first guess at a difference
};

// In the order the platform works through them when adding and differencing.
constexpr UnitField kArithmeticFields[] = {
    {NSYearCalendarUnit, UCAL_YEAR, 365.2425 * 86400000},
    {NSMonthCalendarUnit, UCAL_MONTH, 30.436875 * 86400000},
    {NSWeekCalendarUnit, UCAL_WEEK_OF_YEAR, 7 * 86400000.0},
    {NSDayCalendarUnit, UCAL_DATE, 86400000},
    {NSHourCalendarUnit, UCAL_HOUR_OF_DAY, 3600000},
    {NSMinuteCalendarUnit, UCAL_MINUTE, 60000},
    {NSSecondCalendarUnit, UCAL_SECOND, 1000},
};

// What icu::Calendar::fieldDifference answers (the n of largest magnitude
// for which `from` plus n units, added in one step, does not pass `to`), and
// with the calendar left at that point, but starting from the elapsed time's
// estimate: ICU's own doubling search costs a dozen additions for a few
// years of days, and the event store asks this for every event.
int32_t fieldDifference(icu::Calendar& calendar, UDate from, UDate to, const UnitField& unit, UDate& landed,
                        UErrorCode& status)
{
    const auto icuSearch = [&] {
        calendar.setTime(from, status);
        const int32_t amount = calendar.fieldDifference(to, unit.field, status);
        landed = calendar.getTime(status);
        return amount;
    };
    const double estimate = std::trunc((to - from) / unit.typicalMillis);
    if (std::fabs(estimate) > 2e9)
        return icuSearch();
    const auto reached = [&](int32_t amount) {
        calendar.setTime(from, status);
        calendar.add(unit.field, amount, status);
        return calendar.getTime(status);
    };
    const bool forward = to >= from;
    const auto passes = [&](UDate at) { return forward ? at > to : at < to; };
    const int32_t step = forward ? 1 : -1;
    auto amount = static_cast<int32_t>(estimate);
    // The guess is off by a unit or two at most (clock changes, month
    // lengths); more means something odd, and ICU's search takes over.
    landed = amount == 0 ? from : reached(amount);
    for (int tries = 0; amount != 0 && passes(landed); ++tries) {
        if (tries == 4 || U_FAILURE(status))
            return icuSearch();
        amount -= step;
        landed = amount == 0 ? from : reached(amount);
    }
    for (int tries = 0;; ++tries) {
        const UDate next = reached(amount + step);
        if (passes(next))
            break;
        if (tries == 4 || U_FAILURE(status))
            return icuSearch();
        amount += step;
        landed = next;
    }
    return amount;
}

void setComponent(NSDateComponents& components, NSCalendarUnit unit, int value)
{
    switch (unit) {
    case NSYearCalendarUnit: components.setYear(value); break;
    case NSMonthCalendarUnit: components.setMonth(value); break;
    case NSWeekCalendarUnit: components.setWeek(value); break;
    case NSDayCalendarUnit: components.setDay(value); break;
    case NSHourCalendarUnit: components.setHour(value); break;
    case NSMinuteCalendarUnit: components.setMinute(value); break;
    case NSSecondCalendarUnit: components.setSecond(value); break;
    case NSWeekdayCalendarUnit: components.setWeekday(value); break;
    default: break;
    }
}

std::optional<int> componentValue(const NSDateComponents& components, NSCalendarUnit unit)
{
    switch (unit) {
    case NSYearCalendarUnit: return components.year();
    case NSMonthCalendarUnit: return components.month();
    case NSWeekCalendarUnit: return components.week();
    case NSDayCalendarUnit: return components.day();
    case NSHourCalendarUnit: return components.hour();
    case NSMinuteCalendarUnit: return components.minute();
    case NSSecondCalendarUnit: return components.second();
    default: return std::nullopt;
    }
}

}  // namespace

struct NSCalendar::Impl {
    // One ICU calendar for the life of this object, re-pointed at each call.
    std::unique_ptr<icu::Calendar> calendar;

    // The first instant of the local day (year, month 0-based, day), each
    // value free to overflow into the next unit. Skipped wall-clock time
    // yields the first instant after the gap, so a day whose midnight does
    // not exist begins when its clock starts.
    std::optional<UDate> startOfDay(int32_t extendedYear, int32_t month, int32_t day)
    {
        UErrorCode status = U_ZERO_ERROR;
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        calendar->clear();
        calendar->set(UCAL_EXTENDED_YEAR, extendedYear);
        calendar->set(UCAL_MONTH, month);
        calendar->set(UCAL_DATE, day);
        const UDate start = calendar->getTime(status);
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
        if (U_FAILURE(status))
            return std::nullopt;
        return start;
    }
};

std::shared_ptr<NSCalendar> NSCalendar::currentCalendar()
{
    return std::make_shared<NSCalendar>(NSTimeZone::localTimeZone());
}

NSCalendar::NSCalendar(std::shared_ptr<const NSTimeZone> zone) : impl_(std::make_unique<Impl>())
{
    impl_->calendar = newCalendar(NSLocale::currentLocaleIdentifier());
    setTimeZone(std::move(zone));
}

NSCalendar::~NSCalendar() = default;

void NSCalendar::setTimeZone(std::shared_ptr<const NSTimeZone> zone)
{
    if (!zone)
        zone = NSTimeZone::localTimeZone();
    if (zone_ == zone)
        return;
    zone_ = std::move(zone);
    impl_->calendar->setTimeZone(*zone_->impl().zone);
}

bool NSCalendar::rangeOfUnit(NSCalendarUnit unit, NSDate* startDate, double* interval, NSDate forDate) const
{
    const UDate millis = toMillis(forDate);
    if (!std::isfinite(millis))
        return false;
    icu::Calendar& calendar = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(millis, status);
    const int32_t year = calendar.get(UCAL_EXTENDED_YEAR, status);
    const int32_t month = calendar.get(UCAL_MONTH, status);
    const int32_t day = calendar.get(UCAL_DATE, status);
    const int32_t weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status))
        return false;

    // The end is only worked out when the length is wanted.
    const bool wantEnd = interval != nullptr;
    std::optional<UDate> start;
    std::optional<UDate> end;
    switch (unit) {
    case NSDayCalendarUnit:
        start = impl_->startOfDay(year, month, day);
        end = wantEnd ? impl_->startOfDay(year, month, day + 1) : start;
        break;
    case NSWeekCalendarUnit: {
        const int32_t daysIntoWeek = (weekday - calendar.getFirstDayOfWeek() + 7) % 7;
        start = impl_->startOfDay(year, month, day - daysIntoWeek);
        end = wantEnd ? impl_->startOfDay(year, month, day - daysIntoWeek + 7) : start;
        break;
    }
    case NSMonthCalendarUnit:
        start = impl_->startOfDay(year, month, 1);
        end = wantEnd ? impl_->startOfDay(year, month + 1, 1) : start;
        break;
    case NSYearCalendarUnit:
        start = impl_->startOfDay(year, 0, 1);
        end = wantEnd ? impl_->startOfDay(year + 1, 0, 1) : start;
        break;
    case NSHourCalendarUnit:
    case NSMinuteCalendarUnit:
    case NSSecondCalendarUnit: {
        // Local minutes and seconds run with UTC's in every zone that matters
        // here, so these units end where the local fields roll over.
        double intoUnit = calendar.get(UCAL_MILLISECOND, status);
        double length = 1000;
        if (unit != NSSecondCalendarUnit) {
            intoUnit += calendar.get(UCAL_SECOND, status) * 1000.0;
            length = 60000;
        }
        if (unit == NSHourCalendarUnit) {
            intoUnit += calendar.get(UCAL_MINUTE, status) * 60000.0;
            length = 3600000;
        }
        if (U_FAILURE(status))
            return false;
        start = std::floor(millis) - intoUnit;
        end = *start + length;
        break;
    }
    default: return false;
    }
    if (!start || !end)
        return false;
    if (startDate)
        *startDate = fromMillis(*start);
    if (interval)
        *interval = (*end - *start) / kMillisPerSecond;
    return true;
}

NSDateComponents NSCalendar::components(unsigned units, NSDate fromDate, NSDate toDate, unsigned options) const
{
    NSDateComponents result;
    const UDate from = toMillis(fromDate);
    const UDate to = toMillis(toDate);
    if (!std::isfinite(from) || !std::isfinite(to))
        return result;
    icu::Calendar& calendar = *impl_->calendar;
    // Each unit takes what the larger ones left, as the platform's own
    // calendar counts: the calendar moves on by each difference found.
    UDate reached = from;
    for (const UnitField& each : kArithmeticFields) {
        if (!(units & each.unit))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        UDate landed = reached;
        const int32_t difference = fieldDifference(calendar, reached, to, each, landed, status);
        if (U_FAILURE(status)) {
            // Only a difference beyond 32 bits fails; say so with the limit.
            setComponent(result, each.unit, to < from ? INT_MIN : INT_MAX);
            continue;
        }
        setComponent(result, each.unit, difference);
        reached = landed;
    }
    return result;
}

NSDateComponents NSCalendar::components(unsigned units, NSDate date) const
{
    NSDateComponents result;
    const UDate millis = toMillis(date);
    if (!std::isfinite(millis))
        return result;
    icu::Calendar& calendar = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(millis, status);
    const auto field = [&](UCalendarDateFields which) { return calendar.get(which, status); };
    if (units & NSYearCalendarUnit)
        result.setYear(field(UCAL_YEAR));
    if (units & NSMonthCalendarUnit)
        result.setMonth(field(UCAL_MONTH) + 1);
    if (units & NSDayCalendarUnit)
        result.setDay(field(UCAL_DATE));
    if (units & NSWeekCalendarUnit)
        result.setWeek(field(UCAL_WEEK_OF_YEAR));
    if (units & NSHourCalendarUnit)
        result.setHour(field(UCAL_HOUR_OF_DAY));
    if (units & NSMinuteCalendarUnit)
        result.setMinute(field(UCAL_MINUTE));
    if (units & NSSecondCalendarUnit)
        result.setSecond(field(UCAL_SECOND));
    if (units & NSWeekdayCalendarUnit)
        result.setWeekday(field(UCAL_DAY_OF_WEEK));
    if (U_FAILURE(status))
        return NSDateComponents();
    return result;
}

NSDate NSCalendar::dateByAddingComponents(const NSDateComponents& components, NSDate toDate, unsigned options) const
{
    const UDate millis = toMillis(toDate);
    if (!std::isfinite(millis))
        return toDate;
    icu::Calendar& calendar = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    // ICU keeps a fraction of a millisecond through some additions and not
    // others; work in whole ones and put the fraction back after.
    const UDate wholeMillis = std::floor(millis);
    calendar.setTime(wholeMillis, status);
    // Years, months, weeks and days keep the wall-clock time; hours, minutes
    // and seconds are elapsed time (ICU's rules, and the platform's).
    for (const UnitField& each : kArithmeticFields) {
        if (auto amount = componentValue(components, each.unit); amount && *amount != 0)
            calendar.add(each.field, *amount, status);
    }
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status))
        return toDate;
    return fromMillis(result + (millis - wholeMillis));
}

NSDate NSCalendar::dateFromComponents(const NSDateComponents& components) const
{
    icu::Calendar& calendar = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, components.year().value_or(2001));
    calendar.set(UCAL_MONTH, components.month().value_or(1) - 1);
    calendar.set(UCAL_DATE, components.day().value_or(1));
    calendar.set(UCAL_HOUR_OF_DAY, components.hour().value_or(0));
    calendar.set(UCAL_MINUTE, components.minute().value_or(0));
    calendar.set(UCAL_SECOND, components.second().value_or(0));
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status))
        return NSDate::dateWithTimeIntervalSinceReferenceDate(0);
    return fromMillis(result);
}

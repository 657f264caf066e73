#pragma once

#include <memory>
#include <optional>

#include <foundation/NSDate.h>
#include <foundation/NSTimeZone.h>

// Calendar units, with the platform's values.
enum NSCalendarUnit : unsigned {
    NSEraCalendarUnit = 2,
    NSYearCalendarUnit = 4,
    NSMonthCalendarUnit = 8,
    NSDayCalendarUnit = 16,
    NSHourCalendarUnit = 32,
    NSMinuteCalendarUnit = 64,
    NSSecondCalendarUnit = 128,
    NSWeekCalendarUnit = 256,
    NSWeekdayCalendarUnit = 512,
};

// A set of calendar fields; an unset field is none.
class NSDateComponents {
public:
    std::optional<int> year() const { return year_; }
    std::optional<int> month() const { return month_; }
    std::optional<int> day() const { return day_; }
    std::optional<int> week() const { return week_; }
    std::optional<int> hour() const { return hour_; }
    std::optional<int> minute() const { return minute_; }
    std::optional<int> second() const { return second_; }
    std::optional<int> weekday() const { return weekday_; }  // 1 = Sunday ... 7 = Saturday

    void setYear(int v) { year_ = v; }
    void setMonth(int v) { month_ = v; }
    void setDay(int v) { day_ = v; }
    void setWeek(int v) { week_ = v; }
    void setHour(int v) { hour_ = v; }
    void setMinute(int v) { minute_ = v; }
    void setSecond(int v) { second_ = v; }
    void setWeekday(int v) { weekday_ = v; }

private:
    std::optional<int> year_, month_, day_, week_, hour_, minute_, second_, weekday_;
};

// The Gregorian calendar in a time zone (ICU). Each currentCalendar() is a
// new object, so setting its zone changes no other caller's calendar. The
// first day of the week is the device locale's when the calendar is made.
// Not thread-safe; use one calendar on one thread.
class NSCalendar {
public:
    static std::shared_ptr<NSCalendar> currentCalendar();  // in the local time zone

    void setTimeZone(std::shared_ptr<const NSTimeZone> zone);
    const std::shared_ptr<const NSTimeZone>& timeZone() const { return zone_; }

    // The start of the unit (day, week, month, year) containing `date`, in
    // this calendar's zone; `interval` gets the unit's length in seconds when
    // wanted (a day may last 23 or 25 hours, and may begin at 01:00).
    bool rangeOfUnit(NSCalendarUnit unit, NSDate* startDate, double* interval, NSDate forDate) const;

    // The difference from `fromDate` to `toDate` in the given units. With the
    // day unit alone: whole days, negative when `toDate` is earlier, counted
    // as the platform counts them (whole 24-hour-ish wall-clock days): the
    // largest n for which `fromDate` plus n days does not pass `toDate`. So
    // from the start of a day that begins at 01:00 to the next day's start
    // (00:00) is 0 days; compare day starts' fields to number days.
    NSDateComponents components(unsigned units, NSDate fromDate, NSDate toDate, unsigned options) const;

    // The calendar fields of `date` in this calendar's zone.
    NSDateComponents components(unsigned units, NSDate date) const;

    // Adds the set fields (years, months, weeks, days, hours, minutes,
    // seconds) by calendar arithmetic: wall-clock time is kept across
    // daylight-saving changes; a month after 31 January is the last day of February.
    NSDate dateByAddingComponents(const NSDateComponents& components, NSDate toDate, unsigned options) const;

    // The instant of the given wall-clock fields in this calendar's zone
    // (unset fields: year 2001, month 1, day 1, 0 for the time; week and
    // weekday are not used; values out of range carry over). A wall-clock
    // time that the zone skips is moved forward by the gap; a repeated one
    // is its first occurrence.
    NSDate dateFromComponents(const NSDateComponents& components) const;

    explicit NSCalendar(std::shared_ptr<const NSTimeZone> zone);
    ~NSCalendar();
    NSCalendar(const NSCalendar&) = delete;
    NSCalendar& operator=(const NSCalendar&) = delete;

private:
    struct Impl;
    std::shared_ptr<const NSTimeZone> zone_;
    std::unique_ptr<Impl> impl_;
};

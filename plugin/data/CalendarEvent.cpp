/*
 * Decides whether a record is running now and how two records sort, and duplicates a record
 * through its public setters.
 */
#include "plugin/data/CalendarEvent.h"

namespace dayvane {

bool CalendarEvent::current() const
{
    if (allDay_ != 0)
        return false;
    NSDate now = NSDate::date();
    // Both ends are exclusive: a record from 10:00 to 11:00 is not current at exactly 10:00 or
    // 11:00.
    return startDate_ < now && endDate_ > now;
}

NSComparisonResult CalendarEvent::compare(const CalendarEvent& other) const
{
    bool allDay = allDay_ != 0;
    bool otherAllDay = other.allDay_ != 0;
    if (allDay && otherAllDay)
        return NSOrderedSame;
    if (allDay)
        return NSOrderedAscending;
    if (otherAllDay)
        return NSOrderedDescending;
    return startDate_.compare(other.startDate_);
}

std::shared_ptr<CalendarEvent> CalendarEvent::copyWithZone() const
{
    // A field added to the class needs a line here too, or copies lose it.
    auto copy = std::make_shared<CalendarEvent>();
    copy->setSummary(summary_);
    copy->setLocation(location_);
    copy->setStartDate(startDate_);
    copy->setEndDate(endDate_);
    copy->setAllDay(allDay_);
    copy->setDotColor(dotColor_);
    copy->setBusy(busy_);
    return copy;
}

}  // namespace dayvane

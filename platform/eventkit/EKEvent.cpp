/*
 * Fills in one occurrence from the values given; the calendar is shared with the caller, and the
 * dates are stored unchanged.
 */
#include <eventkit/EKEvent.h>

EKEvent::EKEvent(std::string title, std::optional<std::string> location, NSDate startDate, NSDate endDate, bool allDay,
                 std::shared_ptr<EKCalendar> calendar, EKEventPrivacy privacy)
    : title_(std::move(title)), location_(std::move(location)), startDate_(startDate), endDate_(endDate),
      allDay_(allDay), calendar_(std::move(calendar)), privacy_(privacy)
{
}

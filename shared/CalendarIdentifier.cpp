/*
 * Builds the record from a calendar's title and type alone, so two calendars that share both yield
 * equal records.
 */
#include "shared/CalendarIdentifier.h"

#include <string>

namespace dayvane {

NSDictionary CalendarIdentifier::initWithCalendar(const EKCalendar& calendar)
{
    NSDictionary identifier;
    if (calendar.title())
        identifier.emplace(std::string(kTitleKey), PlistValue(*calendar.title()));
    identifier.emplace(std::string(kTypeKey), PlistValue::numberWithInt(calendar.type()));
    return identifier;
}

}  // namespace dayvane

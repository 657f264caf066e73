/*
 * Builds the calendar as one string with CRLF line ends, copying each value in verbatim, so
 * escaping and folding are left to the caller.
 */
#include "support/ICalendarText.h"

std::string iCalendarText(const std::string& name, const std::vector<ICalendarEvent>& events, const std::string& color)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane tests//EN\r\nX-WR-CALNAME:" + name + "\r\n";
    if (!color.empty())
        text += "X-APPLE-CALENDAR-COLOR:" + color + "\r\n";
    int uid = 0;
    for (const ICalendarEvent& event : events) {
        // The length of `start` picks the form for both ends: "20260311" has 8 characters and
        // gives "DTSTART;VALUE=DATE:20260311", while "20260311T120000Z" has 16 and gets a plain
        // colon.
        std::string value = event.start.size() == 8 ? ";VALUE=DATE:" : ":";
        text += "BEGIN:VEVENT\r\nUID:" + name + "-" + std::to_string(++uid) + "\r\nDTSTAMP:20260101T000000Z\r\n";
        text += "DTSTART" + value + event.start + "\r\nDTEND" + value + event.end + "\r\n";
        text += "SUMMARY:" + event.summary + "\r\n";
        if (event.location)
            text += "LOCATION:" + *event.location + "\r\n";
        if (event.rule)
            text += "RRULE:" + *event.rule + "\r\n";
        if (event.classValue)
            text += "CLASS:" + *event.classValue + "\r\n";
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

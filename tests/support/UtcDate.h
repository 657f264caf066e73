#pragma once

#include <ctime>
#include <stdexcept>
#include <string>

#include <foundation/NSDate.h>

// "2024-03-31 01:30:00" read as UTC, without going through the calendar
// under test.
inline NSDate utcDate(const std::string& text)
{
    std::tm fields{};
    if (!strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &fields))
        throw std::invalid_argument("bad test date: " + text);
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(timegm(&fields)));
}

// The same instant as NSDate describes it, for readable failures.
inline std::string utcText(NSDate date)
{
    return date.description();
}

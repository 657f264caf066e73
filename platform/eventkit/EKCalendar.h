#pragma once

#include <optional>
#include <string>

#include <coregraphics/CGColor.h>

enum EKCalendarType : int {
    EKCalendarTypeLocal = 0,
    EKCalendarTypeCalDAV = 1,
};

// One calendar of the store: a *.ics file (local) or a folder of them
// (CalDAV, vdir). Read only; shared by the store and its events.
class EKCalendar {
public:
    EKCalendar(std::optional<std::string> title, int type, CGColorRef color, std::string sourcePath);

    const std::optional<std::string>& title() const { return title_; }
    int type() const { return type_; }
    CGColorRef CGColor() const { return color_; }
    // Where the calendar lives (a device path); the store's own business.
    const std::string& sourcePath() const { return sourcePath_; }

private:
    std::optional<std::string> title_;
    int type_;
    CGColorRef color_;
    std::string sourcePath_;
};

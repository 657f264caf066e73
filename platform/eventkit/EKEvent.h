#pragma once

#include <memory>
#include <optional>
#include <string>

#include <eventkit/EKCalendar.h>
#include <foundation/NSDate.h>

// Who may see an event's details, as its calendar marks it (iCalendar's
// CLASS). Public also stands for no mark and for a mark the store does not
// know.
enum class EKEventPrivacy { Public, Private, Confidential };

// One occurrence of an event. Read only. An all-day occurrence starts at the
// start of its first day in the device's zone and ends one second before the
// start of the day after its last day.
class EKEvent {
public:
    EKEvent(std::string title, std::optional<std::string> location, NSDate startDate, NSDate endDate, bool allDay,
            std::shared_ptr<EKCalendar> calendar, EKEventPrivacy privacy = EKEventPrivacy::Public);

    const std::string& title() const { return title_; }
    const std::optional<std::string>& location() const { return location_; }
    NSDate startDate() const { return startDate_; }
    NSDate endDate() const { return endDate_; }
    bool isAllDay() const { return allDay_; }
    const std::shared_ptr<EKCalendar>& calendar() const { return calendar_; }
    EKEventPrivacy privacy() const { return privacy_; }

private:
    std::string title_;
    std::optional<std::string> location_;
    NSDate startDate_;
    NSDate endDate_;
    bool allDay_;
    std::shared_ptr<EKCalendar> calendar_;
    EKEventPrivacy privacy_;
};

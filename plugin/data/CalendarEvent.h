#pragma once

#include <memory>
#include <optional>
#include <string>

#include <foundation/NSComparisonResult.h>
#include <foundation/NSDate.h>
#include <uikit/UIColor.h>

namespace dayvane {

// One entry of the list. The record owns its texts and dates and shares its
// colour; a multi-day all-day record stands in several day lists at once, so
// lists hold it by shared_ptr. Main thread only.
class CalendarEvent {
public:
    CalendarEvent() = default;  // empty texts, dates at the reference date, no colour

    const std::string& summary() const { return summary_; }
    void setSummary(std::string summary) { summary_ = std::move(summary); }
    // None when the event has no location.
    const std::optional<std::string>& location() const { return location_; }
    void setLocation(std::optional<std::string> location) { location_ = std::move(location); }
    NSDate startDate() const { return startDate_; }
    void setStartDate(NSDate date) { startDate_ = date; }
    NSDate endDate() const { return endDate_; }
    void setEndDate(NSDate date) { endDate_ = date; }
    // Non-zero for an all-day record.
    int allDay() const { return allDay_; }
    void setAllDay(int allDay) { allDay_ = allDay; }
    const std::shared_ptr<UIColor>& dotColor() const { return dotColor_; }
    void setDotColor(std::shared_ptr<UIColor> color) { dotColor_ = std::move(color); }
    // A record whose title and location the locked screen must not show:
    // the database leaves them empty, and the row says it is busy then.
    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }

    // A timed record that has begun and not yet ended, by the run loop's
    // clock at the moment of the call.
    bool current() const;

    // All-day records first (in any order among themselves), then timed ones
    // by start.
    NSComparisonResult compare(const CalendarEvent& other) const;

    // A new record with the same fields; the colour is shared.
    std::shared_ptr<CalendarEvent> copyWithZone() const;

private:
    std::string summary_;
    std::optional<std::string> location_;
    NSDate startDate_;
    NSDate endDate_;
    int allDay_ = 0;
    std::shared_ptr<UIColor> dotColor_;
    bool busy_ = false;
};

}  // namespace dayvane

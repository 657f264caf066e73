#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <foundation/NSComparisonResult.h>
#include <runtime/NSObject.h>

class UIImage;

namespace dayvane {

// One row of the calendar pane: a calendar's name and its dot, tinted in the
// calendar's colour (none when the bundle has no dot). Both properties are
// atomic: each read or write is whole, from any thread.
class CalendarData : public NSObject {
public:
    // A new row model with both properties set.
    static std::shared_ptr<CalendarData> calendarDataWithName(std::string name, std::shared_ptr<UIImage> dotImage);

    // Sets both properties; returns the object.
    CalendarData& initWithName(std::string name, std::shared_ptr<UIImage> dotImage);

    std::string calendarName() const;
    void setCalendarName(std::string name);
    std::shared_ptr<UIImage> dotImage() const;
    void setDotImage(std::shared_ptr<UIImage> image);

    // By the names' character values, case-sensitive and not localized, so
    // "Work" comes before "work".
    NSComparisonResult compare(const CalendarData& other) const;

private:
    mutable std::mutex mutex_;
    std::string calendarName_;
    std::shared_ptr<UIImage> dotImage_;
};

}  // namespace dayvane

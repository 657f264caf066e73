/*
 * Holds the name and dot of one calendar row under a single mutex, with the factory and
 * initWithName both going through the setters, and orders rows by name.
 */
#include "settings-bundle/CalendarData.h"

#include <foundation/NSString.h>

namespace dayvane {

std::shared_ptr<CalendarData> CalendarData::calendarDataWithName(std::string name, std::shared_ptr<UIImage> dotImage)
{
    auto made = std::make_shared<CalendarData>();
    made->initWithName(std::move(name), std::move(dotImage));
    return made;
}

// The setters lock one after the other, so another thread may see the new name with the old image
// in between.
CalendarData& CalendarData::initWithName(std::string name, std::shared_ptr<UIImage> dotImage)
{
    setCalendarName(std::move(name));
    setDotImage(std::move(dotImage));
    return *this;
}

std::string CalendarData::calendarName() const
{
    // The name is returned by value, so the copy is complete before the lock is released.
    std::lock_guard lock(mutex_);
    return calendarName_;
}

void CalendarData::setCalendarName(std::string name)
{
    std::lock_guard lock(mutex_);
    calendarName_ = std::move(name);
}

std::shared_ptr<UIImage> CalendarData::dotImage() const
{
    std::lock_guard lock(mutex_);
    return dotImage_;
}

void CalendarData::setDotImage(std::shared_ptr<UIImage> image)
{
    std::lock_guard lock(mutex_);
    dotImage_ = std::move(image);
}

NSComparisonResult CalendarData::compare(const CalendarData& other) const
{
    // Each name is read under its own object's lock, never both at once.
    return NSString::compare(calendarName(), other.calendarName());
}

}  // namespace dayvane

#pragma once

#include <map>
#include <memory>
#include <vector>

#include <eventkit/EKCalendar.h>
#include <eventkit/EKEvent.h>
#include <eventkit/EKEventStore.h>
#include <foundation/NSCalendar.h>
#include <foundation/NSDate.h>
#include <foundation/NSTimeZone.h>

#include "plugin/data/CalendarEvent.h"
#include "plugin/data/DisplayRange.h"
#include "plugin/settings/CalendarSettings.h"

namespace dayvane {

// The event database: the store's events of the visible calendars in the
// display range, as sorted per-day lists cut down to the entry cap.
//
// A day key is the instant a day begins in the viewed time zone. After
// refresh(): every list in events() is non-empty and sorted with compare:;
// eventKeys() holds, earliest first, every day that received a record; the
// keys of events() are its first events().size() entries, and the entries
// after them are days the entry cap removed. Take the number of days from
// events().size() and day i's key from eventKeys()[i]. Main thread only.
class CalendarDB {
public:
    using EventList = std::vector<std::shared_ptr<CalendarEvent>>;
    using EventMap = std::map<NSDate, EventList>;

    // initWithSettings:eventStore: holds both for the database's life and
    // fixes the viewed time zone.
    CalendarDB(std::shared_ptr<CalendarSettings> settings, std::shared_ptr<EKEventStore> eventStore);

    // Empties and refills events() and eventKeys() in place.
    void refresh();

    // The same two containers for the database's whole life.
    const EventMap& events() const { return _events; }
    const std::vector<NSDate>& eventKeys() const { return _eventKeys; }

    // Picks the visible calendars from the stored identifiers; when none of
    // them is there, every calendar, for this refresh only: the stored
    // choice is never written here. That is said once per set of the
    // store's calendars.
    void checkVisibleCalendars();
    void getTimeZones();
    // From now to the start of today plus whole days, weeks or months (or
    // the far future), in the viewed time zone.
    DisplayRange getDisplayRange() const;

private:
    class DayArithmetic;

    DisplayRange displayRangeInCalendar(const NSCalendar& calendar) const;
    void fileEvent(const EKEvent& event, DayArithmetic& days, NSDate firstDay, NSDate lastDay, bool showCurrentEvent,
                   LockScreenDetails details);
    void fileUnderDay(NSDate dayKey, const std::shared_ptr<CalendarEvent>& record);
    void applyEntryCap();
    std::shared_ptr<UIColor> dotColorFor(const std::shared_ptr<EKCalendar>& calendar);

    std::shared_ptr<EKEventStore> _eventStore;
    std::shared_ptr<const NSTimeZone> _visibleTimeZone;
    EventMap _events;
    std::vector<NSDate> _eventKeys;
    std::shared_ptr<CalendarSettings> _settings;
    std::vector<std::shared_ptr<EKCalendar>> _visibleCalendars;

    // One colour per calendar within a refresh, so that records of one
    // calendar share it.
    std::vector<std::pair<const EKCalendar*, std::shared_ptr<UIColor>>> dotColors_;
};

}  // namespace dayvane

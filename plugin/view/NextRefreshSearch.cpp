#include "plugin/view/NextRefreshSearch.h"

namespace dayvane {

std::optional<NSDate> nextRefreshMoment(const CalendarDB::EventMap& events, const std::vector<NSDate>& eventKeys,
                                        NSDate now, bool showCurrentEvent)
{
    std::optional<NSDate> next;
    // Ties keep the earlier value: only a strictly earlier moment replaces it.
    auto offer = [&next](NSDate moment) {
        if (!next || moment < *next)
            next = moment;
    };
    for (NSDate key : eventKeys) {
        auto day = events.find(key);
        if (day == events.end())
            continue;  // a day the entry cap removed
        for (const std::shared_ptr<CalendarEvent>& record : day->second) {
            if (record->startDate() > now) {
                offer(record->startDate());
                return next;
            }
            if ((showCurrentEvent || record->allDay() != 0) && record->endDate() > now)
                offer(record->endDate().dateByAddingTimeInterval(1));
        }
        if (next)
            return next;
    }
    return next;
}

}  // namespace dayvane

#pragma once

#include <optional>
#include <vector>

#include <foundation/NSDate.h>

#include "plugin/data/CalendarDB.h"

namespace dayvane {

// The moment the list must change next: the first start after `now`, or one
// second after the end of a listed record that has begun (when events in
// progress are shown, or the record lasts all day), whichever comes first.
// The search stops at the first day that yields a moment, even when a later
// day holds an earlier one, and at the first record of a day that starts
// after now. A start equal to now counts as begun. None when nothing is
// left to wait for. The moment is always later than `now`.
std::optional<NSDate> nextRefreshMoment(const CalendarDB::EventMap& events, const std::vector<NSDate>& eventKeys,
                                        NSDate now, bool showCurrentEvent);

}  // namespace dayvane

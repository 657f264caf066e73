#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "JsonValue.h"
#include "ViewDumpSearch.h"
#include "support/ICalendarText.h"
#include "support/TemporaryDirectory.h"

// A small device for the host: the sample's all-day text bundle, no
// calendars until a test writes some, default preferences.
class LockScreenDevice {
public:
    LockScreenDevice();

    const std::filesystem::path& root() const { return folder_.path(); }

    using Event = ICalendarEvent;
    static std::string calendarText(const std::string& name, const std::vector<Event>& events);
    // A calendar file under User/Library/Calendars (or under `folder`).
    void writeCalendar(const std::string& file, const std::string& name, const std::vector<Event>& events) const;
    // The preferences file, from the <dict> body of an XML property list.
    void writePreferences(const std::string& dictionaryBody) const;

    // The usual arguments: this root, the zone UTC, the locale en_US, the clock at `at`.
    std::vector<std::string> arguments(const std::string& at) const;

private:
    TemporaryDirectory folder_;
};

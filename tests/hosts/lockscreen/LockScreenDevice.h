#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "JsonValue.h"
#include "support/TemporaryDirectory.h"

// A small device for the host: the sample's all-day text bundle, no
// calendars until a test writes some, default preferences.
class LockScreenDevice {
public:
    LockScreenDevice();

    const std::filesystem::path& root() const { return folder_.path(); }

    // One VEVENT: `start` and `end` as iCalendar values ("20260311T090000Z",
    // or "20260312" for an all-day date, the end date not included).
    struct Event {
        std::string summary;
        std::string start;
        std::string end;
        std::string location;  // none when empty
        std::string rule;      // an RRULE value, none when empty
    };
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

// Every view object of that class in a dump, depth first.
std::vector<const JsonValue*> viewsOfClass(const JsonValue& root, const std::string& className);
// Its frame, [x, y, width, height].
std::vector<double> frameOf(const JsonValue& view);

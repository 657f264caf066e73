#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eventkit_detail {

inline constexpr std::int64_t kUnboundedPast = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kUnboundedFuture = std::numeric_limits<std::int64_t>::max();

// What a calendar file says of itself (its top-level properties).
struct CalendarHeader {
    std::optional<std::string> name;  // X-WR-CALNAME, unescaped; may be empty
    std::optional<std::string> color;  // COLOR
    std::optional<std::string> appleColor;  // X-APPLE-CALENDAR-COLOR
};

// One VEVENT found by the scan, before libical has seen it. Holds no text
// of its own (its UID lies in its index's pool), so that an index of many
// events is a few arrays, not an object an event.
struct EventComponent {
    std::uint32_t begin = 0;  // its BEGIN line
    std::uint32_t end = 0;  // just past its END line
    std::uint32_t lineNumber = 0;
    std::uint32_t uidOffset = 0;  // in CalendarFileIndex::uids
    std::uint32_t uidLength = 0;  // 0 when it has none
    bool hasRecurrenceId = false;
    bool hasRecurrenceRule = false;
    bool hasRecurrenceDates = false;
    // Seconds since 1970 (UTC) between which its occurrences lie, with room
    // for any zone; unbounded where the scan cannot tell.
    std::int64_t earliestStart = kUnboundedPast;
    std::int64_t latestEnd = kUnboundedFuture;
};

struct TimeZoneComponent {
    std::string tzid;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

// The events of one file: its own, or read in place in a mapped index that
// it keeps alive (their bytes checked as records of this very layout).
class EventList {
public:
    std::span<const EventComponent> items() const { return keeper_ ? kept_ : std::span<const EventComponent>(owned_); }
    std::size_t size() const { return items().size(); }
    const EventComponent& operator[](std::size_t index) const { return items()[index]; }
    auto begin() const { return items().begin(); }
    auto end() const { return items().end(); }
    void push_back(const EventComponent& event);
    // `events` must stay as they are while `keeper` lives.
    void keep(std::span<const EventComponent> events, std::shared_ptr<const void> keeper);

private:
    std::vector<EventComponent> owned_;
    std::span<const EventComponent> kept_;
    std::shared_ptr<const void> keeper_;
};

// The UIDs of one file's events, one after the other: bytes of its own, or
// bytes read in place in a mapped index that it keeps alive, so that a warm
// store copies no UID it does not look at.
class UidPool {
public:
    std::string_view bytes() const { return keeper_ ? kept_ : std::string_view(owned_); }
    std::size_t size() const { return bytes().size(); }
    void append(std::string_view uid);
    // `bytes` must stay as they are while `keeper` lives.
    void keep(std::string_view bytes, std::shared_ptr<const void> keeper);

private:
    std::string owned_;
    std::string_view kept_;
    std::shared_ptr<const void> keeper_;
};

// A cheap scan of one calendar file: component boundaries and the few
// properties that decide whether a query can need a component. Knows
// nothing of libical; never fails, it only reports.
struct CalendarFileIndex {
    enum class Extent { HeaderOnly, Everything };

    CalendarHeader header;
    EventList events;
    UidPool uids;
    std::vector<TimeZoneComponent> timeZones;
    // Components passed over, as the text of a log line without the file.
    std::vector<std::string> problems;

    // HeaderOnly stops at the first event, to-do, journal or free/busy entry.
    static CalendarFileIndex scan(std::string_view bytes, Extent extent);

    // Empty when it has none. The event must be of this index.
    std::string_view uidOf(const EventComponent& event) const
    {
        return uids.bytes().substr(event.uidOffset, event.uidLength);
    }
    // Appends an event with that UID.
    void addEvent(EventComponent event, std::string_view uid);
};

// A DATE or DATE-TIME value read as if in UTC, for bounds and checks.
struct RoughTime {
    std::int64_t seconds = 0;
    bool isDate = false;
    bool isUtc = false;
};
std::optional<RoughTime> readRoughTime(std::string_view value);
// An iCalendar duration in seconds (days counted as 86400), or none.
std::optional<std::int64_t> readRoughDuration(std::string_view value);
// Unescapes an iCalendar TEXT value (\n, \, \; \\).
std::string unescapedText(std::string_view value);

}  // namespace eventkit_detail

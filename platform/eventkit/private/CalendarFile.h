#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <eventkit/private/CalendarFileIndex.h>
#include <eventkit/private/EventDefinition.h>
#include <eventkit/private/EventSeries.h>
#include <eventkit/private/FileAccess.h>
#include <eventkit/private/TimeZoneRegistry.h>

namespace eventkit_detail {

// One *.ics file: its bytes and index once loaded, and each event as it is
// first needed (parsed by libical, then expanded). Every problem is logged
// once per version of the file. Main thread only.
class CalendarFile {
public:
    // Beyond this a file is passed over: it is held in memory while indexed.
    static constexpr std::size_t kMaximumBytes = 64 * 1024 * 1024;

    CalendarFile(std::string name, std::string devicePath, std::filesystem::path realPath, FileSignature signature);

    const std::string& name() const { return name_; }  // in its folder
    const std::string& devicePath() const { return devicePath_; }
    const std::filesystem::path& realPath() const { return realPath_; }
    const FileSignature& signature() const { return signature_; }

    bool loaded() const { return loaded_; }
    void load();
    const std::vector<EventComponent>& events() const { return index_.events; }

    // The event read by libical, reading it first; none when passed over.
    std::shared_ptr<const EventDefinition> definition(std::size_t event, TimeZoneRegistry& zones);
    // The occurrences of an event that is no override; none when passed over.
    EventSeries* series(std::size_t event, TimeZoneRegistry& zones, const TimeReader& times);
    bool passedOver(std::size_t event) const { return states_[event].status == Status::PassedOver; }
    // Where the event's occurrences can lie, as far as known so far.
    std::int64_t earliestStart(std::size_t event) const;
    std::int64_t latestEnd(std::size_t event) const;
    // For an override: where its occurrence lies, once worked out.
    void rememberOccurrence(std::size_t event, std::int64_t start, std::int64_t end);
    void forgetOccurrences();

    // Forgets what depends on the device's zone.
    void dropSeries();
    void log(std::string_view problem) const;
    // "the VEVENT on line 12 (UID ...)", for log lines.
    std::string describe(std::size_t event) const;

private:
    enum class Status { Unread, Ready, PassedOver };
    struct State {
        Status status = Status::Unread;
        std::shared_ptr<const EventDefinition> definition;
        std::unique_ptr<EventSeries> series;
        std::optional<std::pair<std::int64_t, std::int64_t>> occurrence;  // of an override
    };

    std::shared_ptr<const EventTimeZone> zoneFor(const std::string& tzid, TimeZoneRegistry& zones);

    std::string name_;
    std::string devicePath_;
    std::filesystem::path realPath_;
    FileSignature signature_;
    bool loaded_ = false;
    std::string bytes_;
    CalendarFileIndex index_;
    std::vector<State> states_;
    std::unordered_map<std::string, std::shared_ptr<const EventTimeZone>> zones_;
};

}  // namespace eventkit_detail

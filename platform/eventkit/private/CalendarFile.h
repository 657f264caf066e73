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
#include <eventkit/private/CalendarIndexFile.h>
#include <eventkit/private/EventDefinition.h>
#include <eventkit/private/EventSeries.h>
#include <eventkit/private/FileAccess.h>
#include <eventkit/private/FileProblemReporter.h>
#include <eventkit/private/TimeZoneRegistry.h>

namespace eventkit_detail {

// One *.ics file: its index once loaded (from the index an earlier process
// kept, or by reading and scanning it), and each event as it is first
// needed (parsed, then expanded). The file's bytes are held only while a
// query needs them; the texts of the events it needs are read again then,
// from the very version of the file that was indexed. Every problem is
// reported once per version of the file, through its reporter, which says
// the first few. Main thread only.
class CalendarFile {
public:
    // Beyond this a file is passed over: it is held in memory while indexed.
    static constexpr std::size_t kMaximumBytes = 64 * 1024 * 1024;

    // `realPath` as a plain string: a path object costs more to make than the
    // rest of a file's entry, and a folder may hold many thousands.
    // `listedSince`: the coarse clock before a listing took `signature`, when it did.
    CalendarFile(std::string name, std::string devicePath, std::string realPath, FileSignature signature,
                 std::int64_t listedSince = 0);

    const std::string& name() const { return name_; }  // in its folder
    const std::string& devicePath() const { return devicePath_; }
    std::filesystem::path realPath() const { return realPath_; }
    // The version listed, or once loaded, the version read.
    const FileSignature& signature() const { return signature_; }

    bool loaded() const { return loaded_; }
    // Takes `kept` over when it is of this version of the file (true), else
    // reads and scans the file.
    bool load(CalendarIndexFile::Entry* kept);
    // Whether load(kept) would read the file.
    bool needsReading(const CalendarIndexFile::Entry* kept) const;

    // The file read and scanned, on any thread, for load(Scanned).
    struct Scanned {
        FileRead read;  // its bytes as UTF-8
        CalendarFileIndex index;
        bool transcoded = false;  // the file is UTF-16
    };
    static Scanned readAndScan(const std::filesystem::path& path);
    // The same for the file named `name` in the open folder `folder`, as listed.
    static Scanned readAndScanIn(int folder, const std::string& name, const ListedFile& listed);
    // The version listed, for readAndScanIn.
    ListedFile listed() const { return {signature_, loaded_ ? 0 : listedSince_}; }
    void load(Scanned scanned);
    // Whether its index may be kept on disk: the file was read whole and
    // did not change while it was (a change later will show in its times).
    bool indexKeepable() const { return keepable_; }
    const CalendarFileIndex& index() const { return index_; }
    const EventList& events() const { return index_.events; }

    // Makes the texts of these events (and the file's zones) ready for the
    // query. False when the file is no longer the version indexed: it was
    // then read and scanned again, and everything known of it is new.
    bool prepare(const std::vector<std::uint32_t>& events);
    // The end of a query: lets go of the bytes and texts it held.
    void releaseTexts();
    // The end of a query: says how many problems went unsaid in it.
    void summarizeProblems() { problems_.summarize(devicePath_); }

    // The event read by libical, reading it first; none when passed over.
    std::shared_ptr<const EventDefinition> definition(std::size_t event, TimeZoneRegistry& zones);
    // The occurrences of an event that is no override; none when passed over.
    EventSeries* series(std::size_t event, TimeZoneRegistry& zones, const TimeReader& times);
    bool passedOver(std::size_t event) const { return states_[event] && states_[event]->status == Status::PassedOver; }
    // Where the event's occurrences can lie, as far as known so far.
    std::int64_t earliestStart(std::size_t event) const;
    std::int64_t latestEnd(std::size_t event) const;
    // For an override: where its occurrence lies, once worked out.
    void rememberOccurrence(std::size_t event, std::int64_t start, std::int64_t end);
    void forgetOccurrences();

    // Forgets what depends on the device's zone.
    void dropSeries();
    // A problem of this version of the file, for the log.
    void log(std::string_view problem) { problems_.report(devicePath_, problem); }
    // Logs a problem of the event once for this version of the file.
    void sayOnce(std::size_t event, std::string_view problem);
    // "the VEVENT on line 12 (UID ...)", for log lines.
    std::string describe(std::size_t event) const;

private:
    enum class Status { Unread, Ready, PassedOver };
    struct State {
        Status status = Status::Unread;
        std::shared_ptr<const EventDefinition> definition;
        std::unique_ptr<EventSeries> series;
        bool seriesNoted = false;
        bool said = false;  // sayOnce
        std::optional<std::pair<std::int64_t, std::int64_t>> occurrence;  // of an override
    };

    State& stateOf(std::size_t event);
    std::shared_ptr<const EventTimeZone> zoneFor(const std::string& tzid, TimeZoneRegistry& zones);
    void readAndScan() { load(readAndScan(realPath())); }
    // The text of an event or a zone component; none when it cannot be had.
    std::optional<std::string_view> eventText(std::size_t event);
    std::optional<std::string_view> zoneText(std::size_t zone);

    std::string name_;
    std::string devicePath_;
    std::string realPath_;
    FileSignature signature_;
    std::int64_t listedSince_ = 0;
    bool loaded_ = false;
    bool keepable_ = false;
    std::string bytes_;  // the whole file, while a query needs it
    bool hasBytes_ = false;
    CalendarFileIndex index_;
    // Made when an event is first looked at beyond its index: most never are.
    std::vector<std::unique_ptr<State>> states_;
    std::unordered_map<std::uint32_t, std::string> eventTexts_;  // read for the query, by event
    std::vector<std::optional<std::string>> zoneTexts_;  // read for the query
    std::unordered_map<std::string, std::shared_ptr<const EventTimeZone>> zones_;
    FileProblemReporter problems_;
};

}  // namespace eventkit_detail

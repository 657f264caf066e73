#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <eventkit/EKCalendar.h>
#include <eventkit/EKEvent.h>

#include <eventkit/private/CalendarFile.h>
#include <eventkit/private/CalendarIndexFile.h>
#include <eventkit/private/EventSeries.h>
#include <eventkit/private/FileAccess.h>
#include <eventkit/private/IterationBudget.h>
#include <eventkit/private/LinkBounds.h>
#include <eventkit/private/MappedFile.h>
#include <eventkit/private/TimeZoneRegistry.h>

namespace eventkit_detail {

// One query over the store: the period (seconds since 1970, UTC, [from, to)).
struct EventQuery {
    std::int64_t from = 0;
    std::int64_t to = 0;
    TimeZoneRegistry& zones;
    TimeReader times;
};

// One calendar: a *.ics file (local) or a folder of them (CalDAV, vdir).
// Reads its title and colour when made, its events when first queried, and
// again only what changed. Main thread only.
class CalendarSource {
public:
    enum class Kind { File, Folder };

    // What was reported changed since the last refresh, beyond what the
    // files' sizes and times tell: the file itself, or names in the folder.
    struct Changed {
        bool file = false;
        const std::set<std::string>* names = nullptr;  // none: no name
    };

    // The folder's listing, for a folder; none for a folder that is no
    // calendar. `bounds`: where the links in a folder may lead.
    static std::unique_ptr<CalendarSource> open(std::string devicePath, std::filesystem::path realPath, Kind kind,
                                                const std::shared_ptr<const FolderListing>& listing,
                                                std::size_t position, LinkBounds bounds = LinkBounds::device());
    // Whether a folder is a collection (one calendar): *.ics items, or a
    // displayname or color file.
    static bool isCalendarFolder(const FolderListing& listing);
    // Whether it says it is one by its displayname or color file: a folder
    // given as a source is then one calendar, not a folder of calendars.
    static bool hasCollectionMetadata(const FolderListing& listing);
    // Whether it is a sync tool's own state (vdirsyncer's status folder and
    // its pairs' folders): no calendars, nor folders of them.
    static bool isSyncStatusFolder(const FolderListing& listing);

    const std::string& devicePath() const { return devicePath_; }
    Kind kind() const { return kind_; }
    const std::shared_ptr<EKCalendar>& calendar() const { return calendar_; }
    // False for a file that holds no iCalendar data: it is no calendar
    // until it does (said once each time it stops holding any).
    bool holdsCalendar() const { return holdsCalendar_; }
    void setLinkBounds(LinkBounds bounds) { bounds_ = std::move(bounds); }

    // Reads again what changed since it was read: the file, or the folder's
    // files and its displayname and color. A folder given the very listing
    // it was last given, with no name changed, looks at nothing.
    void refresh(const FileSignature& signature, const std::shared_ptr<const FolderListing>& listing,
                 std::size_t position, const Changed& changed);

    // Appends an event per occurrence that overlaps the query's period; its
    // rules spend a budget of its own.
    void collect(EventQuery& query, std::vector<std::shared_ptr<EKEvent>>& out);

    // Forgets what depends on the device's zone.
    void dropSeries();

private:
    struct EventRef {
        std::uint32_t file;
        std::uint32_t event;
    };

    CalendarSource(std::string devicePath, std::filesystem::path realPath, Kind kind);
    void readMetadata(std::size_t position);
    void readMetadataIfMoved(std::size_t position);
    void syncFolderFiles(const FolderListing& listing, const std::set<std::string>* changedNames);
    void refuseLinksOut(const FolderListing& listing);
    void loadFiles();
    void readKeptIndex();
    // Lets the pages of the mapped index go; what is touched again comes back.
    void releaseKeptPages() const;
    void keepIndex();
    const std::optional<std::filesystem::path>& indexPath();
    void buildGroups();
    std::span<const EventRef> group(std::uint32_t group) const;
    std::vector<std::uint32_t> wantedGroups(const EventQuery& query);
    bool prepareTexts(const std::vector<std::uint32_t>& groups);
    void collectGroup(std::span<const EventRef> group, EventQuery& query, IterationBudget& budget,
                      std::vector<std::shared_ptr<EKEvent>>& out);

    std::string devicePath_;
    std::filesystem::path realPath_;
    Kind kind_;
    LinkBounds bounds_;
    bool holdsCalendar_ = true;
    std::shared_ptr<EKCalendar> calendar_;
    std::optional<FileSignature> signature_;  // of the file, for a local calendar
    std::shared_ptr<const FolderListing> listing_;  // last synced, for a folder
    bool filesPending_ = false;  // listed without looking at the files: not yet synced
    std::optional<FileSignature> nameSignature_, colorSignature_;  // of a folder's displayname and color
    std::optional<std::string> title_;
    CGColorRef ownColor_;  // none: the palette's, by position
    std::size_t position_ = 0;

    std::vector<std::unique_ptr<CalendarFile>> files_;
    std::set<std::string> refusedLinks_;  // logged once

    // The index kept on disk: where, what it held when read (until the
    // files are loaded), and whether what the files hold now differs.
    std::optional<std::optional<std::filesystem::path>> indexPath_;
    bool keptIndexRead_ = false;
    std::vector<CalendarIndexFile::Entry> keptEntries_;
    // The mapped index the kept events lie in, while any is in use.
    std::weak_ptr<const MappedFile> keptMapping_;
    std::vector<std::uint32_t> keptGroups_;  // of keptEntries_, then of the files when they are those
    bool indexOutdated_ = false;
    bool reportedIndexWrite_ = false;
    bool reportedBudget_ = false;

    bool groupsValid_ = false;
    // The events of one UID (one series) are a group: group g's members are
    // groupMembers_[groupStarts_[g]] up to groupStarts_[g + 1].
    static constexpr std::uint32_t kNoGroup = 0xFFFFFFFF;
    std::vector<EventRef> groupMembers_;
    std::vector<std::uint32_t> groupStarts_;
    std::vector<std::vector<std::uint32_t>> groupOfEvent_;  // per file, per event
    std::vector<std::uint32_t> groupMarks_;  // the last query that wanted each group
    std::uint32_t queryCount_ = 0;
};

}  // namespace eventkit_detail

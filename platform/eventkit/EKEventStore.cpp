#include <eventkit/EKEventStore.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSCalendar.h>
#include <foundation/NSRunLoop.h>

#include <eventkit/private/CalendarSource.h>
#include <eventkit/private/ChangeTracker.h>
#include <eventkit/private/ContentLineReader.h>
#include <eventkit/private/FileAccess.h>
#include <eventkit/private/LinkBounds.h>
#include <eventkit/private/StoreLog.h>
#include <eventkit/private/TimeZoneRegistry.h>

using namespace eventkit_detail;

namespace {

// Seconds since 1970 for a query's edges, kept within the years a calendar
// value can have.
std::int64_t queryEdge(NSDate date, bool roundUp)
{
    static const double earliest = static_cast<double>(secondsAsIfUtc(CivilDateTime{kMinimumYear, 1, 1, 0, 0, 0}));
    static const double latest = static_cast<double>(secondsAsIfUtc(CivilDateTime{kMaximumYear, 12, 31, 0, 0, 0}));
    const double seconds = std::clamp(date.timeIntervalSince1970(), earliest, latest);
    return static_cast<std::int64_t>(roundUp ? std::ceil(seconds) : std::floor(seconds));
}

bool hasCalendarExtension(std::string_view name)
{
    return name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".ics");
}

}  // namespace

struct EKEventStore::Impl {
    // A source path as the last pass found it.
    struct SourceState {
        std::optional<std::filesystem::path> real;
        std::optional<FileSignature> signature;
        // A source that is itself the person's link out of the device: where
        // it leads, or why it cannot be followed.
        std::optional<std::filesystem::path> linkTarget;
        std::string linkProblem;
    };

    std::vector<std::string> sourcePaths;
    std::vector<SourceState> sourceStates;
    std::vector<std::unique_ptr<CalendarSource>> sources;
    TimeZoneRegistry zones;
    std::set<std::string> reported;
    ChangeTracker tracker;
    std::vector<std::pair<ObserverID, std::shared_ptr<std::function<void()>>>> observers;
    ObserverID nextObserver = 1;
    unsigned refreshes = 0;
    std::optional<NSRunLoop::SourceID> readSource;

    ~Impl() { stopReading(); }

    void stopReading()
    {
        if (readSource)
            NSRunLoop::mainRunLoop().removeReadSource(*readSource);
        readSource.reset();
    }

    void changesArrived();
    // Reads the kernel's reports while someone listens, this store's
    // observers or those of every store.
    void readWhileObserved();

    void reportOnce(const std::string& path, const std::string& problem)
    {
        if (reported.insert(path + '\n' + problem).second)
            logCalendarProblem(path, problem);
    }

    static std::string devicePathIn(const std::string& folder, const std::string& name)
    {
        if (!folder.empty() && folder.back() == '/')
            return folder + name;
        return folder + "/" + name;
    }

    static SourceState stateOf(const std::string& devicePath)
    {
        SourceState state;
        state.real = DeviceRoot::resolve(devicePath);
        if (!state.real) {
            // The calendar folder may itself be a link to the person's calendars.
            const std::filesystem::path path(devicePath);
            const std::optional<std::filesystem::path> folder = DeviceRoot::resolve(path.parent_path().string());
            if (!folder || !path.has_filename() || !isLink(*folder / path.filename()))
                return state;
            state.real = *folder / path.filename();
            state.linkTarget = linkTarget(*state.real, state.linkProblem);
        }
        if (state.real)
            state.signature = signatureOf(*state.real);
        return state;
    }

    static bool sameThing(const SourceState& a, const SourceState& b)
    {
        if (a.real != b.real || a.linkTarget != b.linkTarget || a.signature.has_value() != b.signature.has_value())
            return false;
        return !a.signature || (a.signature->kind == b.signature->kind && a.signature->device == b.signature->device &&
                                a.signature->inode == b.signature->inode);
    }

    // Whether anything may have changed since the last pass: what the
    // kernel reported, and the source paths themselves, which may lie
    // behind links or in folders no watch covers.
    bool mayHaveChanged()
    {
        tracker.takeChanges();
        bool changed = !tracker.quiet() || sourceStates.size() != sourcePaths.size();
        for (std::size_t i = 0; i < sourceStates.size() && i < sourcePaths.size(); ++i) {
            const SourceState now = stateOf(sourcePaths[i]);
            if (!sameThing(now, sourceStates[i])) {
                tracker.checkEverythingAgain();
                changed = true;
            } else if (now.signature && now.signature->kind == FileSignature::Kind::File &&
                       !(*now.signature == *sourceStates[i].signature)) {
                changed = true;
            }
        }
        return changed;
    }

    // Brings the list of calendars up to date with the sources; each kept
    // calendar re-reads only what changed. Opening the store lists a
    // synced folder's files without looking at each: the refresh that
    // follows, or the first query, looks at them.
    enum class Pass { Opening, Refresh };
    void synchronize(Pass pass = Pass::Refresh)
    {
        if (!mayHaveChanged())
            return;
        std::vector<std::unique_ptr<CalendarSource>> kept;
        sourceStates.clear();
        const EntryLooks folderLooks =
            pass == Pass::Opening && !tracker.isWatching() ? EntryLooks::LinksOnly : EntryLooks::Each;
        for (const std::string& path : sourcePaths)
            synchronizeSource(path, kept, folderLooks);
        sources = std::move(kept);
        tracker.endPass();
    }

    void synchronizeSource(const std::string& devicePath, std::vector<std::unique_ptr<CalendarSource>>& kept,
                           EntryLooks folderLooks)
    {
        const SourceState& state = sourceStates.emplace_back(stateOf(devicePath));
        const std::optional<std::filesystem::path>& real = state.real;
        if (!real) {
            reportOnce(devicePath, "lies outside the device; no calendars are read");
            return;
        }
        tracker.watchSourcePath(*real);
        if (state.linkTarget || !state.linkProblem.empty()) {
            if (const std::optional<std::filesystem::path> destination = linkDestination(*real))
                tracker.watchSourcePath(*destination);
        }
        if (!state.linkProblem.empty()) {
            reportOnce(devicePath, state.linkProblem);
            return;
        }
        const LinkBounds bounds = state.linkTarget ? LinkBounds::within(*state.linkTarget) : LinkBounds::device();
        if (const std::optional<FileSignature>& signature = state.signature;
            signature && signature->kind == FileSignature::Kind::File) {
            tracker.watchFile(*real);
            keep(devicePath, *real, CalendarSource::Kind::File, *signature, nullptr, bounds, kept);
            return;
        }
        const std::shared_ptr<const FolderListing> listing =
            tracker.listing(*real, state.signature ? &*state.signature : nullptr);
        if (!listing->problem.empty()) {
            reportOnce(devicePath, listing->problem);
            return;
        }
        // A collection given (or linked) on its own is one calendar.
        if (state.signature && CalendarSource::hasCollectionMetadata(*listing)) {
            keep(devicePath, *real, CalendarSource::Kind::Folder, *state.signature, listing, bounds, kept);
            return;
        }
        walk(devicePath, *real, *listing, 0, bounds, kept, folderLooks);
    }

    // Folders of collections (accounts, and folders of accounts) are looked
    // into down to this many levels below a source.
    static constexpr int kDeepestCollection = 3;

    // The calendars in a folder: *.ics files directly in a source, the
    // collections, and what the folders of collections hold.
    void walk(const std::string& devicePath, const std::filesystem::path& real, const FolderListing& listing, int depth,
              const LinkBounds& bounds, std::vector<std::unique_ptr<CalendarSource>>& kept, EntryLooks folderLooks)
    {
        for (const FolderListing::Entry& entry : listing.entries) {
            const std::filesystem::path path = real / entry.name;
            const std::string entryPath = devicePathIn(devicePath, entry.name);
            LinkBounds entryBounds = bounds;
            // What the person's link leads to may go and come back (a share
            // mounted again, a folder renamed away and back).
            if (entry.isLink && depth == 0) {
                if (const std::optional<std::filesystem::path> destination = linkDestination(path))
                    tracker.watchSourcePath(*destination);
            }
            if (entry.isLink && !bounds.allows(entryPath, path)) {
                // A link in a source folder is the person's own: read where it
                // leads. Below that, links stay inside what they are in.
                if (depth > 0) {
                    reportOnce(entryPath, "links to outside the device; passed over");
                    continue;
                }
                std::string problem;
                std::optional<std::filesystem::path> target = linkTarget(path, problem);
                if (!target) {
                    reportOnce(entryPath, problem);
                    continue;
                }
                entryBounds = LinkBounds::within(std::move(*target));
            }
            if (!entry.signature) {
                std::string problem;
                if (entry.isLink && !linkTarget(path, problem))
                    reportOnce(entryPath, problem);
                continue;
            }
            const FileSignature& signature = *entry.signature;
            if (signature.kind == FileSignature::Kind::Other && hasCalendarExtension(entry.name)) {
                reportOnce(entryPath, "is no regular file; passed over");
            } else if (signature.kind == FileSignature::Kind::File && hasCalendarExtension(entry.name)) {
                // Deeper down a folder of *.ics files is a collection.
                if (depth == 0)
                    keep(entryPath, path, CalendarSource::Kind::File, signature, nullptr, entryBounds, kept);
            } else if (signature.kind == FileSignature::Kind::Folder) {
                std::shared_ptr<const FolderListing> files = tracker.listing(path, &signature, folderLooks);
                if (!files->problem.empty()) {
                    reportOnce(entryPath, files->problem);
                    continue;
                }
                if (CalendarSource::isCalendarFolder(*files)) {
                    keep(entryPath, path, CalendarSource::Kind::Folder, signature, files, entryBounds, kept);
                    continue;
                }
                if (depth + 1 >= kDeepestCollection || CalendarSource::isSyncStatusFolder(*files))
                    continue;
                // A folder of collections: what is in it must be told apart.
                if (files->linksOnly)
                    files = tracker.listing(path, &signature);
                walk(entryPath, path, *files, depth + 1, entryBounds, kept, folderLooks);
            }
        }
    }

    // Takes the calendar at `devicePath` over from the last listing, read
    // again where it changed, or opens it; none when an earlier source gave it.
    void keep(const std::string& devicePath, const std::filesystem::path& realPath, CalendarSource::Kind kind,
              const FileSignature& signature, const std::shared_ptr<const FolderListing>& files,
              const LinkBounds& bounds, std::vector<std::unique_ptr<CalendarSource>>& kept)
    {
        const auto given = [&](const auto& source) { return source && source->devicePath() == devicePath; };
        if (std::any_of(kept.begin(), kept.end(), given))
            return;
        const auto existing = std::find_if(sources.begin(), sources.end(),
                                           [&](const auto& source) { return given(source) && source->kind() == kind; });
        const CalendarSource::Changed changed =
            kind == CalendarSource::Kind::File ? CalendarSource::Changed{tracker.reportedChanged(realPath), nullptr}
                                               : CalendarSource::Changed{false, tracker.changedNamesIn(realPath)};
        if (existing != sources.end()) {
            (*existing)->setLinkBounds(bounds);
            (*existing)->refresh(signature, files, kept.size(), changed);
            kept.push_back(std::move(*existing));
        } else if (auto source = CalendarSource::open(devicePath, realPath, kind, files, kept.size(), bounds)) {
            kept.push_back(std::move(source));
        }
    }
};

namespace {

std::mutex defaultSourcesMutex;
std::vector<std::string> defaultSources;  // guarded by defaultSourcesMutex; empty: the default folder

}  // namespace

void EKEventStore::setDefaultSourceDevicePaths(std::vector<std::string> sourceDevicePaths)
{
    std::lock_guard lock(defaultSourcesMutex);
    defaultSources = std::move(sourceDevicePaths);
}

std::vector<std::string> EKEventStore::defaultSourceDevicePaths()
{
    std::lock_guard lock(defaultSourcesMutex);
    if (defaultSources.empty())
        return {std::string(kDefaultCalendarsPath)};
    return defaultSources;
}

namespace {

using SharedObserver = std::pair<EKEventStore::ObserverID, std::shared_ptr<std::function<void()>>>;

// The stores of the process and the observers of all of them; main thread only.
std::set<EKEventStore*>& liveStores()
{
    static std::set<EKEventStore*> stores;
    return stores;
}

std::vector<SharedObserver>& everyStoreObservers()
{
    static std::vector<SharedObserver> observers;
    return observers;
}

EKEventStore::ObserverID nextEveryStoreObserver = 1;

}  // namespace

void EKEventStore::Impl::changesArrived()
{
    if (!tracker.takeChanges())
        return;
    // Copies: an observer may add or remove observers.
    const auto called = observers;
    for (const auto& [id, observer] : called)
        (*observer)();
    const auto calledForEvery = everyStoreObservers();
    for (const auto& [id, observer] : calledForEvery)
        (*observer)();
}

void EKEventStore::Impl::readWhileObserved()
{
    const bool observed = !observers.empty() || !everyStoreObservers().empty();
    if (observed && !tracker.isWatching()) {
        // Watches are added as the folders are listed: list them now, so
        // that the first change is heard.
        tracker.startWatching();
        synchronize();
    }
    if (observed && !readSource && tracker.fileDescriptor() >= 0)
        readSource = NSRunLoop::mainRunLoop().addReadSource(tracker.fileDescriptor(), [this] { changesArrived(); });
    else if (!observed)
        stopReading();
}

EKEventStore::ObserverID EKEventStore::addCalendarsChangedObserverOfEveryStore(std::function<void()> observer)
{
    const ObserverID id = nextEveryStoreObserver++;
    everyStoreObservers().emplace_back(id, std::make_shared<std::function<void()>>(std::move(observer)));
    for (EKEventStore* store : liveStores())
        store->impl_->readWhileObserved();
    return id;
}

void EKEventStore::removeCalendarsChangedObserverOfEveryStore(ObserverID observer)
{
    std::erase_if(everyStoreObservers(), [observer](const auto& entry) { return entry.first == observer; });
    for (EKEventStore* store : liveStores())
        store->impl_->readWhileObserved();
}

EKEventStore::EKEventStore() : EKEventStore(defaultSourceDevicePaths()) {}

EKEventStore::EKEventStore(std::string calendarsDevicePath)
    : EKEventStore(std::vector<std::string>{std::move(calendarsDevicePath)})
{
}

EKEventStore::EKEventStore(std::vector<std::string> sourceDevicePaths) : impl_(std::make_unique<Impl>())
{
    // One spelling per path, so that a calendar two sources name is listed once.
    for (std::string& path : sourceDevicePaths)
        impl_->sourcePaths.push_back(DeviceRoot::normalizedPath(path).value_or(std::move(path)));
    impl_->synchronize(Impl::Pass::Opening);
    liveStores().insert(this);
    impl_->readWhileObserved();
}

EKEventStore::~EKEventStore()
{
    liveStores().erase(this);
}

std::vector<std::shared_ptr<EKCalendar>> EKEventStore::calendars() const
{
    std::vector<std::shared_ptr<EKCalendar>> result;
    result.reserve(impl_->sources.size());
    for (const auto& source : impl_->sources) {
        if (source->holdsCalendar())
            result.push_back(source->calendar());
    }
    return result;
}

void EKEventStore::refreshSourcesIfNecessary()
{
    // A process that shows the list once refreshes once (right after
    // opening the store): it is not worth a watch.
    if (++impl_->refreshes > 1)
        impl_->tracker.startWatching();
    impl_->synchronize();
}

EKEventStore::ObserverID EKEventStore::addCalendarsChangedObserver(std::function<void()> observer)
{
    const ObserverID id = impl_->nextObserver++;
    impl_->observers.emplace_back(id, std::make_shared<std::function<void()>>(std::move(observer)));
    impl_->readWhileObserved();
    return id;
}

void EKEventStore::removeCalendarsChangedObserver(ObserverID observer)
{
    std::erase_if(impl_->observers, [observer](const auto& entry) { return entry.first == observer; });
    impl_->readWhileObserved();
}

EKPredicate
EKEventStore::predicateForEventsWithStartDate(NSDate startDate, NSDate endDate,
                                              const std::vector<std::shared_ptr<EKCalendar>>& calendars) const
{
    // As the platform does: a query spans at most four years, so that an
    // endless rule ends.
    NSDateComponents fourYears;
    fourYears.setYear(4);
    const NSDate limit = NSCalendar::currentCalendar()->dateByAddingComponents(fourYears, startDate, 0);
    EKPredicate predicate;
    predicate.startDate = startDate;
    predicate.endDate = std::max(std::min(endDate, limit), startDate);
    predicate.calendars = calendars;
    return predicate;
}

void EKEventStore::enumerateEventsMatchingPredicate(const EKPredicate& predicate, const EventBlock& block)
{
    if (!block)
        return;
    if (impl_->zones.updateDeviceZone())
        for (const auto& source : impl_->sources)
            source->dropSeries();
    EventQuery query{queryEdge(predicate.startDate, false), queryEdge(predicate.endDate, true), impl_->zones,
                     TimeReader(impl_->zones.deviceZone())};
    std::vector<std::shared_ptr<EKEvent>> events;
    if (query.to > query.from) {
        for (const auto& source : impl_->sources) {
            const bool wanted =
                std::any_of(predicate.calendars.begin(), predicate.calendars.end(), [&](const auto& calendar) {
                    return calendar && calendar->sourcePath() == source->devicePath();
                });
            if (wanted)
                source->collect(query, events);
        }
    }
    // Sources come in the store's order and a stable sort keeps it among equals.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        if (a->startDate() != b->startDate())
            return a->startDate() < b->startDate();
        if (a->endDate() != b->endDate())
            return a->endDate() < b->endDate();
        return a->title() < b->title();
    });
    bool stop = false;
    for (const auto& event : events) {
        block(event, &stop);
        if (stop)
            break;
    }
}

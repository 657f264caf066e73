/*
 * Turns one calendar, a single iCalendar file or a folder of them, into events for a time range.
 * Opening and refreshing bring the file list, title and color in line with the disk without
 * loading events. A query then loads files from a kept index or by scanning, joins events with
 * equal UIDs into groups, picks groups by time bounds, prepares their texts and expands
 * recurrences. Three flags carry work between these steps: filesPending_ puts off listing the
 * folder, groupsValid_ guards the group tables, and indexOutdated_ has the index written again.
 */
#include <eventkit/private/CalendarSource.h>

#include <algorithm>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <foundation/AtomicFileWriter.h>
#include <foundation/DeviceRoot.h>

#include <eventkit/private/CalendarColor.h>
#include <eventkit/private/CalendarFileIndex.h>
#include <eventkit/private/ContentLineReader.h>
#include <eventkit/private/ICalendarContent.h>
#include <eventkit/private/MappedFile.h>
#include <eventkit/private/ParallelWork.h>
#include <eventkit/private/StoreLog.h>
#include <eventkit/private/Utf8Text.h>

namespace eventkit_detail {

namespace {

// The calendar's own properties stand at the top of its file.
constexpr std::size_t kHeaderBytes = 64 * 1024;
constexpr std::size_t kMetadataFileBytes = 4096;
constexpr std::string_view kDisplayNameFile = "displayname";
constexpr std::string_view kColorFile = "color";
// What one thread reads and scans in a few milliseconds.
constexpr std::uint64_t kBytesPerReadingThread = 256 * 1024;

bool hasCalendarExtension(std::string_view name)
{
    // The name must be longer than the extension: "a.ics" and "A.ICS" pass, a file named just
    // ".ics" does not.
    return name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".ics");
}

std::string withoutExtension(std::string_view name)
{
    return std::string(hasCalendarExtension(name) ? name.substr(0, name.size() - 4) : name);
}

bool sameColor(const CGColorRef& a, const CGColorRef& b)
{
    // With a null on either side only two nulls are equal, so a calendar that gains or loses its
    // color counts as changed.
    if (!a || !b)
        return a == b;
    return a->components == b->components;
}

// The content of a folder's displayname or color file, or none when absent.
std::optional<std::string> readMetadataFile(const std::filesystem::path& path, const std::string& devicePath)
{
    // An absent file is normal and gives none without a log line; only one that is there but
    // cannot be read is logged. An empty file gives an empty string, which readMetadata tells
    // apart from none.
    if (!signatureOf(path))
        return std::nullopt;
    FileRead read = readFile(path, kMetadataFileBytes);
    if (!read.ok()) {
        logCalendarProblem(devicePath, read.problem);
        return std::nullopt;
    }
    return std::string(trimmed(read.bytes));
}

std::optional<FileSignature> signatureIn(const FolderListing& listing, std::string_view name)
{
    // A binary search, so the entries must be sorted by name in the order of operator<.
    // syncFolderFiles relies on the same order for its merge.
    const auto found = std::lower_bound(
        listing.entries.begin(), listing.entries.end(), name,
        [](const FolderListing::Entry& entry, std::string_view wanted) { return entry.name < wanted; });
    if (found == listing.entries.end() || found->name != name)
        return std::nullopt;
    // An entry listed without a signature gives the same answer as one that is not there.
    return found->signature;
}

// An override that says nothing of its privacy keeps its series': a client
// that copies only what changed must not make a private occurrence public.
EKEventPrivacy privacyOfOverride(const EventDefinition& event, const EventDefinition* master)
{
    if (event.privacy)
        return *event.privacy;
    // Without a master, or with one that is silent too, the result is Public, the same default
    // collectGroup gives the occurrences of a master.
    return master && master->privacy ? *master->privacy : EKEventPrivacy::Public;
}

}  // namespace

CalendarSource::CalendarSource(std::string devicePath, std::filesystem::path realPath, Kind kind)
    : devicePath_(std::move(devicePath)), realPath_(std::move(realPath)), kind_(kind)
{
}

bool CalendarSource::isCalendarFolder(const FolderListing& listing)
{
    // Only names are looked at, so an empty collection with just a color file counts, and so does
    // a subfolder named "a.ics". syncFolderFiles later takes up only entries of Kind::File.
    return std::any_of(listing.entries.begin(), listing.entries.end(), [](const FolderListing::Entry& entry) {
        return hasCalendarExtension(entry.name) || entry.name == kDisplayNameFile || entry.name == kColorFile;
    });
}

bool CalendarSource::hasCollectionMetadata(const FolderListing& listing)
{
    return signatureIn(listing, kDisplayNameFile) || signatureIn(listing, kColorFile);
}

bool CalendarSource::isSyncStatusFolder(const FolderListing& listing)
{
    // vdirsyncer keeps PAIR.collections beside a folder a pair, which holds
    // COLLECTION.items and COLLECTION.metadata.
    const auto endsWith = [](std::string_view name, std::string_view end) {
        return name.size() > end.size() && name.substr(name.size() - end.size()) == end;
    };
    // The calendar test comes first: a folder that holds both an .ics file and a name ending in
    // ".items" stays a calendar folder.
    return !isCalendarFolder(listing) &&
           std::any_of(listing.entries.begin(), listing.entries.end(), [&](const FolderListing::Entry& entry) {
               return endsWith(entry.name, ".collections") || endsWith(entry.name, ".items") ||
                      endsWith(entry.name, ".metadata");
           });
}

// Gives null when the file has no signature, or when the folder has no listing or one that shows
// no calendar. The listing is not looked at for a single file. The position picks the palette
// color of a calendar that has none of its own.
std::unique_ptr<CalendarSource> CalendarSource::open(std::string devicePath, std::filesystem::path realPath, Kind kind,
                                                     const std::shared_ptr<const FolderListing>& listing,
                                                     std::size_t position, LinkBounds bounds)
{
    std::unique_ptr<CalendarSource> source(new CalendarSource(std::move(devicePath), std::move(realPath), kind));
    // The bounds must be in place before the folder branch below, since both ways through it ask
    // them about links.
    source->bounds_ = std::move(bounds);
    if (kind == Kind::File) {
        source->signature_ = signatureOf(source->realPath_);
        if (!source->signature_)
            return nullptr;
        source->files_.push_back(std::make_unique<CalendarFile>(source->realPath_.filename().string(),
                                                                source->devicePath_, source->realPath_.native(),
                                                                *source->signature_));
    } else {
        if (!listing || !isCalendarFolder(*listing))
            return nullptr;
        // Such a listing does not serve to build the files: the first collect or refresh brings a
        // full one. listing_ stays null, so a listing given to refresh later differs from it and
        // is taken up.
        if (listing->linksOnly) {
            source->filesPending_ = true;
            source->refuseLinksOut(*listing);
        } else {
            source->listing_ = listing;
            source->syncFolderFiles(*listing, nullptr);
        }
    }
    source->readMetadata(position);
    return source;
}

// Reads title and color afresh, for a file from its header and for a folder from the two metadata
// files. calendar_ is replaced only when something differs, so events of successive queries share
// one EKCalendar while it stays the same.
void CalendarSource::readMetadata(std::size_t position)
{
    std::optional<std::string> title;
    CGColorRef color;
    const std::string name = realPath_.filename().string();
    if (kind_ == Kind::File) {
        title = withoutExtension(name);
        FileRead read = readFile(realPath_, CalendarFile::kMaximumBytes, kHeaderBytes);
        // Text marked as UTF-16 is turned into UTF-8 before it is checked and scanned; for other
        // content nothing comes back and the bytes stay as read.
        if (std::optional<std::string> text = read.ok() ? utf8FromMarkedUtf16(read.bytes) : std::nullopt)
            read.bytes = std::move(*text);
        // One that cannot be read stays a calendar: reading it says why.
        const bool holds = !read.ok() || holdsICalendar(read.bytes);
        // Said on the first read, when calendar_ is still null, and when a file that held data
        // stops doing so. Reading a file that still holds none says nothing more.
        if (!holds && (holdsCalendar_ || !calendar_))
            logCalendarProblem(devicePath_, "holds no iCalendar data; it is no calendar until it does");
        holdsCalendar_ = holds;
        if (read.ok()) {
            const CalendarHeader header =
                CalendarFileIndex::scan(read.bytes, CalendarFileIndex::Extent::HeaderOnly).header;
            // A name that is there but empty takes the title away, while a missing one keeps the
            // file's: work.ics without a name is titled "work", with an empty name it has no
            // title.
            if (header.name)
                title = header.name->empty() ? std::nullopt : std::optional<std::string>(*header.name);
            if (header.color)
                color = colorFromCalendarText(*header.color, ColorNames::Allowed);
            // This is the fallback both when the plain color is missing and when it could not be
            // understood.
            if (!color && header.appleColor)
                color = colorFromCalendarText(*header.appleColor, ColorNames::NotAllowed);
        }
    } else {
        title = name;
        const std::filesystem::path namePath = realPath_ / kDisplayNameFile;
        const std::filesystem::path colorPath = realPath_ / kColorFile;
        // The signatures are taken before the contents are read. If a file is written in between,
        // the stored signature is the old one, and the next refresh sees a difference and reads
        // again; the other way round the change would be missed.
        nameSignature_ = signatureOf(namePath);
        colorSignature_ = signatureOf(colorPath);
        if (const std::optional<std::string> displayName = readMetadataFile(namePath, devicePath_))
            title = displayName->empty() ? std::nullopt : std::optional<std::string>(*displayName);
        if (const std::optional<std::string> text = readMetadataFile(colorPath, devicePath_)) {
            color = colorFromCalendarText(*text, ColorNames::NotAllowed);
            if (!color && !text->empty())
                logCalendarProblem(devicePath_,
                                   fmt::format("its color \"{}\" is no #RRGGBB colour", text->substr(0, 40)));
        }
    }
    // Cleaned before the comparison below, because title_ holds the cleaned form; a raw title that
    // cleaning alters would otherwise look changed on every read.
    if (title)
        title = sanitizedText(*title);
    // Must come before title and color are moved away. The position counts only for a calendar
    // without its own color, since only then does it show, through the palette.
    const bool changed =
        !calendar_ || title != title_ || !sameColor(color, ownColor_) || (!color && position != position_);
    title_ = std::move(title);
    ownColor_ = std::move(color);
    position_ = position;
    if (changed) {
        calendar_ =
            std::make_shared<EKCalendar>(title_, kind_ == Kind::File ? EKCalendarTypeLocal : EKCalendarTypeCalDAV,
                                         ownColor_ ? ownColor_ : paletteColor(position_), devicePath_);
    }
}

// Merges the listing with files_, both sorted by name, in one pass. An unchanged file moves over
// with what it has loaded; a new or changed one starts unloaded. With files a, b, c and a listing
// of a, a changed c, and d, a is kept, b is dropped, c and d are made anew, and kept is 1.
void CalendarSource::syncFolderFiles(const FolderListing& listing, const std::set<std::string>* changedNames)
{
    std::vector<std::unique_ptr<CalendarFile>> files;
    files.reserve(listing.entries.size());
    std::size_t kept = 0;
    auto previous = files_.begin();
    // Appending an empty path leaves a trailing separator, so "/data/cal" becomes "/data/cal/" and
    // file names can be added to it as plain strings.
    const std::string realFolder = (realPath_ / "").native();
    for (const FolderListing::Entry& entry : listing.entries) {
        if (!hasCalendarExtension(entry.name) || !entry.signature || entry.signature->kind != FileSignature::Kind::File)
            continue;
        // Files that sort before the entry and were not taken over are gone from the listing; they
        // are stepped past and freed when files_ is replaced.
        while (previous != files_.end() && (*previous)->name() < entry.name)
            ++previous;
        // A name in changedNames is made anew even when its signature is equal, for changes that
        // the signature does not show.
        if (previous != files_.end() && (*previous)->name() == entry.name &&
            (*previous)->signature() == *entry.signature && !(changedNames && changedNames->count(entry.name))) {
            // This leaves a null pointer behind in files_. Stepping on in the same statement
            // matters, as the loop above would otherwise call name() on it for the next entry.
            files.push_back(std::move(*previous++));
            ++kept;
            continue;
        }
        const std::string devicePath = devicePath_ + "/" + entry.name;
        if (entry.isLink && !bounds_.allows(devicePath, realFolder + entry.name)) {
            // A refused link does not enter files_, so it is tested again at each sync; the set
            // keeps the log to one line for each name.
            if (refusedLinks_.insert(entry.name).second)
                logCalendarProblem(devicePath, "links to outside the device; passed over");
            continue;
        }
        files.push_back(std::make_unique<CalendarFile>(entry.name, devicePath, realFolder + entry.name,
                                                       *entry.signature, listing.lookedSince));
    }
    // Group tables refer to files by their position, so they stand only if no file came, went or
    // was replaced. Of three files, one replaced gives kept 2 against 3; one added gives kept 3
    // but four files. Both tests need the old files_, which is replaced below.
    if (kept != files_.size() || files.size() != files_.size())
        groupsValid_ = false;
    if (kept != files_.size())
        indexOutdated_ = true;  // files went away (new ones mark it when scanned)
    files_ = std::move(files);
}

void CalendarSource::refuseLinksOut(const FolderListing& listing)
{
    // What syncFolderFiles says of them, said as early as it was before.
    for (const FolderListing::Entry& entry : listing.entries) {
        if (!entry.isLink || !hasCalendarExtension(entry.name) || !entry.signature ||
            entry.signature->kind != FileSignature::Kind::File)
            continue;
        const std::string devicePath = devicePath_ + "/" + entry.name;
        // Asking the bounds first means only refused names enter the set. The later
        // syncFolderFiles finds them there and does not log them again.
        if (!bounds_.allows(devicePath, realPath_ / entry.name) && refusedLinks_.insert(entry.name).second)
            logCalendarProblem(devicePath, "links to outside the device; passed over");
    }
}

// Events are not loaded here; files that changed are replaced by unloaded ones for the next
// collect. Names or a file reported in changed count as changed whatever their signatures say.
void CalendarSource::refresh(const FileSignature& signature, const std::shared_ptr<const FolderListing>& listing,
                             std::size_t position, const Changed& changed)
{
    if (kind_ == Kind::File) {
        if (signature_ && signature == *signature_ && !changed.file) {
            readMetadataIfMoved(position);
            return;
        }
        signature_ = signature;
        // The file is replaced as a whole, and with it goes what was loaded of the old content.
        // The group tables point into that content, so they are invalid from here on.
        files_.clear();
        files_.push_back(
            std::make_unique<CalendarFile>(realPath_.filename().string(), devicePath_, realPath_.native(), signature));
        groupsValid_ = false;
        readMetadata(position);
        return;
    }
    // A folder that comes without a listing keeps the files, title, color and position it had.
    if (!listing)
        return;
    // Pointers are compared, not contents: the same object means the folder was not listed anew.
    // listing_ keeps the old object alive, so a new listing cannot turn up at its address.
    if (listing == listing_ && !changed.names) {
        readMetadataIfMoved(position);
        return;
    }
    listing_ = listing;
    // This listing replaces the one collect would have made for itself.
    filesPending_ = false;
    syncFolderFiles(*listing, changed.names);
    const auto reported = [&](std::string_view name) {
        return changed.names && changed.names->count(std::string(name));
    };
    if (signatureIn(*listing, kDisplayNameFile) != nameSignature_ ||
        signatureIn(*listing, kColorFile) != colorSignature_ || reported(kDisplayNameFile) || reported(kColorFile))
        readMetadata(position);
    else
        readMetadataIfMoved(position);
}

// The cheap way when title and color are known to be unchanged. It relies on an earlier
// readMetadata having made calendar_, whose type it takes over. A calendar with its own color just
// notes the position, as it would look no different.
void CalendarSource::readMetadataIfMoved(std::size_t position)
{
    if (position == position_)
        return;
    position_ = position;
    if (!ownColor_)
        calendar_ = std::make_shared<EKCalendar>(title_, calendar_->type(), paletteColor(position_), devicePath_);
}

void CalendarSource::dropSeries()
{
    for (const auto& file : files_)
        file->dropSeries();
}

// Numbers the groups, one for each distinct UID across the files and one for each event without a
// UID, then lays out their members with a counting sort. The files must be loaded first, since
// their indexes are read here.
void CalendarSource::buildGroups()
{
    // What an override's occurrence was worked out from may have changed.
    for (const auto& file : files_)
        file->forgetOccurrences();
    groupOfEvent_.assign(files_.size(), {});
    std::size_t events = 0;
    for (const auto& file : files_)
        events += file->events().size();
    // The index's groups stand only for the very files it was made of.
    const bool kept = keptGroups_.size() == events;
    // The keys are views into the files' indexes, which do not change while this runs.
    std::unordered_map<std::string_view, std::uint32_t> byUid;
    std::uint32_t groups = 0;
    std::size_t position = 0;
    for (std::uint32_t f = 0; f < files_.size(); ++f) {
        const CalendarFileIndex& index = files_[f]->index();
        groupOfEvent_[f].resize(index.events.size());
        for (std::uint32_t e = 0; e < index.events.size(); ++e, ++position) {
            std::uint32_t group = 0;
            if (kept) {
                group = keptGroups_[position];
            } else {
                const std::string_view uid = index.uidOf(index.events[e]);
                // Events without a UID have nothing in common, so an empty one is neither looked
                // up nor stored, and each gets a group of its own.
                const auto found = uid.empty() ? byUid.end() : byUid.find(uid);
                if (found != byUid.end()) {
                    group = found->second;
                } else {
                    group = groups;
                    if (!uid.empty())
                        byUid.emplace(uid, group);
                }
            }
            // Serves both ways: a new group equals the count and raises it by one, and for kept
            // numbers the highest one decides.
            groups = std::max(groups, group + 1);
            groupOfEvent_[f][e] = group;
        }
    }
    // Kept numbers serve once. A later rebuild follows a change of files and has to go by the
    // UIDs.
    keptGroups_ = {};
    // Members of each group side by side, in the order of the files and events.
    groupStarts_.assign(groups + 1, 0);
    // Counts go one place to the right, so that summing them up turns them into starts. Events in
    // groups 0, 1, 0 give 0, 2, 1 and then 0, 2, 3: group 0 has members 0 and 1, and group 1 has
    // member 2.
    for (const std::vector<std::uint32_t>& ofFile : groupOfEvent_)
        for (std::uint32_t group : ofFile)
            ++groupStarts_[group + 1];
    for (std::uint32_t g = 0; g < groups; ++g)
        groupStarts_[g + 1] += groupStarts_[g];
    groupMembers_.resize(events);
    // The next free place of each group. The last start is left out, as it is the end of the last
    // group and begins none.
    std::vector<std::uint32_t> filled(groupStarts_.begin(), groupStarts_.end() - 1);
    for (std::uint32_t f = 0; f < files_.size(); ++f)
        for (std::uint32_t e = 0; e < groupOfEvent_[f].size(); ++e)
            groupMembers_[filled[groupOfEvent_[f][e]]++] = EventRef{f, e};
    // Zero stands for a group no query has seen; wantedGroups keeps its own count at 1 or above.
    groupMarks_.assign(groups, 0);
    groupsValid_ = true;
}

std::span<const CalendarSource::EventRef> CalendarSource::group(std::uint32_t group) const
{
    // The extra last start makes this work for the last group too. The span points into
    // groupMembers_ and holds until the next buildGroups.
    return std::span<const EventRef>(groupMembers_)
        .subspan(groupStarts_[group], groupStarts_[group + 1] - groupStarts_[group]);
}

const std::optional<std::filesystem::path>& CalendarSource::indexPath()
{
    // The outer optional says whether the place has been worked out, the inner one whether there
    // is any. A failure is thus remembered, and logged, once.
    if (!indexPath_) {
        std::string problem;
        // Without a device, device paths are the machine's own: nothing is kept then.
        if (DeviceRoot::root().empty())
            indexPath_.emplace();
        else
            indexPath_ = CalendarIndexFile::locationFor(realPath_, problem);
        if (!*indexPath_ && !problem.empty())
            logCalendarProblem(devicePath_, fmt::format("no index of it is kept: {}", problem));
    }
    return *indexPath_;
}

void CalendarSource::readKeptIndex()
{
    // Set before anything can fail, so a missing or unusable index is not tried again by this
    // source.
    keptIndexRead_ = true;
    const std::optional<std::filesystem::path>& path = indexPath();
    if (!path || !signatureOf(*path))
        return;
    const auto ignored = [&](std::string_view why) {
        logCalendarProblem(devicePath_,
                           fmt::format("its index {} is ignored and made anew: {}", path->filename().string(), why));
    };
    // Mapped, not read: the events and UIDs stay in the mapping, which the indexes made of it keep.
    const auto mapped = std::make_shared<const MappedFile>(*path, CalendarIndexFile::kMaximumBytes);
    if (!mapped->ok()) {
        ignored(fmt::format("it {}", mapped->problem()));
        return;
    }
    std::string problem;
    if (std::optional<CalendarIndexFile::Contents> contents = CalendarIndexFile::decode(
            mapped->bytes(), realPath_, problem, [&](std::size_t offset) { mapped->releaseBefore(offset); }, mapped)) {
        keptEntries_ = std::move(contents->entries);
        keptGroups_ = std::move(contents->groups);
        keptMapping_ = mapped;
        // Only the pages of events and UIDs a query looks at come back.
        mapped->releaseBefore(mapped->bytes().size());
    } else {
        ignored(problem);
    }
}

void CalendarSource::releaseKeptPages() const
{
    // keptMapping_ does not keep the mapping alive. Once no index made of it is left, lock gives
    // null and there are no pages to release.
    if (const std::shared_ptr<const MappedFile> mapped = keptMapping_.lock())
        mapped->releaseBefore(mapped->bytes().size());
}

// Loads the files not yet loaded, from their kept entry where load accepts it and otherwise by
// reading and scanning them. It also decides whether the index has to be written anew and whether
// its group numbers may be used.
void CalendarSource::loadFiles()
{
    std::vector<CalendarFile*> unloaded;
    for (const auto& file : files_)
        if (!file->loaded())
            unloaded.push_back(file.get());
    // Leaving here keeps groupsValid_ as it is, so repeated queries over unchanged files do not
    // build the groups again.
    if (unloaded.empty())
        return;
    if (!keptIndexRead_)
        readKeptIndex();
    // The map points into keptEntries_, which must therefore stay as it is until the loading loop
    // is done.
    std::unordered_map<std::string_view, CalendarIndexFile::Entry*> byName;
    for (CalendarIndexFile::Entry& entry : keptEntries_)
        byName.emplace(entry.name, &entry);
    const auto keptFor = [&](const CalendarFile& file) {
        const auto kept = byName.find(file.name());
        return kept == byName.end() ? nullptr : kept->second;
    };

    // Files not in the index are read side by side (a first run over a
    // folder of many small files); what they hold is taken, and logged, in order.
    std::vector<std::size_t> toRead;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < unloaded.size(); ++i) {
        if (unloaded[i]->needsReading(keptFor(*unloaded[i]))) {
            toRead.push_back(i);
            // A negative size counts as 0; cast as it is, -1 would become an enormous number of
            // bytes.
            bytes += static_cast<std::uint64_t>(std::max<std::int64_t>(unloaded[i]->signature().size, 0));
        }
    }
    std::vector<std::optional<CalendarFile::Scanned>> scanned(unloaded.size());
    // With several files to read the folder is opened once, and each file is then found by its
    // bare name instead of its full path. If the open fails, -1 leads to the full paths below.
    const int folder =
        kind_ == Kind::Folder && toRead.size() > 1 ? ::open(realPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    // The amount of work asks for the threads: 1 MB to read gives 1048576 / 262144 + 1 = 5. Each
    // call writes only its own slot of scanned, so no lock is needed.
    forEachInParallel(toRead.size(), bytes / kBytesPerReadingThread + 1, [&](std::size_t i) {
        const CalendarFile& file = *unloaded[toRead[i]];
        scanned[toRead[i]] = folder >= 0 ? CalendarFile::readAndScanIn(folder, file.name(), file.listed())
                                         : CalendarFile::readAndScanIn(AT_FDCWD, file.realPath(), file.listed());
    });
    if (folder >= 0)
        ::close(folder);

    // The kept groups hold when every file, in order, is the very one indexed.
    bool sameFiles = unloaded.size() == files_.size() && files_.size() == keptEntries_.size();
    std::size_t taken = 0;
    for (std::size_t i = 0; i < unloaded.size(); ++i) {
        // Names are compared place by place because the group numbers are stored in file order.
        // The first condition also guards the access: when the counts differ, keptEntries_[i] is
        // not touched.
        sameFiles = sameFiles && !scanned[i] && unloaded[i]->name() == keptEntries_[i].name;
        if (scanned[i]) {
            unloaded[i]->load(std::move(*scanned[i]));
            scanned[i].reset();
            indexOutdated_ = true;
        } else if (unloaded[i]->load(keptFor(*unloaded[i]))) {
            ++taken;
        } else {
            indexOutdated_ = true;
        }
    }
    groupsValid_ = false;
    if (taken != keptEntries_.size())
        indexOutdated_ = true;  // it holds files that are gone
    // One file scanned anew is enough to drop the kept numbers, since its events may differ in
    // count or UID. buildGroups then goes by the UIDs.
    if (!sameFiles || taken != files_.size())
        keptGroups_ = {};
    // The entries serve this one load. Files that turn up later find no entry and are read.
    keptEntries_ = {};
}

// The order of steps matters: files are loaded before groups are built, groups are chosen before
// their texts are prepared, and texts are released only after the last group has been collected.
void CalendarSource::collect(EventQuery& query, std::vector<std::shared_ptr<EKEvent>>& out)
{
    if (filesPending_) {
        // Queried before any refresh: what a refresh would list. (A folder
        // that cannot be read now is said so by the next refresh.)
        filesPending_ = false;
        listing_ = std::make_shared<const FolderListing>(listFolder(realPath_));
        syncFolderFiles(*listing_, nullptr);
    }
    loadFiles();
    std::vector<std::uint32_t> wanted;
    // Preparing texts can reveal that a file changed after it was indexed. Its events are then new
    // and the group numbers stale, so groups are built and chosen again until a pass finds no such
    // change.
    do {
        if (!groupsValid_)
            buildGroups();
        wanted = wantedGroups(query);
        // That looked at every event: those the query needs are read again.
        releaseKeptPages();
    } while (!prepareTexts(wanted));
    // Done after the loop, so that files read again there go into the index with valid groups.
    keepIndex();
    // One budget for the whole calendar: many costly rules together are held to the same limit as
    // a single one.
    IterationBudget budget;
    for (std::uint32_t group : wanted)
        collectGroup(this->group(group), query, budget, out);
    if (budget.exhausted() && !reportedBudget_) {
        reportedBudget_ = true;
        logCalendarProblem(devicePath_,
                           "its recurrence rules took too long to work out; some of its occurrences are left out");
    }
    for (const auto& file : files_) {
        file->releaseTexts();
        file->summarizeProblems();
    }
    releaseKeptPages();
}

std::vector<std::uint32_t> CalendarSource::wantedGroups(const EventQuery& query)
{
    // Marks from before a wrap could pass for this query's.
    if (++queryCount_ == 0) {
        std::fill(groupMarks_.begin(), groupMarks_.end(), 0);
        // Zero marks a group not yet seen, so counting starts again at 1.
        queryCount_ = 1;
    }
    std::vector<std::uint32_t> wanted;
    for (std::uint32_t f = 0; f < files_.size(); ++f) {
        const CalendarFile& file = *files_[f];
        const std::size_t count = file.events().size();
        for (std::uint32_t e = 0; e < count; ++e) {
            // The range is half open: for a query from 100 to 200, an event from 50 to 100 and one
            // from 200 to 250 are out, while one from 199 to 250 is in. One member inside brings
            // in the whole group, so an override comes with its master.
            if (file.passedOver(e) || file.latestEnd(e) <= query.from || file.earliestStart(e) >= query.to)
                continue;
            const std::uint32_t group = groupOfEvent_[f][e];
            // Marks hold the number of the query that last took the group, which drops duplicates
            // without clearing the marks for each query.
            if (groupMarks_[group] != queryCount_) {
                groupMarks_[group] = queryCount_;
                wanted.push_back(group);
            }
        }
    }
    // Groups are found in the order of their first matching member, which depends on the range;
    // sorting makes the order of the results follow the group numbers instead.
    std::sort(wanted.begin(), wanted.end());
    return wanted;
}

bool CalendarSource::prepareTexts(const std::vector<std::uint32_t>& groups)
{
    std::vector<std::vector<std::uint32_t>> events(files_.size());
    for (std::uint32_t group : groups)
        for (const EventRef& ref : this->group(group))
            events[ref.file].push_back(ref.event);
    bool ready = true;
    for (std::size_t f = 0; f < files_.size(); ++f) {
        // Files without wanted events are not touched. The loop goes on after a changed file, so
        // that one pass finds the others as well.
        if (!events[f].empty() && !files_[f]->prepare(events[f])) {
            // It changed since it was indexed and was read again: its events are new.
            ready = false;
            groupsValid_ = false;
            indexOutdated_ = true;
        }
    }
    return ready;
}

void CalendarSource::keepIndex()
{
    if (!indexOutdated_)
        return;
    // Cleared before the write, so a failed write is not repeated at every query but waits for the
    // next change.
    indexOutdated_ = false;
    std::vector<CalendarIndexFile::EntryView> entries;
    // The groups of the events written, numbered anew in order of first appearance.
    std::vector<std::uint32_t> groups;
    // Files left out below would leave gaps in the numbers. If group 1 occurs only in such a file,
    // groups 0 and 2 are written as 0 and 1. groupMarks_ has one element for each group, which
    // gives the size.
    std::vector<std::uint32_t> renumbered(groupsValid_ ? groupMarks_.size() : 0, kNoGroup);
    std::uint32_t next = 0;
    for (std::uint32_t f = 0; f < files_.size(); ++f) {
        const CalendarFile& file = *files_[f];
        if (!file.loaded() || !file.indexKeepable())
            continue;
        entries.push_back({file.name(), &file.signature(), &file.index()});
        if (!groupsValid_)
            continue;
        for (std::uint32_t group : groupOfEvent_[f]) {
            if (renumbered[group] == kNoGroup)
                renumbered[group] = next++;
            groups.push_back(renumbered[group]);
        }
    }
    const std::optional<std::filesystem::path>& path = indexPath();
    if (entries.empty() || !path)
        return;
    const AtomicFileWriter::Result written = AtomicFileWriter::write(
        *path, CalendarIndexFile::encode(realPath_, entries, groups), AtomicFileWriter::ExistingPermissions::Replace,
        static_cast<std::filesystem::perms>(0666), AtomicFileWriter::Durability::Cache);
    if (!written && !reportedIndexWrite_) {
        reportedIndexWrite_ = true;
        logCalendarProblem(devicePath_, fmt::format("its index cannot be written ({})", written.reason));
    }
}

// Splits the group into masters and overrides, emits the occurrences of the masters that no
// override replaces, and then emits the overrides themselves at their own times.
void CalendarSource::collectGroup(std::span<const EventRef> group, EventQuery& query, IterationBudget& budget,
                                  std::vector<std::shared_ptr<EKEvent>>& out)
{
    struct Member {
        EventRef ref;
        std::shared_ptr<const EventDefinition> definition;
    };
    // "the VEVENT on line 12", of another file of the folder "the VEVENT on line 12 of b.ics".
    const auto placeOf = [&](const EventRef& ref, const EventRef& from) {
        std::string place = fmt::format("the VEVENT on line {}", files_[ref.file]->events()[ref.event].lineNumber);
        if (ref.file != from.file)
            place += fmt::format(" of {}", files_[ref.file]->name());
        return place;
    };
    const auto sayPassedOver = [&](const EventRef& ref, std::string_view why) {
        CalendarFile& file = *files_[ref.file];
        file.sayOnce(ref.event, fmt::format("{} is passed over: {}", file.describe(ref.event), why));
    };
    std::vector<Member> masters, overrides;
    for (const EventRef& ref : group) {
        CalendarFile& file = *files_[ref.file];
        std::shared_ptr<const EventDefinition> definition = file.definition(ref.event, query.zones);
        // An event without a definition is left out, and the rest of the group goes on without it.
        if (!definition)
            continue;
        (definition->recurrenceId ? overrides : masters).push_back(Member{ref, std::move(definition)});
    }
    // An override without its master that recurs itself (as servers write a
    // series split off with RANGE=THISANDFUTURE) is a series of its own.
    if (masters.empty()) {
        // The recurring ones go to the end and become masters. The partition is stable because
        // ties between equal versions are settled by file order.
        const auto recurring = std::stable_partition(overrides.begin(), overrides.end(),
                                                     [](const Member& member) { return !member.definition->recurs(); });
        masters.assign(std::make_move_iterator(recurring), std::make_move_iterator(overrides.end()));
        overrides.erase(recurring, overrides.end());
    } else if (masters.size() > 1) {
        // Versions of one event, as a client that kept an old copy beside the
        // new one writes them: the newest stands, and among equals the later.
        auto newest = masters.begin();
        for (auto member = masters.begin() + 1; member != masters.end(); ++member)
            if (std::is_gteq(compareVersions(*member->definition, *newest->definition)))
                newest = member;
        // The messages name the place of the newest version, so they come before it is moved out
        // of the list.
        for (const Member& member : masters)
            if (&member != &*newest)
                sayPassedOver(member.ref, fmt::format("{} is a later version of it", placeOf(newest->ref, member.ref)));
        // newest points into masters, so its member has to be moved out before the list is
        // cleared.
        Member kept = std::move(*newest);
        masters.clear();
        masters.push_back(std::move(kept));
    }
    // Of overrides of one occurrence the newest wins; among equals, the last one.
    std::stable_sort(overrides.begin(), overrides.end(), [](const Member& a, const Member& b) {
        // Ascending order gives the newest override of an occurrence the highest index, and equal
        // versions stay in file order.
        return std::is_lt(compareVersions(*a.definition, *b.definition));
    });
    OccurrenceKeys overridden;
    std::vector<Occurrence> replaced(overrides.size());
    for (std::size_t i = 0; i < overrides.size(); ++i) {
        // Present without a check, since having a recurrenceId is what put the event among the
        // overrides.
        const EventTime& id = *overrides[i].definition->recurrenceId;
        overridden.add(id, query.times, i);
        // Serves only as a key for looking up the replaced occurrence, so its end stays 0. For a
        // date the time of day is cut off.
        replaced[i] =
            Occurrence{query.times.seconds(id), 0, id.isDate ? dateOnly(id.wallClock) : id.wallClock, id.isDate};
    }

    const auto emit = [&](const EventDefinition& event, const Occurrence& occurrence, const std::string& title,
                          EKEventPrivacy privacy) {
        out.push_back(std::make_shared<EKEvent>(
            title, event.location, NSDate::dateWithTimeIntervalSince1970(static_cast<double>(occurrence.start)),
            NSDate::dateWithTimeIntervalSince1970(static_cast<double>(occurrence.end)), occurrence.isDate, calendar_,
            privacy));
    };

    std::vector<Occurrence> occurrences;
    for (const Member& master : masters) {
        // A cancelled master emits nothing of its own but stays in the list: overrides that are
        // not cancelled are still emitted below and take title, length and privacy from it where
        // they lack their own.
        if (master.definition->cancelled)
            continue;
        CalendarFile& file = *files_[master.ref.file];
        EventSeries* series = file.series(master.ref.event, query.zones, query.times);
        if (!series)
            continue;
        occurrences.clear();
        const auto report = [&](const std::string& problem) {
            file.log(fmt::format("{}: {}", file.describe(master.ref.event), problem));
        };
        series->occurrences(query.from, query.to, query.times, budget, report, occurrences);
        for (const Occurrence& occurrence : occurrences) {
            // Left out even when the override is cancelled or moved outside the range; this is how
            // a single occurrence disappears from its usual time.
            if (!overridden.empty() && overridden.find(occurrence))
                continue;
            emit(*master.definition, occurrence, master.definition->summary,
                 master.definition->privacy.value_or(EKEventPrivacy::Public));
        }
    }
    const EventDefinition* master = masters.empty() ? nullptr : masters.front().definition.get();
    // An override older than the master that excludes its occurrence was
    // deleted after it was made, by a client that kept the override.
    OccurrenceKeys excluded;
    // A split-off series used as master still has its recurrenceId and is not asked for
    // exclusions, as it is not the series the overrides belong to.
    if (master && !master->recurrenceId && !overrides.empty())
        for (const EventTime& date : master->exceptionDates)
            excluded.add(date, query.times, 0);
    for (std::size_t i = 0; i < overrides.size(); ++i) {
        const EventDefinition& event = *overrides[i].definition;
        // An override stands only if the lookup gives its own index. Where overrides 0 and 1 name
        // the same occurrence and the lookup gives 1, override 0 is dropped.
        if (event.cancelled || overridden.find(replaced[i]) != i)
            continue;
        // An override of the same or a later version than the master outlives the exclusion.
        if (!excluded.empty() && excluded.find(replaced[i]) && std::is_lt(compareVersions(event, *master))) {
            sayPassedOver(overrides[i].ref, fmt::format("{}, a later version of its series, leaves its occurrence out",
                                                        placeOf(masters.front().ref, overrides[i].ref)));
            continue;
        }
        Occurrence occurrence;
        occurrence.wallClock = event.start.isDate ? dateOnly(event.start.wallClock) : event.start.wallClock;
        occurrence.isDate = event.start.isDate;
        occurrence.start = query.times.seconds(event.start);
        // An override without an end lasts as long as the occurrences it stands among.
        const bool ownLength = event.end || event.duration || !master || master->start.isDate != event.start.isDate;
        // The master's length is borrowed only if both starts are dates or both are times. In a
        // series from 9:00 to 10:00, an override moved to 14:00 without an end runs to 15:00; an
        // all-day one is measured by itself.
        occurrence.end = EventSeries::endOf(ownLength ? event : *master, occurrence, query.times);
        // Noted before the range test, so an occurrence outside this query is remembered too.
        // buildGroups has the files forget these times, as they may rest on a master in another
        // file.
        files_[overrides[i].ref.file]->rememberOccurrence(overrides[i].ref.event, occurrence.start, occurrence.end);
        // Tested again because the group was chosen as a whole: another member may be the one
        // inside the range.
        if (occurrence.start < query.to && occurrence.end > query.from)
            emit(event, occurrence, event.summary.empty() && master ? master->summary : event.summary,
                 privacyOfOverride(event, master));
    }
}

}  // namespace eventkit_detail

/*
 * Turns one calendar file into parsed events and their series while holding as little of its text
 * as it can. Loading takes over a kept index or scans the file; definition() then parses an
 * event's text when asked, and series() builds on that. `states_` runs parallel to the index's
 * events, so an event's number holds only until the next load. Text is taken from the bytes in
 * memory or read by range against the stored signature, so that text of another version of the
 * file is not mixed with this index.
 */
#include <eventkit/private/CalendarFile.h>

#include <fcntl.h>
#include <fmt/format.h>

#include <eventkit/private/ComponentText.h>
#include <eventkit/private/ContentLineReader.h>
#include <eventkit/private/ICalendarContent.h>
#include <eventkit/private/Utf8Text.h>

namespace eventkit_detail {

namespace {

// The UID is cut at 200 bytes, since it comes from the file and could make a log line of any
// length.
std::string describeComponent(const EventComponent& component, std::string_view uid)
{
    if (uid.empty())
        return fmt::format("the VEVENT on line {}", component.lineNumber);
    return fmt::format("the VEVENT on line {} (UID {})", component.lineNumber, uid.substr(0, 200));
}

}  // namespace

CalendarFile::CalendarFile(std::string name, std::string devicePath, std::string realPath, FileSignature signature,
                           std::int64_t listedSince)
    : name_(std::move(name)), devicePath_(std::move(devicePath)), realPath_(std::move(realPath)), signature_(signature),
      listedSince_(listedSince)
{
}

std::string CalendarFile::describe(std::size_t event) const
{
    return describeComponent(index_.events[event], index_.uidOf(index_.events[event]));
}

// One flag serves the whole event: after its first problem, a different one passed here is not
// logged either.
void CalendarFile::sayOnce(std::size_t event, std::string_view problem)
{
    State& state = stateOf(event);
    if (!state.said)
        log(problem);
    state.said = true;
}

bool CalendarFile::needsReading(const CalendarIndexFile::Entry* kept) const
{
    return !kept || !kept->signature.sameVersion(signature_);
}

// True only when the kept index was taken over, which empties the entry by moving from it. False
// means either that the file was loaded already or that it was read afresh.
bool CalendarFile::load(CalendarIndexFile::Entry* kept)
{
    if (loaded_)
        return false;
    if (needsReading(kept)) {
        readAndScan();
        return false;
    }
    loaded_ = true;
    problems_.restart(devicePath_);
    index_ = std::move(kept->index);
    keepable_ = true;
    // Logged again from the index, so problems found by an earlier scan are still reported when
    // the file is not scanned now.
    for (const std::string& problem : index_.problems)
        log(problem);
    states_.resize(index_.events.size());
    return true;
}

// AT_FDCWD makes a relative path count from the working directory; an absolute one is used as it
// is.
CalendarFile::Scanned CalendarFile::readAndScan(const std::filesystem::path& path)
{
    return readAndScanIn(AT_FDCWD, path.native(), ListedFile{});
}

// Changes nothing in the object: the result is handed over as a value, and load(Scanned) is the
// step that takes it in.
CalendarFile::Scanned CalendarFile::readAndScanIn(int folder, const std::string& name, const ListedFile& listed)
{
    Scanned scanned;
    scanned.read = readListedFileIn(folder, name.c_str(), kMaximumBytes, listed);
    // Converted before the scan, so the index's places refer to the UTF-8 text. Text that is not
    // converted goes on as it was read.
    if (std::optional<std::string> text = scanned.read.ok() ? utf8FromMarkedUtf16(scanned.read.bytes) : std::nullopt) {
        scanned.read.bytes = std::move(*text);
        scanned.transcoded = true;
    }
    if (scanned.read.ok())
        scanned.index = CalendarFileIndex::scan(scanned.read.bytes, CalendarFileIndex::Extent::Everything);
    return scanned;
}

void CalendarFile::load(Scanned scanned)
{
    // All that belonged to the former version goes before the result is looked at, so after a
    // failed read the file counts as loaded with no events, not with outdated ones.
    loaded_ = true;
    problems_.restart(devicePath_);
    index_ = CalendarFileIndex();
    states_.clear();
    eventTexts_.clear();
    zoneTexts_.clear();
    zones_.clear();
    bytes_.clear();
    hasBytes_ = false;
    keepable_ = false;
    if (!scanned.read.ok()) {
        log(scanned.read.problem);
        return;
    }
    // Later range reads are checked against this signature, so it has to be that of the bytes just
    // scanned.
    signature_ = scanned.read.signature;
    // Places in a transcoded text are no places in the file: its text
    // stays whole, and its index is not kept on disk.
    keepable_ = scanned.read.settled() && !scanned.transcoded;
    bytes_ = std::move(scanned.read.bytes);
    hasBytes_ = true;
    index_ = std::move(scanned.index);
    if (!holdsICalendar(bytes_))
        log("holds no iCalendar data; passed over");
    for (const std::string& problem : index_.problems)
        log(problem);
    // The entries start out null; stateOf makes one when it is first needed.
    states_.resize(index_.events.size());
}

// Fetches the texts of many events in one read, so that definition() need not read for each. False
// means that the file had changed and was loaded anew: the caller's event numbers then belong to
// the old index and must be looked up again.
bool CalendarFile::prepare(const std::vector<std::uint32_t>& events)
{
    if (!loaded_ || hasBytes_)
        return true;
    std::vector<ByteRange> ranges;
    std::vector<std::uint32_t> wanted;
    for (std::uint32_t event : events) {
        // Events already parsed or passed over need no text. A state can also exist while still
        // unread, for instance after rememberOccurrence, and such an event is fetched.
        if ((states_[event] && states_[event]->status != Status::Unread) || eventTexts_.count(event))
            continue;
        wanted.push_back(event);
        ranges.push_back({index_.events[event].begin, index_.events[event].end});
    }
    if (ranges.empty())
        return true;
    // The zones come along with the first batch, because parsing an event may ask for them.
    const bool withZones = zoneTexts_.empty();
    if (withZones)
        for (const TimeZoneComponent& zone : index_.timeZones)
            ranges.push_back({zone.begin, zone.end});
    std::optional<std::vector<std::string>> texts = readRanges(realPath(), signature_, ranges);
    if (!texts) {
        // Changed since it was indexed: what is known of it is of another version.
        readAndScan();
        return false;
    }
    // Texts come in the order of the ranges, events before zones: with 2 events wanted and 1 zone,
    // texts 0 and 1 are the events and text 2 is the zone.
    for (std::size_t i = 0; i < wanted.size(); ++i)
        eventTexts_.emplace(wanted[i], std::move((*texts)[i]));
    if (withZones) {
        zoneTexts_.resize(index_.timeZones.size());
        for (std::size_t i = 0; i < index_.timeZones.size(); ++i)
            zoneTexts_[i] = std::move((*texts)[wanted.size() + i]);
    }
    return true;
}

// Parsed definitions and zones stay, so events that are ready need no further reading. Views given
// out by eventText and zoneText must not be used after this.
void CalendarFile::releaseTexts()
{
    eventTexts_.clear();
    zoneTexts_.clear();
    // Bytes read in the clock tick the file last changed in stay: a change
    // in that same tick would not show in the file's times.
    if (keepable_ && hasBytes_) {
        // Swapping with an empty string gives the memory back; clear() could keep the capacity.
        std::string().swap(bytes_);
        hasBytes_ = false;
    }
}

// None when the file no longer matches its signature. Unlike prepare, this does not load the new
// version, so event numbers stay valid during a call to definition().
std::optional<std::string_view> CalendarFile::eventText(std::size_t event)
{
    const EventComponent& component = index_.events[event];
    if (hasBytes_)
        return std::string_view(bytes_).substr(component.begin, component.end - component.begin);
    auto found = eventTexts_.find(static_cast<std::uint32_t>(event));
    if (found == eventTexts_.end()) {
        std::optional<std::vector<std::string>> texts =
            readRanges(realPath(), signature_, {{component.begin, component.end}});
        if (!texts)
            return std::nullopt;
        found = eventTexts_.emplace(static_cast<std::uint32_t>(event), std::move(texts->front())).first;
    }
    return found->second;
}

std::optional<std::string_view> CalendarFile::zoneText(std::size_t zone)
{
    const TimeZoneComponent& component = index_.timeZones[zone];
    if (hasBytes_)
        return std::string_view(bytes_).substr(component.begin, component.end - component.begin);
    // An empty entry means not read yet. Once the list has its size, prepare no longer fetches
    // zones in bulk, and the rest are read here one at a time.
    if (zoneTexts_.size() != index_.timeZones.size())
        zoneTexts_.resize(index_.timeZones.size());
    std::optional<std::string>& text = zoneTexts_[zone];
    if (!text) {
        std::optional<std::vector<std::string>> texts =
            readRanges(realPath(), signature_, {{component.begin, component.end}});
        if (!texts)
            return std::nullopt;
        text = std::move(texts->front());
    }
    return *text;
}

// Looks in three places in turn: the answers found before, the file's own VTIMEZONE, then the zone
// database. Null means unknown.
std::shared_ptr<const EventTimeZone> CalendarFile::zoneFor(const std::string& tzid, TimeZoneRegistry& zones)
{
    if (const auto found = zones_.find(tzid); found != zones_.end())
        return found->second;
    std::shared_ptr<const EventTimeZone> zone;
    std::optional<std::size_t> definition;
    // An exact name wins over one that differs in case, wherever it stands: for "Europe/Paris"
    // among "europe/paris" and "Europe/Paris", the first match sets 0 and the exact one replaces
    // it with 1.
    for (std::size_t i = 0; i < index_.timeZones.size(); ++i)
        if (index_.timeZones[i].tzid == tzid || (!definition && equalsIgnoringCase(index_.timeZones[i].tzid, tzid)))
            definition = i;
    if (definition) {
        std::string problem;
        const std::optional<std::string_view> text = zoneText(*definition);
        if (!text)
            problem = "the file changed while it was read";
        else if (const std::optional<std::string> reduced = reducedTimeZoneText(*text, problem))
            zone = zones.definedZone(*reduced, problem);
        if (!zone)
            log(fmt::format("the VTIMEZONE \"{}\" is passed over: {}", tzid.substr(0, 200), problem));
    }
    // Reached also when the file's own definition was unusable, so a well-known name can still be
    // resolved.
    if (!zone)
        zone = zones.databaseZone(tzid);
    if (!zone)
        log(fmt::format("the time zone \"{}\" is unknown; its times are read in the device's zone",
                        tzid.substr(0, 200)));
    // Null is stored too, so an unknown zone is searched for and logged once a load, not for each
    // event that names it.
    zones_.emplace(tzid, zone);
    return zone;
}

// Parses an event at most once a load and remembers either outcome. Null means passed over.
std::shared_ptr<const EventDefinition> CalendarFile::definition(std::size_t event, TimeZoneRegistry& zones)
{
    State& state = stateOf(event);
    if (state.status == Status::Ready)
        return state.definition;
    if (state.status == Status::PassedOver)
        return nullptr;
    const EventComponent& component = index_.events[event];
    std::string problem;
    std::optional<EventDefinition> definition;
    const std::optional<std::string_view> text = eventText(event);
    if (!text)
        problem = "the file changed while it was read";  // a later refresh reads the new version
    else if (const std::optional<std::string> reduced = reducedEventText(*text, problem)) {
        // Zones are resolved through this as the parser asks for them, so one that no event names
        // is not parsed.
        const auto lookup = [&](const std::string& tzid) { return zoneFor(tzid, zones); };
        definition = EventDefinition::parse(*reduced, lookup, problem);
    }
    if (!definition) {
        log(fmt::format("{} is passed over: {}", describeComponent(component, index_.uidOf(component)), problem));
        // Settles the failure, so later calls neither parse nor log again until the file is loaded
        // anew.
        state.status = Status::PassedOver;
        return nullptr;
    }
    for (const std::string& note : definition->notes)
        log(fmt::format("{}: {}", describeComponent(component, index_.uidOf(component)), note));
    state.definition = std::make_shared<const EventDefinition>(std::move(*definition));
    state.status = Status::Ready;
    return state.definition;
}

// The state owns the series; the pointer is good until dropSeries or the next load. Null when the
// event has no usable definition.
EventSeries* CalendarFile::series(std::size_t event, TimeZoneRegistry& zones, const TimeReader& times)
{
    State& state = stateOf(event);
    if (!state.series) {
        std::shared_ptr<const EventDefinition> parsed = definition(event, zones);
        if (!parsed)
            return nullptr;
        state.series = std::make_unique<EventSeries>(std::move(parsed), times);
        // Said once a version of the file, not again for each zone the device takes.
        if (!state.seriesNoted)
            for (const std::string& note : state.series->notes())
                log(fmt::format("{}: {}", describe(event), note));
        // Kept apart from the series because dropSeries removes that but leaves the flag; a new
        // load starts with fresh states.
        state.seriesNoted = true;
    }
    return state.series.get();
}

CalendarFile::State& CalendarFile::stateOf(std::size_t event)
{
    std::unique_ptr<State>& state = states_[event];
    if (!state)
        state = std::make_unique<State>();
    return *state;
}

// Uses the best bound at hand: the series, else the remembered occurrence, else the scan's
// estimate in the index. Being const, it reads `states_` directly and makes no state.
std::int64_t CalendarFile::earliestStart(std::size_t event) const
{
    const State* state = states_[event].get();
    if (state && state->series)
        return state->series->earliestStart();
    return state && state->occurrence ? state->occurrence->first : index_.events[event].earliestStart;
}

std::int64_t CalendarFile::latestEnd(std::size_t event) const
{
    const State* state = states_[event].get();
    if (state && state->series)
        return state->series->latestEnd();
    return state && state->occurrence ? state->occurrence->second : index_.events[event].latestEnd;
}

// Replaces any earlier pair for the event. It has no effect on the bounds while the event has a
// series.
void CalendarFile::rememberOccurrence(std::size_t event, std::int64_t start, std::int64_t end)
{
    stateOf(event).occurrence = std::make_pair(start, end);
}

void CalendarFile::forgetOccurrences()
{
    for (const std::unique_ptr<State>& state : states_)
        if (state)
            state->occurrence.reset();
}

// Definitions stay, so series() can build again with other times without reading the file. The
// occurrences have to go as well, or the bounds would fall back on values from before.
void CalendarFile::dropSeries()
{
    for (const std::unique_ptr<State>& state : states_)
        if (state)
            state->series.reset();
    forgetOccurrences();
}

}  // namespace eventkit_detail

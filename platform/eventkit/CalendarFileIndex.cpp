/*
 * Goes once through the text of an iCalendar file and notes where its events and time zones lie,
 * without building full components. The scanner takes one content line at a time, keeps a stack of
 * the open components and gathers the few properties of the open event that matter. At the event's
 * END these become rough time bounds, and the event joins the index with its UID in a shared pool.
 * The bounds err on the wide side: a bound that cannot be told stays as EventComponent sets it.
 * What is passed over as an event is told in the index's list of problems.
 */
#include <eventkit/private/CalendarFileIndex.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include <fmt/format.h>

#include <eventkit/private/CivilTime.h>
#include <eventkit/private/ComponentNesting.h>
#include <eventkit/private/ContentLineReader.h>

namespace eventkit_detail {

namespace {

constexpr std::int64_t kDay = 86400;
// Room left for a zone the scan does not look up: no zone lies further
// than this from UTC (zones that claim to are refused when read).
constexpr std::int64_t kZoneSlack = 2 * kDay;
// Nesting deeper than this is not iCalendar.
constexpr std::size_t kMaximumDepth = 32;

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view candidate) { return equalsIgnoringCase(name, candidate); });
}

// A content line kept while its component is open: a view into the file,
// or its own unfolded copy when it was folded.
class PendingLine {
public:
    PendingLine(std::string_view text, bool folded)
    {
        // The copy lives on the heap so that its characters stay put when the PendingLine is
        // moved, as when the vector of rules grows. With a plain string member a short text would
        // move along with the object and leave view_ pointing at the old place.
        if (folded)
            owned_ = std::make_unique<std::string>(text);
        view_ = folded ? std::string_view(*owned_) : text;
    }
    std::string_view text() const { return view_; }

private:
    std::unique_ptr<std::string> owned_;
    std::string_view view_;
};

// The properties of an open VEVENT that the bounds are made from.
struct PendingEvent {
    EventComponent component;
    std::string uid;
    std::size_t depth = 0;  // its place on the component stack
    std::optional<PendingLine> start, end, duration, recurrenceId;
    // An event may carry several RRULE lines; computeBounds takes the latest reach among them.
    std::vector<PendingLine> rules;
};

struct PendingZone {
    TimeZoneComponent component;
    std::size_t depth = 0;
};

std::optional<RoughTime> roughTimeOfLine(const std::optional<PendingLine>& pending)
{
    // A missing line and an unreadable value both give nothing, so a caller that must tell them
    // apart tests `pending` itself, as computeBounds does for the end.
    if (!pending)
        return std::nullopt;
    const ContentLineParts parts = splitContentLine(pending->text());
    std::optional<RoughTime> time = readRoughTime(trimmed(parts.value));
    if (time) {
        // A VALUE=DATE parameter makes the time a date even when the value is written with a time
        // of day; `seconds` is left as read.
        const std::optional<std::string> type = parameterValue(parts.parameters, "VALUE");
        if (type && equalsIgnoringCase(*type, "DATE"))
            time->isDate = true;
    }
    return time;
}

// The latest start an instance of a rule can have: its UNTIL, or for a
// COUNT where every period holds an instance, COUNT periods on. None for an
// endless rule and for one the scan cannot tell.
std::optional<std::int64_t> ruleReach(std::string_view rule, const RoughTime& start)
{
    std::string_view frequency;
    std::int64_t interval = 1;
    std::int64_t count = 0;
    bool sparse = false;  // a BY part that may leave periods empty
    bool byDay = false;
    std::optional<RoughTime> until;
    for (const RulePart& part : ruleParts(rule)) {
        const std::string_view key = part.key;
        const std::string_view value = part.value;
        if (key.empty())
            continue;
        // Gives -1 for a character that is no digit and 0 for an empty value. Both are turned away
        // where count and interval are tested below, so a malformed number ends as "cannot tell"
        // and not as a wrong bound.
        const auto number = [&] {
            std::int64_t result = 0;
            for (char c : value) {
                if (c < '0' || c > '9' || result > 1'000'000'000)
                    return std::int64_t{-1};
                result = result * 10 + (c - '0');
            }
            return result;
        };
        if (equalsIgnoringCase(key, "FREQ"))
            frequency = value;
        else if (equalsIgnoringCase(key, "INTERVAL"))
            interval = number();
        else if (equalsIgnoringCase(key, "COUNT"))
            count = number();
        else if (equalsIgnoringCase(key, "UNTIL"))
            until = readRoughTime(value);
        else if (equalsIgnoringCase(key, "BYDAY"))
            byDay = true;
        else if (!equalsIgnoringCase(key, "WKST"))
            sparse = true;
    }
    // UNTIL limits the rule whatever its BY parts are, so it is taken before they are looked at. A
    // date covers its whole day: UNTIL=20240110 reaches to the start of the 11th. An unreadable
    // UNTIL leaves the matter to COUNT.
    if (until)
        return until->seconds + (until->isDate ? kDay : 0);
    // A rule with neither UNTIL nor COUNT leaves count at 0 and ends here as endless.
    if (count <= 0 || interval <= 0 || count * interval > 1'000'000 || sparse)
        return std::nullopt;
    // The day the series starts on decides whether each month or year has such a day.
    const CivilDateTime first = civilFromSecondsAsIfUtc(start.seconds);
    // The longest time from one instance to the next at an interval of 1. A month is taken as 31
    // days and a year as 366. A 29 February can be eight years from the next one, across a century
    // year that is no leap year. With a larger interval the late days of a month and 29 February
    // may miss several periods in a row, so those rules are not told.
    std::int64_t period;
    if (equalsIgnoringCase(frequency, "SECONDLY"))
        period = 1;
    else if (equalsIgnoringCase(frequency, "MINUTELY"))
        period = 60;
    else if (equalsIgnoringCase(frequency, "HOURLY"))
        period = 3600;
    else if (equalsIgnoringCase(frequency, "DAILY"))
        period = kDay;
    else if (equalsIgnoringCase(frequency, "WEEKLY"))
        period = 7 * kDay;
    else if (equalsIgnoringCase(frequency, "MONTHLY") && (first.day <= 28 || interval == 1))
        period = (first.day <= 28 ? 31 : 62) * kDay;  // a 31st skips a month at most
    else if (equalsIgnoringCase(frequency, "YEARLY") && (first.month != 2 || first.day != 29 || interval == 1))
        period = (first.month == 2 && first.day == 29 ? 8 * 366 : 366) * kDay;
    else
        return std::nullopt;
    // Only a weekly rule is sure to match in each of its periods by weekday.
    if (byDay && period != 7 * kDay)
        return std::nullopt;
    // One period more than the last instance needs, which leaves room for a weekly rule whose
    // first weekday comes after the start. FREQ=WEEKLY;INTERVAL=2;COUNT=10 gives 10 * 2 * 7 = 140
    // days, while a tenth instance on the weekday of the start comes after 126.
    return start.seconds + count * interval * period;
}

// Sets earliestStart and latestEnd of the component from the lines kept while it was open. Each
// early return leaves the bounds not yet set as they were, so a step that cannot be sure must
// return before it writes.
void computeBounds(PendingEvent& pending)
{
    EventComponent& component = pending.component;
    // An override may lack a DTSTART; the instance it replaces then stands in for its start.
    std::optional<RoughTime> start = roughTimeOfLine(pending.start);
    if (!start)
        start = roughTimeOfLine(pending.recurrenceId);
    if (!start)
        return;
    // Without an end or a duration, a date lasts one day and a time of day lasts no time at all.
    std::int64_t length = start->isDate ? kDay : 0;
    // Exact means that the clock times read are UTC, for the end as well as the start. A DURATION
    // needs no zone of its own.
    bool exact = start->isUtc;
    if (pending.end) {
        const std::optional<RoughTime> end = roughTimeOfLine(pending.end);
        if (!end)
            return;  // libical may read what the scan cannot
        length = end->seconds - start->seconds;
        exact = exact && end->isUtc;
    } else if (pending.duration) {
        const std::optional<std::int64_t> duration =
            readRoughDuration(trimmed(splitContentLine(pending.duration->text()).value));
        if (!duration)
            return;
        length = *duration;
    }
    // An end before the start counts by its distance, so that the bounds still span it: an end one
    // hour early gives a length of 3600. A date never lasts less than a day, even when DTEND names
    // the same day as DTSTART.
    length = std::max<std::int64_t>(length < 0 ? -length : length, start->isDate ? kDay : 0);
    const std::int64_t slack = exact ? 0 : kZoneSlack;
    // The dates of an RDATE are not read and may lie before the start as well as after it, so
    // neither bound can be given.
    if (component.hasRecurrenceDates)
        return;
    // An override without an end lasts as long as its series: the scan cannot tell.
    if (component.hasRecurrenceId && !pending.end && !pending.duration) {
        component.earliestStart = start->seconds - slack;
        return;
    }
    // A start at 10:00 on 5 January in some zone, with DURATION:PT1H, gives 10:00 on the 3rd and,
    // without a rule, 11:00 on the 7th. The same event in UTC gives 10:00 and 11:00 on the 5th.
    component.earliestStart = start->seconds - slack;
    if (!component.hasRecurrenceRule) {
        component.latestEnd = start->seconds + length + slack;
        return;
    }
    // One rule without a known reach leaves latestEnd unset, however early the others stop.
    std::int64_t latest = kUnboundedPast;
    for (const PendingLine& line : pending.rules) {
        const std::optional<std::int64_t> reach = ruleReach(trimmed(splitContentLine(line.text()).value), *start);
        if (!reach)
            return;
        latest = std::max(latest, *reach);
    }
    // UNTIL may lie before the start, yet the first instance still counts, hence the maximum. The
    // slack is added even for a start in UTC, since ruleReach does not say whether the UNTIL it
    // read was UTC.
    component.latestEnd = std::max(latest, start->seconds) + length + kZoneSlack;
}

std::string describe(std::uint32_t lineNumber, const std::string& uid)
{
    if (uid.empty())
        return fmt::format("the VEVENT on line {}", lineNumber);
    // The UID comes from the file and may be of any length; the message takes its first 200 bytes
    // at most.
    return fmt::format("the VEVENT on line {} (UID {})", lineNumber, uid.substr(0, 200));
}

std::string describe(const PendingEvent& event)
{
    return describe(event.component.lineNumber, event.uid);
}

// A VEVENT inside another component (no calendar's event), passed over: said
// once its UID is known, at its END or where it is cut off.
struct NestedEvent {
    std::size_t depth = 0;
    std::uint32_t lineNumber = 0;
    std::string parent;
    std::string uid;
};

}  // namespace

// Adding to a list that only refers to kept records first copies them into the list's own storage.
// The copy comes before the keeper is let go, because the records may vanish with it.
void EventList::push_back(const EventComponent& event)
{
    if (keeper_) {
        owned_.assign(kept_.begin(), kept_.end());
        kept_ = {};
        keeper_.reset();
    }
    owned_.push_back(event);
}

// From here on the list refers to records it does not own, so `events` must lie in memory that
// `keeper` holds.
void EventList::keep(std::span<const EventComponent> events, std::shared_ptr<const void> keeper)
{
    owned_ = {};
    kept_ = events;
    keeper_ = std::move(keeper);
}

void UidPool::append(std::string_view uid)
{
    // As in EventList, the kept bytes are copied before the keeper goes. They keep their order, so
    // the offsets that events already hold remain right.
    if (keeper_) {
        owned_.assign(kept_);
        kept_ = {};
        keeper_.reset();
    }
    owned_.append(uid);
}

void UidPool::keep(std::string_view bytes, std::shared_ptr<const void> keeper)
{
    owned_ = {};
    kept_ = bytes;
    keeper_ = std::move(keeper);
}

void CalendarFileIndex::addEvent(EventComponent event, std::string_view uid)
{
    // The offset is the size of the pool before the UID goes in, so it must be taken ahead of the
    // append: a pool of 10 bytes and a UID of 4 give offset 10 and length 4.
    event.uidOffset = static_cast<std::uint32_t>(uids.size());
    event.uidLength = static_cast<std::uint32_t>(uid.size());
    uids.append(uid);
    events.push_back(event);
}

namespace {

// Serves one scan: run() moves the index out at its end. The bytes must stay in place meanwhile,
// since pending lines may be views into them. Depths count from 1, so a component's depth is the
// size of the stack once it is open.
class Scanner {
public:
    Scanner(std::string_view bytes, CalendarFileIndex::Extent extent) : reader_(bytes), extent_(extent) {}

    CalendarFileIndex run()
    {
        ContentLine line;
        while (reader_.next(line)) {
            const std::string_view name = reader_.name(line);
            if (equalsIgnoringCase(name, "BEGIN")) {
                if (!begin(line))
                    break;
            } else if (equalsIgnoringCase(name, "END")) {
                end(line);
            } else {
                property(name, line);
            }
        }
        // Without its END the event has no end offset and cannot be indexed. A zone cut off in the
        // same way is dropped without a word.
        if (event_)
            dropEvent("is not closed: the file ends inside it");
        sayNested();
        zone_.reset();
        return std::move(index_);
    }

private:
    std::string componentName(const ContentLine& line)
    {
        return ComponentNesting::nameOf(splitContentLine(reader_.unfolded(line)).value);
    }

    // Events and zones count directly inside a VCALENDAR, and also in a file where nothing
    // encloses them.
    bool topLevel() const { return nesting_.empty() || (nesting_.depth() == 1 && nesting_.outermost() == "VCALENDAR"); }

    void dropEvent(std::string_view why)
    {
        // The message is made from the pending event, so it comes before the reset. An event must
        // be open when this is called.
        index_.problems.push_back(fmt::format("{} {}; passed over", describe(*event_), why));
        event_.reset();
    }

    void sayNested()
    {
        if (nested_)
            index_.problems.push_back(fmt::format("{} lies inside a {}; passed over",
                                                  describe(nested_->lineNumber, nested_->uid), nested_->parent));
        nested_.reset();
    }

    // Closes what an unclosed component left open, down to `depth` entries.
    void unwindTo(std::size_t depth)
    {
        // Goes by depth, so unwindTo(0) closes all and unwindTo(1) leaves the outermost component
        // open. An event that ended properly has been reset by end() before this runs and is not
        // reported.
        if (nested_ && nested_->depth > depth)
            sayNested();
        if (event_ && event_->depth > depth)
            dropEvent("is not closed");
        if (zone_ && zone_->depth > depth)
            zone_.reset();
        nesting_.closeTo(depth);
    }

    // Returns false only to stop the scan, when just the header is wanted and the first entry is
    // reached. A VTIMEZONE is no such entry, so header properties that follow a zone are still
    // found, while those after the first event are not.
    bool begin(const ContentLine& line)
    {
        const std::string name = componentName(line);
        const bool entry = name == "VEVENT" || name == "VTODO" || name == "VJOURNAL" || name == "VFREEBUSY";
        if (extent_ == CalendarFileIndex::Extent::HeaderOnly && entry)
            return false;
        if (name == "VCALENDAR") {
            // A calendar inside a calendar: the one before was cut off.
            unwindTo(0);
        } else if (entry || name == "VTIMEZONE") {
            // An entry inside an entry: the open one lacks its END.
            if (const std::size_t open =
                    nesting_.outermostOf({"VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY", "VTIMEZONE"}))
                unwindTo(open - 1);
        }
        // Components past the limit are counted and not put on the stack, and end() takes as many
        // ENDs off that count. With 32 open, two more BEGINs and their ENDs bring overflow_ to 2
        // and back to 0.
        if (nesting_.depth() >= kMaximumDepth) {
            if (event_)
                dropEvent("is nested too deeply");
            if (name == "VEVENT")
                index_.problems.push_back(
                    fmt::format("the VEVENT on line {} is nested too deeply; passed over", line.lineNumber));
            ++overflow_;
            return true;
        }
        // Must be asked before the component is opened, which changes the answer. For the same
        // reason the nested event takes its depth as one more than the present one: in a
        // VCALENDAR, inside some other component, it gets depth 3.
        const bool top = topLevel();
        if (!top && name == "VEVENT" && !nested_)
            nested_ = NestedEvent{nesting_.depth() + 1,
                                  static_cast<std::uint32_t>(line.lineNumber),
                                  nesting_.innermost().substr(0, 40),
                                  {}};
        nesting_.open(name);
        if (top && name == "VEVENT") {
            event_.emplace();
            event_->depth = nesting_.depth();
            event_->component.begin = static_cast<std::uint32_t>(line.begin);
            event_->component.lineNumber = static_cast<std::uint32_t>(line.lineNumber);
        } else if (top && name == "VTIMEZONE") {
            zone_.emplace();
            zone_->depth = nesting_.depth();
            zone_->component.begin = static_cast<std::uint32_t>(line.begin);
        }
        return true;
    }

    void end(const ContentLine& line)
    {
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        const std::string name = componentName(line);
        // The depth is that of the component closed, or 0 when there was none to close. An END may
        // close a component of another name, which is told as a problem but still ends it.
        const ComponentNesting::Closed closed = nesting_.close(name);
        const std::size_t depth = closed.depth;
        if (depth == 0)
            return;  // an END without its BEGIN
        if (!closed.misnamed.empty())
            index_.problems.push_back(fmt::format("line {}: END:{} closes the open {}", line.lineNumber,
                                                  name.substr(0, 40), closed.misnamed.substr(0, 40)));
        if (nested_ && nested_->depth == depth) {
            sayNested();
        } else if (event_ && event_->depth == depth) {
            // The bounds are computed before addEvent, which takes the component as it is then. As
            // one entry cannot stay open inside another, events enter the index in file order.
            event_->component.end = static_cast<std::uint32_t>(line.end);
            computeBounds(*event_);
            index_.addEvent(event_->component, event_->uid);
            event_.reset();
        } else if (zone_ && zone_->depth == depth) {
            zone_->component.end = static_cast<std::uint32_t>(line.end);
            // A zone without a TZID is left out, with no problem noted.
            if (!zone_->component.tzid.empty())
                index_.timeZones.push_back(std::move(zone_->component));
            zone_.reset();
        }
        // Closes whatever was still open inside the component. An END:VCALENDAR that meets an open
        // event comes here with depth 1, and unwindTo(0) reports that event as not closed.
        unwindTo(depth - 1);
    }

    void property(std::string_view name, const ContentLine& line)
    {
        // The depths must be equal: a VALARM inside an event lies one level deeper, so its own
        // DURATION or UID does not replace the event's. Likewise the parts within a VTIMEZONE
        // cannot change its TZID.
        if (nested_ && nesting_.depth() == nested_->depth && equalsIgnoringCase(name, "UID"))
            nested_->uid = std::string(trimmed(splitContentLine(reader_.unfolded(line)).value));
        if (event_ && nesting_.depth() == event_->depth) {
            eventProperty(name, line);
        } else if (zone_ && nesting_.depth() == zone_->depth) {
            if (equalsIgnoringCase(name, "TZID"))
                zone_->component.tzid = std::string(trimmed(splitContentLine(reader_.unfolded(line)).value));
        } else if (!event_ && !zone_ && nesting_.depth() == 1 && nesting_.outermost() == "VCALENDAR") {
            headerProperty(name, line);
        }
    }

    void eventProperty(std::string_view name, const ContentLine& line)
    {
        // Sorted out by name first, so that a long DESCRIPTION, say, is not unfolded for nothing.
        if (!isOneOf(name, {"UID", "DTSTART", "DTEND", "DURATION", "RRULE", "RDATE", "RECURRENCE-ID"}))
            return;
        const std::string_view text = reader_.unfolded(line);
        const bool folded = line.physicalLines > 1;
        EventComponent& component = event_->component;
        if (equalsIgnoringCase(name, "UID")) {
            event_->uid = std::string(trimmed(splitContentLine(text).value));
        } else if (equalsIgnoringCase(name, "DTSTART")) {
            // The first DTSTART counts; of a repeated DTEND, DURATION, UID or RECURRENCE-ID the
            // last one does.
            if (!event_->start)
                event_->start.emplace(text, folded);
        } else if (equalsIgnoringCase(name, "DTEND")) {
            event_->end.emplace(text, folded);
        } else if (equalsIgnoringCase(name, "DURATION")) {
            event_->duration.emplace(text, folded);
        } else if (equalsIgnoringCase(name, "RRULE")) {
            component.hasRecurrenceRule = true;
            event_->rules.emplace_back(text, folded);
        } else if (equalsIgnoringCase(name, "RDATE")) {
            // The presence of an RDATE is all that is noted; it makes computeBounds leave both
            // bounds open.
            component.hasRecurrenceDates = true;
        } else if (equalsIgnoringCase(name, "RECURRENCE-ID")) {
            component.hasRecurrenceId = true;
            event_->recurrenceId.emplace(text, folded);
        }
    }

    void headerProperty(std::string_view name, const ContentLine& line)
    {
        // Only the name is unescaped; the colours are kept as written. A property that is there
        // but empty gives an empty string, which differs from one that is missing.
        CalendarHeader& header = index_.header;
        if (equalsIgnoringCase(name, "X-WR-CALNAME"))
            header.name = unescapedText(trimmed(splitContentLine(reader_.unfolded(line)).value));
        else if (equalsIgnoringCase(name, "COLOR"))
            header.color = std::string(trimmed(splitContentLine(reader_.unfolded(line)).value));
        else if (equalsIgnoringCase(name, "X-APPLE-CALENDAR-COLOR"))
            header.appleColor = std::string(trimmed(splitContentLine(reader_.unfolded(line)).value));
    }

    ContentLineReader reader_;
    CalendarFileIndex::Extent extent_;
    CalendarFileIndex index_;
    ComponentNesting nesting_;
    // Open components beyond kMaximumDepth, which nesting_ does not hold.
    std::size_t overflow_ = 0;
    std::optional<PendingEvent> event_;
    std::optional<PendingZone> zone_;
    std::optional<NestedEvent> nested_;
};

// Reads exactly `count` digits, with no sign or blank allowed. `value` may hold a part of the
// number when this returns false.
bool readDigits(std::string_view text, std::size_t position, std::size_t count, int& value)
{
    if (position + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = position; i < position + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

CalendarFileIndex CalendarFileIndex::scan(std::string_view bytes, Extent extent)
{
    return Scanner(bytes, extent).run();
}

// Takes three forms by length: 8 characters for a date, 15 for a time such as 20240105T100000, and
// 16 with a closing Z for UTC. A time without Z is turned into seconds as if it were UTC, and the
// caller allows for the zone.
std::optional<RoughTime> readRoughTime(std::string_view value)
{
    CivilDateTime time;
    RoughTime result;
    if (!readDigits(value, 0, 4, time.year) || !readDigits(value, 4, 2, time.month) ||
        !readDigits(value, 6, 2, time.day))
        return std::nullopt;
    if (value.size() == 8) {
        result.isDate = true;
    } else {
        if (value.size() < 15 || (value[8] != 'T' && value[8] != 't') || !readDigits(value, 9, 2, time.hour) ||
            !readDigits(value, 11, 2, time.minute) || !readDigits(value, 13, 2, time.second))
            return std::nullopt;
        if (value.size() == 16 && (value[15] == 'Z' || value[15] == 'z'))
            result.isUtc = true;
        else if (value.size() != 15)
            return std::nullopt;
        // A leap second, written as 60, would not fit a civil time, so it counts as 59.
        time.second = std::min(time.second, 59);
    }
    if (!isValid(time))
        return std::nullopt;
    result.seconds = secondsAsIfUtc(time);
    return result;
}

// Gives signed seconds: -P1DT2H30M is -(86400 + 7200 + 1800) = -95400. Weeks and days must stand
// before the T, hours, minutes and seconds after it, so an M before the T, which would mean
// months, is refused.
std::optional<std::int64_t> readRoughDuration(std::string_view value)
{
    std::size_t position = 0;
    bool negative = false;
    if (position < value.size() && (value[position] == '+' || value[position] == '-'))
        negative = value[position++] == '-';
    if (position >= value.size() || (value[position] != 'P' && value[position] != 'p'))
        return std::nullopt;
    ++position;
    std::int64_t total = 0;
    bool any = false;
    bool inTime = false;
    while (position < value.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(value[position])));
        if (c == 'T') {
            inTime = true;
            ++position;
            continue;
        }
        std::int64_t number = 0;
        std::size_t digits = 0;
        while (position < value.size() && value[position] >= '0' && value[position] <= '9') {
            // Nine digits keep the product well within 64 bits: 999,999,999 weeks are about
            // 6.05e14 seconds.
            if (++digits > 9)
                return std::nullopt;
            number = number * 10 + (value[position++] - '0');
        }
        if (digits == 0 || position >= value.size())
            return std::nullopt;
        const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(value[position++])));
        std::int64_t scale = 0;
        if (!inTime && unit == 'W')
            scale = 7 * kDay;
        else if (!inTime && unit == 'D')
            scale = kDay;
        else if (inTime && unit == 'H')
            scale = 3600;
        else if (inTime && unit == 'M')
            scale = 60;
        else if (inTime && unit == 'S')
            scale = 1;
        else
            return std::nullopt;
        total += number * scale;
        any = true;
    }
    // A bare P or PT names no length and is refused, which differs from PT0S, a duration of zero.
    if (!any)
        return std::nullopt;
    return negative ? -total : total;
}

std::string unescapedText(std::string_view value)
{
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The escaped character is consumed together with its backslash, so an escaped backslash
        // followed by n gives a backslash and an n, not a line break. A lone backslash at the very
        // end is kept.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            result += (next == 'n' || next == 'N') ? '\n' : next;
        } else {
            result += value[i];
        }
    }
    return result;
}

}  // namespace eventkit_detail

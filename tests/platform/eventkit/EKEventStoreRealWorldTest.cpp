// The store against python3-recurring-ical-events over the real-world
// calendars in ../shared/testdata/realworld: every file is read without a
// crash, every event passed over is named in the log, and each file's
// occurrences in the year after its first event are the peer's but for the
// differences judged below, so that a new difference fails.

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include <foundation/NSLog.h>

#include "StoreFixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRealWorld = fs::path(DAYVANE_TESTDATA_DIR) / "realworld";
const fs::path kReference = fs::path(DAYVANE_SOURCE_DIR) / "tests/platform/eventkit/reference_occurrences.py";
// The system's own interpreter: the Debian package is installed for it.
constexpr std::string_view kPython = "/usr/bin/python3";

constexpr std::int64_t kDay = 86400;
// Counted from windowStart's result, which is already a day early: a first event on 2024-06-03
// gives a window from 2024-06-02 to 2025-06-03, both at midnight UTC.
constexpr std::int64_t kWindow = 366 * kDay;
// Negative, so it cannot be mistaken for a count; a peer that reads the file and finds nothing
// gives 0.
constexpr long kPeerFails = -1;

// Where the peer and the store differ and why, judged file by file: the
// peer's count (kPeerFails where it cannot read the file) and the store's.
struct JudgedDifference {
    // Must be spelled exactly as Sample::name, the path relative to realworld/, since the test
    // looks entries up by it.
    std::string_view file;  // under realworld/
    long theirs;
    long ours;
    std::string_view fault;  // "peer" or "file"
    std::string_view rule;  // what RFC 5545 says (its sections), and what the store makes of it
};

// Counts are those inside the file's window, so a change to kWindow or windowStart can change
// them. An entry with equal counts, such as 2 and 2, stands for occurrences that differ in their
// times or their all-day flag. An entry whose file no longer differs fails the test and has to be
// removed.
constexpr JudgedDifference kJudged[] = {
    {"ical.js/google_birthday.ics", kPeerFails, 1, "peer",
     "RDATE:20131210Z is no DATE-TIME (3.3.5): that value is left out alone, the event stands"},
    {"ical.js/multiple_rrules.ics", kPeerFails, 36, "peer",
     "several RRULEs make one set, their union (3.8.5.3; RFC 2445 allowed more than one)"},
    {"ical.js/rdate_exdate.ics", 4, 3, "peer", "an EXDATE;VALUE=DATE takes out that day's instance (3.8.5.1)"},
    {"ical.js/recur_instances.ics", kPeerFails, 13, "peer", "RDATE;VALUE=PERIOD beside date-time RDATEs (3.8.5.2)"},
    {"khal/event_dt_mixed_awareness.ics", 2, 2, "peer",
     "a floating time is the device's local time, a time ending in Z is UTC whatever TZID it has (3.3.5)"},
    {"khal/event_dt_multi_recuid_no_master.ics", 2, 105, "file",
     "overrides whose master is gone: each keeps its own RRULE as a series, as a split series is written (3.8.4.4 "
     "gives an override no recurrence)"},
    {"khal/event_dt_multi_uid.ics", 3, 2, "peer",
     "one UID without RECURRENCE-ID is one event: of equal versions the later stands (3.8.4.7)"},
    {"khal/event_rrule_recuid_cancelled.ics", 6, 5, "peer", "a cancelled override takes its occurrence out (3.8.1.11)"},
    {"khal/invalid_tzoffset.ics", kPeerFails, 1, "file",
     "a VTIMEZONE offset of +53:28 (3.3.14) passes the definition over; its TZID is read from the database"},
    {"khal/non_dst_error.ics", kPeerFails, 2, "peer",
     "an alarm's TRIGGER of PT-2H is no duration (3.3.6); alarms do not touch the event"},
    {"khal/tz_windows_format.ics", 1, 1, "peer", "the file's own VTIMEZONE defines its TZID (3.2.19)"},
    {"python-recurring-ical-events/alarm_absolute_edited.ics", 2, 1, "peer",
     "one UID without RECURRENCE-ID is one event: the higher SEQUENCE stands (3.8.7.4)"},
    {"python-recurring-ical-events/bad_rrule_missing_until_event.ics", kPeerFails, 1, "file",
     "an RRULE that cannot be read (UNTL) costs the repetitions, not the event (3.3.10)"},
    {"python-recurring-ical-events/end_before_start_event.ics", kPeerFails, 1, "file",
     "DTEND before DTSTART (3.8.2.2): listed at its DTSTART"},
    {"python-recurring-ical-events/issue42.ics", 1154, 1155, "peer",
     "the file's own VTIMEZONE Europe/lisbon (3.2.19); UNTIL is inclusive (3.3.10)"},
    {"python-recurring-ical-events/issue_107_omitting_last_event.ics", 22, 23, "peer", "UNTIL is inclusive (3.3.10)"},
    {"python-recurring-ical-events/issue_113_period_in_rdate.ics", kPeerFails, 9, "peer",
     "RDATE;VALUE=PERIOD (3.8.5.2)"},
    {"python-recurring-ical-events/issue_113_period_rdate_duration.ics", kPeerFails, 2, "peer",
     "RDATE;VALUE=PERIOD with a duration (3.8.5.2)"},
    {"python-recurring-ical-events/issue_132_swapped_start_and_end.ics", kPeerFails, 1, "file",
     "DTEND before DTSTART (3.8.2.2): listed at its DTSTART"},
    {"python-recurring-ical-events/issue_148_edge_case_1.ics", 3, 2, "peer",
     "versions of one event: the highest SEQUENCE stands (3.8.7.4), and an older override of an occurrence it excludes "
     "is gone"},
    {"python-recurring-ical-events/issue_148_exdate_and_rdate_updated.ics", 5, 3, "peer",
     "versions of one event: the highest SEQUENCE stands with its own EXDATE and RDATE (3.8.7.4)"},
    {"python-recurring-ical-events/issue_148_ignored_exdate.ics", 3, 2, "peer",
     "versions of one event: the highest SEQUENCE stands with its EXDATE (3.8.7.4)"},
    {"python-recurring-ical-events/issue_163_deleted_modification.ics", 18, 17, "peer",
     "versions of one event: the newer master excludes the occurrence an older override changed (3.8.7.4)"},
    {"python-recurring-ical-events/issue_18_cancel_status.ics", 3, 2, "peer",
     "a cancelled override takes its occurrence out (3.8.1.11)"},
    {"python-recurring-ical-events/issue_201_mixed_datetime_and_date.ics", 1, 1, "file",
     "DTEND of another value type than DTSTART (3.8.2.2): the DATE start makes it all-day, through DTEND's day"},
    {"python-recurring-ical-events/issue_201_test_matrix.ics", 15, 15, "file",
     "DTEND of another value type than DTSTART (3.8.2.2): the DATE start makes it all-day, through DTEND's day"},
    {"python-recurring-ical-events/issue_86_x_wr_timezone_without_time_zone_in_dt.ics", 1, 1, "peer",
     "a floating time is the device's local time (3.3.5); X-WR-TIMEZONE is no standard property"},
    {"python-recurring-ical-events/multiple_rrule.ics", kPeerFails, 21, "peer",
     "several RRULEs make one set, their union (3.8.5.3; RFC 2445 allowed more than one)"},
};

// One occurrence as both sides give it: seconds since 1970 (UTC), an all-day
// end at the start of the day after.
struct Occurrence {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool allDay = false;
    // Compares start, then end, then allDay. Sorting, the equality of whole lists and the set
    // differences all rest on this one order.
    friend auto operator<=>(const Occurrence&, const Occurrence&) = default;
};

std::string describeOccurrence(const Occurrence& occurrence)
{
    const auto text = [](std::int64_t seconds) {
        return utcLine(NSDate::dateWithTimeIntervalSince1970(static_cast<double>(seconds)));
    };
    return fmt::format("{}..{}{}", text(occurrence.start), text(occurrence.end), occurrence.allDay ? " all-day" : "");
}

// From the day before the earliest DTSTART of the file's events, a year and
// a day: where most of each file's occurrences fall.
std::optional<std::int64_t> windowStart(const std::string& content)
{
    // Stays empty when no event has a DTSTART that can be read; such a file is opened but not
    // compared.
    std::optional<std::int64_t> earliest;
    std::istringstream lines(content);
    bool inEvent = false;
    for (std::string line; std::getline(lines, line);) {
        // Only lines inside a VEVENT count: the DTSTART of a VTIMEZONE rule often lies decades
        // back and would drag the window away from the events.
        if (line.starts_with("BEGIN:VEVENT") || line.starts_with("END:VEVENT"))
            inEvent = line.starts_with("BEGIN");
        if (!inEvent || !line.starts_with("DTSTART"))
            continue;
        // The last colon, because parameters stand before the value and a quoted one may hold a
        // colon itself. DTSTART;TZID=Europe/Berlin:20240603T100000 gives 20240603.
        const std::size_t colon = line.rfind(':');
        // Eight characters have to follow the colon: with the colon at index 7, the line needs at
        // least 16. A carriage return left by getline does no harm, since only these eight are
        // taken.
        if (colon == std::string::npos || line.size() < colon + 9)
            continue;
        const std::string digits = line.substr(colon + 1, 8);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Time of day and zone are dropped here, so the date counts as midnight UTC.
        const std::int64_t start = static_cast<std::int64_t>(
            utcDate(fmt::format("{}-{}-{} 00:00:00", digits.substr(0, 4), digits.substr(4, 2), digits.substr(6, 2)))
                .timeIntervalSince1970());
        earliest = std::min(earliest.value_or(start), start);
    }
    // A zone ahead of UTC can put the event before that midnight: 00:30 on 3 June at +02:00 is
    // 22:30 UTC on 2 June. A day's margin keeps it in the window.
    if (earliest)
        *earliest -= kDay;
    return earliest;
}

struct Sample {
    std::string name;  // under realworld/
    fs::path path;
    // Start of the window in seconds since 1970; without it neither side is asked for occurrences.
    std::optional<std::int64_t> from;
    std::vector<Occurrence> ours;
    // An empty list is a valid answer and differs from none.
    std::optional<std::vector<Occurrence>> theirs;  // none: the peer fails
    std::string peerFailure;
};

std::vector<Occurrence> storeOccurrences(const Sample& sample, std::vector<std::string>& log)
{
    // Created before the store is opened, so that what is logged while the file is read is caught
    // as well.
    LogCapture capture;
    StoreFixture device;
    device.write(sample.path.filename().string(), readWholeFile(sample.path));
    auto store = device.open();
    std::vector<Occurrence> found;
    // The store has been opened by now even for a file without a window, so reading it is still
    // put to the test.
    if (sample.from) {
        const NSDate from = NSDate::dateWithTimeIntervalSince1970(static_cast<double>(*sample.from));
        const NSDate to = NSDate::dateWithTimeIntervalSince1970(static_cast<double>(*sample.from + kWindow));
        for (const auto& event : eventsOf(*store, from, to)) {
            Occurrence occurrence{static_cast<std::int64_t>(event->startDate().timeIntervalSince1970()),
                                  static_cast<std::int64_t>(event->endDate().timeIntervalSince1970()),
                                  event->isAllDay()};
            // The store ends an all-day event on the last second of its day, 23:59:59; one more
            // second gives the midnight that Occurrence asks for.
            if (occurrence.allDay)
                ++occurrence.end;
            found.push_back(occurrence);
        }
    }
    // The caller compares whole lists with == and passes them to set_difference, which needs
    // sorted input.
    std::sort(found.begin(), found.end());
    // Taken after the query, so it also holds what was logged while occurrences were worked out.
    log = capture.lines();
    return found;
}

bool peerAvailable()
{
    // The import alone decides: a missing interpreter and a missing module both give a non-zero
    // status, and the test is skipped.
    const std::string command = fmt::format("{} -c 'import recurring_ical_events' 2>/dev/null", kPython);
    return std::system(command.c_str()) == 0;
}

// Runs the peer once over every sample with a window.
void readPeer(std::vector<Sample>& samples, const TemporaryDirectory& folder)
{
    // One line per file: path, start and end of the window, separated by tabs. The answer has a
    // heading line for a file, with its path, "ok" or another word, and a message, then one line
    // per occurrence with start, end and "1" for all-day.
    std::string input;
    for (const Sample& sample : samples)
        if (sample.from)
            input += fmt::format("{}\t{}\t{}\n", sample.path.string(), *sample.from, *sample.from + kWindow);
    const fs::path inputPath = folder.write("windows.txt", input);
    // Input comes from a file because a pipe opened with "r" carries only the output. Errors are
    // merged into that output, so a failed run can show them.
    const std::string command = fmt::format("{} {} < {} 2>&1", kPython, kReference.string(), inputPath.string());
    FILE* pipe = popen(command.c_str(), "r");
    // The ASSERT macros return from the function they stand in, which is why this one returns void
    // and fills the samples in place.
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[65536];
    // Read to the end before pclose, or a script with more output than the pipe holds could not
    // finish writing.
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, read);
    ASSERT_EQ(pclose(pipe), 0) << output;

    // Holds pointers into the vector, so samples must not grow or be reordered while the answer is
    // read.
    std::map<std::string, Sample*> byPath;
    for (Sample& sample : samples)
        byPath[sample.path.string()] = &sample;
    std::istringstream lines(output);
    Sample* current = nullptr;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        // A last field that is empty yields no field here: "a", tab, "b", tab gives two. The third
        // column must therefore never be empty, not even after "ok".
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 3u) << line;
        // A first field that is a known path starts a new file; anything else is taken as an
        // occurrence of the current one.
        if (const auto found = byPath.find(fields[0]); found != byPath.end()) {
            current = found->second;
            if (fields[1] == "ok")
                current->theirs.emplace();
            else
                current->peerFailure = fields[2];
            continue;
        }
        // An occurrence before the first heading, or after one that reported a failure, belongs to
        // no list and ends the reading.
        ASSERT_TRUE(current && current->theirs) << line;
        Occurrence occurrence{std::stoll(fields[0]), std::stoll(fields[1]), fields[2] == "1"};
        // A date without an end lasts its day (RFC 5545, 3.6.1); the peer gives it none.
        if (occurrence.allDay && occurrence.end == occurrence.start)
            occurrence.end += kDay;
        current->theirs->push_back(occurrence);
    }
    for (Sample& sample : samples)
        if (sample.theirs)
            std::sort(sample.theirs->begin(), sample.theirs->end());
}

// Both lists must be sorted. Repeats count: an occurrence the store has twice and the peer once is
// listed once under the store.
std::string differences(const std::vector<Occurrence>& ours, const std::vector<Occurrence>& theirs)
{
    std::vector<Occurrence> onlyOurs, onlyTheirs;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(onlyOurs));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(onlyTheirs));
    std::string text;
    for (const auto& [label, list] :
         {std::pair{"only the store", &onlyOurs}, std::pair{"only the peer", &onlyTheirs}}) {
        // At most five per side are written out; with eight, five lines are followed by "3 more".
        for (std::size_t i = 0; i < list->size() && i < 5; ++i)
            text += fmt::format("\n  {}: {}", label, describeOccurrence((*list)[i]));
        if (list->size() > 5)
            text += fmt::format("\n  {}: {} more", label, list->size() - 5);
    }
    return text;
}

TEST(EKEventStoreRealWorldTest, OccurrencesAgreeWithThePeerButForTheJudgedDifferences)
{
    if (!fs::is_directory(kRealWorld))
        GTEST_SKIP() << "no real-world calendars at " << kRealWorld;
    if (!peerAvailable())
        GTEST_SKIP() << "python3-recurring-ical-events is not installed (scripts/setup.sh installs it)";
    std::vector<Sample> samples;
    for (const auto& entry : fs::recursive_directory_iterator(kRealWorld)) {
        if (entry.path().extension() != ".ics")
            continue;
        Sample& sample = samples.emplace_back();
        sample.path = entry.path();
        sample.name = fs::relative(entry.path(), kRealWorld).string();
        // Set before readPeer runs, which sends only the files that have a window.
        sample.from = windowStart(readWholeFile(entry.path()));
    }
    // Directory iteration has no fixed order; sorting by name keeps reports the same from run to
    // run.
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.name < b.name; });
    // Keeps a folder that is nearly empty from passing with hardly anything compared.
    ASSERT_GT(samples.size(), 100u);

    TemporaryDirectory folder;
    readPeer(samples, folder);

    const std::regex namedEvent(R"(the VEVENT on line \d+)");
    std::size_t compared = 0, equalFiles = 0, equal = 0;
    std::map<std::string_view, const JudgedDifference*> judged;
    for (const JudgedDifference& difference : kJudged)
        judged[difference.file] = &difference;
    for (Sample& sample : samples) {
        SCOPED_TRACE(sample.name);
        std::vector<std::string> log;
        // Run for every file, with or without a window, because the log check below applies to all
        // of them.
        sample.ours = storeOccurrences(sample, log);
        // Every event passed over is said, naming its line.
        for (const std::string& line : log) {
            const bool passedOver =
                line.find("passed over") != std::string::npos && line.find("VEVENT") != std::string::npos;
            EXPECT_TRUE(!passedOver || std::regex_search(line, namedEvent)) << line;
        }
        if (!sample.from)
            continue;
        const long theirs = sample.theirs ? static_cast<long>(sample.theirs->size()) : kPeerFails;
        const long ours = static_cast<long>(sample.ours.size());
        const auto found = judged.find(sample.name);
        // The lists must match in every start, end and flag, not just in length.
        if (sample.theirs && *sample.theirs == sample.ours) {
            ++compared;
            ++equalFiles;
            equal += sample.ours.size();
            // A judgement that no longer applies fails, so the table cannot keep entries that have
            // become untrue.
            EXPECT_EQ(found, judged.end()) << "judged a difference where there is none";
            continue;
        }
        // Counts files the peer could read, whether or not the two sides agree; its failures are
        // left out of the total.
        if (sample.theirs)
            ++compared;
        if (found == judged.end()) {
            // Does not end the test, so one run reports every new difference. The occurrences are
            // listed only if the peer read the file; otherwise its own message is shown.
            ADD_FAILURE() << fmt::format("{}: the peer {}, the store {}{}", sample.name,
                                         sample.theirs ? fmt::format("{}", theirs) : "fails: " + sample.peerFailure,
                                         ours, sample.theirs ? differences(sample.ours, *sample.theirs) : "");
            for (const std::string& line : log)
                std::printf("    log: %s\n", line.c_str());
            continue;
        }
        // A judged file is held to its two counts, with kPeerFails standing for a peer that must
        // still fail: for google_birthday.ics these are -1 and 1.
        EXPECT_EQ(found->second->theirs, theirs);
        EXPECT_EQ(found->second->ours, ours);
    }
    std::printf("%zu files compared, %zu of them with the same %zu occurrences\n", compared, equalFiles, equal);
}

}  // namespace

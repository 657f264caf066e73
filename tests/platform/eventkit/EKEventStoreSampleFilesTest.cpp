/*
 * Runs sample calendar files through a whole EKEventStore, each as the only file of a device of
 * its own. The occurrences found over forty years become a set of text lines, which the tests
 * count or search. Where the samples are not there, the tests skip.
 */
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <foundation/NSLog.h>

#include "StoreFixture.h"

namespace {

const std::filesystem::path kSamples = std::filesystem::path(DAYVANE_TESTDATA_DIR) / "ics";

// Every occurrence from 1990 to 2030, asked for in spans the store allows.
std::set<std::string> occurrencesFrom1990To2030(EKEventStore& store)
{
    // Neighbouring spans can both return an occurrence that crosses their bound; the set keeps it
    // once. Occurrences described alike also merge, so the counts below are of distinct lines.
    std::set<std::string> lines;
    // Ten spans: 1990 to 1994 and so on, the last from 2026 to 2030.
    for (int year = 1990; year < 2030; year += 4) {
        const auto from = utcDate(fmt::format("{}-01-01 00:00:00", year));
        const auto to = utcDate(fmt::format("{}-01-01 00:00:00", std::min(year + 4, 2030)));
        for (const auto& event : eventsOf(store, from, to))
            lines.insert(describe(*event));
    }
    return lines;
}

// Replaces lines with the sample's occurrences and returns the number of calendars. Device and
// store end with the call, so samples cannot mix.
std::size_t storeOf(const std::filesystem::path& sample, std::set<std::string>& lines)
{
    StoreFixture device;
    device.write(sample.filename().string(), readWholeFile(sample));
    auto store = device.open();
    lines = occurrencesFrom1990To2030(*store);
    return store->calendars().size();
}

TEST(EKEventStoreSampleFilesTest, EverySampleIsReadWithoutFailing)
{
    if (!std::filesystem::is_directory(kSamples))
        GTEST_SKIP() << "no sample calendars at " << kSamples;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSamples)) {
        if (entry.path().extension() != ".ics")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        LogCapture log;
        std::set<std::string> lines;
        EXPECT_EQ(storeOf(entry.path(), lines), 1u);
        // Complaints about a sample are allowed, as long as they come from the store and name a
        // path in the calendars folder.
        for (const std::string& line : log.lines())
            EXPECT_TRUE(line.starts_with("EKEventStore: /User/Library/Calendars/")) << line;
        ++files;
    }
    // An existing folder without .ics files would otherwise pass with nothing tested.
    EXPECT_GT(files, 0u);
}

TEST(EKEventStoreSampleFilesTest, SamplesWithKnownOccurrencesGiveThem)
{
    if (!std::filesystem::is_directory(kSamples))
        GTEST_SKIP() << "no sample calendars at " << kSamples;
    // Counted by hand from the files (see SOURCES.md beside them).
    const std::map<std::string, std::size_t> expected = {
        {"khal__rrule_weekly_with_recurrence_id_override.ics", 6},
        {"khal__rrule_until_datetime_on_date_event.ics", 3},
        {"khal__rrule_until_before_dtstart_bare_vevent.ics", 0},  // in 1980
        {"khal__exdates_matching_no_instance_no_version.ics", 3},
        {"khal__recurrence_id_without_master.ics", 1},
        {"khal__allday_multiday_bare_vevent.ics", 1},
        {"ical4j__rrule_friday13_exdate_on_dtstart.ics", 55},
        {"vobject__thunderbird_exdates_across_dst_cancelled_overrides.ics", 26},
        {"pyical__rdate_period_quoted_windows_tzid_range.ics", 19},
        {"pyical__rfc5545_rdate_all_value_forms.ics", 0},  // no DTSTART
        {"pyical__truncated_missing_end_vcalendar.ics", 0},  // its events have no DTSTART
    };
    for (const auto& [name, count] : expected) {
        SCOPED_TRACE(name);
        const auto path = kSamples / name;
        if (!std::filesystem::exists(path)) {
            // Fails for this name but still tries the others.
            ADD_FAILURE() << "missing sample " << path;
            continue;
        }
        LogCapture log;
        std::set<std::string> lines;
        storeOf(path, lines);
        EXPECT_EQ(lines.size(), count) << ::testing::PrintToString(lines);
    }
}

TEST(EKEventStoreSampleFilesTest, AnOverrideReplacesItsOccurrence)
{
    const auto path = kSamples / "khal__rrule_weekly_with_recurrence_id_override.ics";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no sample " << path;
    std::set<std::string> lines;
    storeOf(path, lines);
    // The override moves 7 July from 05:00 to 07:00, still five hours long, so the new line must
    // be there and the old one gone.
    EXPECT_TRUE(lines.count("Arbeit 2014-07-07 07:00:00..2014-07-07 12:00:00"));
    EXPECT_FALSE(lines.count("Arbeit 2014-07-07 05:00:00..2014-07-07 10:00:00"));
    EXPECT_TRUE(lines.count("Arbeit 2014-08-04 05:00:00..2014-08-04 10:00:00"));  // UNTIL is its start
}

}  // namespace

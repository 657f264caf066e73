/*
 * Checks the expansion of recurrence rules against itself, against libical and at its limits. Rule
 * text goes through libical's parser into `RecurrenceRule::make`, and `instances` expands the rule
 * over a window and collects what the callback receives. One comparison takes a walk from DTSTART
 * as the truth for an expansion told to begin at a later `from`; the other takes libical's own
 * iterator as the truth. Both run a table of rules against several starts, under a trace that
 * names the rule and the start.
 */
#include <vector>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <eventkit/private/RecurrenceRule.h>

namespace {

using eventkit_detail::CivilDateTime;
using eventkit_detail::IterationBudget;
using eventkit_detail::RecurrenceRule;

// A refused rule is recorded as a failure but still comes back as null, since ASSERT_ cannot be
// used in a function that returns a value. The loops over rule tables therefore test the pointer
// and go on with the next rule.
std::shared_ptr<const RecurrenceRule> ruleOf(const char* text)
{
    std::string problem;
    auto rule = RecurrenceRule::make(icalrecurrencetype_from_string(text), problem);
    EXPECT_TRUE(rule) << text << ": " << problem;
    return rule;
}

std::vector<CivilDateTime> instances(const RecurrenceRule& rule, const CivilDateTime& start, bool isDate,
                                     std::optional<CivilDateTime> from, const CivilDateTime& to)
{
    // A fresh budget for each call, so that what one expansion uses up cannot shorten the next.
    IterationBudget budget;
    std::vector<CivilDateTime> result;
    RecurrenceRule::Window window{start, isDate, from, to};
    rule.expand(window, budget, [&](const CivilDateTime& instance) {
        // An expansion that begins near `from` may hand over instances a little before it;
        // dropping them here keeps the comparison to the period itself. The upper end is left to
        // `expand`.
        if (!from || instance >= *from)
            result.push_back(instance);
        return true;
    });
    return result;
}

// Starting near the period must give exactly what walking from DTSTART gives,
// whatever the rule takes from DTSTART (weekday, day of month, phase).
TEST(RecurrenceRuleTest, StartingNearThePeriodGivesWhatWalkingFromTheStartGives)
{
    // Many of these depend on where DTSTART stands. FREQ=HOURLY;INTERVAL=7 from 09:30 goes on at
    // 16:30, 23:30 and 06:30, so the hours in a later period follow only from counting the steps
    // since the start.
    const char* rules[] = {
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU;WKST=SU",
        "FREQ=WEEKLY;INTERVAL=3;BYDAY=MO,FR;WKST=TH",
        "FREQ=WEEKLY;INTERVAL=2;WKST=SA",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO,TU;WKST=SU",
        "FREQ=MONTHLY",
        "FREQ=MONTHLY;INTERVAL=5",
        "FREQ=MONTHLY;BYDAY=-1FR",
        "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=-1",
        "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
        "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
        "FREQ=YEARLY",
        "FREQ=YEARLY;INTERVAL=3",
        "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29",
        "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH",
        "FREQ=YEARLY;BYMONTH=3,10;BYDAY=-1SU",
        "FREQ=YEARLY;BYYEARDAY=100,-1",
        "FREQ=YEARLY;BYMONTH=6",
        "FREQ=DAILY;INTERVAL=10",
        "FREQ=DAILY;BYDAY=SA,SU",
        "FREQ=HOURLY;INTERVAL=7",
        "FREQ=HOURLY;INTERVAL=5;BYHOUR=9,10,11,12,13",
        "FREQ=MINUTELY;INTERVAL=97",
    };
    const CivilDateTime starts[] = {
        {2001, 1, 31, 9, 30, 0}, {2004, 2, 29, 23, 15, 0}, {2009, 8, 2, 0, 0, 0},  // a Sunday
    };
    // Two empty lists are equal too, so the test also counts how often there was something to
    // compare. With all rules parsed, 19 rules give 3 starts x 2 kinds and the 3 finer ones 3
    // starts each: 123 comparisons, of which at least 99 must have instances.
    int compared = 0;
    int nonEmpty = 0;
    for (const char* text : rules) {
        const auto rule = ruleOf(text);
        if (!rule)
            continue;
        for (const CivilDateTime& start : starts) {
            const bool fine =
                std::string(text).find("LY;") != std::string::npos &&
                (std::string(text).starts_with("FREQ=HOURLY") || std::string(text).starts_with("FREQ=MINUTELY"));
            // The reference walk visits everything since DTSTART, so hourly and minutely rules get
            // a short, near period. From 2001 they are compared over 2002-03-01 to 2002-03-20, the
            // others over 2021-03-01 to 2024-03-01.
            const int years = fine ? 1 : 20;
            const CivilDateTime from{start.year + years, 3, 1, 0, 0, 0};
            const CivilDateTime to = fine ? CivilDateTime{start.year + years, 3, 20, 0, 0, 0}
                                          : CivilDateTime{start.year + years + 3, 3, 1, 0, 0, 0};
            for (bool isDate : {false, true}) {
                // A start that is only a date has no time of day for hours or minutes to step
                // from.
                if (isDate && fine)
                    continue;
                SCOPED_TRACE(::testing::Message() << text << " from " << start.year << "-" << start.month << "-"
                                                  << start.day << (isDate ? " (dates)" : ""));
                const auto walked = instances(*rule, start, isDate, std::nullopt, to);
                std::vector<CivilDateTime> expected;
                for (const CivilDateTime& instance : walked)
                    if (instance >= from)
                        expected.push_back(instance);
                const auto near = instances(*rule, start, isDate, from, to);
                EXPECT_TRUE(near == expected) << near.size() << " instead of " << expected.size();
                ++compared;
                nonEmpty += !expected.empty();
            }
        }
    }
    // Some rules match nothing in some periods (a 31st in June); most must.
    EXPECT_GT(nonEmpty * 10, compared * 8);
}

TEST(RecurrenceRuleTest, RefusesRulesItWillNotExpand)
{
    const char* rules[] = {"FREQ=NEVER", "FREQ=DAILY;INTERVAL=0", ""};
    for (const char* text : rules) {
        // Declared inside the loop, so that the text left by one refusal cannot pass for the
        // reason of the next.
        std::string problem;
        EXPECT_FALSE(RecurrenceRule::make(icalrecurrencetype_from_string(text), problem)) << text;
        EXPECT_FALSE(problem.empty());
        // libical keeps its last error outside the rule, so it is cleared before it can reach a
        // later parse or test.
        icalerror_clear_errno();
    }
}

TEST(RecurrenceRuleTest, ARuleFinerThanADayStopsAtItsStepLimitButSkipsDaysItDoesNotMatch)
{
    IterationBudget budget;
    std::size_t visited = 0;
    const auto count = [&](const CivilDateTime&) { return ++visited, true; };
    // Every second of ten days: more periods than one expansion takes.
    RecurrenceRule::Window days{
        {2024, 3, 1, 0, 0, 0}, false, CivilDateTime{2024, 3, 2, 0, 0, 0}, CivilDateTime{2024, 3, 12, 0, 0, 0}};
    // FREQ=SECONDLY matches at every step, so the callback runs exactly as often as steps are
    // allowed. The result must say `Shortened`, which tells a caller that the list is not the
    // whole answer.
    const auto outcome = ruleOf("FREQ=SECONDLY")->expand(days, budget, count);
    EXPECT_EQ(outcome.end, RecurrenceRule::End::Shortened);
    EXPECT_EQ(visited, RecurrenceRule::kStepsPerSubDailyExpansion);
    // Only February's seconds, from March on: the months between cost one step a day.
    visited = 0;
    RecurrenceRule::Window year{
        {2024, 3, 1, 0, 0, 0}, false, CivilDateTime{2024, 3, 2, 0, 0, 0}, CivilDateTime{2025, 2, 1, 0, 0, 10}};
    // There are 336 days between `from` and 1 February 2025, over 29 million seconds, so this
    // completes only because days outside February are skipped whole. The end is inclusive:
    // seconds 0 to 10 make 11 instances.
    EXPECT_EQ(ruleOf("FREQ=SECONDLY;BYMONTH=2")->expand(year, budget, count).end, RecurrenceRule::End::Complete);
    EXPECT_EQ(visited, 11u);
}

}  // namespace

namespace {

// Gives libical's instances from `start` up to and including `to`, in the form `instances` gives
// ours.
std::vector<CivilDateTime> libicalInstances(const char* text, const CivilDateTime& start, const CivilDateTime& to)
{
    icalrecurrencetype rule = icalrecurrencetype_from_string(text);
    // The null time is no date-only value and has no zone, so filling in the fields makes a plain
    // local date and time.
    icaltimetype first = icaltime_null_time();
    first.year = start.year;
    first.month = start.month;
    first.day = start.day;
    first.hour = start.hour;
    first.minute = start.minute;
    first.second = start.second;
    std::vector<CivilDateTime> result;
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, first);
    if (!iterator)
        return result;
    // Only a guard against an iterator that does not end. The longest list here, FREQ=DAILY from
    // 2001-01-31 to the end of 2007, has 2526 instances.
    for (int i = 0; i < 5000; ++i) {
        const icaltimetype next = icalrecur_iterator_next(iterator);
        if (icaltime_is_null_time(next))
            break;
        const CivilDateTime instance{next.year, next.month, next.day, next.hour, next.minute, next.second};
        // Stopping at the first later instance relies on the iterator going forward in time.
        if (instance > to)
            break;
        result.push_back(instance);
    }
    // The iterator belongs to the caller; each way out of the loop is a `break`, so that it is
    // freed here.
    icalrecur_iterator_free(iterator);
    return result;
}

// Rules libical 3.0.16 expands right from DTSTART, to check our own expansion
// against. (It is wrong or crashes on others: FREQ=YEARLY;BYWEEKNO=20 crashes
// it, FREQ=YEARLY;BYMONTHDAY=15 gives only DTSTART's month, FREQ=WEEKLY;BYDAY=1MO
// gives Tuesdays, FREQ=DAILY;BYMONTHDAY=-1 never gives the last day.)
TEST(RecurrenceRuleTest, GivesWhatLibicalGivesForTheRulesLibicalGetsRight)
{
    // The pairs that differ only in WKST matter: every second week on TU,SU from Tuesday
    // 1997-09-02 gives 2, 14 and 16 September with WKST=SU, but 2, 7 and 16 September with
    // WKST=MO.
    const char* rules[] = {
        "FREQ=DAILY",
        "FREQ=DAILY;INTERVAL=3;BYDAY=MO,WE,FR",
        "FREQ=DAILY;BYHOUR=9,17;BYMINUTE=0,30",
        "FREQ=WEEKLY;BYDAY=MO,WE,FR",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU;WKST=SU",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU;WKST=MO",
        "FREQ=WEEKLY;INTERVAL=3;BYDAY=SA,SU;WKST=SU",
        "FREQ=WEEKLY;BYMONTH=12;BYDAY=FR",
        "FREQ=MONTHLY;BYDAY=-1FR",
        "FREQ=MONTHLY;BYDAY=1SU,-1SU;INTERVAL=2",
        "FREQ=MONTHLY;BYDAY=-2MO",
        "FREQ=MONTHLY;BYMONTHDAY=-3",
        "FREQ=MONTHLY;BYMONTHDAY=1,-1",
        "FREQ=MONTHLY;INTERVAL=18;BYMONTHDAY=10,11,12,13,14,15",
        "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
        "FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13",
        "FREQ=MONTHLY;BYDAY=TU,WE,TH;BYSETPOS=3",
        "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2",
        "FREQ=MONTHLY;BYMONTHDAY=15,30",
        "FREQ=MONTHLY;BYDAY=MO;BYHOUR=8,18",
        "FREQ=YEARLY;BYMONTH=6,7",
        "FREQ=YEARLY;INTERVAL=2;BYMONTH=1,2,3",
        "FREQ=YEARLY;INTERVAL=3;BYYEARDAY=1,100,200",
        "FREQ=YEARLY;BYDAY=20MO",
        "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO",
        "FREQ=YEARLY;BYMONTH=3;BYDAY=TH",
        "FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8",
        "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8",
        "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU",
        "FREQ=YEARLY;BYYEARDAY=-1,-306",
        "FREQ=HOURLY;INTERVAL=3",
        "FREQ=HOURLY;BYHOUR=9,10,11;BYMINUTE=15,45",
        "FREQ=MINUTELY;INTERVAL=15",
        "FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16",
        "FREQ=SECONDLY;INTERVAL=4999",
    };
    const CivilDateTime starts[] = {{1997, 9, 2, 9, 0, 0}, {2001, 1, 31, 23, 30, 0}, {2004, 2, 29, 12, 0, 0}};
    for (const char* text : rules) {
        const auto rule = ruleOf(text);
        if (!rule)
            continue;
        for (const CivilDateTime& start : starts) {
            SCOPED_TRACE(::testing::Message()
                         << text << " from " << start.year << "-" << start.month << "-" << start.day);
            // "HOUR" also matches BYHOUR, so daily and monthly rules with several times a day get
            // the 20-day period as well.
            const bool fine = std::string_view(text).find("HOUR") != std::string_view::npos ||
                              std::string_view(text).find("MINUTELY") != std::string_view::npos ||
                              std::string_view(text).find("SECONDLY") != std::string_view::npos;
            const CivilDateTime to = fine ? addDays(start, 20) : CivilDateTime{start.year + 6, 12, 31, 23, 59, 59};
            auto expected = libicalInstances(text, start, to);
            // libical leaves out a DTSTART that the rule does not match; so do we, here.
            const auto ours = instances(*rule, start, false, std::nullopt, to);
            EXPECT_TRUE(ours == expected) << ours.size() << " instead of " << expected.size();
        }
    }
}

}  // namespace

#include <vector>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <eventkit/private/RecurrenceRule.h>

namespace {

using eventkit_detail::CivilDateTime;
using eventkit_detail::IterationBudget;
using eventkit_detail::RecurrenceRule;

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
    IterationBudget budget;
    std::vector<CivilDateTime> result;
    RecurrenceRule::Window window{start, isDate, from, to};
    rule.expand(window, budget, [&](const CivilDateTime& instance) {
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
        {2001, 1, 31, 9, 30, 0},
        {2004, 2, 29, 23, 15, 0},
        {2009, 8, 2, 0, 0, 0},  // a Sunday
    };
    int compared = 0;
    int nonEmpty = 0;
    for (const char* text : rules) {
        const auto rule = ruleOf(text);
        if (!rule)
            continue;
        for (const CivilDateTime& start : starts) {
            const bool fine = std::string(text).find("LY;") != std::string::npos &&
                              (std::string(text).starts_with("FREQ=HOURLY") || std::string(text).starts_with("FREQ=MINUTELY"));
            const int years = fine ? 1 : 20;
            const CivilDateTime from{start.year + years, 3, 1, 0, 0, 0};
            const CivilDateTime to = fine ? CivilDateTime{start.year + years, 3, 20, 0, 0, 0}
                                          : CivilDateTime{start.year + years + 3, 3, 1, 0, 0, 0};
            for (bool isDate : {false, true}) {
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
        std::string problem;
        EXPECT_FALSE(RecurrenceRule::make(icalrecurrencetype_from_string(text), problem)) << text;
        EXPECT_FALSE(problem.empty());
        icalerror_clear_errno();
    }
}

TEST(RecurrenceRuleTest, ARuleFinerThanADayStopsAtItsStepLimit)
{
    const auto rule = ruleOf("FREQ=SECONDLY;BYMONTH=2");
    IterationBudget budget;
    RecurrenceRule::Window window{{2024, 3, 1, 0, 0, 0}, false, CivilDateTime{2024, 3, 2, 0, 0, 0},
                                  CivilDateTime{2024, 12, 31, 0, 0, 0}};
    std::size_t visited = 0;
    const auto outcome = rule->expand(window, budget, [&](const CivilDateTime&) { return ++visited, true; });
    EXPECT_EQ(outcome.end, RecurrenceRule::End::Shortened);
    EXPECT_EQ(visited, 0u);
}

}  // namespace

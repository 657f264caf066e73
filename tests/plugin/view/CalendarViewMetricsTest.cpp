/*
 * Checks how fonts, locale and preferences decide the row heights, the header height and the width
 * of the time column. The expected values are computed again here from the fonts the view chose,
 * so the checks do not rest on the measures of one particular font. Heights come from ascender and
 * descender, the column width from the widest text it may have to hold. Tests that compare two
 * settings build one view, change a file or the locale, and build a second.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <uikit/UIFont.h>
#include <uikit/UIStringDrawing.h>

#include "CalendarViewFixture.h"

namespace {

using calendar_view_test::CalendarViewFixture;

// UIKit gives the descender as a negative number, so subtracting it adds its depth: ascender 16
// and descender -4 make 20, and 2 points of padding bring it to 22.
CGFloat padded(const std::shared_ptr<UIFont>& font)
{
    return font->ascender() - font->descender() + 2;
}

// The 96 quarter-hour texts as each locale writes them, made here without
// the formatter, and the all-day text: the widest sets the column.
CGFloat widestTime(const std::shared_ptr<UIFont>& font, bool twelveHour, const std::string& allDay)
{
    CGFloat widest = sizeWithFont(allDay, font).width;
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute = 0; minute < 60; minute += 15) {
            char text[16];
            // Hours 0 and 12 leave no remainder and are written as 12: hour 0 gives "12:00 AM",
            // hour 13 gives "1:00 PM".
            if (twelveHour)
                std::snprintf(text, sizeof text, "%d:%02d %s", hour % 12 ? hour % 12 : 12, minute,
                              hour < 12 ? "AM" : "PM");
            else
                std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
            widest = std::max(widest, sizeWithFont(text, font).width);
        }
    }
    return widest;
}

class CalendarViewMetricsTest : public CalendarViewFixture {};

TEST_F(CalendarViewMetricsTest, DefaultFontsGiveRowsOfTitleAndLocation)
{
    auto view = makeView();
    ASSERT_TRUE(view->titleFont() && view->locationFont() && view->timeFont() && view->headerFont());
    EXPECT_EQ(view->titleFont()->pointSize(), 17);
    EXPECT_EQ(view->timeFont()->pointSize(), 14);
    EXPECT_FLOAT_EQ(view->titleLabelHeight(), padded(view->titleFont()));
    EXPECT_FLOAT_EQ(view->locationLabelHeight(), padded(view->locationFont()));
    EXPECT_FLOAT_EQ(view->cellHeight(), view->titleLabelHeight() + view->locationLabelHeight());
    EXPECT_FLOAT_EQ(view->cellHeightNoLocation(), view->titleLabelHeight());
    // The 2 points on top of the padded line are there for the separator line and its shadow,
    // which are on by default.
    EXPECT_FLOAT_EQ(view->headerHeight(), padded(view->headerFont()) + 2);
    EXPECT_FLOAT_EQ(view->tableView()->sectionHeaderHeight(), view->headerHeight());
    EXPECT_FALSE(view->showsDots());
}

TEST_F(CalendarViewMetricsTest, HeadersWithoutSeparatorsAreOneLineHigh)
{
    writePreferences({{"showSeparators", false}});
    auto view = makeView();
    EXPECT_FLOAT_EQ(view->headerHeight(), padded(view->headerFont()));
}

TEST_F(CalendarViewMetricsTest, ALargerTimeFontSetsTheRowHeights)
{
    writePreferences({{"timeFontSize", 28}, {"titleFontSize", 10}, {"locationFontSize", 10}});
    auto view = makeView();
    CGFloat timeLine = padded(view->timeFont());
    // The time line sets both heights only if it is taller than the two 10-point lines together,
    // so that is established first.
    ASSERT_GT(timeLine, view->titleLabelHeight() + view->locationLabelHeight());
    EXPECT_FLOAT_EQ(view->cellHeightNoLocation(), timeLine);
    EXPECT_FLOAT_EQ(view->cellHeight(), timeLine);
}

struct TimeColumnCase {
    const char* name;
    const char* locale;
    bool twelveHour;
    const char* allDay;  // in the EventKitUI bundle of the locale's language
};

// googletest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the type.
void PrintTo(const TimeColumnCase& c, std::ostream* out)
{
    *out << c.name;
}

class TimeColumnTest : public CalendarViewFixture, public testing::WithParamInterface<TimeColumnCase> {};

TEST_P(TimeColumnTest, FitsTheWidestText)
{
    const TimeColumnCase& c = GetParam();
    CurrentLocaleGuard locale(c.locale);
    // "en_US" is cut to "en", the name of the lproj directory. The text has to be in place before
    // the view measures it.
    writeAllDayText(std::string(c.locale).substr(0, 2), c.allDay);
    auto view = makeView();
    EXPECT_FLOAT_EQ(view->timeWidth(), widestTime(view->timeFont(), c.twelveHour, c.allDay) + 4);
}

INSTANTIATE_TEST_SUITE_P(Locales, TimeColumnTest,
                         testing::Values(TimeColumnCase{"TwelveHour", "en_US", true, "all-day"},
                                         TimeColumnCase{"TwentyFourHour", "de_DE", false, "ganztägig"}),
                         [](const testing::TestParamInfo<TimeColumnCase>& info) {
                             // This becomes the end of the test's name, so a case name may hold
                             // just letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(CalendarViewMetricsTest, TheAllDayTextWiderThanEveryTimeSetsTheColumn)
{
    writeAllDayText("en", "all day long, and then some");
    auto view = makeView();
    EXPECT_FLOAT_EQ(view->timeWidth(), sizeWithFont("all day long, and then some", view->timeFont()).width + 4);
}

TEST_F(CalendarViewMetricsTest, TwelveHourTimesNeedAWiderColumn)
{
    CGFloat twelveHour = makeView()->timeWidth();
    CurrentLocaleGuard german("de_DE");
    // A text as short as "-" cannot set the column, so the German width comes from the 24-hour
    // times alone.
    writeAllDayText("de", "-");
    EXPECT_GT(twelveHour, makeView()->timeWidth());
}

TEST_F(CalendarViewMetricsTest, DotsMakeRoomInTheTimeColumn)
{
    CGFloat plain = makeView()->timeWidth();
    writePreferences({{"showDots", true}});
    auto view = makeView();
    EXPECT_TRUE(view->showsDots());
    // A 10-point dot and 4 points of space: the column grows by 14.
    EXPECT_FLOAT_EQ(view->timeWidth(), plain + 10 + 4);
}

TEST_F(CalendarViewMetricsTest, AMissingDotTurnsDotsOffAndGivesNoRoom)
{
    CGFloat plain = makeView()->timeWidth();
    writePreferences({{"showDots", true}});
    // Removed after the plain width is taken and before the second view is built. The setting
    // stays on, so it is the missing image that turns the dots off.
    removeDot();
    auto view = makeView();
    EXPECT_FALSE(view->showsDots());
    EXPECT_FLOAT_EQ(view->timeWidth(), plain);
}

TEST_F(CalendarViewMetricsTest, AFontTheDeviceLacksMeasuresInTheSystemFontAtTheStoredSize)
{
    writePreferences({{"titleFont", "NoSuchFont-Bold"}, {"titleFontSize", 20}, {"headerFont", "NoSuchFont"}});
    auto view = makeView();
    ASSERT_TRUE(view->titleFont());
    auto system = UIFont::systemFontOfSize(20);
    ASSERT_TRUE(system);
    EXPECT_EQ(view->titleFont()->pointSize(), 20);
    EXPECT_EQ(view->titleFont()->resolvedDescription(), system->resolvedDescription());
    EXPECT_FLOAT_EQ(view->titleLabelHeight(), padded(system));
    ASSERT_TRUE(view->headerFont());
    // No headerFontSize was written, so the header falls back to 17 points, while the title keeps
    // its stored 20.
    EXPECT_EQ(view->headerFont()->pointSize(), 17);
    // Padding and separators alone make 4 points, so anything above that shows that the substitute
    // font has real measures.
    EXPECT_GT(view->headerHeight(), 2 + 2);
}

TEST_F(CalendarViewMetricsTest, WithoutEventKitUITheMainBundleGivesTheFallback)
{
    removeEventKitUI();
    auto view = makeView();
    EXPECT_TRUE(log.contains("Dayvane: Couldn't get EventKitUI bundle"));
    // The locale is still en_US, so the widest text is sought among the twelve-hour times and the
    // fallback "all-day".
    EXPECT_FLOAT_EQ(view->timeWidth(), widestTime(view->timeFont(), true, "all-day") + 4);
}

TEST_F(CalendarViewMetricsTest, WithEventKitUIThereIsNoComplaint)
{
    makeView();
    EXPECT_FALSE(log.contains("EventKitUI"));
}

}  // namespace

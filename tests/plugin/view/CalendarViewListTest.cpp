/*
 * Checks the day headers and event rows that a calendar view hands to its table: texts, frames,
 * colours, visibility and reuse. Each test writes calendars and preferences, builds a view with
 * the fixture and compares the result with positions worked out from the view's own metrics, so no
 * font measure is written down here. Headers are requested from the view itself, while rows mostly
 * come through the table. Sections are days and rows are the events of a day, both counted from 0.
 * The clock stands at 09:00 on Friday, 18 December 2026, which decides what is today and what is
 * in progress.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <uikit/UIColor.h>
#include <uikit/UIImage.h>

#include "CalendarViewFixture.h"

namespace {

using calendar_view_test::CalendarViewFixture;
using calendar_view_test::Event;

// Brings components from 0 to 255 into the range 0 to 1, fully opaque: 128 becomes about 0.502,
// the green that the preference text "0 128 255" is expected to give.
std::shared_ptr<UIColor> rgb(int red, int green, int blue)
{
    return UIColor::colorWithRed(red / 255.0f, green / 255.0f, blue / 255.0f, 1);
}

// Two null colours do not count as equal, so a label without a colour fails the check and does not
// slip through.
bool sameColor(const std::shared_ptr<UIColor>& actual, const std::shared_ptr<UIColor>& expected)
{
    return actual && expected && actual->isEqual(*expected);
}

// Colours that tell every role apart.
const NSDictionary kColours{
    {"headerTextColor", "255 0 0"},    {"headerCurrentColor", "0 255 0"},    {"separatorColor", "1 2 3"},
    {"titleTextColor", "255 255 0"},   {"titleCurrentColor", "0 255 255"},   {"timeTextColor", "200 200 200"},
    {"timeCurrentColor", "0 128 255"}, {"locationTextColor", "100 100 100"}, {"locationCurrentColor", "0 0 128"},
};

NSDictionary withColours(NSDictionary preferences)
{
    // The dictionary came in by value, so the caller's own stays without the colours.
    preferences.insert(kColours.begin(), kColours.end());
    return preferences;
}

class CalendarViewHeaderTest : public CalendarViewFixture {
protected:
    // Yesterday evening's event still running, today and tomorrow.
    void writeThreeDays()
    {
        // At 09:00 on the 18th the shift still has an hour to run, so it is listed. The sections
        // are then the 17th, 18th and 19th, and today is section 1.
        writeCalendar("home.ics", "Home",
                      {{"Late shift", "20261217T220000Z", "20261218T100000Z"},
                       {"Lunch", "20261218T120000Z", "20261218T130000Z"},
                       {"Dentist", "20261219T090000Z", "20261219T100000Z"}});
    }
    std::shared_ptr<UIView> header(dayvane::CalendarView& view, int section)
    {
        // Calls the view's method itself, so a test can also ask for a section the table has no
        // reason to request.
        return view.viewForHeaderInSection(*view.tableView(), section);
    }
    // The header is dereferenced and must not be null. A tag that is absent, or that belongs to
    // something other than a label, gives null.
    static std::shared_ptr<UILabel> label(const std::shared_ptr<UIView>& header, int tag)
    {
        return std::dynamic_pointer_cast<UILabel>(header->viewWithTag(tag));
    }
};

TEST_F(CalendarViewHeaderTest, ShowsWeekdayAndDateInTheTimeColumnAndBesideIt)
{
    writeThreeDays();
    auto view = makeView();
    ASSERT_EQ(view->numberOfSectionsInTableView(*view->tableView()), 3);
    auto today = header(*view, 1);
    ASSERT_TRUE(today);
    CGFloat width = 320, height = view->headerHeight(), column = view->timeWidth();
    EXPECT_EQ(label(today, 1)->text(), "Fri");
    EXPECT_EQ(label(today, 2)->text(), "Dec 18, 2026");
    EXPECT_EQ(label(today, 1)->frame(), CGRectMake(0, 0, column, height));
    // There are 8 points between the columns and 8 at the right edge. With a column of 70 the date
    // would start at 78 and be 320 - 78 - 8 = 234 wide.
    EXPECT_EQ(label(today, 2)->frame(), CGRectMake(column + 8, 0, width - (column + 8) - 8, height));
    EXPECT_EQ(label(today, 1)->textAlignment(), UITextAlignmentRight);
    EXPECT_EQ(label(today, 2)->shadowOffset(), CGSizeMake(1, 1));
    EXPECT_EQ(today->superview(), view->tableView().get());  // the table shows it
    EXPECT_EQ(view->heightForHeaderInSection(*view->tableView(), 1), height);
}

TEST_F(CalendarViewHeaderTest, SeparatorLinesStandAboveEveryDayButTheFirst)
{
    writeThreeDays();
    for (bool separators : {true, false}) {
        writePreferences({{"showSeparators", separators}});
        auto view = makeView();
        for (int section = 0; section < 3; ++section) {
            auto day = header(*view, section);
            ASSERT_TRUE(day);
            // Both lines are present in each header and merely hidden when not wanted, so they can
            // be looked up before it is known whether they show.
            auto line = day->viewWithTag(3);
            auto shadow = day->viewWithTag(4);
            bool shown = separators && section >= 1;
            EXPECT_EQ(line->isHidden(), !shown) << separators << " " << section;
            EXPECT_EQ(shadow->isHidden(), !shown) << separators << " " << section;
            if (shown) {
                EXPECT_EQ(line->frame(), CGRectMake(8, 0, 320 - 16, 1));
                // The shadow is the same 304-point line moved one point right and down: the line
                // spans 8 to 312, the shadow 9 to 313.
                EXPECT_EQ(shadow->frame(), CGRectMake(9, 1, 320 - 16, 1));
                EXPECT_TRUE(sameColor(line->backgroundColor(), UIColor::whiteColor()));
                EXPECT_TRUE(sameColor(shadow->backgroundColor(), UIColor::blackColor()));
            }
        }
    }
}

// Today's colour follows the date and not showCurrentEvent. With that setting off the 17th drops
// out, today moves from section 1 to section 0, and it still takes headerCurrentColor.
TEST_F(CalendarViewHeaderTest, TodayTakesTheCurrentColourOtherDaysTheTextColour)
{
    writeThreeDays();
    for (bool showCurrent : {true, false}) {
        writePreferences(withColours({{"showCurrentEvent", showCurrent}}));
        auto view = makeView();
        // Without current events yesterday's running shift is not listed.
        int today = showCurrent ? 1 : 0;
        ASSERT_EQ(view->numberOfSectionsInTableView(*view->tableView()), showCurrent ? 3 : 2);
        for (int section = 0; section < (showCurrent ? 3 : 2); ++section) {
            auto expected = section == today ? rgb(0, 255, 0) : rgb(255, 0, 0);
            auto day = header(*view, section);
            EXPECT_TRUE(sameColor(label(day, 1)->textColor(), expected)) << showCurrent << " " << section;
            EXPECT_TRUE(sameColor(label(day, 2)->textColor(), expected)) << showCurrent << " " << section;
        }
        if (showCurrent) {
            EXPECT_EQ(label(header(*view, 0), 2)->text(), "Dec 17, 2026");
        }
    }
}

// A repeated request gives the same header object until refresh discards it. Holding first keeps
// the old header alive past the refresh, so a new one cannot be created at the same address and
// look equal to it.
TEST_F(CalendarViewHeaderTest, HeadersAreKeptUntilTheNextRefresh)
{
    writeThreeDays();
    auto view = makeView();
    auto first = header(*view, 2);
    EXPECT_EQ(header(*view, 2), first);
    view->refresh();
    EXPECT_NE(header(*view, 2), first);
}

// Three days fill sections 0 to 2, so 3 is the first index out of range. The view has to answer it
// with no header, zero height and zero rows.
TEST_F(CalendarViewHeaderTest, BeyondTheDaysThereIsNoHeader)
{
    writeThreeDays();
    auto view = makeView();
    EXPECT_EQ(header(*view, 3), nullptr);
    EXPECT_EQ(view->heightForHeaderInSection(*view->tableView(), 3), 0);
    EXPECT_EQ(view->numberOfRowsInSection(*view->tableView(), 3), 0);
}

class CalendarViewRowTest : public CalendarViewFixture {};

TEST_F(CalendarViewRowTest, AnAllDayEventShowsTheAllDayTextOnEveryDayItCovers)
{
    // Takes over from the fixture's en_US before the view is made, so the view is both built and
    // read under the German locale.
    CurrentLocaleGuard german("de_DE");
    // The end date of an all-day event is exclusive: 18 to 20 December covers the 18th and the
    // 19th, hence two sections. On the 18th the holiday is row 0 and the dinner row 1.
    writeCalendar("home.ics", "Home",
                  {{"Holiday", "20261218", "20261220"}, {"Dinner", "20261218T190000Z", "20261218T200000Z"}});
    auto view = makeView();
    ASSERT_EQ(view->numberOfSectionsInTableView(*view->tableView()), 2);
    EXPECT_EQ(shownRow(*view, 0, 0).time->text(), "ganztägig");
    EXPECT_EQ(shownRow(*view, 0, 0).title->text(), "Holiday");
    EXPECT_EQ(shownRow(*view, 1, 0).time->text(), "ganztägig");
    EXPECT_EQ(shownRow(*view, 0, 1).time->text(), "19:00");
}

// The shift began at 22:30 on the 17th and is still running at 09:00, so the first section is the
// 17th. The row shows when the event started, even though that moment is past.
TEST_F(CalendarViewRowTest, ATimedEventShowsItsStartAlsoOnTheDayItBegan)
{
    writeCalendar("home.ics", "Home", {{"Late shift", "20261217T223000Z", "20261218T100000Z"}});
    auto view = makeView();
    EXPECT_EQ(shownRow(*view, 0, 0).time->text(), "10:30 PM");
}

TEST_F(CalendarViewRowTest, ARowWithALocationCentresTitleAndLocationTogether)
{
    writeCalendar("home.ics", "Home", {{"Lunch", "20261218T120000Z", "20261218T130000Z", "Canteen"}});
    auto view = makeView();
    auto row = shownRow(*view, 0, 0);
    ASSERT_TRUE(row.cell);
    CGFloat column = view->timeWidth(), height = view->cellHeight(), title = view->titleLabelHeight();
    // Half of the height that title and location leave free goes above the title. In a 50-point
    // row with a 22-point title and an 18-point location, y is 5 and the location starts at 27.
    // The width stops 8 points short of the right edge.
    CGFloat x = column + 8, w = 320 - (x + 8), y = (height - title - view->locationLabelHeight()) / 2;
    EXPECT_EQ(row.cell->frame().size, CGSizeMake(320, height));
    EXPECT_EQ(view->heightForRowAtIndexPath(*view->tableView(), NSIndexPath::indexPathForRow(0, 0)), height);
    EXPECT_EQ(row.time->frame(), CGRectMake(0, 0, column, height));
    EXPECT_EQ(row.title->frame(), CGRectMake(x, y, w, title));
    EXPECT_EQ(row.location->frame(), CGRectMake(x, y + title, w, view->locationLabelHeight()));
    EXPECT_FALSE(row.location->isHidden());
    EXPECT_EQ(row.location->text(), "Canteen");
    EXPECT_EQ(row.cell->reuseIdentifier(), "LabelCell");
    EXPECT_EQ(row.cell->selectionStyle(), UITableViewCellSelectionStyleNone);
}

// An empty location counts as none, so just the third row can have a location line, and that only
// while showLocations is on. The other rows take the lower height, their title fills it and the
// location label shrinks to an empty frame.
TEST_F(CalendarViewRowTest, RowsWithoutALocationLineAreOneTitleHigh)
{
    writeCalendar("home.ics", "Home",
                  {{"No location", "20261218T120000Z", "20261218T130000Z"},
                   {"Empty location", "20261218T140000Z", "20261218T150000Z", ""},
                   {"Somewhere", "20261218T160000Z", "20261218T170000Z", "Hall"}});
    for (bool locations : {true, false}) {
        writePreferences({{"showLocations", locations}});
        auto view = makeView();
        for (int row = 0; row < 3; ++row) {
            bool line = locations && row == 2;
            auto shown = shownRow(*view, 0, row);
            ASSERT_TRUE(shown.cell) << row;
            CGFloat height = line ? view->cellHeight() : view->cellHeightNoLocation();
            EXPECT_EQ(view->heightForRowAtIndexPath(*view->tableView(), NSIndexPath::indexPathForRow(row, 0)), height);
            EXPECT_EQ(shown.cell->frame().size.height, height) << locations << " " << row;
            EXPECT_EQ(shown.location->isHidden(), !line) << locations << " " << row;
            if (!line) {
                EXPECT_EQ(shown.location->frame(), CGRectZero);
                EXPECT_EQ(shown.title->frame(),
                          CGRectMake(view->timeWidth() + 8, 0, 320 - view->timeWidth() - 16, height));
            }
        }
        // A hidden location label still receives its text.
        EXPECT_EQ(shownRow(*view, 0, 2).location->text(), "Hall");
    }
}

// At 09:00 the stand-up, 08:30 to 09:30, is in progress and the review at 11:00 has not begun. The
// all-day holiday covers this moment too, but it does not count as current and keeps the plain
// colours.
TEST_F(CalendarViewRowTest, EventsInProgressTakeTheCurrentColours)
{
    writePreferences(withColours({}));
    writeCalendar("home.ics", "Home",
                  {{"Holiday", "20261218", "20261219"},
                   {"Standup", "20261218T083000Z", "20261218T093000Z", "Room 1"},
                   {"Review", "20261218T110000Z", "20261218T120000Z", "Room 2"}});
    auto view = makeView();
    struct {
        int row;
        bool current;
    } const rows[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& r : rows) {
        auto shown = shownRow(*view, 0, r.row);
        EXPECT_TRUE(sameColor(shown.time->textColor(), r.current ? rgb(0, 128, 255) : rgb(200, 200, 200))) << r.row;
        EXPECT_TRUE(sameColor(shown.title->textColor(), r.current ? rgb(0, 255, 255) : rgb(255, 255, 0))) << r.row;
        // Holds for the holiday as well: its location label gets a colour although the event has
        // no location.
        EXPECT_TRUE(sameColor(shown.location->textColor(), r.current ? rgb(0, 0, 128) : rgb(100, 100, 100))) << r.row;
    }
}

// Tinted dots are kept by colour and not by calendar. Three calendars in two colours make two
// images, and the two green rows hold the very same one.
TEST_F(CalendarViewRowTest, CalendarsOfEqualColourShareOneTintedDot)
{
    writePreferences({{"showDots", true}});
    writeCalendar("a.ics", "A", {{"One", "20261218T100000Z", "20261218T110000Z"}}, "#00FF00");
    writeCalendar("b.ics", "B", {{"Two", "20261218T120000Z", "20261218T130000Z", "Here"}}, "#00FF00");
    writeCalendar("c.ics", "C", {{"Three", "20261218T140000Z", "20261218T150000Z"}}, "#0000FF");
    auto view = makeView();
    auto one = shownRow(*view, 0, 0), two = shownRow(*view, 0, 1), three = shownRow(*view, 0, 2);
    ASSERT_TRUE(one.dot && two.dot && three.dot);
    EXPECT_EQ(view->tintedDotCount(), 2u);
    EXPECT_EQ(one.dot->image(), two.dot->image());
    EXPECT_NE(one.dot->image(), three.dot->image());
    ASSERT_TRUE(one.dot->image());
    EXPECT_FALSE(one.dot->isHidden());
    // The dot is 10 points square, 2 points from the left and centred in its own row: a 30-point
    // row would put it at y = 10. The second event has a location, so its dot is measured against
    // cellHeight.
    CGFloat height = view->cellHeightNoLocation();
    EXPECT_EQ(one.dot->frame(), CGRectMake(2, (height - 10) / 2, 10, 10));
    EXPECT_EQ(two.dot->frame(), CGRectMake(2, (view->cellHeight() - 10) / 2, 10, 10));
}

// No preferences are written, so this is the default state. The cell has a dot view all the same,
// but it is hidden and no image is tinted for it.
TEST_F(CalendarViewRowTest, DotsOffHideTheDotView)
{
    writeCalendar("a.ics", "A", {{"One", "20261218T100000Z", "20261218T110000Z"}});
    auto view = makeView();
    auto row = shownRow(*view, 0, 0);
    ASSERT_TRUE(row.dot);
    EXPECT_TRUE(row.dot->isHidden());
    EXPECT_EQ(view->tintedDotCount(), 0u);
}

// A request past the end of the list must still give a cell. The view takes the recycled one,
// clears its texts and dot image, and leaves the frames and visibility from the row it showed
// before.
TEST_F(CalendarViewRowTest, ARecycledCellAskedBeyondTheListKeepsItsFramesWithEmptyTexts)
{
    writePreferences({{"showDots", true}});
    writeCalendar("a.ics", "A", {{"One", "20261218T100000Z", "20261218T110000Z", "Here"}});
    auto view = makeView();
    auto shown = shownRow(*view, 0, 0);
    ASSERT_TRUE(shown.cell);
    // Copied now, because the recycled cell is the same object; reading the frames later would
    // compare them with themselves.
    CGRect titleFrame = shown.title->frame(), dotFrame = shown.dot->frame();
    view->tableView()->reloadData();  // hands the cell back for reuse

    // The view is asked directly, since the table holds a single row here and row 5 does not exist
    // in it.
    auto recycled = rowOf(view->cellForRowAtIndexPath(*view->tableView(), NSIndexPath::indexPathForRow(5, 0)));
    EXPECT_EQ(recycled.cell, shown.cell);
    EXPECT_EQ(recycled.time->text(), "");
    EXPECT_EQ(recycled.title->text(), "");
    EXPECT_EQ(recycled.location->text(), "");
    EXPECT_EQ(recycled.dot->image(), nullptr);
    EXPECT_EQ(recycled.title->frame(), titleFrame);
    EXPECT_EQ(recycled.dot->frame(), dotFrame);
    EXPECT_FALSE(recycled.location->isHidden());
}

}  // namespace
